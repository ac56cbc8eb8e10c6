#pragma once

#include "TeacherClassroom.h"

#include <QObject>

class TeacherConsole;
class XmppImClient;

// Who is in the class's chat and board groups, as the teacher's own session sees it: writes
// "GROUP <chat|board> IN <user>" as someone joins (and for those already there when the teacher
// joins) and "GROUP <chat|board> OUT <user>" as someone leaves or their session ends.
class TeacherGroupWatch : public QObject {
    Q_OBJECT
public:
    TeacherGroupWatch(XmppImClient* client, TeacherClassroom classroom, TeacherConsole* console,
                      QObject* parent = nullptr);

private:
    void changed(const QString& groupId, const QString& userId, bool in);

    TeacherClassroom m_classroom;
    TeacherConsole* m_console;
};
