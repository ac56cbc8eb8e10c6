#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <functional>

// One in-process notification: a name, an optional sender and a user-info dictionary.
struct Notification {
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

// The process-wide notification centre. Observers are tied to a QObject: when it is destroyed its
// handlers go with it. Handlers always run on the GUI thread.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter* defaultCenter();

    void addObserver(QObject* observer, const QString& name, Handler handler);
    void removeObserver(QObject* observer, const QString& name = QString());
    int observerCount(const QString& name) const;

    // On the GUI thread the handlers run before this returns; from another thread the delivery is
    // queued to the GUI thread.
    void postNotificationName(const QString& name, QObject* object = nullptr,
                              const QVariantMap& userInfo = QVariantMap());
    // From another thread: hands the posting to the GUI thread and waits until every handler ran.
    void postNotificationNameAndWait(const QString& name, QObject* object = nullptr,
                                     const QVariantMap& userInfo = QVariantMap());

private:
    explicit NotificationCenter(QObject* parent = nullptr);
    void deliver(const Notification& notification);

    struct Entry {
        quint64 id;
        QPointer<QObject> observer;
        QString name;
        Handler handler;
    };
    QList<Entry> m_entries;
    QSet<QObject*> m_watched;
    quint64 m_nextId = 1;
};
