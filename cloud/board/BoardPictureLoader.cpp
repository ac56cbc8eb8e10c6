/*
 * Turns picture addresses into decoded images and hands each to the callers waiting for it. A load
 * is answered from the cache, refused, or joined to the fetch already under way for its address. A
 * fetch reads the file on the loader's thread, decodes it on the single worker and ends in
 * finish(), which fills the cache and runs the waiting callbacks. A failed try moves on to the
 * next fallback while the original address stays the key of cache and waiting list. The worker
 * touches none of these maps, so they need no lock.
 */
#include "cloud/board/BoardPictureLoader.h"

#include "platform/NetworkPolicy.h"
#include "platform/ServiceHosts.h"
#include "platform/SvgContent.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The address as compared with a domain: dots in its path resolved, the host in lower case without
// a trailing dot, the port written out, no trailing slash.
QUrl canonical(QUrl url) {
    url = url.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
    url.setScheme(url.scheme().toLower());
    url.setHost(ServiceHosts::normalised(url.host()));
    // Written out so that an address with its default port equals one without it; any scheme but
    // http counts as 443.
    url.setPort(url.port(url.scheme() == QLatin1String("http") ? 80 : 443));
    return url;
}

// The part of `url`'s path below `domain`'s path, or nothing when `url` is not a file of that
// domain (another scheme, host or port, or a path outside it).
std::optional<QString> pathBelow(const QUrl& domain, const QUrl& url) {
    if (url.scheme() != domain.scheme() || url.host() != domain.host() || url.port() != domain.port()) {
        return std::nullopt;
    }
    const QString base = domain.path();
    const QString path = url.path();
    if (base.isEmpty()) {
        return path;
    }
    if (path == base) {
        return QString();
    }
    // The slash keeps sibling folders out: below /files, the path /files/a.png gives /a.png, while
    // /files2/a.png is no match.
    if (!path.startsWith(base + QLatin1Char('/'))) {
        return std::nullopt;
    }
    return path.mid(base.size());
}

} // namespace

