#pragma once

#include "cloud/im/ImMessageListener.h"
#include "cloud/im/ImSessionListener.h"

#include <QObject>
#include <functional>

class JK_LiveWindowController;

// The class's messaging session: set-up and login, the intake of every new message (the chat badge,
// the teacher's commands, the board's zoom label), and being signed in elsewhere or forced offline.
// The window listens from the first login to the teardown, once: a renewed login adds no second
// listener, and after the teardown nothing of the finished class reaches the window.
class LiveImSession : public QObject, public ImMessageListener, public ImSessionListener {
    Q_OBJECT
public:
    LiveImSession(JK_LiveWindowController& window, QObject* parent);
    ~LiveImSession() override;

    // Initialises the client (log level 3, the class's application id) and logs in with the class's
    // user id and signature.
    void ImInitAndLogin();
    // The teardown: listening ends, the chat group is left and the session logged out; `loggedOut`
    // runs once the logout is over (done or failed).
    void endSession(std::function<void()> loggedOut = {});
    // Listening ends (also when the window goes without a teardown).
    void endListening();
    bool isListening() const { return m_listening; }
    // The class's own login has succeeded and the session has not ended since.
    bool isLoggedIn() const { return m_loggedIn && !m_ended; }

    void onNewMessage(const ImMessage& message) override;
    void onKickedOffline() override;
    void onForcedOffline() override;

private:
    void loginSucceeded();

    JK_LiveWindowController& w;
    bool m_listening = false;
    bool m_ended = false;
    bool m_loggedIn = false;
    quint64 m_login = 0;
};
