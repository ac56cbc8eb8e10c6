#include "cloud/board/BoardPictureLoader.h"

#include "platform/NetworkPolicy.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {
QString hostOf(const QString& address) {
    const QUrl url(address);
    return (url.host().isEmpty() ? address : url.host()).toLower();
}
} // namespace

BoardPictureLoader::BoardPictureLoader(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)) {
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

void BoardPictureLoader::addFallbackHost(const QString& domain, const QString& backup, int priority) {
    const QUrl url(backup);
    if (domain.isEmpty() || !NetworkPolicy::isLoadableImageUrl(url)) {
        return;
    }
    QList<Backup>& list = m_backups[hostOf(domain)];
    list.append(Backup{backup, priority});
    std::stable_sort(list.begin(), list.end(),
                     [](const Backup& a, const Backup& b) { return a.priority > b.priority; });
}

QList<QString> BoardPictureLoader::fallbacksFor(const QString& address) const {
    QList<QString> out;
    const QUrl url(address);
    for (const Backup& backup : m_backups.value(url.host().toLower())) {
        const QUrl base(backup.address);
        QUrl alternative = url;
        alternative.setScheme(base.scheme());
        alternative.setHost(base.host());
        alternative.setPort(base.port());
        out.append(alternative.toString());
    }
    return out;
}

void BoardPictureLoader::load(const QString& address, Done done) {
    if (const auto it = m_cache.constFind(address); it != m_cache.cend()) {
        QTimer::singleShot(0, this, [image = *it, done] { done(image, QString()); });
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !NetworkPolicy::isLoadableImageUrl(url)) {
        QTimer::singleShot(0, this, [done] { done(QImage(), QStringLiteral("not an http(s) address")); });
        return;
    }
    QList<Done>& waiting = m_waiting[address];
    waiting.append(std::move(done));
    if (waiting.size() == 1) {
        fetch(address, address, fallbacksFor(address));
    }
}

void BoardPictureLoader::fetch(const QString& original, const QString& address, QList<QString> fallbacks) {
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(15000);
    QNetworkReply* reply = NetworkPolicy::getImage(m_network, request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, original, fallbacks]() mutable {
        reply->deleteLater();
        QString error;
        QImage image;
        if (reply->error() != QNetworkReply::NoError) {
            error = reply->errorString();
        } else {
            const QByteArray data = reply->readAll();
            QBuffer buffer;
            buffer.setData(data);
            QImageReader reader(&buffer);
            const QSize size = reader.size();
            if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide)) {
                error = QStringLiteral("picture larger than %1 pixels a side").arg(kMaxSide);
            } else if (!reader.read(&image) || image.isNull()) {
                error = QStringLiteral("not a picture: %1").arg(reader.errorString());
            }
        }
        if (!error.isEmpty() && !fallbacks.isEmpty()) {
            const QString next = fallbacks.takeFirst();
            fetch(original, next, fallbacks);
            return;
        }
        finish(original, image, error);
    });
}

void BoardPictureLoader::finish(const QString& original, const QImage& image, const QString& error) {
    if (!image.isNull()) {
        m_cache.insert(original, image);
    }
    const QList<Done> waiting = m_waiting.take(original);
    for (const Done& done : waiting) {
        done(image, error);
    }
}
