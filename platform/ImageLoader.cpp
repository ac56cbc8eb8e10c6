#include "platform/ImageLoader.h"

#include "platform/NetworkPolicy.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

namespace {
constexpr int kCacheKiloBytes = 48 * 1024;
constexpr qint64 kMaxImageBytes = 20 * 1024 * 1024;
} // namespace

ImageLoader::ImageLoader(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {
    m_cache.setMaxCost(kCacheKiloBytes);
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

ImageLoader* ImageLoader::shared() {
    static ImageLoader* loader = [] {
        auto* l = new ImageLoader;
        if (QCoreApplication::instance()) {
            l->moveToThread(QCoreApplication::instance()->thread());
        }
        return l;
    }();
    return loader;
}

void ImageLoader::loadImage(const QString& address, QObject* context, Done done) {
    const QUrl url(address.trimmed());
    if (!NetworkPolicy::isLoadableImageUrl(url)) {
        if (done) {
            done(QPixmap());
        }
        return;
    }
    const QString key = url.toString();
    if (QPixmap* cached = m_cache.object(key)) {
        if (done) {
            done(*cached);
        }
        return;
    }
    const bool first = !m_pending.contains(key);
    m_pending[key].append({context, context != nullptr, std::move(done)});
    if (!first) {
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = NetworkPolicy::getImage(m_manager, request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxImageBytes) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
        reply->deleteLater();
        QPixmap pixmap;
        if (reply->error() == QNetworkReply::NoError) {
            pixmap.loadFromData(reply->readAll());
        }
        if (!pixmap.isNull()) {
            m_cache.insert(key, new QPixmap(pixmap),
                           qMax<qint64>(1, pixmap.width() * pixmap.height() * 4 / 1024));
        }
        const QList<Waiter> waiters = m_pending.take(key);
        for (const Waiter& w : waiters) {
            if ((w.hasContext && w.context.isNull()) || !w.done) {
                continue;
            }
            w.done(pixmap);
        }
    });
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
    view->setProperty("imageLoaderAddress", address);
    QPointer<QLabel> guard(view);
    loadImage(address, view, [guard, address](const QPixmap& pixmap) {
        if (!guard || pixmap.isNull() || guard->property("imageLoaderAddress").toString() != address) {
            return;
        }
        guard->setPixmap(
            pixmap.scaled(guard->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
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
    loadImage(address, button, [guard, address](const QPixmap& pixmap) {
        if (!guard || pixmap.isNull() || guard->property("imageLoaderAddress").toString() != address) {
            return;
        }
        guard->setIcon(QIcon(pixmap));
    });
}

QPixmap ImageLoader::imageFromFile(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

void ImageLoader::clearCache() {
    m_cache.clear();
}
