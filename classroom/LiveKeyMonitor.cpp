#include "classroom/LiveKeyMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

LiveKeyMonitor::LiveKeyMonitor(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {
    QCoreApplication::instance()->installEventFilter(this);
}

LiveKeyMonitor::~LiveKeyMonitor() {
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool LiveKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches the window system's window first, then the focus widget (and its parents
    // while they pass it on): taking it at the window sees each press once.
    if (event->type() == QEvent::KeyPress && watched->isWindowType() && m_handler) {
        m_handler(static_cast<QWindow*>(watched), static_cast<QKeyEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}
