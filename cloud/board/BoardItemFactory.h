#pragma once

class BoardElement;
class QGraphicsItem;
class QPainterPath;

// The scene item that draws an element: a path for strokes and lines (arrow heads included), an
// ellipse or rectangle for shapes, a text item, or a pixmap item for a picture (empty until its
// picture has been loaded). Every item carries the element's id as data kIdRole and is selectable.
class BoardItemFactory {
public:
    static constexpr int kIdRole = 0;

    static QGraphicsItem* create(const BoardElement& element);
    // The outline of a stroke or line, smoothed for handwriting.
    static QPainterPath strokePath(const BoardElement& element);
};
