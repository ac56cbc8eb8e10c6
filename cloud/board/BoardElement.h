#pragma once

#include "cloud/board/BoardTypes.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

// One thing on a page, as every participant stores it and as it travels inside an operation:
// a free stroke, a line or shape between two corners, a text or a picture. Values read from the
// group are checked against the bounds below; an element outside them is refused whole.
class BoardElement {
public:
    enum Kind {
        Stroke = BoardTool::Pen,
        Line = BoardTool::Line,
        Ellipse = BoardTool::Ellipse,
        Rectangle = BoardTool::Rectangle,
        FilledEllipse = BoardTool::FilledEllipse,
        FilledRectangle = BoardTool::FilledRectangle,
        Text = BoardTool::Text,
        Picture = 20,
    };

    static constexpr int kMaxPoints = 4000;
    // A stroke's ink (see ink()) at most, in square page units: what drawing it may cost.
    static constexpr double kMaxStrokeInk = 2000000;
    static constexpr double kMaxCoordinate = 20000.0;
    static constexpr int kMaxTextLength = 2000;
    static constexpr int kMaxUrlLength = 2048;

    QString id; // "<author>/<operation id>", given by the board that applies the operation
    Kind kind = Stroke;
    QColor colour;
    int thickness = 20;       // 1..100
    BoardStrokeStyle style;   // lines and shapes
    bool handwriting = false; // strokes: smoothed
    QList<QPointF> points;    // stroke: the path; line and shapes: the two corners; text: its origin
    QString text;             // text
    int textSize = 320;       // text: point size x 20 (100..2000)
    QString url;              // picture: http(s) address
    QRectF rect;              // picture: where it stands on the page
    qreal z = 0;              // stacking order on its page, given when first placed

    // The page width a stroke of `thickness` covers.
    static qreal penWidth(int thickness);
    // The area a stroke's pen sweeps, counted as painting it costs: the path's length plus one pen
    // width at each point (its joins and caps), times the pen width. A stroke back and forth over the
    // page costs what it inks however few its points; 0 for any other element.
    double ink() const;
    // Within kMaxStrokeInk (any element but a stroke is).
    bool isAffordable() const;
    // Leaves out every other point of the path, keeping the last one.
    void halvePoints();
    // Halves the points of a stroke until it is affordable; a stroke that is not affordable even
    // then keeps only as much of its beginning as is.
    void thinOut();
    // Compact JSON; points as whole half-units, each after the first as a step from the one before.
    QJsonObject toJson() const;
    static std::optional<BoardElement> fromJson(const QJsonObject& json, QString* reason);
    // What the element covers on its page, pen width included.
    QRectF bounds() const;
    bool operator==(const BoardElement& other) const;
};
