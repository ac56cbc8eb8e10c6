#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QThreadPool;

// Loads the pictures that elements and backgrounds name: addresses NetworkPolicy lets pictures come
// from, at most kMaxBytes and kMaxSide pixels a side. A failed load of one of the service's own files
// (an address under a domain registered with fallback hosts: its scheme, host, port and path) is
// tried again at that domain's fallback hosts, highest priority first; any other address is tried
// once.
//
// Pictures are decoded, and scaled when asked, on a worker thread, one at a time; a picture of more
// than kMaxPixels is decoded at the largest size within that. An SVG picture is refused when it
// links to anything outside itself or draws too much (SvgContent). Loaded pictures are kept by
// address up to kMaxCacheBytes in all; the one used least recently goes first.
class BoardPictureLoader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QImage& image, const QString& error)>;
    // The size a picture of `pixels` is wanted at.
    using SizeFor = std::function<QSize(const QSize& pixels)>;

    static constexpr qint64 kMaxBytes = 20 * 1024 * 1024;
    static constexpr int kMaxSide = 8192;
    static constexpr qint64 kMaxPixels = 4 * 1024 * 1024;
    static constexpr qint64 kMaxCacheBytes = 64 * 1024 * 1024;

    explicit BoardPictureLoader(QObject* parent = nullptr);
    ~BoardPictureLoader() override;

    // `done` runs later on the GUI thread, with a null image and a reason when it failed.
    void load(const QString& address, Done done);
    // The same, the picture scaled to `sizeFor` its pixels first.
    void load(const QString& address, SizeFor sizeFor, Done done);
    void addFallbackHost(const QString& domain, const QString& backup, int priority);

    // What the cache holds.
    qint64 cachedBytes() const { return m_cacheBytes; }
    bool isCached(const QString& address) const { return m_cache.contains(address); }

    // A picture file read as the loader reads it (any thread).
    static QImage decode(const QByteArray& data, QString* error);

private:
    struct Backup {
        QUrl domain;
        QUrl address;
        int priority;
    };
    struct Cached {
        QImage image;
        quint64 used = 0;
    };
    void fetch(const QString& original, const QString& address, QList<QString> fallbacks);
    void finish(const QString& original, const QImage& image, const QString& error);
    QList<QString> fallbacksFor(const QString& address) const;
    void cache(const QString& address, const QImage& image);
    // Runs `work` on the worker thread and then `then` with its result on this object's thread.
    void onWorker(std::function<QImage(QString*)> work,
                  std::function<void(const QImage&, const QString&)> then);

    QNetworkAccessManager* m_network;
    QThreadPool* m_workers;
    std::shared_ptr<std::atomic_bool> m_closing = std::make_shared<std::atomic_bool>(false);
    QList<Backup> m_backups; // highest priority first, then in the order registered
    QHash<QString, Cached> m_cache;
    qint64 m_cacheBytes = 0;
    quint64 m_clock = 0;
    QHash<QString, QList<Done>> m_waiting;
};
