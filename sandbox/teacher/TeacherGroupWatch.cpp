/*
 * Both membership signals of the client end in changed(), which compares the group id with the
 * class's two groups and prints one line for a match. Nothing is remembered between calls, so the
 * output follows the order of the signals.
 */
#include "TeacherGroupWatch.h"

#include "TeacherConsole.h"

#include "cloud/im/XmppImClient.h"

TeacherGroupWatch::TeacherGroupWatch(XmppImClient* client, TeacherClassroom classroom,
                                     TeacherConsole* console, QObject* parent)
    : QObject(parent), m_classroom(std::move(classroom)), m_console(console) {
    // Having this object as context ends the connection when it is destroyed.
    connect(client, &XmppImClient::groupMemberEntered, this,
            [this](const QString& groupId, const QString& userId) { changed(groupId, userId, true); });
    connect(client, &XmppImClient::groupMemberLeft, this,
            [this](const QString& groupId, const QString& userId) { changed(groupId, userId, false); });
}

void TeacherGroupWatch::changed(const QString& groupId, const QString& userId, bool in) {
    QString group;
    if (groupId == m_classroom.chatGroupId) {
        group = QStringLiteral("chat");
    } else if (groupId == m_classroom.boardGroupId) {
        group = QStringLiteral("board");
    } else {
        // Groups other than these two are dropped without a line.
        return;
    }
    m_console->line(QStringLiteral("GROUP %1 %2 %3")
                        .arg(group, in ? QStringLiteral("IN") : QStringLiteral("OUT"), userId));
}
