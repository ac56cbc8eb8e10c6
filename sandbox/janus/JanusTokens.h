#pragma once

#include <QByteArray>
#include <QString>

// Janus' signed tokens (token_auth with a token_auth_secret): "<data>:<base64 HMAC-SHA1(secret, data)>".
// The core token "<expiry>,janus,janus.plugin.videoroom" lets a request through Janus' core and to the
// VideoRoom plugin. Only the sandbox holds the secret, so nobody reaches Janus but through it.
class JanusTokens {
public:
    static constexpr qint64 kLifetimeSeconds = 24 * 3600;

    static QString sign(const QByteArray& secret, const QString& data);
    // A core token valid kLifetimeSeconds from nowSeconds.
    static QString coreToken(const QByteArray& secret, qint64 nowSeconds);
};
