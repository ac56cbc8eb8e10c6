/*
 * Draws emoji from short descriptions instead of image files: "shape" chooses the picture, "color"
 * may replace its main colour, and a face is put together from "eyes", "mouth" and "extra".
 * picture() prepares a transparent pixmap and hands it to paint(), which maps the drawing box onto
 * the target and passes the entry to drawFace or drawShape. Both ask canDraw() first, which looks
 * only at the shape's name. A new shape therefore needs a name in shapes() as well as a branch in
 * drawShape; with the name alone the picture would come out empty.
 */
#include "chat/JK_EmojiPainter.h"

#include "core/NSColor.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QtMath>

// Every picture is drawn in a 100 × 100 box that the painter scales into the requested square.
namespace {

const QColor kFeature(0x66, 0x45, 0x00);
const QColor kFaceFill(0xFF, 0xCC, 0x4D);
const QColor kBlue(0x4F, 0xC3, 0xF7);
const QColor kRed(0xE5, 0x39, 0x35);

QColor colorOf(const QVariantMap& entry, const QColor& fallback) {
    const QString hex = entry.value(QStringLiteral("color")).toString();
    // A missing colour reads as an empty string and, like a value without "#", gives the fallback.
    return hex.startsWith(QLatin1Char('#')) ? NSColor::colorWithHexString(hex) : fallback;
}

QPen stroke(const QColor& color, qreal width) {
    // Widths are in box units and shrink with the picture: a width of 5 is 1.2 logical pixels in a
    // 24-pixel emoji.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPainterPath heartPath() {
    QPainterPath path;
    // Runs from the bottom tip up the left side to the notch at (50, 28) and down the right side.
    // The halves mirror each other about x 50, so paired x values add up to 100 (16 and 84, 4 and
    // 96); change them together.
    path.moveTo(50, 88);
    path.cubicTo(16, 64, 4, 42, 12, 26);
    path.cubicTo(20, 8, 44, 8, 50, 28);
    path.cubicTo(56, 8, 80, 8, 88, 26);
    path.cubicTo(96, 42, 84, 64, 50, 88);
    path.closeSubpath();
    return path;
}

void drawHeartAt(QPainter& p, const QPointF& centre, qreal size, const QColor& color) {
    p.save();
    // Puts a smaller box around the centre: size 26 at (35, 40) moves the origin to (22, 27) and
    // scales by 0.26. The restore also gives back the caller's pen and brush.
    p.translate(centre.x() - size / 2, centre.y() - size / 2);
    p.scale(size / 100.0, size / 100.0);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(heartPath());
    p.restore();
}

void drawGlyph(QPainter& p, const QRectF& box, const QString& text, const QColor& color, int pixelSize) {
    QFont font;
    font.setBold(true);
    // Also in box units, because the painter is scaled: 30 comes out as 7.2 logical pixels in a
    // 24-pixel emoji.
    font.setPixelSize(pixelSize);
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, text);
}

void drawDrop(QPainter& p, const QPointF& tip, qreal height, const QColor& color) {
    QPainterPath drop;
    const qreal w = height * 0.62;
    drop.moveTo(tip);
    // Two mirrored curves, from the tip down to the round end and back. The control points lie
    // outside the curve, so the drop is narrower than they suggest: about 10 units for a height of
    // 22.
    drop.cubicTo(tip.x() + w * 0.2, tip.y() + height * 0.35, tip.x() + w * 0.75, tip.y() + height * 0.55,
                 tip.x(), tip.y() + height);
    drop.cubicTo(tip.x() - w * 0.75, tip.y() + height * 0.55, tip.x() - w * 0.2, tip.y() + height * 0.35,
                 tip.x(), tip.y());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(drop);
}

