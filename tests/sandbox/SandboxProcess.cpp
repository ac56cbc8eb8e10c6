/*
 * Runs the sandbox server as a child process and learns what it does from its standard output.
 * start() launches it and waits for the line that names its port, from which the addresses are
 * built. readOutput() cuts the stream into lines; takeLine() consumes them in order through
 * m_taken, while lineField() searches them all again.
 */
#include "SandboxProcess.h"

#include "support/ChildProcess.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>

#include <ctime>

SandboxProcess::SandboxProcess(QStringList arguments) : m_arguments(std::move(arguments)) {
}

SandboxProcess::~SandboxProcess() {
    stop();
}

QString SandboxProcess::binaryPath() {
    return QDir(qEnvironmentVariable("DOLMESK_BINARY_DIR"))
        .filePath(QStringLiteral("sandbox/dolmesk-sandbox"));
}

void SandboxProcess::keepLocalClockAtNoon() {
    // At 22:40 UTC the offset is -10 and the zone "DOL+10", which makes it 12:40; at 09:15 it is 3
    // and "DOL-3" gives 12:15.
    const int offset = 12 - QDateTime::currentDateTimeUtc().time().hour();
    // POSIX zones count west of Greenwich: "DOL-3" is three hours ahead of UTC.
    qputenv("TZ", QStringLiteral("DOL%1%2").arg(offset >= 0 ? '-' : '+').arg(qAbs(offset)).toLatin1());
    // Makes this process take up the new zone; children started later inherit the variable.
    tzset();
}

QString SandboxProcess::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString SandboxProcess::apiBase() const {
    return baseUrl() + QStringLiteral("/api");
}

bool SandboxProcess::start(int timeoutMs) {
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    ChildProcess::endWithTest(m_process);
    // Lines are taken in whenever the event loop runs, not only while a line is waited for.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readOutput(); });
    // Port 0 lets the system pick a free one, so sandboxes can run side by side.
    m_process.start(binaryPath(), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + m_arguments);
    const QString line = takeLine(QStringLiteral("LISTENING "), timeoutMs);
    // A timeout or an early exit gives an empty line, which converts to 0 and so counts as a
    // failure.
    m_port = quint16(line.section(QLatin1Char(' '), 1, 1).toUInt());
    if (m_port == 0) {
        m_failure = QStringLiteral("no LISTENING line from %1: %2 %3")
                        .arg(binaryPath(), m_lines.join(QLatin1Char('\n')),
                             QString::fromLocal8Bit(m_process.readAllStandardError()));
        return false;
    }
    return true;
}

void SandboxProcess::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // Asks first and kills after five seconds, so a hanging sandbox cannot block the test for
        // good.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

void SandboxProcess::readOutput() {
    // A read may end inside a line: "SMS 1" stays in m_partial until the rest and its newline
    // arrive.
    m_partial += m_process.readAllStandardOutput();
    qsizetype newline = 0;
    while ((newline = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(newline)));
        m_partial.remove(0, newline + 1);
    }
}

QString SandboxProcess::lineField(const QString& prefix, int index) const {
    for (const QString& line : m_lines) {
        if (line.startsWith(prefix)) {
            return line.section(QLatin1Char(' '), index, index);
        }
    }
    return QString();
}

// A match also passes over the lines before it, so later calls no longer find those. A sandbox
// that has ended is not waited for.
QString SandboxProcess::takeLine(const QString& prefix, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // Reading comes before the checks below, so last words of an ended process are still
        // found, even with a timeout of 0.
        readOutput();
        for (qsizetype i = m_taken; i < m_lines.size(); ++i) {
            if (m_lines[i].startsWith(prefix)) {
                m_taken = i + 1;
                return m_lines[i];
            }
        }
        if (clock.elapsed() >= timeoutMs || m_process.state() == QProcess::NotRunning) {
            return QString();
        }
        m_process.waitForReadyRead(50);
    }
}

QString SandboxProcess::takeSmsCode(const QString& phone, int timeoutMs) {
    // The space after the number keeps it from matching a longer one that starts the same. The
    // code is word 2, or empty on a timeout.
    return takeLine(QStringLiteral("SMS %1 ").arg(phone), timeoutMs).section(QLatin1Char(' '), 2, 2);
}
