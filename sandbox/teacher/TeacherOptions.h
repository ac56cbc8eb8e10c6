#pragma once

#include <QString>
#include <QStringList>

// The teacher's command line. The password may come from the environment
// (DOLMESK_TEACHER_PASSWORD), so that it does not show in the process list.
struct TeacherOptions {
    QString apiBase;  // the sandbox's API, e.g. http://127.0.0.1:<port>/api; default $DOLMESK_API_BASE
    QString lessonId; // the lesson to teach
    QString account;  // the class's teacher account (the TEACHER line's account)
    QString password; // its password (the TEACHER line's password)
    QString scriptPath;
    bool interactive = false; // commands from standard input, one a line
    int setupTimeoutMs = 20000;
    int leaveTimeoutMs = 5000;

    // Reads the arguments; on a mistake returns false with the reason in *error.
    bool parse(const QStringList& arguments, QString* error);
};
