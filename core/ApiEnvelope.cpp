/*
 * Parses a reply body, cleans it once, and takes code, message and data from the cleaned value, so
 * a malformed body still yields a usable envelope.
 */
#include "core/ApiEnvelope.h"

#include "core/NSDictionary.h"
#include "platform/JsonMapper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>

ApiEnvelope ApiEnvelope::read(const QByteArray& body) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    QJsonValue parsed;
    if (parseError.error == QJsonParseError::NoError) {
        parsed = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    ApiEnvelope envelope;
    // After a parse error this is a null value, and an array body has no keys; either way the
    // object below is empty and the defaults stand.
    envelope.cleaned = NSDictionary::changeType(parsed);

    const QJsonObject object = envelope.cleaned.toObject();
    const QJsonValue codeValue = object.value(QStringLiteral("code"));
    if (codeValue.isDouble()) {
        envelope.code = JsonMapper::integerValueOfNumber(codeValue.toDouble());
    } else if (codeValue.isString()) {
        envelope.code = JsonMapper::integerValueOfText(codeValue.toString());
    }
    const QJsonValue msgValue = object.value(QStringLiteral("msg"));
    envelope.msg = msgValue.isString()   ? msgValue.toString()
                   : msgValue.isDouble() ? QString::number(msgValue.toDouble())
                                         : QString();
    envelope.data = object.value(QStringLiteral("data"));
    // A missing key reads as undefined, which Qt keeps distinct from null, so both are tested.
    if (envelope.data.isUndefined() || envelope.data.isNull()) {
        envelope.data = QStringLiteral("");
    }
    return envelope;
}

int ApiEnvelope::failureCode() const {
    constexpr qint64 kLowest = std::numeric_limits<int>::min();
    constexpr qint64 kHighest = std::numeric_limits<int>::max();
    // Clamping comes before the cast: 3000000000 gives 2147483647 instead of wrapping to a
    // negative number.
    return int(std::clamp(code, kLowest, kHighest));
}
