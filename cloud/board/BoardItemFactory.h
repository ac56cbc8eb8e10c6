#pragma once

#include <QRectF>
#include <QSizeF>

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
    // The outline of a stroke or line, smoothed for handwriting. With an `area`, a long stroke keeps
    // only the pieces whose ink reaches into it (drawn with round caps and joins, the pieces cover
    // the area as the whole stroke does).
    static QPainterPath strokePath(const BoardElement& element, const QRectF& area = QRectF());
    // Draws the element in page coordinates as its item draws it (a picture element with its loaded
    // picture, stretched over the element's rectangle). Uses no scene item, so it may run on any
    // thread. With an `area`, only what falls into it needs to be drawn.
    static void paint(QPainter* painter, const BoardElement& element, const QImage& picture,
                      const QRectF& area = QRectF());
    // What a picture element shows when its picture could not be loaded: a grey frame crossed out,
    // of the shape of `shown` and at most kFailedPictureSide pixels a side.
    static constexpr int kFailedPictureSide = 128;
    static QImage failedPicture(const QSizeF& shown);
};
