#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

// A thin strip along an edge (or a corner) of a frameless window: a left press there resizes the
// window through the window system (the window manager follows the pointer), or, where the window
// system cannot, by following the pointer itself, never below the window's minimum size.
class WindowEdgeGrip : public QWidget {
    Q_OBJECT
public:
    WindowEdgeGrip(Qt::Edges edges, QWidget* window);

    Qt::Edges edges() const { return m_edges; }
    // Asked at every press whether the window may be resized now (without it, it always may).
    void setMayResize(std::function<bool()> mayResize) { m_mayResize = std::move(mayResize); }
    // Where the grip lies in a window of `size`, `thickness` wide.
    static QRect placeIn(Qt::Edges edges, const QSize& size, int thickness);
    // The window's geometry when the pointer has moved by `delta` from a press on `edges` of a window
    // that had `start`; the edges facing the pointer move, never below `minimum`.
    static QRect resized(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::Edges m_edges;
    std::function<bool()> m_mayResize;
    bool m_following = false;
    QPoint m_pressAt;
    QRect m_startGeometry;
};
