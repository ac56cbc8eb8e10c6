/*
 * Paints the stage's pictures with QPainter from shapes and fixed colours. imageNamed picks a
 * drawing by name and paints a new pixmap on each call that finds one. The small pictures go
 * through drawn, which lets their helpers work in a 100 x 100 space whatever the pixel size. The
 * cup frames go through drawCupFrame, which has its own space of kCupWidth x kCupHeight and can
 * also paint straight into a caller's painter. The helpers share the painter's pen and brush, so
 * the order in which these are set matters.
 */
#include "stage/JK_StagePictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>

namespace {

const QColor kPlaceholderGrey(0x6A, 0x6C, 0x70);
const QColor kTeacherGrey(0x9A, 0x9A, 0x9A);
const QColor kGold(0xFB, 0xC7, 0x3E);
const QColor kGoldDark(0xE0, 0x9A, 0x1A);
const QColor kMicRed(0xFF, 0x4D, 0x4F);

// A transparent pixmap of the size, drawn in a 100 x 100 design space stretched over it.
QPixmap drawn(const QSize& size, const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(size);
    // A new pixmap has undefined content, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The two scales differ for a picture that is not square: at 28 x 24 a unit is 0.28 wide and
    // 0.24 high, so a circle in the design space comes out slightly flattened.
    painter.scale(size.width() / 100.0, size.height() / 100.0);
    draw(painter);
    return pixmap;
}

// A head in the rectangle and shoulders from the shoulder line down to the bottom, left to right.
void drawBust(QPainter& p, const QColor& colour, const QRectF& head, double shoulders, double bottom,
              double left, double right) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(head);
    const double middle = (left + right) / 2;
    QPainterPath body;
    body.moveTo(left, bottom);
    // Two mirrored curves meet at the middle on the shoulder line; the path starts and ends at the
    // bottom corners.
    body.cubicTo(left, shoulders + 8, middle - 18, shoulders, middle, shoulders);
    body.cubicTo(middle + 18, shoulders, right, shoulders + 8, right, bottom);
    body.closeSubpath();
    p.drawPath(body);
}

void drawPerson(QPainter& p, const QColor& colour) {
    drawBust(p, colour, QRectF(32, 10, 36, 36), 52, 92, 14, 86);
}

void drawCameraOff(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kPlaceholderGrey);
    p.drawRoundedRect(QRectF(10, 30, 56, 40), 8, 8);
    p.drawPolygon(QPolygonF({QPointF(70, 50), QPointF(90, 34), QPointF(90, 66)}));
    p.setPen(QPen(kPlaceholderGrey, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 14), QPointF(88, 86));
}

void drawSmallCup(QPainter& p) {
    p.setPen(QPen(kGold, 7));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: from
    // 90 over 180 degrees is the left half, from -90 the right half.
    p.drawArc(QRectF(6, 14, 26, 34), 90 * 16, 180 * 16);
    p.drawArc(QRectF(68, 14, 26, 34), -90 * 16, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    QPainterPath bowl;
    bowl.moveTo(20, 6);
    bowl.lineTo(80, 6);
    bowl.cubicTo(80, 50, 64, 64, 50, 64);
    bowl.cubicTo(36, 64, 20, 50, 20, 6);
    p.drawPath(bowl);
    p.drawRect(QRectF(44, 62, 12, 16));
    p.drawRoundedRect(QRectF(26, 78, 48, 16), 4, 4);
}

void drawTeacherSeat(QPainter& p) {
    // Leaves the pen off and the brush grey, which the desk below is drawn with.
    drawBust(p, kTeacherGrey, QRectF(34, 4, 32, 26), 34, 64, 18, 82);
    // The desk in front of the teacher.
    p.drawRoundedRect(QRectF(6, 68, 88, 10), 3, 3);
    p.drawRect(QRectF(16, 78, 8, 20));
    p.drawRect(QRectF(76, 78, 8, 20));
}

void drawMicrophone(QPainter& p, const QColor& colour, bool crossed) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(30, 4, 40, 58), 20, 20);
    // The body is filled without an outline; the holder, the stem and the stroke across are lines,
    // so the pen comes on and the brush goes off.
    p.setPen(QPen(colour, 9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(14, 30, 72, 48), 180 * 16, 180 * 16);
    p.drawLine(QPointF(50, 80), QPointF(50, 94));
    if (crossed) {
        p.drawLine(QPointF(8, 8), QPointF(92, 92));
    }
}

void drawVoiceBar(QPainter& p) {
    QLinearGradient gradient(0, 0, 100, 0);
    gradient.setColorAt(0, QColor(0x4D, 0xC9, 0x75));
    gradient.setColorAt(1, QColor(0xA6, 0xE8, 0x6B));
    p.fillRect(QRectF(0, 0, 100, 100), gradient);
}

void drawStar(QPainter& p, const QPointF& centre, double radius) {
    QPolygonF star;
    for (int i = 0; i < 8; ++i) {
        // Outer and inner points take turns every 45 degrees, which makes a star with four points;
        // a radius of 26 has its inner points at 7.8.
        const double r = i % 2 == 0 ? radius : radius * 0.3;
        const double angle = i * M_PI / 4;
        star.append(centre + QPointF(r * qCos(angle), r * qSin(angle)));
    }
    p.drawPolygon(star);
}

} // namespace

