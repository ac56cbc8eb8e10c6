/*
 * Places widgets by rectangles measured upward from the parent's bottom edge. The frame and its
 * height adjustments are kept as dynamic properties on the widget itself, and once a frame exists
 * the setters hand over to place(), which turns them into Qt geometry. place() and placeChildren()
 * call each other down the tree, stopping at widgets whose size stayed the same.
 */
#include "widgets/FlippedFrame.h"

#include <QVariant>
#include <QWidget>

namespace {

const char* kFrame = "flippedFrame";
const char* kOverflow = "flippedTopOverflow";
const char* kMinimumHeight = "flippedMinimumHeight";

// In a parent 300 tall, frame (10, 20, 100, 50) gets its bottom at 280 and its top at 230; an
// overflow of 8 moves only the top, to 222.
void place(QWidget* view) {
    const QRectF f = FlippedFrame::frame(view);
    const qreal height =
        qMax(f.height() + view->property(kOverflow).toReal(), view->property(kMinimumHeight).toReal());
    QWidget* parent = view->parentWidget();
    // Without a parent there is no bottom edge to measure from: only the size is taken.
    const qreal bottom = parent ? parent->height() - f.y() : height;
    // Edges are rounded rather than the size, so neighbours sharing a fractional edge land on the
    // same pixel.
    const int left = qRound(f.x());
    const int right = qRound(f.x() + f.width());
    const int top = qRound(bottom - height);
    const int bottomEdge = qRound(bottom);
    const QRect geometry(left, top, right - left, bottomEdge - top);
    const bool resized = geometry.size() != view->size();
    view->setGeometry(geometry);
    if (resized) {
        FlippedFrame::placeChildren(view);
    }
}

} // namespace

namespace FlippedFrame {

void setFrame(QWidget* view, const QRectF& frame) {
    if (!view) {
        return;
    }
    view->setProperty(kFrame, frame);
    place(view);
}

QRectF frame(const QWidget* view) {
    return view ? view->property(kFrame).toRectF() : QRectF();
}

bool hasFrame(const QWidget* view) {
    // A stored empty rectangle still counts as a frame.
    return view && view->property(kFrame).isValid();
}

void setTopOverflow(QWidget* view, qreal overflow) {
    view->setProperty(kOverflow, overflow);
    if (hasFrame(view)) {
        place(view);
    }
}

void setMinimumHeight(QWidget* view, qreal height) {
    view->setProperty(kMinimumHeight, height);
    if (hasFrame(view)) {
        place(view);
    }
}

void placeChildren(QWidget* parent) {
    if (!parent) {
        return;
    }
    const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (hasFrame(child)) {
            place(child);
        }
    }
}

} // namespace FlippedFrame
