/*
 * Resizes a window from a strip at its edge, in a way chosen anew at each press. The press first
 * offers the resize to the window system; if that fails, it records the pointer position and the
 * window geometry, and later moves compute the new geometry from that record until the release.
 * The arithmetic sits in placeIn and resized, which use only their arguments.
 */
#include "core/WindowEdgeGrip.h"

#include "core/WindowBackgroundDrag.h"

#include <QMouseEvent>
#include <QWindow>

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top-left and bottom-right lie on the same falling diagonal and share a cursor; the other
        // two corners take the rising one.
        const bool falling =
            edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

WindowEdgeGrip::WindowEdgeGrip(Qt::Edges edges, QWidget* window) : QWidget(window), m_edges(edges) {
    setObjectName(QStringLiteral("windowEdgeGrip"));
    setCursor(cursorFor(edges));
    // Nothing of the window is drawn over: the strip only takes the pointer.
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QStringLiteral("调整窗口大小"));
}

QRect WindowEdgeGrip::placeIn(Qt::Edges edges, const QSize& size, int thickness) {
    const int w = size.width();
    const int h = size.height();
    // Edge strips leave the corners free for corner grips: at 800 by 600 and thickness 5, the
    // right edge gets x 795, y 5, width 5, height 590.
    const int x = (edges & Qt::LeftEdge) ? 0 : (edges & Qt::RightEdge) ? w - thickness : thickness;
    const int y = (edges & Qt::TopEdge) ? 0 : (edges & Qt::BottomEdge) ? h - thickness : thickness;
    const int gw = (edges & (Qt::LeftEdge | Qt::RightEdge)) ? thickness : w - 2 * thickness;
    const int gh = (edges & (Qt::TopEdge | Qt::BottomEdge)) ? thickness : h - 2 * thickness;
    // A window narrower than two thicknesses would give a negative length, so it is held at 0.
    return QRect(x, y, qMax(0, gw), qMax(0, gh));
}

QRect WindowEdgeGrip::resized(const QRect& start, Qt::Edges edges, const QPoint& delta,
                              const QSize& minimum) {
    QRect r = start;
    if (edges & Qt::LeftEdge) {
        // QRect::right() is left + width - 1, hence the + 1. With left 100, width 400 and minimum
        // 300, the left edge stops at 499 + 1 - 300 = 200, and the right edge never moves.
        r.setLeft(qMin(start.left() + delta.x(), start.right() + 1 - minimum.width()));
    }
    if (edges & Qt::RightEdge) {
        r.setRight(qMax(start.right() + delta.x(), start.left() + minimum.width() - 1));
    }
    if (edges & Qt::TopEdge) {
        r.setTop(qMin(start.top() + delta.y(), start.bottom() + 1 - minimum.height()));
    }
    if (edges & Qt::BottomEdge) {
        r.setBottom(qMax(start.bottom() + delta.y(), start.top() + minimum.height() - 1));
    }
    return r;
}

void WindowEdgeGrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || (m_mayResize && !m_mayResize())) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    QWidget* w = window();
    if (WindowBackgroundDrag::systemMoveWorks(w) && w->windowHandle()->startSystemResize(m_edges)) {
        event->accept();
        return;
    }
    m_following = true;
    m_pressAt = event->globalPosition().toPoint();
    m_startGeometry = w->geometry();
    event->accept();
}

void WindowEdgeGrip::mouseMoveEvent(QMouseEvent* event) {
    if (!m_following) {
        event->ignore();
        return;
    }
    QWidget* w = window();
    // The distance is taken from the press, not the last move, so after a stop at the minimum size
    // the edge meets the pointer again where it left it.
    const QPoint delta = event->globalPosition().toPoint() - m_pressAt;
    w->setGeometry(resized(m_startGeometry, m_edges, delta, w->minimumSize()));
}

void WindowEdgeGrip::mouseReleaseEvent(QMouseEvent* event) {
    m_following = false;
    event->accept();
}
