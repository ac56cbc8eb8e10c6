/*
 * Holds what a drawn element needs to travel and be checked: its JSON form, the limits on a
 * stroke, and its bounds. Coordinates travel as whole half units, each written as the difference
 * from the point before. A sender calls thinOut() before toJson(), so that the stroke passes the
 * ink limit that fromJson() applies on arrival. Both measure with ink(), which depends on
 * penWidth(), so a change to either formula changes which strokes are accepted.
 */
#include "cloud/board/BoardElement.h"

#include "platform/NetworkPolicy.h"

#include <QJsonArray>
#include <QLineF>
#include <QPolygonF>
#include <QUrl>
#include <cmath>

namespace {

bool isCoordinate(double value) {
    return std::isfinite(value) && std::abs(value) <= BoardElement::kMaxCoordinate;
}

// Differences are taken between rounded values, so rounding errors do not add up along the stroke.
// Points (10, 10) and (10.5, 12) become 20, 20, 1, 4.
QJsonArray encodePoints(const QList<QPointF>& points) {
    QJsonArray out;
    qint64 lastX = 0;
    qint64 lastY = 0;
    for (const QPointF& p : points) {
        const qint64 x = qRound64(p.x() * 2);
        const qint64 y = qRound64(p.y() * 2);
        out.append(x - lastX);
        out.append(y - lastY);
        lastX = x;
        lastY = y;
    }
    return out;
}

bool decodePoints(const QJsonValue& value, QList<QPointF>* points) {
    if (!value.isArray()) {
        return false;
    }
    const QJsonArray array = value.toArray();
    // Numbers come in x, y pairs, so an odd count is refused. The size is checked before any point
    // is stored.
    if (array.size() % 2 != 0 || array.size() / 2 > BoardElement::kMaxPoints) {
        return false;
    }
    double x = 0;
    double y = 0;
    for (qsizetype i = 0; i < array.size(); i += 2) {
        if (!array[i].isDouble() || !array[i + 1].isDouble()) {
            return false;
        }
        x += array[i].toDouble() / 2;
        y += array[i + 1].toDouble() / 2;
        // The limit applies to the running sum, since many small steps can add up to a point far
        // outside. Points read before a failure stay in the list, so the caller must discard it.
        if (!isCoordinate(x) || !isCoordinate(y)) {
            return false;
        }
        points->append(QPointF(x, y));
    }
    return true;
}

// Only a missing key gets the fallback; a value of the wrong type, a fraction such as 2.5 or a
// number out of range fails. The range check comes before the cast, so the number fits an int.
bool readInt(const QJsonObject& json, const char* key, int low, int high, int fallback, int* out) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined()) {
        *out = fallback;
        return true;
    }
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || number != std::floor(number) || number < low || number > high) {
        return false;
    }
    *out = int(number);
    return true;
}

bool isKind(int kind) {
    return kind == BoardElement::Stroke ||
           (kind >= BoardElement::Line && kind <= BoardElement::FilledRectangle) ||
           kind == BoardElement::Text || kind == BoardElement::Picture;
}

} // namespace

// Thickness 20 gives a pen of 4 units; 5 and below give the minimum of 1.
qreal BoardElement::penWidth(int thickness) {
    return qMax(1.0, thickness / 5.0);
}

double BoardElement::ink() const {
    if (kind != Stroke) {
        return 0;
    }
    const double width = penWidth(thickness);
    double length = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        length += QLineF(points[i - 1], points[i]).length();
    }
    // Each point counts as one more pen width of length, so a dot or many points on one spot still
    // cost ink. Two points 100 apart at thickness 20 give (100 + 2 * 4) * 4 = 432.
    return (length + points.size() * width) * width;
}

bool BoardElement::isAffordable() const {
    return ink() <= kMaxStrokeInk;
}

void BoardElement::halvePoints() {
    QList<QPointF> fewer;
    for (qsizetype i = 0; i < points.size(); i += 2) {
        fewer.append(points[i]);
    }
    // With an even count the last point has an odd index and was skipped, so it is put back to
    // keep the stroke's end: of four points, 0, 2 and 3 remain.
    if (!points.isEmpty() && fewer.last() != points.last()) {
        fewer.append(points.last());
    }
    points = fewer;
}

void BoardElement::thinOut() {
    if (kind != Stroke) {
        return;
    }
    for (QPointF& p : points) {
        // Rounding comes first so that the ink measured below is that of the points the receiver
        // will decode.
        p = QPointF(qRound64(p.x() * 2) / 2.0, qRound64(p.y() * 2) / 2.0); // as they travel
    }
    // Halving shortens any list of more than two points (three become two), so the loop ends.
    while (!isAffordable() && points.size() > 2) {
        halvePoints();
    }
    if (isAffordable()) {
        return;
    }
    // Two points still too far apart: the stroke ends where its ink runs out.
    const double width = penWidth(thickness);
    // The length the points leave, one unit short for the rounding of the last one.
    double left = kMaxStrokeInk / width - points.size() * width - 1;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QLineF step(points[i - 1], points[i]);
        if (step.length() > left) {
            // If the points alone use up the ink, `left` is negative and the end falls on the
            // previous point.
            const QPointF end = step.pointAt(qMax(0.0, left) / step.length());
            points.resize(i);
            // Rounding down shifts the end by less than half a unit on each axis, under 0.71 in
            // all, which the one unit held back above covers.
            points.append(QPointF(std::floor(end.x() * 2) / 2, std::floor(end.y() * 2) / 2));
            return;
        }
        left -= step.length();
    }
}

