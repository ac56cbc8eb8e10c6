#pragma once

#include "TeacherClassroom.h"

#include "cloud/im/ImClient.h"
#include "cloud/im/ImMessageListener.h"
#include "cloud/im/ImSessionListener.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <functional>

class TeacherConsole;

// The teacher's instant messaging: the session of the owner account, the class's chat group,
// classroom commands as one-to-one custom messages to students, chat lines and pictures, and one
// output line for everything students send (StudentMessageReader, "CHAT <sender> <text>").
class TeacherMessaging : public QObject, public ImMessageListener, public ImSessionListener {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok)>;

    TeacherMessaging(ImClient* client, TeacherClassroom classroom, QString password, TeacherConsole* console,
                     QObject* parent = nullptr);
    ~TeacherMessaging() override;

    ImClient* client() const { return m_client; }
    // Logs in and joins the chat group.
    void start(Done done);
    // Quits the groups and logs out, once what is being sent has gone out.
    void leave(const std::function<void()>& done);

    // The command to one student; SENT <student> <json> once it went out.
    void sendCommand(const QString& student, const QJsonObject& payload, const QString& origin);
    void say(const QString& text, const QString& origin);
    void sendPicture(const QString& origin);

    void onNewMessage(const ImMessage& message) override;
    void onKickedOffline() override;
    void onForcedOffline() override;
    void onConnectionLost(int code, const QString& description) override;
    void onReconnected() override;

Q_SIGNALS:
    // The session ended from outside (the account signed in elsewhere, or was refused).
    void sessionEnded();
    // A student's message, after its line was written.
    void heardFrom(const QString& student);

private:
    QString makePicture();
    // Sends and their results: a leave waits for the results of the sends before it.
    void sendStarted();
    void sendEnded();
    void quitAndLogout(const std::function<void()>& done);

    QPointer<ImClient> m_client;
    TeacherClassroom m_classroom;
    QString m_password;
    TeacherConsole* m_console;
    QTemporaryDir m_pictures;
    int m_pictureCount = 0;
    int m_sending = 0;
    std::function<void()> m_afterSends;
};
