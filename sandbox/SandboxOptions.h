#pragma once

#include <QString>
#include <QStringList>

// The sandbox's command line.
struct SandboxOptions {
    quint16 port = 0;      // 0: any free port
    QString dataDir;       // the seeded data and the static files
    QString statePath;     // the JSON state file; empty: memory only
    QString prosodyConfig; // a Prosody configuration: create the IM accounts there
    QString prosodyDomain = QStringLiteral("localhost");
    QString fixedSmsCode; // every SMS code is this one (tests)
    qint64 smsLifetimeSeconds = 300;
    qint64 credentialLifetimeSeconds = 0;    // 0: the data folder's setting
    QString update = QStringLiteral("none"); // the update check: none, available or forced

    // Reads the arguments; on a mistake returns false with the reason in *error.
    bool parse(const QStringList& arguments, QString* error);
};