void drawEyes(QPainter& p, const QString& eyes) {
    const QPointF left(35, 40);
    const QPointF right(65, 40);
    p.setBrush(Qt::NoBrush);
    auto arcUp = [&p](const QPointF& c) { // ^
        QPainterPath path;
        // Y grows downwards, and a quadratic curve goes halfway to its control point. For an eye
        // at y 40 the ends lie at 44 and the top at 37.
        path.moveTo(c.x() - 8, c.y() + 4);
        path.quadTo(c.x(), c.y() - 10, c.x() + 8, c.y() + 4);
        p.setPen(stroke(kFeature, 5));
        p.drawPath(path);
    };
    auto arcDown = [&p](const QPointF& c) { // closed, sleeping
        QPainterPath path;
        path.moveTo(c.x() - 9, c.y());
        path.quadTo(c.x(), c.y() + 9, c.x() + 9, c.y());
        p.setPen(stroke(kFeature, 5));
        p.drawPath(path);
    };
    auto dot = [&p](const QPointF& c) {
        p.setPen(Qt::NoPen);
        p.setBrush(kFeature);
        // The last two numbers are radii, so the eye is 12 wide and 16 high.
        p.drawEllipse(c, 6, 8);
    };
    if (eyes == QLatin1String("happy")) {
        arcUp(left);
        arcUp(right);
    } else if (eyes == QLatin1String("closed")) {
        arcDown(left);
        arcDown(right);
    } else if (eyes == QLatin1String("wink")) {
        dot(left);
        arcUp(right);
    } else if (eyes == QLatin1String("round")) {
        for (const QPointF& c : {left, right}) {
            p.setPen(stroke(kFeature, 3));
            p.setBrush(Qt::white);
            p.drawEllipse(c, 11, 12);
            p.setPen(Qt::NoPen);
            p.setBrush(kFeature);
            // Both pupils are shifted the same way, down and to the right, so that the two eyes
            // look in one direction.
            p.drawEllipse(c + QPointF(1, 2), 5.5, 6.5);
        }
    } else if (eyes == QLatin1String("heart")) {
        drawHeartAt(p, left, 26, kRed);
        drawHeartAt(p, right, 26, kRed);
    } else if (eyes == QLatin1String("cross")) {
        p.setPen(stroke(kFeature, 5));
        for (const QPointF& c : {left, right}) {
            p.drawLine(c + QPointF(-7, -7), c + QPointF(7, 7));
            p.drawLine(c + QPointF(-7, 7), c + QPointF(7, -7));
        }
    } else if (eyes == QLatin1String("glasses")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x26, 0x26, 0x26));
        p.drawRoundedRect(QRectF(17, 31, 30, 19), 7, 7);
        p.drawRoundedRect(QRectF(53, 31, 30, 19), 7, 7);
        p.setPen(stroke(QColor(0x26, 0x26, 0x26), 4));
        // The bridge runs 3 units into each lens, which closes the 6-unit gap between them. The
        // side pieces below end at x 8 and 92, close to the rim of the face at that height.
        p.drawLine(QPointF(44, 36), QPointF(56, 36));
        p.drawLine(QPointF(18, 35), QPointF(8, 32));
        p.drawLine(QPointF(82, 35), QPointF(92, 32));
    } else if (eyes == QLatin1String("angry") || eyes == QLatin1String("sad")) {
        // Lowered by 4 to make room for the brows: the eyes now start at y 36, while the lowest
        // brow end, with half its pen width, reaches 34.5.
        dot(left + QPointF(0, 4));
        dot(right + QPointF(0, 4));
        p.setPen(stroke(kFeature, 5));
        // Angry brows drop towards the middle, sad ones rise towards it.
        if (eyes == QLatin1String("angry")) {
            p.drawLine(QPointF(24, 24), QPointF(43, 32));
            p.drawLine(QPointF(76, 24), QPointF(57, 32));
        } else {
            p.drawLine(QPointF(25, 30), QPointF(42, 23));
            p.drawLine(QPointF(75, 30), QPointF(58, 23));
        }
    } else {
        // Also what a missing or unknown "eyes" value gets.
        dot(left);
        dot(right);
    }
}

