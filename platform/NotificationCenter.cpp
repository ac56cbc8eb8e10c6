/*
 * Keeps a list of handlers, each with its observer and name, and calls those whose name equals
 * that of a posted notification. The list has no lock: it is changed and walked on the thread the
 * centre lives in, and posts from other threads are sent there as events. Handlers run in the
 * order they were added.
 */
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

NotificationCenter::NotificationCenter(QObject* parent) : QObject(parent) {
}

NotificationCenter* NotificationCenter::defaultCenter() {
    static NotificationCenter* center = [] {
        auto* c = new NotificationCenter;
        if (QCoreApplication::instance()) {
            // The first call may come from a worker thread; without the move, deliveries would be
            // queued to that thread.
            c->moveToThread(QCoreApplication::instance()->thread());
        }
        return c;
    }();
    return center;
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, Handler handler) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!observer || !handler) {
        return;
    }
    // Adding the same observer and name twice makes two entries, and the handler runs twice.
    m_entries.append({m_nextId++, observer, name, std::move(handler)});
    if (!m_watched.contains(observer)) {
        m_watched.insert(observer);
        connect(observer, &QObject::destroyed, this, [this, observer] {
            // Forgetting the address lets a later object allocated at the same place be watched
            // again.
            m_watched.remove(observer);
            removeObserver(observer);
        });
    }
}

void NotificationCenter::removeObserver(QObject* observer, const QString& name) {
    m_entries.removeIf([&](const Entry& e) {
        // QPointers are already null when destroyed is emitted, so the isNull test is what drops a
        // dead observer's entries. A null name matches all of the observer's entries.
        return e.observer.isNull() || (e.observer == observer && (name.isNull() || e.name == name));
    });
}

int NotificationCenter::observerCount(const QString& name) const {
    int n = 0;
    for (const Entry& e : m_entries) {
        if (!e.observer.isNull() && e.name == name) {
            ++n;
        }
    }
    return n;
}

void NotificationCenter::postNotificationName(const QString& name, QObject* object,
                                              const QVariantMap& userInfo) {
    Notification n{name, object, userInfo};
    if (QThread::currentThread() == thread()) {
        deliver(n);
    } else {
        // The lambda copies the name and userInfo, but object stays a plain pointer and must live
        // until delivery.
        QMetaObject::invokeMethod(
            this, [this, n] { deliver(n); }, Qt::QueuedConnection);
    }
}

void NotificationCenter::postNotificationNameAndWait(const QString& name, QObject* object,
                                                     const QVariantMap& userInfo) {
    Notification n{name, object, userInfo};
    // A blocking queued call to the current thread would deadlock, so this case delivers directly.
    if (QThread::currentThread() == thread()) {
        deliver(n);
    } else {
        QMetaObject::invokeMethod(
            this, [this, n] { deliver(n); }, Qt::BlockingQueuedConnection);
    }
}

void NotificationCenter::deliver(const Notification& notification) {
    // Handlers may add or remove observers while we deliver: walk a snapshot of ids.
    QList<quint64> ids;
    for (const Entry& e : std::as_const(m_entries)) {
        if (e.name == notification.name) {
            ids.append(e.id);
        }
    }
    for (quint64 id : ids) {
        // Each id is looked up afresh: an entry removed by an earlier handler is skipped, and one
        // added during delivery waits for the next post.
        auto it =
            std::find_if(m_entries.cbegin(), m_entries.cend(), [id](const Entry& e) { return e.id == id; });
        if (it == m_entries.cend() || it->observer.isNull()) {
            continue;
        }
        // A copy, because the handler may remove its own entry and would otherwise destroy the
        // function while it runs.
        Handler handler = it->handler;
        handler(notification);
    }
}
