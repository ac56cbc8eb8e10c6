#include "core/QuitFarewell.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

const QString QuitFarewell::kQuitNotification = QStringLiteral("applicationWillTerminate");

QuitFarewell::QuitFarewell(QObject* parent) : QObject(parent) {
}

void QuitFarewell::hold() {
    ++m_pending;
}

void QuitFarewell::release() {
    if (m_pending > 0 && --m_pending == 0) {
        emit allReleased();
    }
}

bool QuitFarewell::wait(int timeoutMs) {
    if (m_pending > 0) {
        QEventLoop loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        connect(this, &QuitFarewell::allReleased, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // What the last goodbye wrote is handed to the sockets before the process goes.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return m_pending == 0;
}

void QuitFarewell::whenOver(int timeoutMs, std::function<void()> then) {
    m_then = std::move(then);
    if (m_pending == 0) {
        over();
        return;
    }
    connect(this, &QuitFarewell::allReleased, this, &QuitFarewell::over, Qt::SingleShotConnection);
    QTimer::singleShot(timeoutMs, Qt::PreciseTimer, this, &QuitFarewell::over);
}

void QuitFarewell::over() {
    if (!m_then) {
        return;
    }
    // Once: the last release or the time-out, whichever comes first; on a turn of its own, not
    // inside the goodbye that released last.
    QTimer::singleShot(0, this, [then = std::exchange(m_then, {})] {
        // What the last goodbye wrote is handed to the sockets before the process goes.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        then();
    });
}