void drawMouth(QPainter& p, const QString& mouth) {
    // The eyes may leave a solid brush behind, and an open path is filled too when it is drawn.
    // Branches that want a filled mouth set their own brush.
    p.setBrush(Qt::NoBrush);
    p.setPen(stroke(kFeature, 5));
    if (mouth == QLatin1String("grin")) {
        QPainterPath path;
        path.moveTo(27, 58);
        path.lineTo(73, 58);
        path.quadTo(70, 84, 50, 84);
        path.quadTo(30, 84, 27, 58);
        path.closeSubpath();
        // Overrides the pen set above, so the outline and the line between the teeth are thinner
        // than the other mouths.
        p.setPen(stroke(kFeature, 4));
        p.setBrush(Qt::white);
        p.drawPath(path);
        p.drawLine(QPointF(29, 67), QPointF(71, 67));
    } else if (mouth == QLatin1String("open")) {
        QPainterPath path;
        path.moveTo(28, 57);
        path.lineTo(72, 57);
        path.quadTo(70, 90, 50, 90);
        path.quadTo(30, 90, 28, 57);
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kFeature);
        p.drawPath(path);
        p.setBrush(QColor(0xE5, 0x73, 0x73));
        // Painted over the dark mouth, from y 74 to 86, which stays above the mouth's lowest point
        // at 90.
        p.drawEllipse(QPointF(50, 80), 12, 6);
    } else if (mouth == QLatin1String("frown")) {
        QPainterPath path;
        path.moveTo(33, 76);
        // The ends lie below the control point, so the line arches upwards, with its top at y 67.
        path.quadTo(50, 58, 67, 76);
        p.drawPath(path);
    } else if (mouth == QLatin1String("flat")) {
        p.drawLine(QPointF(36, 70), QPointF(64, 70));
    } else if (mouth == QLatin1String("o")) {
        p.setPen(Qt::NoPen);
        p.setBrush(kFeature);
        p.drawEllipse(QPointF(50, 70), 7, 9);
    } else if (mouth == QLatin1String("tongue")) {
        QPainterPath path;
        path.moveTo(31, 62);
        path.quadTo(50, 76, 69, 62);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE5, 0x73, 0x73));
        // Starts at y 66, above the lowest part of the mouth line at 69, and is drawn after it, so
        // it covers the line where they meet.
        p.drawRoundedRect(QRectF(50, 66, 15, 17), 7, 7);
    } else if (mouth == QLatin1String("kiss")) {
        QPainterPath path;
        path.moveTo(46, 60);
        path.quadTo(58, 64, 48, 69);
        path.quadTo(58, 74, 46, 78);
        p.drawPath(path);
        drawHeartAt(p, QPointF(70, 72), 16, kRed);
    } else if (mouth == QLatin1String("wavy")) {
        QPainterPath path;
        path.moveTo(30, 70);
        for (int i = 0; i < 4; ++i) {
            // Four steps of 10 units carry the line from x 30 to 70, and each curve bends 2.5
            // units away from y 70.
            const qreal x = 30 + i * 10;
            path.quadTo(x + 2.5, i % 2 ? 75 : 65, x + 5, 70);
            path.quadTo(x + 7.5, i % 2 ? 65 : 75, x + 10, 70);
        }
        p.drawPath(path);
    } else {
        QPainterPath path;
        path.moveTo(30, 61);
        // The default smile, also for a missing or unknown value. Its lowest point is at y 71.5,
        // halfway to the control point.
        path.quadTo(50, 82, 70, 61);
        p.drawPath(path);
    }
}

void drawExtra(QPainter& p, const QString& extra) {
    // An unknown or missing value adds nothing here, whereas eyes and mouth fall back to a
    // default.
    if (extra == QLatin1String("blush")) {
        p.setPen(Qt::NoPen);
        // Partly transparent, so the cheeks take on some of the face's own colour.
        p.setBrush(QColor(255, 105, 97, 130));
        p.drawEllipse(QPointF(23, 58), 9, 5);
        p.drawEllipse(QPointF(77, 58), 9, 5);
    } else if (extra == QLatin1String("tear")) {
        drawDrop(p, QPointF(30, 48), 22, kBlue);
    } else if (extra == QLatin1String("tears")) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        // The streams start at y 44, over the lower part of the eyes, and so have to be drawn
        // after them.
        p.drawRoundedRect(QRectF(28, 44, 10, 44), 5, 5);
        p.drawRoundedRect(QRectF(62, 44, 10, 44), 5, 5);
    } else if (extra == QLatin1String("sweat")) {
        drawDrop(p, QPointF(82, 8), 26, kBlue);
    } else if (extra == QLatin1String("zzz")) {
        drawGlyph(p, QRectF(62, -2, 36, 36), QStringLiteral("Z"), QColor(0x1E, 0x88, 0xE5), 30);
        drawGlyph(p, QRectF(50, 14, 22, 22), QStringLiteral("z"), QColor(0x1E, 0x88, 0xE5), 20);
    } else if (extra == QLatin1String("question")) {
        drawGlyph(p, QRectF(64, -4, 36, 40), QStringLiteral("?"), QColor(0x1E, 0x88, 0xE5), 38);
    }
}

