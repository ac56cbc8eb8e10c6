/*
 * Replaces secrets in JSON and single texts before they are printed. redact walks objects and
 * arrays to any depth and asks isSecretKey about each key, while mask serves a text that has no
 * key.
 */
#include "core/LogRedaction.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace LogRedaction {

// The match is exact, including case, so a new secret key has to be added just as the JSON spells
// it.
bool isSecretKey(const QString& key) {
    static const QSet<QString> secrets = {
        QStringLiteral("token"),        QStringLiteral("password"),     QStringLiteral("password2"),
        QStringLiteral("verifyCode"),   QStringLiteral("userSig"),      QStringLiteral("tmpSecretId"),
        QStringLiteral("tmpSecretKey"), QStringLiteral("sessionToken"),
    };
    return secrets.contains(key);
}

QString mask(const QString& secret) {
    return secret.isEmpty() ? QString() : QStringLiteral("***");
}

QJsonValue redact(const QJsonValue& value) {
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (isSecretKey(it.key())) {
                const QJsonValue v = it.value();
                // Empty values stay as they are, so the log still shows that a secret was missing.
                // Anything else under such a key, even a whole object, becomes "***".
                const bool empty = v.isNull() || v.isUndefined() || (v.isString() && v.toString().isEmpty());
                it.value() = empty ? v : QJsonValue(QStringLiteral("***"));
            } else {
                it.value() = redact(it.value());
            }
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& v : value.toArray()) {
            array.append(redact(v));
        }
        return array;
    }
    return value;
}

} // namespace LogRedaction
