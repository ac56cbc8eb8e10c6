#pragma once

#include "classroom/ClassroomSignalling.h"
#include "cloud/im/ImMessage.h"

#include <QJsonObject>
#include <QList>
#include <QObject>

class JK_LiveWindowController;

// The teacher's commands as the live window obeys them, and the student's answers. Each accepted
// command marks the teacher's conversation read, is carried out by the command table, and joins the
// command history, which the messaging client is asked to delete every 29 commands and at the
// teardown.
class LiveCommandHandler : public QObject {
    Q_OBJECT
public:
    static constexpr int kHistoryLimit = 29;

    LiveCommandHandler(JK_LiveWindowController& window, QObject* parent);

    // One message the session accepted as the teacher's command.
    void handle(const ImMessage& message);

    void sendMessageToTeacher();
    void sendSelfStateToTeacher();
    void sendRaisedHand();
    void sendShareAnswer(bool accepted);

    const QList<ImMessage>& historyMessageArray() const { return m_history; }
    // Asks the client to delete the kept commands and forgets them.
    void deleteHistory();

private:
    void execute(const JK_ImControlModel& command, const QJsonObject& object);
    void studentsShare(const JK_ImControlModel& command, const QJsonObject& object);
    void refreshBoardScale();
    void send(const QByteArray& payload, const char* what);

    JK_LiveWindowController& w;
    QList<ImMessage> m_history;
};