BoardPictureLoader::BoardPictureLoader(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_workers(new QThreadPool(this)) {
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_workers->setMaxThreadCount(1); // one large picture in memory at a time
}

BoardPictureLoader::~BoardPictureLoader() {
    // The order matters: the flag stops a running job from posting its result, clear() removes the
    // jobs not yet started, and the wait keeps this object alive until the running job, which
    // holds a pointer to it, has ended.
    m_closing->store(true);
    m_workers->clear();
    m_workers->waitForDone();
}

void BoardPictureLoader::onWorker(std::function<QImage(QString*)> work,
                                  std::function<void(const QImage&, const QString&)> then) {
    // The job holds its own share of the closing flag. Its result is posted as a queued call with
    // this object as context, so `then` runs on the loader's thread and is dropped if the loader
    // is gone by then.
    m_workers->start(
        QRunnable::create([this, work = std::move(work), then = std::move(then), closing = m_closing] {
            QString error;
            const QImage image = work(&error);
            if (!closing->load()) {
                QMetaObject::invokeMethod(
                    this, [then, image, error] { then(image, error); }, Qt::QueuedConnection);
            }
        }));
}

QImage BoardPictureLoader::decode(const QByteArray& data, QString* error) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // An SVG is judged by its raw bytes, before the reader renders any of it.
    if (const QString why = SvgContent::isSvg(reader.format()) ? SvgContent::refusal(data) : QString();
        !why.isEmpty()) {
        *error = why;
        return QImage();
    }
    const auto tooLarge = [](const QSize& size) {
        return size.width() > kMaxSide || size.height() > kMaxSide;
    };
    // Shrinks both sides by the root of the excess in pixels: 8192 x 4096 is eight times
    // kMaxPixels, so the factor is about 0.354 and the result 2896 x 1448. An empty size divides
    // by zero, gives an infinite factor and comes back unchanged.
    const auto within = [](const QSize& size) {
        const qreal factor = std::sqrt(qreal(kMaxPixels) / (qreal(size.width()) * size.height()));
        return factor >= 1 ? size
                           : QSize(qMax(1, int(size.width() * factor)), qMax(1, int(size.height() * factor)));
    };
    const QSize size = reader.size();
    // Checked from the header, before memory for the pixels is taken.
    if (size.isValid() && tooLarge(size)) {
        *error = QStringLiteral("picture larger than %1 pixels a side").arg(kMaxSide);
        return QImage();
    }
    if (size.isValid() && !size.isEmpty() && within(size) != size) {
        reader.setScaledSize(within(size));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        *error = QStringLiteral("not a picture: %1").arg(reader.errorString());
        return QImage();
    }
    // Checked again on the decoded image, since reader.size() is invalid for formats that cannot
    // tell their size beforehand.
    if (tooLarge(image.size())) {
        *error = QStringLiteral("picture larger than %1 pixels a side").arg(kMaxSide);
        return QImage();
    }
    if (within(image.size()) != image.size()) { // a format that states no size
        image = image.scaled(within(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

void BoardPictureLoader::addFallbackHost(const QString& domain, const QString& backup, int priority) {
    // A domain written as a bare host is that host over https.
    const QUrl written(domain.contains(QLatin1String("://")) ? domain : QStringLiteral("https://") + domain);
    const QUrl url(backup);
    if (domain.isEmpty() || written.host().isEmpty() || !NetworkPolicy::isLoadableImageUrl(url)) {
        return;
    }
    m_backups.append(Backup{canonical(written), canonical(url), priority});
    // The stable sort keeps equal priorities in the order registered: 5, 10, 5 becomes 10, then
    // the first 5, then the second.
    std::stable_sort(m_backups.begin(), m_backups.end(),
                     [](const Backup& a, const Backup& b) { return a.priority > b.priority; });
}

QList<QString> BoardPictureLoader::fallbacksFor(const QString& address) const {
    QList<QString> out;
    const QUrl url = canonical(QUrl(address));
    for (const Backup& backup : m_backups) {
        if (const std::optional<QString> below = pathBelow(backup.domain, url)) {
            QUrl alternative = backup.address;
            // The backup's own path replaces the domain's: with domain path /files and backup path
            // /mirror, /files/a.png?v=1 becomes /mirror/a.png?v=1.
            alternative.setPath(backup.address.path() + *below);
            alternative.setQuery(url.query());
            if (alternative.port() == (alternative.scheme() == QLatin1String("http") ? 80 : 443)) {
                alternative.setPort(-1);
            }
            out.append(alternative.toString());
        }
    }
    return out;
}

void BoardPictureLoader::load(const QString& address, SizeFor sizeFor, Done done) {
    load(address, [this, sizeFor = std::move(sizeFor), done = std::move(done)](const QImage& image,
                                                                               const QString& error) {
        // Asked once the real pixel size is known. The cache keeps the picture as decoded, so
        // callers wanting different sizes share one download; an empty or equal size hands it on
        // unscaled.
        const QSize wanted = image.isNull() ? QSize() : sizeFor(image.size());
        if (image.isNull() || wanted == image.size() || wanted.isEmpty()) {
            done(image, error);
            return;
        }
        onWorker(
            [image, wanted](QString*) {
                return image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            },
            done);
    });
}

void BoardPictureLoader::load(const QString& address, Done done) {
    if (const auto it = m_cache.find(address); it != m_cache.end()) {
        it->used = ++m_clock;
        // Even a cached picture is answered from the event loop, so `done` does not run inside
        // load().
        QTimer::singleShot(0, this, [image = it->image, done] { done(image, QString()); });
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !NetworkPolicy::isLoadableImageUrl(url)) {
        QTimer::singleShot(0, this, [done] { done(QImage(), QStringLiteral("not an http(s) address")); });
        return;
    }
    QList<Done>& waiting = m_waiting[address];
    waiting.append(std::move(done));
    // The first caller starts the fetch; later ones for the same address just wait for its result.
    if (waiting.size() == 1) {
        fetch(address, address, fallbacksFor(address));
    }
}

void BoardPictureLoader::fetch(const QString& original, const QString& address, QList<QString> fallbacks) {
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(15000);
    // Any failure leads here, be it a refusal, a network error or data that does not decode. With
    // two fallbacks an address gets up to three tries before finish() reports the last error.
    const auto next = [this, original, fallbacks](const QImage& image, const QString& error) {
        if (!error.isEmpty() && !fallbacks.isEmpty()) {
            fetch(original, fallbacks.first(), fallbacks.mid(1));
            return;
        }
        finish(original, image, error);
    };
    NetworkPolicy::getImage(
        m_network, request, kMaxBytes, this, [this, next](QNetworkReply* reply, const QString& refusal) {
            if (!reply) {
                next(QImage(), refusal);
                return;
            }
            connect(reply, &QNetworkReply::finished, this, [this, reply, next] {
                reply->deleteLater();
                if (reply->error() != QNetworkReply::NoError) {
                    next(QImage(), reply->errorString());
                    return;
                }
                // The bytes are read here because the reply belongs to this thread; the worker
                // gets a plain copy.
                onWorker([data = reply->readAll()](QString* error) { return decode(data, error); }, next);
            });
        });
}

void BoardPictureLoader::finish(const QString& original, const QImage& image, const QString& error) {
    if (!image.isNull()) {
        cache(original, image);
    }
    // Taken out before the callbacks run, so one that loads the same address again does not change
    // the list being walked. Failures are not cached, so such a load fetches anew.
    const QList<Done> waiting = m_waiting.take(original);
    for (const Done& done : waiting) {
        done(image, error);
    }
}

void BoardPictureLoader::cache(const QString& address, const QImage& image) {
    // A picture above the whole budget would push out everything else and still not fit.
    if (image.sizeInBytes() > kMaxCacheBytes) {
        return;
    }
    // An address not cached yet counts as 0 bytes; replacing 10 MB by 12 MB adds 2 MB.
    m_cacheBytes += image.sizeInBytes() - m_cache.value(address).image.sizeInBytes();
    m_cache.insert(address, Cached{image, ++m_clock});
    // The new entry has the highest `used` and fits by itself, so the loop ends before reaching
    // it.
    while (m_cacheBytes > kMaxCacheBytes) {
        const auto oldest =
            std::min_element(m_cache.cbegin(), m_cache.cend(),
                             [](const Cached& a, const Cached& b) { return a.used < b.used; });
        m_cacheBytes -= oldest->image.sizeInBytes();
        m_cache.erase(oldest);
    }
}
