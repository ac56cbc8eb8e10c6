#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Loads the pictures that elements and backgrounds name: http and https addresses only, at most
// kMaxBytes and kMaxSide pixels a side. A failed load is tried again at the fallback hosts
// registered for the address's host, highest priority first. Loaded pictures are kept by address.
class BoardPictureLoader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QImage& image, const QString& error)>;

    static constexpr qint64 kMaxBytes = 20 * 1024 * 1024;
    static constexpr int kMaxSide = 8192;

    explicit BoardPictureLoader(QObject* parent = nullptr);

    // `done` runs later on the GUI thread, with a null image and a reason when it failed.
    void load(const QString& address, Done done);
    void addFallbackHost(const QString& domain, const QString& backup, int priority);

private:
    struct Backup {
        QString address;
        int priority;
    };
    void fetch(const QString& original, const QString& address, QList<QString> fallbacks);
    void finish(const QString& original, const QImage& image, const QString& error);
    QList<QString> fallbacksFor(const QString& address) const;

    QNetworkAccessManager* m_network;
    QHash<QString, QList<Backup>> m_backups; // by lower-case host
    QHash<QString, QImage> m_cache;
    QHash<QString, QList<Done>> m_waiting;
};