void drawFace(QPainter& p, const QVariantMap& entry) {
    const QColor fill = colorOf(entry, kFaceFill);
    p.setPen(stroke(fill.darker(125), 3));
    p.setBrush(fill);
    // Half of the 3-unit pen lies outside the radius, so the face spans 2.5 to 97.5 and stays
    // within the box.
    p.drawEllipse(QPointF(50, 50), 46, 46);
    // Later parts lie over earlier ones: the fill first, then eyes and mouth, and the extra on
    // top.
    drawEyes(p, entry.value(QStringLiteral("eyes")).toString());
    drawMouth(p, entry.value(QStringLiteral("mouth")).toString());
    drawExtra(p, entry.value(QStringLiteral("extra")).toString());
}

void drawBrokenHeart(QPainter& p, const QColor& color) {
    // One zigzag from top to bottom serves both halves, so their edges fit each other. Each half
    // is closed through the box's corners on its own side and then cut with the heart.
    QPolygonF crack({{52, 0}, {44, 30}, {57, 48}, {45, 66}, {50, 100}});
    QPolygonF leftSide = crack;
    leftSide << QPointF(0, 100) << QPointF(0, 0);
    QPolygonF rightSide = crack;
    rightSide << QPointF(100, 100) << QPointF(100, 0);
    const QPainterPath heart = heartPath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath l;
    l.addPolygon(leftSide);
    QPainterPath r;
    r.addPolygon(rightSide);
    p.save();
    // The halves move 4 units outwards each, which opens an 8-unit gap, and 2 units down or up,
    // which sets them at different heights.
    p.translate(-4, 2);
    p.drawPath(heart.intersected(l));
    p.restore();
    p.save();
    p.translate(4, -2);
    p.drawPath(heart.intersected(r));
    p.restore();
}

QPolygonF starPolygon(const QPointF& centre, qreal outer, qreal inner) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart alternate between outer and inner radius, starting straight
        // up at -90 degrees. With centre (50, 54) and radii 48 and 20, the first is (50, 6) and
        // the second about (61.8, 37.8).
        const qreal radius = i % 2 ? inner : outer;
        const qreal angle = qDegreesToRadians(-90.0 + i * 36.0);
        star << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    return star;
}

