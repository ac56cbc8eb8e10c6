/*
 * Fetches pictures by address, decodes them on a single worker thread and hands pixmaps to the
 * waiting callers. loadImage() answers from m_failed or m_cache when it can; otherwise the caller
 * joins the address's list in m_pending, and the first one there starts fetch(). The bytes pass
 * through decode(), which measures the views on the loader's thread and gives the worker plain
 * sizes. The result is queued back to finish(), which updates the caches and serves the list. The
 * maps are touched on the loader's thread only, so they need no lock.
 */
#include "platform/ImageLoader.h"

#include "platform/NetworkPolicy.h"
#include "platform/PictureDecoder.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcImages, "dolmesk.images")

ImageLoader::ImageLoader(QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_decoder(new QThreadPool(this)) {
    m_cache.setMaxCost(kCacheKiloBytes);
    // Entries go in at the default cost of 1, so this limit counts addresses; the least recently
    // used are dropped first.
    m_failed.setMaxCost(kMaxFailures);
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_decoder->setMaxThreadCount(1); // one large picture in memory at a time
}

ImageLoader::~ImageLoader() {
    // The order matters: the flag keeps a running decode from posting its result, clear() drops
    // the tasks not yet started, and waitForDone() holds the loader alive until the running one,
    // which uses `this`, has ended.
    m_closing->store(true);
    m_decoder->clear();
    m_decoder->waitForDone();
}

ImageLoader* ImageLoader::shared() {
    // Owned by the application, so that a picture being decoded is waited for before it goes.
    static QPointer<ImageLoader> loader;
    // The QPointer turns null when the application deletes the loader, so a stale pointer is not
    // returned.
    if (!loader) {
        QCoreApplication* app = QCoreApplication::instance();
        const bool onAppThread = app && app->thread() == QThread::currentThread();
        loader = new ImageLoader(onAppThread ? app : nullptr);
        if (app && !onAppThread) {
            // An object can change threads only without a parent, hence the null parent above; the
            // network manager and the pool move along as children.
            loader->moveToThread(app->thread());
        }
    }
    return loader;
}

ImageLoader::Box ImageLoader::boxOf(const QWidget* view, std::function<bool()> shows) {
    return [guard = QPointer<const QWidget>(view), shows = std::move(shows)] {
        // A view of 200x100 at a ratio of 1.5 gives 300x150. The guard is tested first, so a
        // destroyed view gives an invalid size.
        return guard && (!shows || shows()) ? (QSizeF(guard->size()) * guard->devicePixelRatioF()).toSize()
                                            : QSize();
    };
}

QSize ImageLoader::Waiter::wanted(QSize source) const {
    if (!box) {
        return PictureDecoder::shownSize(source, QSize(), mode); // the most
    }
    const QSize size = box();
    return size.isValid() ? PictureDecoder::shownSize(source, size, mode) : QSize();
}

QSize ImageLoader::largest(const QList<QSize>& sizes) {
    QSize out;
    for (const QSize& size : sizes) {
        // Areas are compared in 64 bits to avoid overflow: 300x150 (45000) wins over 100x50
        // (5000). Invalid sizes are skipped, and with no valid one the result is invalid.
        if (size.isValid() &&
            (!out.isValid() || qint64(size.width()) * size.height() > qint64(out.width()) * out.height())) {
            out = size;
        }
    }
    return out;
}

void ImageLoader::loadImage(const QString& address, QObject* context, Done done) {
    loadImage(address, context, Box(), Qt::KeepAspectRatio, std::move(done));
}

void ImageLoader::loadImage(const QString& address, QObject* context, Box box, Qt::AspectRatioMode mode,
                            Done done) {
    const QUrl url(address.trimmed());
    const QString key = url.toString();
    // A refused address or known failure is answered inside this call, so `done` may run before
    // loadImage() returns.
    if (!NetworkPolicy::isLoadableImageUrl(url) || m_failed.contains(key)) {
        if (done) {
            done(QPixmap());
        }
        return;
    }
    Waiter waiter{context, context != nullptr, std::move(box), mode, std::move(done)};
    if (const Cached* cached = m_cache.object(key)) {
        const QSize wanted = waiter.wanted(cached->source);
        // With 400x300 in the cache, a wish for 300x225 is served from it, while 800x600 goes on
        // to a new fetch unless the entry is complete. A view that no longer wants the picture
        // also takes the cached one and causes no download.
        if (cached->complete || !wanted.isValid() ||
            (cached->pixmap.width() >= wanted.width() && cached->pixmap.height() >= wanted.height())) {
            if (waiter.done) {
                waiter.done(cached->pixmap);
            }
            return;
        }
    }
    QList<Waiter>& waiters = m_pending[key];
    waiters.append(std::move(waiter));
    // Later callers for the same address only join the list, so one download serves them all.
    if (waiters.size() == 1) {
        fetch(key, url);
    }
}

void ImageLoader::fetch(const QString& key, const QUrl& url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    NetworkPolicy::getImage(m_manager, request, kMaxFileBytes, this,
                            [this, key](QNetworkReply* reply, const QString& refusal) {
                                if (!reply) {
                                    // A null image marks failure for finish(), which also has to
                                    // run here: it empties the pending list, and without that
                                    // later calls would wait for a fetch that is over.
                                    finish(key, QImage(), QSize(), QSize(), refusal);
                                    return;
                                }
                                connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
                                    reply->deleteLater();
                                    if (reply->error() != QNetworkReply::NoError) {
                                        finish(key, QImage(), QSize(), QSize(), reply->errorString());
                                        return;
                                    }
                                    decode(key, reply->readAll());
                                });
                            });
}