void JK_StagePictures::drawCupFrame(QPainter& p, const QRectF& rect, int frame) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    // From here on the rectangle is 481 x 352 units, whatever its real size.
    p.scale(rect.width() / kCupWidth, rect.height() / kCupHeight);
    const QPointF centre(kCupWidth / 2.0, kCupHeight / 2.0 + 6);
    // Frame 1 gives 0 and frame 14 gives 13/14. The phase stops one step short of 1 because 1
    // would look like 0 again: the rays would have turned by their own spacing of 30 degrees and
    // the sparkles by half a circle. A number out of range is taken as the nearest frame.
    const double phase = double(qBound(1, frame, kCupFrames) - 1) / kCupFrames;

    // Turning rays behind the cup.
    p.save();
    p.translate(centre);
    p.rotate(phase * 30);
    p.setPen(Qt::NoPen);
    QRadialGradient glow(QPointF(0, 0), 170);
    glow.setColorAt(0, QColor(0xFF, 0xF1, 0xB8, 230));
    glow.setColorAt(1, QColor(0xFF, 0xF1, 0xB8, 0));
    p.setBrush(glow);
    for (int i = 0; i < 12; ++i) {
        p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(-16, -170), QPointF(16, -170)}));
        p.rotate(30);
    }
    p.restore();

    // The cup.
    QLinearGradient gold(centre.x() - 80, 0, centre.x() + 80, 0);
    gold.setColorAt(0, kGoldDark);
    gold.setColorAt(0.45, QColor(0xFF, 0xE0, 0x7A));
    gold.setColorAt(1, kGoldDark);
    p.setPen(QPen(kGoldDark, 14));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(centre.x() - 118, centre.y() - 118, 70, 84), 90 * 16, 180 * 16);
    p.drawArc(QRectF(centre.x() + 48, centre.y() - 118, 70, 84), -90 * 16, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    QPainterPath bowl;
    bowl.moveTo(centre.x() - 84, centre.y() - 130);
    bowl.lineTo(centre.x() + 84, centre.y() - 130);
    bowl.cubicTo(centre.x() + 84, centre.y() - 10, centre.x() + 40, centre.y() + 24, centre.x(),
                 centre.y() + 24);
    bowl.cubicTo(centre.x() - 40, centre.y() + 24, centre.x() - 84, centre.y() - 10, centre.x() - 84,
                 centre.y() - 130);
    p.drawPath(bowl);
    p.drawRect(QRectF(centre.x() - 14, centre.y() + 20, 28, 44));
    p.drawRoundedRect(QRectF(centre.x() - 70, centre.y() + 62, 140, 34), 8, 8);
    // A star on the cup.
    p.setBrush(QColor(0xFF, 0xFF, 0xFF, 220));
    drawStar(p, QPointF(centre.x(), centre.y() - 66), 26);

    // Sparkles that come and go around it.
    for (int i = 0; i < 6; ++i) {
        const double angle = i * M_PI / 3 + phase * M_PI;
        // Between 8 and 18: in frame 1 the first sparkle has 8 and the second 8 + 10 * 0.87, about
        // 16.7.
        const double size = 8 + 10 * qAbs(qSin((phase + i / 6.0) * 2 * M_PI));
        const QPointF at = centre + QPointF(190 * qCos(angle), 140 * qSin(angle));
        p.setBrush(QColor(0xFF, 0xF6, 0xD0));
        drawStar(p, at, size);
    }
    p.restore();
}

QPixmap JK_StagePictures::imageNamed(const QString& name) {
    if (name == QStringLiteral("暂无学生")) {
        return drawn(QSize(128, 128), [](QPainter& p) { drawPerson(p, kPlaceholderGrey); });
    }
    if (name == QStringLiteral("视频未授权")) {
        return drawn(QSize(128, 128), drawCameraOff);
    }
    if (name == QStringLiteral("奖杯")) {
        return drawn(QSize(28, 24), drawSmallCup);
    }
    if (name == QStringLiteral("centerImage")) {
        return drawn(QSize(100, 124), drawTeacherSeat);
    }
    if (name == QStringLiteral("centerImage2")) {
        return drawn(QSize(40, 38), drawTeacherSeat);
    }
    if (name == QStringLiteral("GH_TRTC_MicorPhone_Use")) {
        return drawn(QSize(16, 24), [](QPainter& p) { drawMicrophone(p, Qt::white, false); });
    }
    if (name == QStringLiteral("GH_TRTC_MicorPhone_NOUse")) {
        return drawn(QSize(16, 24), [](QPainter& p) { drawMicrophone(p, kMicRed, true); });
    }
    if (name == QStringLiteral("音量波动条")) {
        return drawn(QSize(64, 8), drawVoiceBar);
    }
    if (name.startsWith(QStringLiteral("cup"))) {
        bool number = false;
        const int frame = name.mid(3).toInt(&number);
        // toInt fails on "cup" alone or with letters after it, and such names end in the null
        // pixmap below, as does a number outside 1 to 14.
        if (number && frame >= 1 && frame <= kCupFrames) {
            QPixmap pixmap(kCupWidth, kCupHeight);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            drawCupFrame(painter, QRectF(0, 0, kCupWidth, kCupHeight), frame);
            return pixmap;
        }
    }
    return QPixmap();
}
