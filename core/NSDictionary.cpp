/*
 * Rebuilds a JSON tree without nulls by mutual recursion: changeType picks the treatment by kind,
 * and nullDic and nullArr call it for each entry, so {"a":[null,1]} becomes {"a":["",1]}. The
 * input is left untouched, keys and element order carry over, and the recursion goes as deep as
 * the data nests.
 */
#include "core/NSDictionary.h"

namespace NSDictionary {

QJsonValue changeType(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Object:
        return nullDic(value.toObject());
    case QJsonValue::Array:
        return nullArr(value.toArray());
    case QJsonValue::String:
        return stringToString(value);
    case QJsonValue::Null:
        return nullToString();
    default:
        return value;
    }
}

QJsonObject nullDic(const QJsonObject& object) {
    QJsonObject clean;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        clean.insert(it.key(), changeType(it.value()));
    }
    return clean;
}

QJsonArray nullArr(const QJsonArray& array) {
    QJsonArray clean;
    for (const QJsonValue& v : array) {
        clean.append(changeType(v));
    }
    return clean;
}

QJsonValue stringToString(const QJsonValue& text) {
    return text;
}

QJsonValue nullToString() {
    return QJsonValue(QStringLiteral(""));
}

} // namespace NSDictionary
