/*
 * Talks to the desktop's notification service over D-Bus without blocking and turns its replies
 * and signals into Qt signals. notify() asks for the service's capabilities until it has had an
 * answer, then send() posts the message, and the id in the reply is entered in m_open.
 * closeNotification() moves an id from m_open to m_closing, where it stays until the service
 * reports the closing. The service's signals can concern other programs' notifications, so both
 * slots check the id before they emit.
 */
#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariantMap>

const QString DesktopNotifier::kService = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifier::kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString DesktopNotifier::kInterface = QStringLiteral("org.freedesktop.Notifications");

DesktopNotifier::DesktopNotifier(const QString& applicationName, QObject* parent)
    : QObject(parent), m_applicationName(applicationName) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Both subscriptions have to succeed: m_connected stays false otherwise, and notify() then
        // refuses to send.
        m_connected = bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                  SLOT(onActionInvoked(quint32, QString))) &&
                      bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                                  SLOT(onNotificationClosed(quint32, quint32)));
    }
}

DesktopNotifier::~DesktopNotifier() {
    // keys() returns a copy, which matters because closeNotification() removes the id from m_open
    // during the loop.
    for (quint32 id : m_open.keys()) {
        closeNotification(id);
    }
}

void DesktopNotifier::notify(const QString& summary, const QString& body, const QList<Action>& actions,
                             int closeAfterMs) {
    QStringList flat;
    for (const Action& action : actions) {
        // Key and label alternate in one flat list, as the service expects: ("default", "Open")
        // and ("later", "Later") become default, Open, later, Later.
        flat << action.first << action.second;
    }
    // This failure is emitted before notify() returns, unlike those reported by the service.
    if (!m_connected) {
        emit failed(QStringLiteral("no session bus"));
        return;
    }
    if (m_capabilitiesKnown) {
        send(summary, body, flat, closeAfterMs);
        return;
    }
    // Whether the service reads markup in the body decides how the body is written.
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, summary, body, flat, closeAfterMs] {
                watcher->deleteLater();
                const QDBusPendingReply<QStringList> reply = *watcher;
                if (!reply.isError()) {
                    // Set only on a good answer. After an error the text still goes out,
                    // unescaped, and the next notify() asks again.
                    m_capabilitiesKnown = true;
                    m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
                }
                send(summary, body, flat, closeAfterMs);
            });
}

void DesktopNotifier::send(const QString& summary, const QString& body, const QStringList& actions,
                           int closeAfterMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    hints.insert(QStringLiteral("desktop-entry"), m_applicationName.toLower());
    // D-Bus derives the argument types from the C++ types, so the casts are part of the call's
    // signature. The 0 asks for a new notification instead of replacing one; a closeAfterMs of 0
    // becomes -1, the service's own expiry.
    call << m_applicationName << quint32(0) << QString() << summary
         << (m_bodyMarkup ? body.toHtmlEscaped() : body) << actions << hints
         << qint32(closeAfterMs > 0 ? closeAfterMs : -1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, closeAfterMs] {
        watcher->deleteLater();
        const QDBusPendingReply<quint32> reply = *watcher;
        if (reply.isError()) {
            emit failed(reply.error().message());
            return;
        }
        const quint32 id = reply.value();
        QTimer* closer = nullptr;
        if (closeAfterMs > 0) {
            closer = new QTimer(this);
            closer->setSingleShot(true);
            connect(closer, &QTimer::timeout, this, [this, id] { closeNotification(id); });
            closer->start(closeAfterMs);
        }
        // The id is stored even without a timer, as a null pointer, since the key alone marks the
        // notification as open.
        m_open.insert(id, closer);
        emit delivered(id);
    });
}

void DesktopNotifier::closeNotification(quint32 id) {
    if (!m_open.contains(id)) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().asyncCall(call);
    forget(id);
    m_closing.insert(id);
}

void DesktopNotifier::forget(quint32 id) {
    // take() removes the entry in either case; a null result means an unknown id or one without a
    // timer, and there is nothing to stop.
    if (QTimer* closer = m_open.take(id)) {
        closer->stop();
        closer->deleteLater();
    }
}

void DesktopNotifier::onActionInvoked(quint32 id, const QString& actionKey) {
    if (m_open.contains(id)) {
        emit actionInvoked(id, actionKey);
    }
}

void DesktopNotifier::onNotificationClosed(quint32 id, quint32 reason) {
    // A close asked for by this notifier has already forgotten the id; it is reported all the same.
    const bool ours = m_open.contains(id) || m_closing.remove(id);
    forget(id);
    if (ours) {
        emit closed(id, reason);
    }
}
