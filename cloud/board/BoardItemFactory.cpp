/*
 * Turns board elements into something visible in two ways: create builds an item for a graphics
 * scene, and paint draws the same element straight onto a painter. Both take pens, boxes, fonts
 * and paths from the same helpers, so a change to a helper reaches both and keeps them alike. Only
 * the text layout is done separately, because the scene item lays out its own text. No state is
 * kept between calls, and pictures come from outside: paint receives the loaded image, while
 * create leaves the pixmap item empty.
 */
#include "cloud/board/BoardItemFactory.h"

#include "cloud/board/BoardElement.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QtMath>

namespace {

// Strokes of up to this many points are drawn whole wherever they are drawn.
constexpr qsizetype kWholeStroke = 16;

// The line style applies to lines and shapes only; a stroke stays solid whatever its style holds.
// Any lineType other than 2 or 3 also gives a solid line.
QPen penFor(const BoardElement& element) {
    QPen pen(element.colour, BoardElement::penWidth(element.thickness), Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    if (element.kind != BoardElement::Stroke) {
        pen.setStyle(element.style.lineType == 2   ? Qt::DashLine
                     : element.style.lineType == 3 ? Qt::DotLine
                                                   : Qt::SolidLine);
    }
    return pen;
}

// An arrow head at `tip` pointing away from `from`: open (two strokes) or filled (a triangle).
void addArrowHead(QPainterPath& path, QPointF from, QPointF tip, int type, qreal width) {
    // Types below 2 mean no head. Coinciding ends give no direction to point in, so they get none
    // either.
    if (type < 2 || from == tip) {
        return;
    }
    // The head grows with the pen so that it stays visible on thick lines: a width of 4 gives
    // sides of 18.
    const qreal length = 10 + width * 2;
    const qreal angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    // Each side runs back from the tip, turned by a seventh of a half circle (about 26 degrees) to
    // either side of the line's direction.
    const QPointF left = tip - QPointF(std::cos(angle - M_PI / 7), std::sin(angle - M_PI / 7)) * length;
    const QPointF right = tip - QPointF(std::cos(angle + M_PI / 7), std::sin(angle + M_PI / 7)) * length;
    if (type == 3) {
        path.addPolygon(QPolygonF{tip, left, right, tip});
    } else {
        path.moveTo(left);
        path.lineTo(tip);
        path.lineTo(right);
    }
}

// A shape's box between its two corners, whether it is an ellipse, and how it is filled.
struct ShapeForm {
    QRectF box;
    bool ellipse;
    QBrush brush;
};
ShapeForm shapeForm(const BoardElement& element) {
    const bool filled =
        element.kind == BoardElement::FilledEllipse || element.kind == BoardElement::FilledRectangle;
    // The corners may come in any order, as the user dragged them: (50,40) and (10,90) become a
    // box at (10,40), 40 wide and 50 high. A missing corner counts as (0,0).
    return ShapeForm{QRectF(element.points.value(0), element.points.value(1)).normalized(),
                     element.kind == BoardElement::Ellipse || element.kind == BoardElement::FilledEllipse,
                     filled ? QBrush(element.colour) : QBrush(Qt::NoBrush)};
}

QFont textFont(const BoardElement& element) {
    QFont font;
    // textSize is twentieths of a point, and 4/3 turns points into pixels at 96 per inch: 320 is
    // 16 points, so 21 pixels. A pixel size keeps the text independent of the device's resolution,
    // and it must be above zero for Qt to accept it.
    font.setPixelSize(qMax(1, qRound(element.textSize / 20.0 * 4 / 3)));
    return font;
}

// A text laid out line by line from its origin, as the simple text item lays it out.
void paintText(QPainter* painter, const BoardElement& element) {
    QString text = element.text;
    // QTextLayout breaks lines at the Unicode line separator, not at a newline character.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, textFont(element));
    layout.setCacheEnabled(true);
    layout.beginLayout();
    // Lines get no width, so they end only at separators and long text is not wrapped. They have
    // to be created between beginLayout and endLayout.
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    qreal y = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    painter->setPen(QPen(element.colour));
    painter->setBrush(Qt::NoBrush);
    layout.draw(painter, element.points.value(0));
}

} // namespace

// Sets the painter's pen and brush without restoring them, so a caller that needs the old ones
// must save them. Only strokes make use of the area; the other kinds are drawn whole.
void BoardItemFactory::paint(QPainter* painter, const BoardElement& element, const QImage& picture,
                             const QRectF& area) {
    switch (element.kind) {
    case BoardElement::Stroke:
    case BoardElement::Line:
        painter->setPen(penFor(element));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(strokePath(element, area));
        break;
    case BoardElement::Ellipse:
    case BoardElement::FilledEllipse:
    case BoardElement::Rectangle:
    case BoardElement::FilledRectangle: {
        const ShapeForm form = shapeForm(element);
        painter->setPen(penFor(element));
        painter->setBrush(form.brush);
        if (form.ellipse) {
            painter->drawEllipse(form.box);
        } else {
            painter->drawRect(form.box);
        }
        break;
    }
    case BoardElement::Text:
        paintText(painter, element);
        break;
    case BoardElement::Picture:
        // A picture that has not been loaded yet draws nothing.
        if (!picture.isNull()) {
            painter->drawImage(element.rect, picture);
        }
        break;
    }
}

QPainterPath BoardItemFactory::strokePath(const BoardElement& element, const QRectF& area) {
    QPainterPath path;
    const QList<QPointF>& p = element.points;
    if (p.isEmpty()) {
        return path;
    }
    if (p.size() == 1) {
        path.moveTo(p.first());
        // A path without length may leave no mark, so a tiny step gives the round caps something
        // to draw around.
        path.lineTo(p.first() + QPointF(0.01, 0)); // a dot
        return path;
    }
    const bool smoothed = element.kind == BoardElement::Stroke && element.handwriting && p.size() > 2;
    // Cutting is worthwhile only for long strokes. An empty area, the default, means the whole
    // path is wanted.
    const bool pieces = element.kind == BoardElement::Stroke && !area.isEmpty() && p.size() > kWholeStroke;
    // Ink extends half a pen width beyond the path, and one more unit leaves room for
    // antialiasing: a pen 8 wide reaches 5.
    const qreal reach = BoardElement::penWidth(element.thickness) / 2 + 1;
    const QRectF within = area.adjusted(-reach, -reach, reach, reach);
    // Segment i runs from `from` to `to`, bent towards `control` when smoothed.
    bool open = false;
    // A quadratic curve stays inside the triangle of its ends and control point, so testing the
    // box around those three never drops a visible piece. Skipping a segment ends the current run,
    // and the next kept one starts with its own moveTo; otherwise a false line would join the two.
    const auto segment = [&](QPointF from, QPointF control, QPointF to, bool bent) {
        if (pieces) {
            const qreal left = qMin(qMin(from.x(), to.x()), control.x());
            const qreal top = qMin(qMin(from.y(), to.y()), control.y());
            const qreal right = qMax(qMax(from.x(), to.x()), control.x());
            const qreal bottom = qMax(qMax(from.y(), to.y()), control.y());
            if (right < within.left() || left > within.right() || bottom < within.top() ||
                top > within.bottom()) {
                open = false;
                return;
            }
        }
        if (!open) {
            path.moveTo(from);
            open = true;
        }
        if (bent) {
            path.quadTo(control, to);
        } else {
            path.lineTo(to);
        }
    };
    // Each inner point becomes a control point, and the curves meet halfway between neighbours,
    // where their directions agree. For (0,0), (10,0), (10,10), (20,10) the curves end at (10,5)
    // and (15,10), and a straight piece leads to (20,10).
    if (smoothed) {
        QPointF from = p.first();
        for (qsizetype i = 1; i + 1 < p.size(); ++i) {
            const QPointF to = (p[i] + p[i + 1]) / 2;
            segment(from, p[i], to, true);
            from = to;
        }
        segment(from, from, p.last(), false);
        return path;
    }
    for (qsizetype i = 1; i < p.size(); ++i) {
        segment(p[i - 1], p[i - 1], p[i], false);
    }
    if (element.kind == BoardElement::Line) {
        const qreal width = BoardElement::penWidth(element.thickness);
        // The first point passed is the far end, so each head points outwards from the line.
        addArrowHead(path, p[1], p[0], element.style.startArrowType, width);
        addArrowHead(path, p[0], p[1], element.style.endArrowType, width);
    }
    return path;
}

// The caller owns the returned item until it is added to a scene.
QGraphicsItem* BoardItemFactory::create(const BoardElement& element) {
    QGraphicsItem* item = nullptr;
    switch (element.kind) {
    case BoardElement::Stroke:
    case BoardElement::Line: {
        auto* path = new QGraphicsPathItem(strokePath(element));
        path->setPen(penFor(element));
        if (element.kind == BoardElement::Line && element.style.endArrowType == 3) {
            path->setBrush(Qt::NoBrush);
        }
        item = path;
        break;
    }
    case BoardElement::Ellipse:
    case BoardElement::FilledEllipse:
    case BoardElement::Rectangle:
    case BoardElement::FilledRectangle: {
        const ShapeForm form = shapeForm(element);
        QAbstractGraphicsShapeItem* shape =
            form.ellipse ? static_cast<QAbstractGraphicsShapeItem*>(new QGraphicsEllipseItem(form.box))
                         : new QGraphicsRectItem(form.box);
        shape->setPen(penFor(element));
        shape->setBrush(form.brush);
        item = shape;
        break;
    }
    case BoardElement::Text: {
        auto* text = new QGraphicsSimpleTextItem(element.text);
        text->setFont(textFont(element));
        // A simple text item fills its glyphs with the brush; a pen would only outline them.
        text->setBrush(element.colour);
        text->setPos(element.points.value(0));
        item = text;
        break;
    }
    case BoardElement::Picture: {
        auto* picture = new QGraphicsPixmapItem;
        picture->setPos(element.rect.topLeft());
        // Makes the whole rectangle selectable, transparent pixels included.
        picture->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
        item = picture;
        break;
    }
    }
    item->setData(kIdRole, element.id);
    item->setZValue(element.z);
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    return item;
}

QImage BoardItemFactory::failedPicture(const QSizeF& shown) {
    // The size is fitted to the limit in both directions: 400 by 200 becomes 128 by 64, and so
    // does 20 by 10. An empty size gives a square.
    const QSizeF within = shown.isEmpty()
                              ? QSizeF(kFailedPictureSide, kFailedPictureSide)
                              : shown.scaled(kFailedPictureSide, kFailedPictureSide, Qt::KeepAspectRatio);
    // Very flat shapes keep at least 4 pixels a side: 1000 by 10 becomes 128 by 4, not 128 by 1.
    QImage image(qMax(4, qRound(within.width())), qMax(4, qRound(within.height())),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xEE, 0xEE, 0xEE));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 2));
    // Moved in by half the pen's width so that the frame is not cut off at the image's edge.
    const QRectF frame = QRectF(image.rect()).adjusted(1, 1, -1, -1);
    painter.drawRect(frame);
    painter.drawLine(frame.topLeft(), frame.bottomRight());
    painter.drawLine(frame.bottomLeft(), frame.topRight());
    return image;
}
