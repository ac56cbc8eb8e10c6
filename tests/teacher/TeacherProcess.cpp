/*
 * Runs the teacher program as a child process and turns its standard output into a growing list of
 * lines, each with its arrival time. Signal handlers collect the output while the event loop
 * turns, and the waiting methods turn that loop through QTest::qWaitFor and search the list.
 * takeLine moves a cursor past what it returns, whereas arrivalOf searches from the caller's index
 * and leaves the cursor alone.
 */
#include "TeacherProcess.h"

#include <QDir>
#include <QTest>

TeacherProcess::TeacherProcess(QStringList arguments, const QProcessEnvironment& environment) {
    m_clock.start();
    m_process.setProgram(binaryPath());
    m_process.setArguments(arguments);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
        m_errors = (m_errors + QString::fromUtf8(m_process.readAllStandardError())).right(4000);
    });
}

TeacherProcess::~TeacherProcess() {
    stop();
}

QString TeacherProcess::binaryPath() {
    return QDir(qEnvironmentVariable("DOLMESK_BINARY_DIR"))
        .filePath(QStringLiteral("sandbox/teacher/dolmesk-teacher"));
}

void TeacherProcess::start() {
    m_process.start();
    m_process.waitForStarted(5000);
}

void TeacherProcess::write(const QString& line) {
    m_process.write(line.toUtf8() + '\n');
}

void TeacherProcess::readOutput() {
    m_partial += m_process.readAllStandardOutput();
    qsizetype newline = 0;
    // A read may stop in the middle of a line: "REA" and then "DY 1\nIN" give the line "READY 1"
    // and leave "IN" in m_partial for the next read.
    while ((newline = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(newline)));
        m_arrivals.append(m_clock.elapsed());
        m_partial.remove(0, newline + 1);
    }
}

QString TeacherProcess::takeLine(const QString& prefix, int timeoutMs) {
    QString found;
    [[maybe_unused]] const bool ended = QTest::qWaitFor(
        [&] {
            for (qsizetype i = m_taken; i < m_lines.size(); ++i) {
                if (m_lines[i].startsWith(prefix)) {
                    // Lines skipped before the match count as taken too, so ask for lines in the
                    // order they are printed.
                    m_taken = i + 1;
                    found = m_lines[i];
                    return true;
                }
            }
            // An ended process with nothing left to read can't print the line any more, so the
            // wait stops early with an empty result.
            return m_process.state() == QProcess::NotRunning && !m_process.bytesAvailable();
        },
        timeoutMs);
    return found;
}

qint64 TeacherProcess::arrivalOf(qsizetype from, const QString& prefix, int timeoutMs) {
    qint64 arrival = -1;
    [[maybe_unused]] const bool ended = QTest::qWaitFor(
        [&] {
            for (qsizetype i = qMax<qsizetype>(0, from); i < m_lines.size(); ++i) {
                if (m_lines[i].startsWith(prefix)) {
                    arrival = m_arrivals[i];
                    return true;
                }
            }
            return m_process.state() == QProcess::NotRunning && !m_process.bytesAvailable();
        },
        timeoutMs);
    return arrival;
}

void TeacherProcess::terminate() {
    m_process.terminate();
}

int TeacherProcess::waitForExit(int timeoutMs) {
    if (!QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs)) {
        return -1;
    }
    readOutput();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void TeacherProcess::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill(); // its own process id
        m_process.waitForFinished(3000);
    }
}
