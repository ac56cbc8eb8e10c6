#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <functional>

class QWidget;
class WindowEdgeGrip;

// A window that draws its own title bar and controls: the window system draws no frame around it
// (so no second title bar), it is moved by dragging its background (its own title bar included) and
// resized at its edges and corners, both through the window system, and it is never smaller than
// its minimum size. The helper is a child of its window and goes with it.
class FramelessWindow : public QObject {
    Q_OBJECT
public:
    static constexpr int kGripThickness = 5;

    // Makes `window` frameless (before it is first shown), movable by its background and, when
    // `resizable`, resizable at its edges down to `minimumSize`.
    static void install(QWidget* window, const QSize& minimumSize, bool resizable = true);
    static bool isInstalled(const QWidget* window);
    // Asked at every press on an edge whether the window may be resized now (without it, it may
    // whenever it is neither maximised nor full screen).
    static void setMayResize(QWidget* window, std::function<bool()> mayResize);
    // The window's edge grips (none for a window that keeps its size).
    static QList<WindowEdgeGrip*> grips(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FramelessWindow(QWidget* window, bool resizable);
    static FramelessWindow* of(const QWidget* window);
    QWidget* window() const;
    bool mayResize() const;
    void placeGrips();
    void raiseGripsLater();

    QList<WindowEdgeGrip*> m_grips;
    std::function<bool()> m_mayResize;
    bool m_raisePending = false;
};
