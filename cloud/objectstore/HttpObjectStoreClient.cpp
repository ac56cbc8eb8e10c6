/*
 * Uploads one file to the object store with a signed PUT, on a thread of its own. runUpload() does
 * the work there in sequence: check credentials and file, sign, send, wait for the reply and turn
 * it into an ObjectStoreResult. A step that fails returns early through failure(), and upload()
 * hands the result to the callback after removing a temporary file.
 */
#include "cloud/objectstore/HttpObjectStoreClient.h"

#include "cloud/objectstore/ObjectStoreSignature.h"
#include "platform/NetworkPolicy.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

namespace {

ObjectStoreResult failure(int code, const QString& detail) {
    ObjectStoreResult r;
    r.errorCode = code;
    r.errorDetail = detail;
    return r;
}

ObjectStoreResult runUpload(const ObjectStoreTarget& target, const ObjectStoreCredentials& credentials) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // An expiredTime of 0 or less skips the check; otherwise the second of expiry itself already
    // counts as expired.
    if (credentials.expiredTime > 0 && now >= credentials.expiredTime) {
        return failure(NetworkPolicy::UserAuthenticationRequired, QStringLiteral("credentials expired"));
    }
    QFile file(target.localPath);
    if (!file.exists()) {
        return failure(NetworkPolicy::FileDoesNotExist, target.localPath);
    }
    // The size is checked before reading because the whole file is held in memory.
    if (file.size() > HttpObjectStoreClient::kMaxFileBytes || !file.open(QIODevice::ReadOnly)) {
        return failure(NetworkPolicy::CannotOpenFile, target.localPath);
    }
    const QByteArray body = file.readAll();
    file.close();

    const QString address = ObjectStoreClient::publicAddress(target.region, target.bucket, target.key);
    const QUrl url(address);
    if (!NetworkPolicy::isAllowedUrl(url)) {
        return failure(NetworkPolicy::SecureConnectionFailed, QStringLiteral("refused address ") + address);
    }
    const QString date = QString::number(now);
    const QByteArray sha = ObjectStoreSignature::contentSha256Hex(body);
    // The signature covers the date and the content hash, and the same two values go out as
    // headers below. Taking the time again or altering the body after this point would make the
    // request disagree with its signature.
    const QByteArray signature = ObjectStoreSignature::sign(
        credentials.secretKey,
        ObjectStoreSignature::stringToSign(QStringLiteral("PUT"), target.bucket, target.key, date, sha));

    // Created here because a network manager must be used in the thread it lives in.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    request.setRawHeader("X-Credential", credentials.secretId.toUtf8());
    request.setRawHeader("X-Security-Token", credentials.sessionToken.toUtf8());
    request.setRawHeader("X-Date", date.toUtf8());
    request.setRawHeader("X-Content-Sha256", sha);
    request.setRawHeader("Authorization", "HMAC-SHA256 " + signature);
    NetworkPolicy::followNoRedirect(request); // the credentials and the file go to the store alone
    QNetworkReply* reply = manager.put(request, body);

    // Holds this function until the reply finishes while still delivering the network events.
    QEventLoop loop;
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        // Set before abort(), which emits finished and ends the loop; the flag then tells
        // errorCode() that this was a time-out.
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(HttpObjectStoreClient::kTimeoutMs);
    loop.exec();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The store refusing the signature or the credential reads like a credential that had expired
    // before sending; any other status outside 200-299 is a bad reply.
    const int code = (status == 401 || status == 403) && !timedOut
                         ? int(NetworkPolicy::UserAuthenticationRequired)
                         : NetworkPolicy::errorCode(reply->error(), status, timedOut);
    // An aborted reply is closed and cannot be read; from an open one the first 200 bytes go into
    // the detail.
    const QString detail =
        QStringLiteral("HTTP %1: %2")
            .arg(status)
            .arg(QString::fromUtf8(reply->isOpen() ? reply->readAll().left(200) : QByteArray()));
    delete reply;
    if (code != 0) {
        return failure(code, detail);
    }
    ObjectStoreResult ok;
    ok.ok = true;
    ok.publicUrl = address;
    return ok;
}

} // namespace

void HttpObjectStoreClient::upload(const ObjectStoreTarget& target, const ObjectStoreCredentials& credentials,
                                   Finished finished) {
    // The arguments are captured by value since upload() returns without waiting for the thread.
    // finished is called on the worker thread, so a receiver bound to another thread has to pass
    // the result on.
    QThread* worker = QThread::create([target, credentials, finished] {
        const ObjectStoreResult result = runUpload(target, credentials);
        if (ObjectStoreClient::isTemporaryFile(target.localPath)) {
            QFile::remove(target.localPath); // sent or given up: the copy has served
        }
        if (finished) {
            finished(result);
        }
    });
    worker->setObjectName(QStringLiteral("objectStoreUpload"));
    // No pointer to the thread object is kept, so it has to delete itself once done.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}
