#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// dolmesk-teacher ($DOLMESK_BINARY_DIR/sandbox/teacher/dolmesk-teacher) as a process of one test:
// its output lines are collected from the event loop (so the test's own clients keep running while
// it waits for a line), and it is stopped by its own process id when the object goes.
class TeacherProcess {
public:
    TeacherProcess(QStringList arguments, const QProcessEnvironment& environment);
    ~TeacherProcess();
    TeacherProcess(const TeacherProcess&) = delete;
    TeacherProcess& operator=(const TeacherProcess&) = delete;

    void start();
    void write(const QString& line);
    // The first line after the ones already taken that starts with the prefix; waits for it
    // (the event loop runs meanwhile). Empty when none came in time.
    QString takeLine(const QString& prefix, int timeoutMs = 15000);
    // SIGTERM, as a test or a script stops it.
    void terminate();
    // Waits for the end; the exit code, or -1 when it did not end in time or crashed.
    int waitForExit(int timeoutMs = 15000);
    void stop();
    QStringList lines() const { return m_lines; }
    qsizetype lineCount() const { return m_lines.size(); }
    // Milliseconds since this object was made.
    qint64 now() const { return m_clock.elapsed(); }
    // When (now()'s clock) the first line from index `from` on that starts with the prefix came in,
    // taken or not, whatever came before it; waits for it (the event loop runs meanwhile). -1 when
    // none came in time.
    qint64 arrivalOf(qsizetype from, const QString& prefix, int timeoutMs = 15000);
    // Everything it wrote, for a failure message.
    QString output() const {
        return m_lines.join(QLatin1Char('\n')) + QStringLiteral("\n--- errors:\n") + m_errors;
    }

    static QString binaryPath();

private:
    void readOutput();

    QProcess m_process;
    QStringList m_lines;
    QList<qint64> m_arrivals; // of each line, on m_clock
    QElapsedTimer m_clock;
    QByteArray m_partial;
    QString m_errors; // the end of its error output
    qsizetype m_taken = 0;
};
