/*
 * Wraps a view controller's view in a frameless popup, places it beside an anchor rectangle and
 * draws a dark rounded panel behind it. Each showing takes the content's size again before it
 * works out the position, and every resize renews the rounded window mask.
 */
#include "whiteboard/JK_BoardPopover.h"

#include "core/BaseViewController.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

namespace {
constexpr int kGap = 8;
constexpr qreal kRadius = 8;
} // namespace

JK_BoardPopover::JK_BoardPopover(BaseViewController* content, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_content(content) {
    setAttribute(Qt::WA_TranslucentBackground);
    content->setParent(this);
    QWidget* view = content->view();
    view->setParent(this);
    view->move(0, 0);
    resize(view->size());
    setAccessibleName(view->accessibleName());
    setWindowTitle(view->accessibleName());
}

void JK_BoardPopover::showRelativeToRect(const QRect& rect, QWidget* ofView, Edge preferredEdge) {
    resize(m_content->view()->size());
    if (!ofView) {
        show();
        return;
    }
    const QRect anchor(ofView->mapToGlobal(rect.topLeft()), rect.size());
    // QRect::right() is the last column inside, hence the + 1: an anchor at x 100, 40 wide, has
    // right() 139, so the popover starts at 148.
    QPoint at(preferredEdge == Edge::MaxX ? anchor.right() + 1 + kGap : anchor.left() - width() - kGap,
              anchor.center().y() - height() / 2);
    if (const QScreen* screen = ofView->screen()) {
        const QRect area = screen->availableGeometry();
        if (preferredEdge == Edge::MaxX && at.x() + width() > area.right()) {
            at.setX(anchor.left() - width() - kGap);
        } else if (preferredEdge == Edge::MinX && at.x() < area.left()) {
            at.setX(anchor.right() + 1 + kGap);
        }
        // The inner qMax keeps the upper bound from falling below the top when the popover is
        // taller than the screen; the top edge then stays visible.
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
    raise();
}

void JK_BoardPopover::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x5A, 0x5D, 0x66));
    painter.setBrush(QColor(0x3C, 0x3F, 0x48)); // dark, yet the darkest swatches stand out
    // Half a pixel of inset keeps the one-pixel outline inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void JK_BoardPopover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rounded also where no compositor makes the corners see-through.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
