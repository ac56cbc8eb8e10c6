#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QProcess;

// Creates the instant-messaging accounts of the sandbox's users in a Prosody server through
// `prosodyctl --config <file> register <user> <domain> <password>` (an argument list, never a
// shell line), a few at a time. After the users queued before start() are done it prints
// "IM READY <count>"; a failed registration prints "IM FAILED <user>" on the error output.
class ProsodyAccounts : public QObject {
    Q_OBJECT
public:
    ProsodyAccounts(QString configPath, QString domain, QObject* parent = nullptr);

    void add(const QString& user, const QString& password);
    void start();

    static constexpr int kParallel = 4;

private:
    void next();
    void finished(QProcess* process, const QString& user, bool ok);

    QString m_configPath;
    QString m_domain;
    QList<QPair<QString, QString>> m_queue;
    int m_running = 0;
    int m_done = 0;
    bool m_started = false;
    bool m_announced = false;
};
