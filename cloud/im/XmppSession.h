#pragma once

#include "cloud/im/ImTypes.h"
#include "cloud/im/XmppConnection.h"
#include "cloud/im/XmppServerSettings.h"

#include <QList>
#include <QObject>
#include <QTimer>

// The login session over one XmppConnection: login and logout, the login status, and what happens
// when the connection ends by itself: a replaced session (kicked), a refused account (forced
// offline), or a lost connection, which is retried with growing pauses.
//
// The callbacks handed in are called directly; the client defers them to the event loop.
class XmppSession : public QObject {
    Q_OBJECT
public:
    XmppSession(const XmppServerSettings& settings, XmppConnection* connection, QObject* parent = nullptr);

    void login(const QString& userId, const QString& password, ImSuccess onOk, ImFailure onFail);
    void logout(ImSuccess onOk, ImFailure onFail);

    ImLoginStatus status() const;
    bool isLoggedIn() const { return m_state == State::LoggedIn; }
    QString userId() const { return m_userId; }
    QString bareJid() const;
    // Ok when the session can carry a request now, else NotLoggedIn or Disconnected.
    int availability() const;

signals:
    void loggedIn();
    void reconnected();
    void connectionLost(int code, const QString& description);
    void ended(int code, const QString& description); // logged out, kicked or forced offline
    void kicked();
    void forcedOffline();

private:
    enum class State { LoggedOut, LoggingIn, LoggedIn, Reconnecting, LoggingOut };
    struct Waiter {
        ImSuccess onOk;
        ImFailure onFail;
    };

    void start();
    void connectNow();
    void onEstablished();
    void onEnded(XmppConnection::EndReason reason, const QString& detail);
    void endSession(int code, const QString& description);
    void scheduleReconnect();
    void failLogins(int code, const QString& description);
    void finishLogout();

    XmppServerSettings m_settings;
    XmppConnection* m_connection;
    State m_state = State::LoggedOut;
    QString m_userId;
    QString m_password; // for reconnecting only; cleared when the session ends
    QList<Waiter> m_logins;
    QList<Waiter> m_logouts;
    std::function<void()> m_afterLogout;
    bool m_loginTimedOut = false;
    int m_reconnectDelayMs = 0;
    QTimer m_loginTimer;
    QTimer m_reconnectTimer;
};
