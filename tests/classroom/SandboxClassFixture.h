#pragma once

#include "SigninTestKit.h"

#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class JK_HomeWindowController;
class JK_LiveWindowController;
class SandboxProcess;
class TeacherProcess;

// A live class end to end: the sandbox with Prosody and its audio/video room server (scripts/test's),
// the scripted teacher (dolmesk-teacher, steered line by line) in the lesson in progress, and the
// student's program in this process: the sign-in view, the home window, the lesson's card and the
// live window it opens. The student is 王小明 (100231) of the demo account.
class SandboxClassFixture {
public:
    static constexpr int kWait = 20000;

    SandboxClassFixture();
    ~SandboxClassFixture();
    SandboxClassFixture(const SandboxClassFixture&) = delete;
    SandboxClassFixture& operator=(const SandboxClassFixture&) = delete;

    // Starts the sandbox and the teacher and points the program at them. Fails the test when they
    // do not come up; *skip says why when a service is missing here (no Prosody, no Janus).
    void start(QString* skip);
    // Ends the class when it is still running, then the teacher and the sandbox.
    void stop();

    // The demo account through the sign-in view: the sign-in view first shown when there is none yet,
    // else the one shown again (after the service ended the session). The home window is then in
    // front.
    void signIn();
    // Presses the enter button of the lesson in progress on the home window's schedule and the
    // pre-class check's enter button: the live window is in front of the hidden home window.
    void enterTheLesson();

    // Sends a line to the teacher and waits for its "SENT <student> ..." line.
    void teach(const QString& line);
    // The teacher's next line with this prefix (the output is written to the log when none comes).
    QString takeTeacherLine(const QString& prefix);

    SandboxProcess& sandbox() { return *m_sandbox; }
    TeacherProcess& teacher() { return *m_teacher; }
    const QString& lesson() const { return m_lesson; }
    const QString& teacherId() const { return m_teacherId; }
    const QString& student() const { return m_student; }
    SigninTestKit::MainWindow& main() { return m_main; }
    JK_HomeWindowController* home() const { return m_home; }
    JK_LiveWindowController* live() const { return m_live; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SandboxProcess> m_sandbox;
    std::unique_ptr<TeacherProcess> m_teacher;
    QString m_lesson;
    QString m_teacherId;
    QString m_password;
    const QString m_student = QStringLiteral("100231");
    // The signed-in program, kept from class to class.
    SigninTestKit::MainWindow m_main;
    QPointer<JK_HomeWindowController> m_home;
    QPointer<JK_LiveWindowController> m_live;
};
