#pragma once

#include "TeacherAction.h"

#include <QJsonArray>
#include <QObject>
#include <QTimer>
#include <functional>

class TeacherCommandParser;
class TeacherConsole;

// A script of timed steps, a JSON file:
//
//   {"stay": true, "steps": [{"after": 2, "do": "say 同学们好"}, {"do": "wait HAND 60"}, ...]}
//
// or the list of steps alone. Each step waits "after" seconds (default 0) after the step before it
// has finished, then carries out "do", a command line as typed in the interactive mode; "wait
// <LINE> [seconds]" finishes once the teacher has written a line beginning with LINE that no
// earlier wait took (lines from the start of the program count), or after the seconds (0 or none:
// no limit). A step that is not an object, has no "do" text, a bad "after", an unknown command or
// an id outside the class gets one "ERROR step <n> ..." line and is passed over. After the last
// step the script writes "DONE"; the teacher then leaves, unless "stay" is true.
class TeacherScript : public QObject {
    Q_OBJECT
public:
    using Run = std::function<void(const TeacherAction& action, const QString& origin)>;

    TeacherScript(TeacherConsole* console, Run run, QObject* parent = nullptr);

    // Reads the file; false with the reason when it is no JSON list of steps (or object with one).
    bool load(const QString& path, QString* error);
    bool stays() const { return m_stay; }
    // Plays the steps, reading their commands with the parser.
    void start(const TeacherCommandParser* parser);
    void stop();

Q_SIGNALS:
    void finished();

private:
    void next();
    void perform(qsizetype index);
    void waitFor(const QString& prefix, double seconds, const QString& origin);
    bool takeLine(const QString& prefix);
    void endWait();

    TeacherConsole* m_console;
    Run m_run;
    const TeacherCommandParser* m_parser = nullptr;
    QJsonArray m_steps;
    qsizetype m_next = 0;
    bool m_stay = false;
    bool m_running = false;
    QTimer m_delay;
    QTimer m_waitLimit;
    QMetaObject::Connection m_waiting;
    qsizetype m_waitFrom = 0; // lines before this one were taken by earlier waits
};
