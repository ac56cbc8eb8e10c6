#pragma once

#include "cloud/im/XmppServerSettings.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A Prosody of one test's own, made from a copy of the run's configuration with other ports and
// an own data folder, so that the test can stop and start it.
class PrivateProsody {
public:
    PrivateProsody();
    ~PrivateProsody();

    // Writes the configuration (once) and starts the server; false with `error()` when it failed.
    bool start();
    // Stops the server the way an operator would (SIGTERM); its data stays.
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // Before the first start: the address the file sharing's upload slots name instead of its own
    // (a server of the test's, in front of it or in its place).
    void setFilesAddress(const QString& url) { m_filesAddress = url; }

    QString configPath() const;
    XmppServerSettings settings() const;
    QString error() const { return m_error; }

private:
    bool writeConfig();
    bool waitUntilListening();

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_httpPort = 0;
    QString m_filesAddress;
    QString m_error;
};
