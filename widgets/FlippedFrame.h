#pragma once

#include <QRectF>

class QWidget;

// Frames of the calendars' subviews, given in the parent's space with the origin at the
// bottom-left corner and y growing upward. A subview keeps its distance from its parent's bottom
// edge: when the parent's height changes, placeChildren() puts every subview back where its
// frame says.
namespace FlippedFrame {

// Stores the frame and places the view in its parent; the view's own subviews follow.
void setFrame(QWidget* view, const QRectF& frame);
// The frame last given; an empty rectangle when none was given.
QRectF frame(const QWidget* view);
bool hasFrame(const QWidget* view);

// The view reaches this much above its frame's top edge, so that subviews set partly above it are
// not cut off; its subviews are still placed from its bottom edge.
void setTopOverflow(QWidget* view, qreal overflow);
// The view is at least this tall, growing upward from its frame's bottom edge.
void setMinimumHeight(QWidget* view, qreal height);

// Places every child that has a frame again (after the parent's height changed).
void placeChildren(QWidget* parent);

} // namespace FlippedFrame
