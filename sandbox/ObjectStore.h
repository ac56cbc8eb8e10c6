#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class QHttpServerRequest;
class QHttpServerResponse;

// The object store behind "/cos": temporary credentials bound to one key prefix (fileDir), signed
// uploads and public reads.
//
// An upload is PUT {endpoint}/{bucket}/{key} with the headers X-Credential (the temporary secret id),
// X-Security-Token (the session token), X-Date (UTC seconds), X-Content-Sha256 (hex of the body's
// SHA-256) and Authorization "HMAC-SHA256 <hex>", the HMAC-SHA256 under the temporary secret key of
// "PUT\n/{bucket}/{key}\n{X-Date}\n{X-Content-Sha256}" with every path segment percent-encoded
// (all but A–Z a–z 0–9 - . _ ~). It is refused for an unknown or expired credential, a bad
// signature, a date more than 15 minutes off, a body that does not match its digest, or a key
// outside the credential's fileDir. Log files ("logfile/…") are stored but never served.
class ObjectStore {
public:
    struct Credential {
        QString secretId;
        QString secretKey;
        QString sessionToken;
        QString fileDir;
        qint64 startTime = 0;   // seconds since 1970
        qint64 expiredTime = 0; // seconds since 1970
    };

    static constexpr qint64 kMaxDateSkewSeconds = 15 * 60;
    static constexpr qint64 kMaxStoredBytes = 256LL * 1024 * 1024;

    ObjectStore(QString bucket = QStringLiteral("dolmesk-sandbox"), qint64 lifetimeSeconds = 1800);
    void setLifetime(qint64 seconds) { m_lifetime = seconds; }
    const QString& bucket() const { return m_bucket; }

    // A new credential for the prefix; endpoint is the store's address (".../cos"). The reply data
    // of the credential paths: "region" (the endpoint), "bucket", "fileDir", "credentials"
    // {"tmpSecretId", "tmpSecretKey", "sessionToken"}, "startTime" and "expiredTime" (seconds as
    // decimal text), "expiration" (ISO 8601, UTC) and "requestId".
    QJsonObject issueCredential(const QString& fileDir, const QString& endpoint, qint64 nowSeconds);

    // path: what follows "/cos/" in the request, still percent-encoded.
    QHttpServerResponse put(const QHttpServerRequest& request, const QByteArray& path, qint64 nowSeconds);
    QHttpServerResponse get(const QByteArray& path) const;

    // "/{bucket}/{key}" with each segment percent-encoded as the signature wants it.
    static QByteArray canonicalPath(const QString& bucket, const QStringList& keySegments);
    bool contains(const QString& key) const { return m_objects.contains(key); }

private:
    struct Target {
        QString bucket;
        QStringList segments;
        QString key;
        bool valid = false;
    };
    struct Stored {
        QByteArray data;
        QByteArray contentType;
    };
    static Target parse(const QByteArray& path);
    static QHttpServerResponse refusal(int status, const char* reason, const QString& msg);
    void forgetExpired(qint64 nowSeconds);

    QString m_bucket;
    qint64 m_lifetime;
    QHash<QString, Credential> m_credentials; // by secret id
    QHash<QString, Stored> m_objects;         // by key
    qint64 m_storedBytes = 0;
};
