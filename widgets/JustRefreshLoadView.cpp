/*
 * Watches wheel input and scroll position and reports both through optional hooks. A wheel event
 * is dropped while a busy flag is set; otherwise it may set a pull flag and run its hook, and then
 * goes on to the base class. Position changes take a separate path, from both scroll bars and
 * viewport resizes into viewBoundsChanged().
 */
#include "widgets/JustRefreshLoadView.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

JustRefreshLoadView::JustRefreshLoadView(QWidget* parent) : JustScrollView(parent) {
    // The connections end with the view; the viewport's resizes arrive through the base's filter.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &JustRefreshLoadView::viewBoundsChanged);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &JustRefreshLoadView::viewBoundsChanged);
}

void JustRefreshLoadView::startHalfRefreshing() {
    // Set before the hook runs, so a hook that finishes at once can clear the flag itself.
    m_isHalfRefreshing = true;
    if (m_halfRefreshBlock) {
        m_halfRefreshBlock(this);
    }
}

void JustRefreshLoadView::startHalfLoading() {
    m_isHalfLoading = true;
    if (m_halfLoadBlock) {
        m_halfLoadBlock(this);
    }
}

void JustRefreshLoadView::viewBoundsChanged() {
    const double originY = verticalScrollBar()->value();
    const double change = originY - m_offsetY;
    // Stored before the hook runs, so a hook that scrolls is compared with the new position.
    m_offsetY = originY;
    if (change != 0 && m_scrollWheelBlock) {
        m_scrollWheelBlock(this, nullptr);
    }
}

void JustRefreshLoadView::wheelEvent(QWheelEvent* event) {
    if (m_isRefreshing || m_isLoading) {
        event->accept(); // dropped: no scrolling, not passed on
        return;
    }
    const QScrollBar* bar = verticalScrollBar();
    // At the top the bar is at 0 and this equals the viewport height, no more than the view's own.
    // With both 400 tall, a bar value of 30 gives 430, which is past the top. Content that fits
    // has a maximum of 0 and counts as top and bottom alike.
    const int visibleBottom = bar->value() + viewport()->height();
    const int documentHeight = bar->maximum() + viewport()->height();
    const int frameHeight = height();
    // Read as the standard wheel handling reads it: above 0 moves towards the top.
    int deltaY = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
    if (event->inverted()) {
        deltaY = -deltaY;
    }
    if (deltaY > 0 && visibleBottom <= frameHeight && !m_isHalfRefreshing) {
        startHalfRefreshing();
    } else if (deltaY < 0 && visibleBottom >= documentHeight && !m_isHalfLoading) {
        startHalfLoading();
    }
    JustScrollView::wheelEvent(event);
}

bool JustRefreshLoadView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport() && event->type() == QEvent::Resize) {
        viewBoundsChanged();
    }
    return JustScrollView::eventFilter(watched, event);
}
