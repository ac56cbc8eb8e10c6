/*
 * Computes frames and zoom steps from nothing but its arguments, in the board view's own
 * coordinates. The caller must ask again whenever the board's size, the layout type or the drawing
 * permission changes.
 */
#include "whiteboard/JK_BoardLayout.h"

#include <QtGlobal>

std::optional<QRectF> JK_BoardLayout::renderView(qint64 type, bool drawEnable, QSizeF board) {
    const qreal w = board.width();
    const qreal h = board.height();
    switch (type) {
    case 2: {
        // Width leads here: a 1000 x 800 board with drawing gives left 50, width 945, height about
        // 565 and top about 117.5.
        const qreal left = drawEnable ? 50 : 5;
        const qreal width = w - left - 5;
        const qreal height = width * 0.5978;
        return QRectF(left, (h - height) / 2, width, height);
    }
    case 3: {
        // Height leads here: with drawing, a board 630 high gives a view 600 high and about 1002
        // wide.
        const qreal height = drawEnable ? h - 30 : h;
        const qreal width = height * (drawEnable ? 1.6708 : 1.67);
        return QRectF((w - width) / 2, 0, width, height);
    }
    case 4: {
        if (drawEnable) {
            const qreal height = h - 30;
            return QRectF(50, 0, height * 1.6708, height);
        }
        const qreal height = w * 0.599;
        return QRectF(0, (h - height) / 2, w, height);
    }
    default:
        return std::nullopt;
    }
}

QRectF JK_BoardLayout::toolBar(bool open, QSizeF board) {
    // The full bar height is used even when folded, so the button does not move: a board 700 high
    // gives top 80 both ways.
    const qreal top = (board.height() - kToolBarHeight) / 2;
    return QRectF(5, top, kToolBarWidth, open ? kToolBarHeight : kToolBarWidth);
}

QRectF JK_BoardLayout::pageBar(QSizeF board) {
    return QRectF((board.width() - kPageBarWidth) / 2, board.height() - 2 - kPageBarHeight, kPageBarWidth,
                  kPageBarHeight);
}

int JK_BoardLayout::zoomedIn(int scale) {
    // Near the limit the step is shortened: 580 gives 600, not 630.
    return qBound(kMinZoom, scale + kZoomStep, kMaxZoom);
}

int JK_BoardLayout::zoomedOut(int scale) {
    return qBound(kMinZoom, scale - kZoomStep, kMaxZoom);
}
