/*
 * Paints small icons in code instead of loading image files. A table maps each name to a function
 * that draws into a given rectangle, and imageNamed looks the name up, prepares a transparent
 * pixmap at double resolution and lets the function paint on it. The drawings use fixed distances
 * from the rectangle's edges, so at another size the shapes stretch while margins and line widths
 * stay. The worked numbers below are for the default 16 x 16.
 */
#include "classroom/LiveImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&, const QRectF&)>;

// Round caps and joins let separately drawn lines meet without notches, as the arrow heads do at
// their tip.
QPen pen(const QColor& colour, qreal width = 1.6) {
    QPen p(colour, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

const QColor kDark(0x33, 0x33, 0x33);
const QColor kGreen(0x4D, 0xC9, 0x75);

const QHash<QString, Draw>& drawings() {
    // Built on the first call and kept for the whole run, so the iterator imageNamed takes from
    // one call can be compared with the end from another.
    static const QHash<QString, Draw> table{
        {QStringLiteral("置顶"),
         [](QPainter& p, const QRectF& r) {
             // An upward arrow under a bar: the bar runs from (2,2) to (14,2), the shaft from
             // (8,5) to (8,15), and the head's two strokes from (8,5) to (4,9) and (12,9).
             p.setPen(pen(kDark));
             p.drawLine(QPointF(r.left() + 2, r.top() + 2), QPointF(r.right() - 2, r.top() + 2));
             p.drawLine(QPointF(r.center().x(), r.top() + 5), QPointF(r.center().x(), r.bottom() - 1));
             p.drawLine(QPointF(r.center().x(), r.top() + 5), QPointF(r.left() + 4, r.top() + 9));
             p.drawLine(QPointF(r.center().x(), r.top() + 5), QPointF(r.right() - 4, r.top() + 9));
         }},
        {QStringLiteral("已置顶"),
         [](QPainter& p, const QRectF& r) {
             // The same lines as "置顶" in a thicker green pen; a change to one shape has to be made
             // in both to keep them matching.
             p.setPen(pen(kGreen, 2));
             p.drawLine(QPointF(r.left() + 2, r.top() + 2), QPointF(r.right() - 2, r.top() + 2));
             p.drawLine(QPointF(r.center().x(), r.top() + 5), QPointF(r.center().x(), r.bottom() - 1));
             p.drawLine(QPointF(r.center().x(), r.top() + 5), QPointF(r.left() + 4, r.top() + 9));
             p.drawLine(QPointF(r.center().x(), r.top() + 5), QPointF(r.right() - 4, r.top() + 9));
         }},
        {QStringLiteral("最小化"),
         [](QPainter& p, const QRectF& r) {
             p.setPen(pen(kDark));
             p.drawLine(QPointF(r.left() + 3, r.center().y()), QPointF(r.right() - 3, r.center().y()));
         }},
        {QStringLiteral("zuidahua"),
         [](QPainter& p, const QRectF& r) {
             p.setPen(pen(kDark));
             p.drawRect(r.adjusted(3, 3, -3, -3));
         }},
        {QStringLiteral("最大化1"),
         [](QPainter& p, const QRectF& r) {
             p.setPen(pen(kDark));
             p.drawRect(r.adjusted(3, 6, -6, -3));
             // The front square covers (3,6) to (10,13). This line traces only the part of the
             // rear square that shows behind it: (6,6), (6,3), (13,3), (13,10), (10,10).
             p.drawPolyline(QPolygonF{QPointF(r.left() + 6, r.top() + 6), QPointF(r.left() + 6, r.top() + 3),
                                      QPointF(r.right() - 3, r.top() + 3),
                                      QPointF(r.right() - 3, r.bottom() - 6),
                                      QPointF(r.right() - 6, r.bottom() - 6)});
         }},
        {QStringLiteral("设置"),
         [](QPainter& p, const QRectF& r) {
             p.setPen(pen(kDark));
             const QPointF c = r.center();
             // Eight teeth, 45 degrees apart. Each turn starts from the saved state, otherwise the
             // shifts and rotations would add up. A tooth runs from 6.5 to 4 out from the centre
             // and so ends on the ring of radius 4.
             for (int i = 0; i < 8; ++i) {
                 p.save();
                 p.translate(c);
                 p.rotate(i * 45);
                 p.drawLine(QPointF(0, -r.height() / 2 + 1.5), QPointF(0, -r.height() / 2 + 4));
                 p.restore();
             }
             p.drawEllipse(c, r.width() / 2 - 4, r.height() / 2 - 4);
             p.drawEllipse(c, 1.5, 1.5);
         }},
        {QStringLiteral("退出"),
         [](QPainter& p, const QRectF& r) {
             p.setPen(pen(QColor(0xFF, 0x3B, 0x30)));
             // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
             // o'clock. Starting at 120 and spanning 300 ends at 60, which leaves a 60-degree gap
             // at the top for the upright line.
             p.drawArc(r.adjusted(2.5, 3.5, -2.5, -1.5), 120 * 16, 300 * 16);
             p.drawLine(QPointF(r.center().x(), r.top() + 1.5), QPointF(r.center().x(), r.center().y()));
         }},
        {QStringLiteral("聊天"),
         [](QPainter& p, const QRectF& r) {
             p.setPen(pen(kDark));
             QPainterPath bubble;
             bubble.addRoundedRect(r.adjusted(1.5, 2, -1.5, -4), 3, 3);
             // The tail is a second, open subpath that starts and ends on the body's lower edge:
             // (5,12), (4,15), (8,12).
             bubble.moveTo(r.left() + 5, r.bottom() - 4);
             bubble.lineTo(r.left() + 4, r.bottom() - 1);
             bubble.lineTo(r.left() + 8, r.bottom() - 4);
             p.drawPath(bubble);
         }},
        {QStringLiteral("wifi"),
         [](QPainter& p, const QRectF& r) {
             p.setPen(pen(Qt::white, 1.4));
             const QPointF c(r.center().x(), r.bottom() - 2);
             // Three arcs with radii 3.5, 7 and 10.5 share the centre (8,14); each spans 45 to 135
             // degrees and so opens upwards.
             for (int i = 1; i <= 3; ++i) {
                 const qreal d = i * 3.5;
                 p.drawArc(QRectF(c.x() - d, c.y() - d, 2 * d, 2 * d), 45 * 16, 90 * 16);
             }
         }},
        {QStringLiteral("shareIcon"),
         [](QPainter& p, const QRectF& r) {
             p.setPen(pen(Qt::white, 1.2));
             // The deeper inset at the bottom leaves room for the short stand drawn next.
             p.drawRect(r.adjusted(0.5, 0.5, -0.5, -2.5));
             p.drawLine(QPointF(r.center().x(), r.bottom() - 2.5), QPointF(r.center().x(), r.bottom() - 0.5));
         }},
        {QStringLiteral("shareTimeIcon"),
         [](QPainter& p, const QRectF& r) {
             p.setPen(pen(Qt::white, 1.2));
             p.drawEllipse(r.adjusted(0.6, 0.6, -0.6, -0.6));
             p.drawLine(r.center(), QPointF(r.center().x(), r.top() + 3));
             p.drawLine(r.center(), QPointF(r.right() - 3, r.center().y()));
         }},
    };
    return table;
}

} // namespace

QPixmap LiveImages::imageNamed(const QString& name, const QSize& size) {
    const auto draw = drawings().constFind(name);
    // An empty size is refused like an unknown name, because no painter could work on a pixmap
    // without pixels.
    if (draw == drawings().constEnd() || size.isEmpty()) {
        return QPixmap();
    }
    const qreal dpr = 2;
    QPixmap pixmap(size * dpr);
    // A 16 x 16 request has 32 x 32 real pixels; with the ratio set, the painter still counts in
    // 16 x 16 units, so the drawings need not know about the scale.
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    (*draw)(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return pixmap;
}
