#pragma once

#include "TeacherAction.h"
#include "TeacherClassroom.h"
#include "TeacherOptions.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <memory>

class ImClient;
class TeacherBoard;
class TeacherCommandParser;
class TeacherConsole;
class TeacherInput;
class TeacherMessaging;
class TeacherRoom;
class TeacherScript;

// One teacher in one lesson. It asks the sandbox for the lesson's classroom, logs in to instant
// messaging as the class's owner account, joins the chat group and the board, enters the room
// with the test picture and tone, and writes "READY <account> <lesson> <room>". Then it plays its
// script and the lines typed on standard input (those typed earlier wait for READY). Classroom
// commands without a student go to every student in the class: those in the room and those who
// wrote to the teacher. It leaves (room, board, groups, logout), writes "LEFT" and ends on
// `leave`, at the end of a script that does not stay, at the end of standard input when there is
// no script, when its account signs in elsewhere, and on leave() (SIGTERM).
class TeacherSession : public QObject {
    Q_OBJECT
public:
    TeacherSession(TeacherOptions options, TeacherConsole* console, QObject* parent = nullptr);
    ~TeacherSession() override;

    // Reads the script file, when there is one.
    bool loadScript(QString* error);
    void start();
    void leave();

    // Students in the class, in roster order.
    QStringList present() const;

Q_SIGNALS:
    // The program's end, with its exit code.
    void finished(int exitCode);

private:
    void begin(const TeacherClassroom& classroom);
    void setupDone();
    void becomeReady();
    void typed(const QString& line);
    void execute(const TeacherAction& action, const QString& origin);
    void sendCommand(const TeacherAction& action, const QString& origin);
    // The room only: out of it and back in, the groups and the messaging staying as they are.
    void leaveRoomOnly(const QString& origin);
    void enterRoomAgain(const QString& origin);
    void finish(int exitCode);

    TeacherOptions m_options;
    TeacherConsole* m_console;
    TeacherScript* m_script = nullptr;
    TeacherInput* m_input = nullptr;
    std::optional<TeacherClassroom> m_classroom;
    std::unique_ptr<TeacherCommandParser> m_parser;
    ImClient* m_client = nullptr;
    TeacherMessaging* m_messaging = nullptr;
    TeacherRoom* m_room = nullptr;
    TeacherBoard* m_board = nullptr;
    QSet<QString> m_heardFrom;
    QStringList m_typedEarly;
    QTimer m_setupLimit;
    QTimer m_leaveLimit;
    int m_pendingSetup = 0;
    int m_pendingLeave = 0;
    bool m_imUp = false;
    bool m_ready = false;
    bool m_leaving = false;
    bool m_finished = false;
};