void ImageLoader::decode(const QString& key, const QByteArray& data) {
    // The views that still show the picture, at their sizes now (a waiter without a box wants the
    // most, an invalid box says the view shows something else by now).
    QList<QPair<QSize, Qt::AspectRatioMode>> boxes;
    for (const Waiter& waiter : m_pending.value(key)) {
        const QSize box = waiter.box ? waiter.box() : QSize();
        if (!waiter.isGone() && (!waiter.box || box.isValid())) {
            boxes.append({box, waiter.mode});
        }
    }
    // The downloaded bytes are dropped and no `done` is called; removing the list lets a later
    // call start afresh.
    if (boxes.isEmpty()) { // nobody left to show it
        m_pending.remove(key);
        return;
    }
    // The boxes are captured as plain sizes because widgets may not be read from the worker. The
    // shared flag is captured by value, so the task holds its own reference to it.
    m_decoder->start(QRunnable::create([this, closing = m_closing, key, data, boxes] {
        const auto sizeFor = [&boxes](QSize source) {
            QList<QSize> sizes;
            for (const auto& [box, mode] : boxes) {
                sizes.append(PictureDecoder::shownSize(source, box, mode));
            }
            return largest(sizes);
        };
        const PictureDecoder::Result result = PictureDecoder::decode(data, sizeFor);
        if (closing->load()) {
            return;
        }
        // Worked out again as the decoder was asked, so that finish() can tell whether it
        // delivered less. Without a readable source size it stays invalid.
        const QSize asked = result.source.isEmpty() ? QSize() : sizeFor(result.source);
        // Queued to the loader's thread, where QPixmap and the maps may be used.
        QMetaObject::invokeMethod(
            this,
            [this, key, result, asked] { finish(key, result.image, result.source, asked, result.error); },
            Qt::QueuedConnection);
    }));
}

void ImageLoader::finish(const QString& key, const QImage& image, QSize source, QSize asked,
                         const QString& error) {
    // Taken out before any callback runs: a `done` that calls loadImage() for this address then
    // starts a new list instead of changing the one being walked.
    const QList<Waiter> waiters = m_pending.take(key);
    QPixmap pixmap;
    if (image.isNull()) {
        qCWarning(lcImages).noquote() << "picture not shown:" << key << "-" << error;
        // A failed attempt at a larger size keeps the smaller picture. The address is not put in
        // m_failed, which loadImage() checks first and which would hide the cached picture.
        if (Cached* cached = m_cache.object(key)) {
            cached->complete = true; // what was decoded before is all there is
            pixmap = cached->pixmap;
        } else {
            m_failed.insert(key, new QString(error));
        }
    } else {
        // Decoded smaller than asked: the most the bounds allow, not to be asked for again.
        const bool complete =
            image.size() == source || image.width() < asked.width() || image.height() < asked.height();
        pixmap = QPixmap::fromImage(image);
        // The cost is in kilobytes, at least 1: 1000x1000 pixels of 4 bytes cost 3906. QCache owns
        // the entry and may delete it at once if it exceeds the limit, so the waiters get the
        // local pixmap.
        m_cache.insert(key, new Cached{pixmap, source, complete},
                       int(qMax<qint64>(1, image.sizeInBytes() / 1024)));
    }
    for (const Waiter& waiter : waiters) {
        // Checked on each turn, since an earlier callback may have destroyed a later waiter's
        // context.
        if (!waiter.isGone() && waiter.done) {
            waiter.done(pixmap);
        }
    }
}

void ImageLoader::setImage(QLabel* view, const QString& address, const QPixmap& placeholder) {
    if (!view) {
        return;
    }
    // The placeholder fits the view (a large placeholder in a small view would show a corner of it);
    // it stays when the picture cannot be loaded.
    view->setPixmap(placeholder.isNull() || view->size().isEmpty()
                        ? placeholder
                        : placeholder.scaled(view->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Set before loadImage(), which may answer at once and then calls shows(). When the label is
    // given another address meanwhile, the late picture for the old one no longer matches and is
    // ignored.
    view->setProperty("imageLoaderAddress", address);
    QPointer<QLabel> guard(view);
    const auto shows = [guard, address] {
        return guard && guard->property("imageLoaderAddress").toString() == address;
    };
    loadImage(address, view, boxOf(view, shows), Qt::KeepAspectRatioByExpanding,
              [guard, shows](const QPixmap& pixmap) {
                  if (!pixmap.isNull() && shows()) {
                      guard->setPixmap(pixmap.scaled(guard->size(), Qt::KeepAspectRatioByExpanding,
                                                     Qt::SmoothTransformation));
                  }
              });
}

void ImageLoader::setButtonImage(QAbstractButton* button, const QString& address,
                                 const QPixmap& placeholder) {
    if (!button) {
        return;
    }
    button->setIcon(QIcon(placeholder));
    button->setProperty("imageLoaderAddress", address);
    QPointer<QAbstractButton> guard(button);
    const auto shows = [guard, address] {
        return guard && guard->property("imageLoaderAddress").toString() == address;
    };
    // Measures the icon area, where boxOf() would take the whole button.
    const Box iconBox = [guard, shows] {
        return shows() ? (QSizeF(guard->iconSize()) * guard->devicePixelRatioF()).toSize() : QSize();
    };
    loadImage(address, button, iconBox, Qt::KeepAspectRatio, [guard, shows](const QPixmap& pixmap) {
        if (!pixmap.isNull() && shows()) {
            guard->setIcon(QIcon(pixmap));
        }
    });
}

QPixmap ImageLoader::imageFromFile(const QString& path) {
    QImageReader reader(path);
    // Applies the orientation stored in the file, so photos taken sideways come out upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

void ImageLoader::clearCache() {
    // Downloads under way are not stopped; their results enter the emptied caches when they
    // finish.
    m_cache.clear();
    m_failed.clear();
}
