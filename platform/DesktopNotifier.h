#pragma once

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>

class QTimer;

// Desktop notifications through the session bus's org.freedesktop.Notifications service: shows a
// notification with actions, closes it by itself a while after it was delivered, and reports the
// actions the user invokes and the closing of the notifications it showed (only those). GUI
// thread only. Its open notifications are closed when it goes.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // An action: its key (the service's "default" is a click on the notification itself) and label.
    using Action = QPair<QString, QString>;

    explicit DesktopNotifier(const QString& applicationName, QObject* parent = nullptr);
    ~DesktopNotifier() override;

    // Sends the notification; delivered() tells its id, failed() that no service showed it.
    // closeAfterMs > 0 closes it that long after delivery (the service is asked to expire it then
    // too); 0 leaves it to the service. Body text is escaped where the service reads markup.
    void notify(const QString& summary, const QString& body, const QList<Action>& actions, int closeAfterMs);
    void closeNotification(quint32 id);
    // The ids shown by this notifier and not closed yet.
    QList<quint32> openNotifications() const { return m_open.keys(); }

    static const QString kService;
    static const QString kPath;
    static const QString kInterface;

signals:
    void delivered(quint32 id);
    void failed(const QString& error);
    void actionInvoked(quint32 id, const QString& actionKey);
    // Reason: 1 expired, 2 dismissed by the user, 3 closed by a CloseNotification call, 4 other.
    void closed(quint32 id, quint32 reason);

private slots:
    void onActionInvoked(quint32 id, const QString& actionKey);
    void onNotificationClosed(quint32 id, quint32 reason);

private:
    void send(const QString& summary, const QString& body, const QStringList& actions, int closeAfterMs);
    void forget(quint32 id);

    QString m_applicationName;
    bool m_connected = false;
    bool m_capabilitiesKnown = false;
    bool m_bodyMarkup = false;
    QHash<quint32, QTimer*> m_open;
    QSet<quint32> m_closing; // closed by this notifier, the service's report still to come
};