void drawShape(QPainter& p, const QString& shape, const QVariantMap& entry) {
    if (shape == QLatin1String("heart")) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(entry, kRed));
        p.drawPath(heartPath());
        // A faint highlight; the pen is still off from the heart above.
        p.setBrush(QColor(255, 255, 255, 110));
        p.drawEllipse(QPointF(28, 30), 7, 5);
    } else if (shape == QLatin1String("brokenHeart")) {
        drawBrokenHeart(p, colorOf(entry, kRed));
    } else if (shape == QLatin1String("star")) {
        const QColor fill = colorOf(entry, QColor(0xFF, 0xC1, 0x07));
        p.setPen(stroke(fill.darker(120), 3));
        p.setBrush(fill);
        // The centre sits below 50 because a star reaches further up than down: this one spans y 6
        // to about 93.
        p.drawPolygon(starPolygon(QPointF(50, 54), 48, 20));
    } else if (shape == QLatin1String("sun")) {
        const QColor fill = colorOf(entry, QColor(0xFF, 0xB3, 0x00));
        p.setPen(stroke(fill, 7));
        for (int i = 0; i < 8; ++i) {
            const qreal angle = qDegreesToRadians(i * 45.0);
            // Rays run from 34 to 45 units off the centre, and the round ends add 3.5 at both
            // sides. That leaves a gap of 5.5 to the disc of radius 25 and ends at 48.5, inside
            // the box.
            p.drawLine(QPointF(50 + 34 * qCos(angle), 50 + 34 * qSin(angle)),
                       QPointF(50 + 45 * qCos(angle), 50 + 45 * qSin(angle)));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QPointF(50, 50), 25, 25);
    } else if (shape == QLatin1String("moon")) {
        QPainterPath disc;
        disc.addEllipse(QPointF(48, 52), 40, 40);
        QPainterPath bite;
        bite.addEllipse(QPointF(68, 38), 34, 34);
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(entry, QColor(0xFD, 0xD8, 0x35)));
        // The bite is cut out of the path and not painted over, so the background shows through
        // there whatever its colour.
        p.drawPath(disc.subtracted(bite));
    } else if (shape == QLatin1String("flower")) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(entry, QColor(0xF4, 0x8F, 0xB1)));
        for (int i = 0; i < 5; ++i) {
            // Saved and restored for each petal, since the rotations would otherwise add up. A
            // petal reaches from 2 to 50 units off the centre, and the yellow middle of radius 14,
            // drawn last, covers the inner ends.
            p.save();
            p.translate(50, 50);
            p.rotate(i * 72.0);
            p.drawEllipse(QPointF(0, -26), 17, 24);
            p.restore();
        }
        p.setBrush(QColor(0xFF, 0xD5, 0x4F));
        p.drawEllipse(QPointF(50, 50), 14, 14);
    } else if (shape == QLatin1String("gift")) {
        const QColor box = colorOf(entry, kRed);
        p.setPen(Qt::NoPen);
        p.setBrush(box);
        p.drawRect(QRectF(16, 44, 68, 48));
        p.setBrush(box.darker(115));
        // The lid stands out 6 units on each side of the box and overlaps its top edge by 4.
        p.drawRect(QRectF(10, 32, 80, 16));
        p.setBrush(QColor(0xFF, 0xD5, 0x4F));
        // Drawn after box and lid, so the ribbon runs over both.
        p.drawRect(QRectF(44, 32, 12, 60));
        p.setPen(stroke(QColor(0xFF, 0xD5, 0x4F), 7));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(38, 22), 11, 8);
        p.drawEllipse(QPointF(62, 22), 11, 8);
    } else if (shape == QLatin1String("cake")) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(entry, QColor(0xF0, 0x62, 0x92)));
        p.drawRoundedRect(QRectF(14, 50, 72, 40), 6, 6);
        p.setBrush(Qt::white);
        QPainterPath cream;
        cream.moveTo(14, 56);
        cream.lineTo(14, 52);
        cream.quadTo(14, 46, 20, 46);
        cream.lineTo(80, 46);
        cream.quadTo(86, 46, 86, 52);
        cream.lineTo(86, 56);
        // The lower edge runs back from right to left in four scallops. Four times 18 is the 72
        // units from x 86 to 14, so their number and width must change together; each hangs down
        // to y 61.
        for (int i = 0; i < 4; ++i) {
            const qreal x = 86 - i * 18;
            cream.quadTo(x - 9, 66, x - 18, 56);
        }
        cream.closeSubpath();
        p.drawPath(cream);
        p.setBrush(QColor(0x42, 0xA5, 0xF5));
        p.drawRect(QRectF(46, 24, 8, 22));
        // The flame ends at y 24, exactly where the candle begins.
        drawDrop(p, QPointF(50, 4), 20, QColor(0xFF, 0xA0, 0x00));
    } else if (shape == QLatin1String("trophy")) {
        const QColor gold = colorOf(entry, QColor(0xFF, 0xC1, 0x07));
        p.setPen(stroke(gold.darker(125), 6));
        p.setBrush(Qt::NoBrush);
        // The handles come first, so the cup drawn later hides their inner parts.
        p.drawEllipse(QPointF(22, 34), 12, 14);
        p.drawEllipse(QPointF(78, 34), 12, 14);
        QPainterPath cup;
        cup.moveTo(24, 12);
        cup.lineTo(76, 12);
        cup.quadTo(76, 60, 50, 62);
        cup.quadTo(24, 60, 24, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(gold);
        p.drawPath(cup);
        // Begins 2 units above the cup's lowest point, which leaves no gap between cup and stem.
        p.drawRect(QRectF(45, 60, 10, 16));
        p.setBrush(gold.darker(125));
        p.drawRoundedRect(QRectF(30, 76, 40, 14), 3, 3);
    } else if (shape == QLatin1String("label")) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(entry, QColor(0x4D, 0xC9, 0x75)));
        p.drawRoundedRect(QRectF(4, 18, 92, 64), 16, 16);
        const QString label = entry.value(QStringLiteral("label")).toString();
        // The smaller size applies from three characters on. Two full-width characters at 44 take
        // 88 of the 92 units.
        drawGlyph(p, QRectF(4, 18, 92, 64), label, Qt::white, label.size() > 2 ? 36 : 44);
    } else if (shape == QLatin1String("bolt")) {
        const QColor fill = colorOf(entry, QColor(0xFF, 0xCA, 0x28));
        p.setPen(stroke(fill.darker(140), 3));
        p.setBrush(fill);
        p.drawPolygon(QPolygonF({{60, 4}, {20, 56}, {46, 56}, {36, 96}, {80, 40}, {54, 40}, {68, 4}}));
    } else if (shape == QLatin1String("balloon")) {
        const QColor fill = colorOf(entry, kRed);
        p.setPen(stroke(QColor(0x9E, 0x9E, 0x9E), 3));
        p.setBrush(Qt::NoBrush);
        QPainterPath string;
        string.moveTo(50, 74);
        string.quadTo(40, 86, 52, 98);
        // The string is drawn before the balloon, whose knot then covers the upper end.
        p.drawPath(string);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(22, 4, 56, 66));
        p.drawPolygon(QPolygonF({{50, 66}, {44, 76}, {56, 76}}));
        p.setBrush(QColor(255, 255, 255, 120));
        p.drawEllipse(QPointF(38, 22), 6, 10);
    } else if (shape == QLatin1String("note")) {
        const QColor fill = colorOf(entry, QColor(0x7E, 0x57, 0xC2));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // The beam rises 12 units from left to right; the right stem and the right head are set 12
        // units higher to match, so the three move together.
        p.drawPolygon(QPolygonF({{36, 22}, {84, 10}, {84, 24}, {36, 36}}));
        p.drawRect(QRectF(36, 22, 7, 56));
        p.drawRect(QRectF(77, 10, 7, 56));
        for (const QPointF& head : {QPointF(30, 78), QPointF(71, 66)}) {
            p.save();
            // Moved first and then turned, so that each head tilts about its own centre.
            p.translate(head);
            p.rotate(-20);
            p.drawEllipse(QPointF(0, 0), 14, 10);
            p.restore();
        }
    }
}

