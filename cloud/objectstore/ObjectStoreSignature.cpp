/*
 * Builds the text an upload request is signed over and computes its SHA-256 digests.
 * stringToSign() takes the path from objectPath() and the body's hash as hex, and its result goes
 * to sign() together with the secret key.
 */
#include "cloud/objectstore/ObjectStoreSignature.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QStringList>
#include <QUrl>

QString ObjectStoreSignature::objectPath(const QString& bucket, const QString& key) {
    QStringList parts;
    parts << QString::fromLatin1(QUrl::toPercentEncoding(bucket));
    // Encoding each segment alone keeps the slashes as separators: bucket "b" and key "x y/z" give
    // "/b/x%20y/z".
    for (const QString& segment : key.split(QLatin1Char('/'))) {
        parts << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QByteArray ObjectStoreSignature::stringToSign(const QString& method, const QString& bucket,
                                              const QString& key, const QString& date,
                                              const QByteArray& contentSha256Hex) {
    return method.toUtf8() + '\n' + objectPath(bucket, key).toUtf8() + '\n' + date.toUtf8() + '\n' +
           contentSha256Hex;
}

QByteArray ObjectStoreSignature::sign(const QString& secretKey, const QByteArray& stringToSign) {
    return QMessageAuthenticationCode::hash(stringToSign, secretKey.toUtf8(), QCryptographicHash::Sha256)
        .toHex();
}

QByteArray ObjectStoreSignature::contentSha256Hex(const QByteArray& body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}
