/*
 * Fills the writable properties of a Qt gadget from a JSON object by walking its meta-object. For
 * each property fill() finds the JSON key, has convert() turn the value into the property's type
 * and writes the result. An invalid QVariant from convert() means the value does not suit, and the
 * property keeps what it had. Nested gadgets go back through fill(), and the text parsers at the
 * end accept numbers and flags sent as strings.
 */
#include "platform/JsonMapper.h"

#include <QMetaProperty>
#include <QMetaType>
#include <cmath>

namespace {

QString numberText(double d) {
    // Below 9.0e15 a double holds whole numbers exactly, so 42.0 becomes "42". Others get 17
    // significant digits, enough to read the same double back: 0.1 gives "0.10000000000000001".
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15) {
        return QString::number(static_cast<qint64>(d));
    }
    return QString::number(d, 'g', 17);
}

QVariant convert(const QJsonValue& value, const QMetaType& type) {
    switch (type.id()) {
    case QMetaType::QString:
        if (value.isString()) {
            return value.toString();
        }
        if (value.isDouble()) {
            return numberText(value.toDouble());
        }
        if (value.isBool()) {
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        }
        return {};
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short: {
        qint64 n = 0;
        if (value.isDouble()) {
            const double d = value.toDouble();
            if (!std::isfinite(d)) {
                return {};
            }
            n = JsonMapper::integerValueOfNumber(d);
        } else if (value.isString()) {
            n = JsonMapper::integerValueOfText(value.toString());
        } else if (value.isBool()) {
            n = value.toBool() ? 1 : 0;
        } else {
            return {};
        }
        QVariant v(n);
        v.convert(type);
        return v;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        if (value.isDouble()) {
            return value.toDouble();
        }
        if (value.isString()) {
            bool ok = false;
            const double d = value.toString().trimmed().toDouble(&ok);
            // Text that is no number gives a valid 0.0, which overwrites the property, whereas an
            // object or array leaves it alone.
            return ok ? QVariant(d) : QVariant(0.0);
        }
        return {};
    case QMetaType::Bool:
        if (value.isBool()) {
            return value.toBool();
        }
        if (value.isDouble()) {
            return value.toDouble() != 0.0;
        }
        if (value.isString()) {
            return JsonMapper::boolValueOfText(value.toString());
        }
        return {};
    case QMetaType::QJsonValue:
        return QVariant::fromValue(value);
    case QMetaType::QJsonObject:
        return value.isObject() ? QVariant(value.toObject()) : QVariant();
    case QMetaType::QJsonArray:
        return value.isArray() ? QVariant(value.toArray()) : QVariant();
    default:
        break;
    }
    if (type.flags().testFlag(QMetaType::IsGadget) && type.metaObject() && value.isObject()) {
        // Starts from a default-constructed value, so keys missing in the nested object give that
        // type's defaults and not what the outer property held before.
        QVariant nested(type, nullptr);
        JsonMapper::fill(*type.metaObject(), nested.data(), value.toObject());
        return nested;
    }
    return {};
}

} // namespace

QString JsonMapper::keyForProperty(const QMetaObject& metaObject, const char* property) {
    // A class info entry "json:userId" with the value "user_id" makes the property userId read the
    // key user_id; without one the property's own name is the key.
    const QByteArray tag = QByteArray("json:") + property;
    const int index = metaObject.indexOfClassInfo(tag.constData());
    if (index >= 0) {
        return QString::fromUtf8(metaObject.classInfo(index).value());
    }
    return QString::fromUtf8(property);
}

void JsonMapper::fill(const QMetaObject& metaObject, void* gadget, const QJsonObject& object) {
    // Starting at propertyOffset() leaves out properties inherited from a base gadget.
    for (int i = metaObject.propertyOffset(); i < metaObject.propertyCount(); ++i) {
        const QMetaProperty property = metaObject.property(i);
        if (!property.isWritable()) {
            continue;
        }
        const QString key = keyForProperty(metaObject, property.name());
        const auto it = object.constFind(key);
        // A missing key and an explicit null are treated alike: the property keeps its value.
        if (it == object.constEnd() || it->isNull() || it->isUndefined()) {
            continue;
        }
        const QVariant v = convert(*it, property.metaType());
        if (v.isValid()) {
            property.writeOnGadget(gadget, v);
        }
    }
}

qint64 JsonMapper::integerValueOfNumber(double number) {
    if (!std::isfinite(number)) {
        return 0;
    }
    // Casting a double outside the 64-bit range is undefined, so it is clamped just inside first:
    // 1e30 gives 9200000000000000000. The fraction is cut towards zero, -3.7 to -3.
    return static_cast<qint64>(std::trunc(std::clamp(number, -9.2e18, 9.2e18)));
}

// Reads the leading integer and ignores the rest: " -12abc" gives -12, "3.9" gives 3, and text
// without leading digits gives 0.
qint64 JsonMapper::integerValueOfText(const QString& text) {
    int i = 0;
    const int n = text.size();
    while (i < n && text.at(i).isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    while (i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
        const int digit = text.at(i).unicode() - '0';
        // Tested before multiplying, as signed overflow is undefined. At 922337203685477580 a
        // further 7 still fits and reaches the maximum; an 8 returns the limit for the sign.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        }
        value = value * 10 + digit;
        ++i;
    }
    return negative ? -value : value;
}

bool JsonMapper::boolValueOfText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return false;
    }
    // The first letter decides, in either case, so "Yes" and "true" hold; other text must start
    // with a nonzero integer, so "2" is true and "0" or "no" is false.
    const QChar c = t.at(0).toLower();
    if (c == QLatin1Char('y') || c == QLatin1Char('t')) {
        return true;
    }
    return integerValueOfText(t) != 0;
}
