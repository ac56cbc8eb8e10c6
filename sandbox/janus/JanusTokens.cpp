/*
 * Signs data with HMAC-SHA1 under the shared secret and builds the expiring token from it.
 */
#include "JanusTokens.h"

#include <QMessageAuthenticationCode>

QString JanusTokens::sign(const QByteArray& secret, const QString& data) {
    const QByteArray mac = QMessageAuthenticationCode::hash(data.toUtf8(), secret, QCryptographicHash::Sha1);
    return data + QLatin1Char(':') + QString::fromLatin1(mac.toBase64());
}

// With nowSeconds 1000 the expiry is 1000 + 86400 = 87400.
QString JanusTokens::coreToken(const QByteArray& secret, qint64 nowSeconds) {
    return sign(secret, QStringLiteral("%1,janus,janus.plugin.videoroom").arg(nowSeconds + kLifetimeSeconds));
}
