#pragma once

class BoardElement;
class QGraphicsItem;
class QImage;
class QPainter;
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
    // Draws the element in page coordinates as its item draws it (a picture element with its loaded
    // picture, already scaled to the element's size). Uses no scene item, so it may run on any
    // thread.
    static void paint(QPainter* painter, const BoardElement& element, const QImage& picture);
};