QJsonObject BoardElement::toJson() const {
    QJsonObject json{{QStringLiteral("k"), int(kind)}};
    switch (kind) {
    case Text:
        json.insert(QStringLiteral("c"), colour.name(QColor::HexArgb));
        json.insert(QStringLiteral("pt"), encodePoints(points));
        json.insert(QStringLiteral("tx"), text);
        json.insert(QStringLiteral("ts"), textSize);
        break;
    case Picture:
        json.insert(QStringLiteral("u"), url);
        // A picture travels as two corners in the same point encoding; fromJson() builds the
        // rectangle from them again.
        json.insert(QStringLiteral("pt"), encodePoints({rect.topLeft(), rect.bottomRight()}));
        break;
    default:
        json.insert(QStringLiteral("c"), colour.name(QColor::HexArgb));
        json.insert(QStringLiteral("w"), thickness);
        json.insert(QStringLiteral("pt"), encodePoints(points));
        if (kind == Stroke) {
            // Written only when set, because fromJson() reads a missing "hw" as 0.
            if (handwriting) {
                json.insert(QStringLiteral("hw"), 1);
            }
        } else {
            json.insert(QStringLiteral("lt"), style.lineType);
            if (kind == Line) {
                json.insert(QStringLiteral("sa"), style.startArrowType);
                json.insert(QStringLiteral("ea"), style.endArrowType);
            }
        }
        break;
    }
    return json;
}

// `reason` must not be null, as each failure writes to it; on success it is left untouched.
std::optional<BoardElement> BoardElement::fromJson(const QJsonObject& json, QString* reason) {
    BoardElement e;
    int kind = 0;
    if (!readInt(json, "k", 1, Picture, 0, &kind) || !isKind(kind)) {
        *reason = QStringLiteral("unknown element kind");
        return std::nullopt;
    }
    e.kind = Kind(kind);
    if (!decodePoints(json.value(QLatin1String("pt")), &e.points) || e.points.isEmpty()) {
        *reason = QStringLiteral("points missing or out of bounds");
        return std::nullopt;
    }
    if (kind != Picture) {
        e.colour = QColor::fromString(json.value(QLatin1String("c")).toString());
        if (!e.colour.isValid()) {
            *reason = QStringLiteral("bad colour");
            return std::nullopt;
        }
    }
    int handwriting = 0;
    switch (kind) {
    case Text:
        e.text = json.value(QLatin1String("tx")).toString();
        if (e.points.size() != 1 || e.text.isEmpty() || e.text.size() > kMaxTextLength ||
            !readInt(json, "ts", 100, 2000, 320, &e.textSize)) {
            *reason = QStringLiteral("bad text");
            return std::nullopt;
        }
        break;
    case Picture: {
        e.url = json.value(QLatin1String("u")).toString();
        const QUrl url(e.url, QUrl::StrictMode);
        if (e.url.size() > kMaxUrlLength || !url.isValid() || !NetworkPolicy::isLoadableImageUrl(url)) {
            *reason = QStringLiteral("picture address is not http(s)");
            return std::nullopt;
        }
        // value() gives (0, 0) for a missing corner, so building the rectangle before the count is
        // checked cannot read past the list.
        e.rect = QRectF(e.points.value(0), e.points.value(1));
        if (e.points.size() != 2 || !(e.rect.width() > 0) || !(e.rect.height() > 0)) {
            *reason = QStringLiteral("bad picture place");
            return std::nullopt;
        }
        // A picture keeps its place in `rect` alone, as bounds() and toJson() expect.
        e.points.clear();
        break;
    }
    default:
        if (!readInt(json, "w", 1, 100, 20, &e.thickness) ||
            !readInt(json, "lt", 1, 3, 1, &e.style.lineType) ||
            !readInt(json, "sa", 1, 3, 1, &e.style.startArrowType) ||
            !readInt(json, "ea", 1, 3, 1, &e.style.endArrowType) ||
            !readInt(json, "hw", 0, 1, 0, &handwriting) || (kind != Stroke && e.points.size() != 2)) {
            *reason = QStringLiteral("bad stroke or shape");
            return std::nullopt;
        }
        e.handwriting = handwriting == 1;
        // Checked after the thickness is read, since ink depends on it. Shapes have no ink and
        // pass.
        if (!e.isAffordable()) {
            *reason = QStringLiteral("stroke too long for its width");
            return std::nullopt;
        }
        break;
    }
    return e;
}

QRectF BoardElement::bounds() const {
    if (kind == Picture) {
        return rect;
    }
    const QRectF box = QPolygonF(QList<QPointF>(points)).boundingRect();
    // Half the pen lies outside the points, and a line gets 12 units more: at thickness 20 a
    // stroke grows by 2 and a line by 14 on each side. Text gives only its anchor point, without a
    // size.
    const qreal margin = kind == Text ? 0 : penWidth(thickness) / 2 + (kind == Line ? 12 : 0);
    return box.adjusted(-margin, -margin, margin, margin);
}

// The id counts too, and toJson() does not write it, so an element fresh from fromJson() differs
// from one that already has its id.
bool BoardElement::operator==(const BoardElement& other) const {
    return id == other.id && kind == other.kind && colour == other.colour && thickness == other.thickness &&
           style.lineType == other.style.lineType && style.startArrowType == other.style.startArrowType &&
           style.endArrowType == other.style.endArrowType && handwriting == other.handwriting &&
           points == other.points && text == other.text && textSize == other.textSize && url == other.url &&
           rect == other.rect && z == other.z;
}