const QSet<QString>& shapes() {
    static const QSet<QString> names{
        QStringLiteral("face"),    QStringLiteral("heart"), QStringLiteral("brokenHeart"),
        QStringLiteral("star"),    QStringLiteral("sun"),   QStringLiteral("moon"),
        QStringLiteral("flower"),  QStringLiteral("gift"),  QStringLiteral("cake"),
        QStringLiteral("trophy"),  QStringLiteral("label"), QStringLiteral("bolt"),
        QStringLiteral("balloon"), QStringLiteral("note")};
    return names;
}

} // namespace

bool JK_EmojiPainter::canDraw(const QVariantMap& entry) {
    // An entry without a "shape" reads as an empty string, which is not in the set.
    return shapes().contains(entry.value(QStringLiteral("shape")).toString());
}

void JK_EmojiPainter::paint(QPainter& p, const QRectF& rect, const QVariantMap& entry) {
    if (!canDraw(entry)) {
        return;
    }
    // Paired with the restore at the end, so the caller's painter keeps its transform, pen, brush,
    // font and hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(rect.topLeft());
    // For a 24-pixel square the factor is 0.24 and the box's middle (50, 50) lands on (12, 12).
    // Width and height scale separately, so a rectangle that is not square stretches the picture.
    p.scale(rect.width() / 100.0, rect.height() / 100.0);
    const QString shape = entry.value(QStringLiteral("shape")).toString();
    if (shape == QLatin1String("face")) {
        drawFace(p, entry);
    } else {
        drawShape(p, shape, entry);
    }
    p.restore();
}

QPixmap JK_EmojiPainter::picture(const QVariantMap& entry, int side, int raise, qreal devicePixelRatio) {
    if (!canDraw(entry) || side <= 0) {
        return QPixmap();
    }
    // A ratio of zero or less counts as 1.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // Side 24, raise 4 and ratio 2 give 48 × 56 device pixels. Only the upper 24 × 24 logical
    // pixels are painted, which leaves the raise transparent below; a negative raise counts as 0.
    QPixmap pixmap(QSize(side, side + qMax(0, raise)) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paint(p, QRectF(0, 0, side, side), entry);
    // Ends the painting before the pixmap is returned; the painter's own destructor would run only
    // after the return value is made.
    p.end();
    return pixmap;
}
