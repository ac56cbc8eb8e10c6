#pragma once

#include <QByteArray>
#include <QString>

// Request signing of the object store: HMAC-SHA256 with the temporary secret key over
// "PUT\n/{bucket}/{key}\n{X-Date}\n{X-Content-Sha256}", written as lower-case hex.
class ObjectStoreSignature {
public:
    static QByteArray stringToSign(const QString& method, const QString& bucket, const QString& key,
                                   const QString& date, const QByteArray& contentSha256Hex);
    static QByteArray sign(const QString& secretKey, const QByteArray& stringToSign);
    static QByteArray contentSha256Hex(const QByteArray& body);
    // "/{bucket}/{key}" with the key's path segments percent-encoded.
    static QString objectPath(const QString& bucket, const QString& key);
};
