/*
 * Runs a Prosody process for one test, with a configuration made by rewriting single lines of the
 * run's own into a temporary folder. start() chooses the ports and writes the file when no port is
 * set yet, so a later start finds the same ports and data. settings() names that port and is
 * therefore of use only after the first start. Failures come back as false, with the text kept in
 * m_error.
 */
#include "PrivateProsody.h"

#include "support/ChildProcess.h"

#include "ImTestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

quint16 freePort() {
    QTcpServer server;
    // Port 0 lets the system pick an unused port; the listener closes on return, which frees it
    // for Prosody.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

PrivateProsody::PrivateProsody() {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    ChildProcess::endWithTest(m_process);
}

PrivateProsody::~PrivateProsody() {
    // Runs before the members are destroyed, so the server has been stopped by the time m_dir
    // removes its folder.
    stop();
}

QString PrivateProsody::configPath() const {
    return m_dir.filePath(QStringLiteral("prosody.cfg.lua"));
}

XmppServerSettings PrivateProsody::settings() const {
    XmppServerSettings settings = ImTestServer::settings();
    settings.port = m_port;
    settings.reconnectInitialDelayMs = 250;
    settings.reconnectMaxDelayMs = 1000;
    return settings;
}

bool PrivateProsody::writeConfig() {
    QFile original(ImTestServer::configPath());
    if (!original.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read ") + original.fileName();
        return false;
    }
    QString text = QString::fromUtf8(original.readAll());
    m_port = freePort();
    m_httpPort = freePort();
    const QString dir = m_dir.path();
    const QList<QPair<QString, QString>> replacements{
        {QStringLiteral("^pidfile = .*$"), QStringLiteral("pidfile = \"%1/prosody.pid\"").arg(dir)},
        {QStringLiteral("^data_path = .*$"), QStringLiteral("data_path = \"%1/data\"").arg(dir)},
        {QStringLiteral("^log = .*$"),
         QStringLiteral(
             "log = { { levels = { min = \"info\" }, to = \"file\", filename = \"%1/prosody.log\" } }")
             .arg(dir)},
        {QStringLiteral("^c2s_ports = .*$"), QStringLiteral("c2s_ports = { %1 }").arg(m_port)},
        {QStringLiteral("^http_ports = .*$"), QStringLiteral("http_ports = { %1 }").arg(m_httpPort)},
        {QStringLiteral("^http_external_url = .*$"),
         QStringLiteral("http_external_url = \"%1\"")
             .arg(m_filesAddress.isEmpty() ? QStringLiteral("http://127.0.0.1:%1/").arg(m_httpPort)
                                           : m_filesAddress)},
    };
    for (const auto& [pattern, replacement] : replacements) {
        // With the multiline option ^ and $ match at each line's ends, so a pattern replaces its
        // own line and leaves the rest.
        const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
        // A setting that is not found is an error: left as it was, the copy would share a port, a
        // pid file or data with the run's server.
        if (!text.contains(expression)) {
            m_error = QStringLiteral("the run's Prosody configuration has no line matching ") + pattern;
            return false;
        }
        text.replace(expression, replacement);
    }
    QFile config(configPath());
    if (!config.open(QIODevice::WriteOnly) || config.write(text.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write ") + config.fileName();
        return false;
    }
    return true;
}

bool PrivateProsody::start() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (m_port == 0 && !writeConfig()) {
        return false;
    }
    // -F keeps Prosody in the foreground, so m_process is the server itself and terminate()
    // reaches it.
    m_process.start(QStringLiteral("prosody"),
                    {QStringLiteral("--config"), configPath(), QStringLiteral("-F")});
    // A started process may not accept connections yet, so the port is probed as well.
    if (!m_process.waitForStarted(5000) || !waitUntilListening()) {
        m_error = QStringLiteral("Prosody did not start: ") + QString::fromUtf8(m_process.readAll());
        stop();
        return false;
    }
    return true;
}

bool PrivateProsody::waitUntilListening() {
    return QTest::qWaitFor(
               [this] {
                   // A server that has exited ends the wait at once; the isRunning() after the
                   // wait then turns the result into false.
                   if (!isRunning()) {
                       return true;
                   }
                   QTcpSocket probe;
                   probe.connectToHost(QHostAddress::LocalHost, m_port);
                   return probe.waitForConnected(100);
               },
               10000) &&
           isRunning();
}

void PrivateProsody::stop() {
    if (!isRunning()) {
        return;
    }
    m_process.terminate();
    // Waiting for the exit matters for a restart, which needs the same port and data folder again.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}
