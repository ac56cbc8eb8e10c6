/*
 * Works through a queue of accounts with at most kParallel prosodyctl processes at a time.
 * Accounts added before start() only wait; later ones are taken up at once if a place is free.
 * Each process ends in finished(), which frees its place and calls next() again, so the queue
 * drains without a timer.
 */
#include "ProsodyAccounts.h"

#include "SandboxConsole.h"

#include <QProcess>

ProsodyAccounts::ProsodyAccounts(QString configPath, QString domain, QObject* parent)
    : QObject(parent), m_configPath(std::move(configPath)), m_domain(std::move(domain)) {
}

void ProsodyAccounts::add(const QString& user, const QString& password) {
    m_queue.append({user, password});
    if (m_started) {
        next();
    }
}

void ProsodyAccounts::start() {
    m_started = true;
    next();
}

void ProsodyAccounts::next() {
    while (m_running < kParallel && !m_queue.isEmpty()) {
        const auto [user, password] = m_queue.takeFirst();
        auto* process = new QProcess(this);
        process->setProcessChannelMode(QProcess::MergedChannels);
        connect(process, &QProcess::finished, this,
                [this, process, user](int code, QProcess::ExitStatus status) {
                    finished(process, user, status == QProcess::NormalExit && code == 0);
                });
        connect(process, &QProcess::errorOccurred, this, [this, process, user](QProcess::ProcessError error) {
            // A process that crashes also emits finished(), so handling other errors here would
            // count it twice.
            if (error == QProcess::FailedToStart) {
                finished(process, user, false);
            }
        });
        // Counted before start(), since a failure to start may be reported during that call.
        ++m_running;
        process->start(QStringLiteral("prosodyctl"), {QStringLiteral("--config"), m_configPath,
                                                      QStringLiteral("register"), user, m_domain, password});
    }
    // Printed once, with the number of successes; if nothing was queued, start() prints 0
    // immediately.
    if (m_running == 0 && m_queue.isEmpty() && !m_announced) {
        m_announced = true;
        SandboxConsole::line(QStringLiteral("IM READY %1").arg(m_done));
    }
}

void ProsodyAccounts::finished(QProcess* process, const QString& user, bool ok) {
    --m_running;
    if (ok) {
        ++m_done;
    } else {
        SandboxConsole::error(
            QStringLiteral("IM FAILED %1: %2")
                .arg(user, QString::fromLocal8Bit(process->readAll()).trimmed().right(300)));
    }
    process->deleteLater();
    next();
}
