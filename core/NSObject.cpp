/*
 * Renders a JSON value as text: objects and arrays indented over several lines, an absent value as
 * "(null)", other values on one line.
 */
#include "core/NSObject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace NSObject {

QString my_description(const QJsonValue& value) {
    if (value.isObject()) {
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented));
    }
    if (value.isArray()) {
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented));
    }
    if (value.isUndefined()) {
        return QStringLiteral("(null)");
    }
    // QJsonDocument holds only an object or an array, so a plain value travels in a one-element
    // array whose brackets are cut off: true becomes [true], then true.
    QJsonArray wrapper{value};
    QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

} // namespace NSObject
