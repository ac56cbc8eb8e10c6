#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

class QWidget;

// Lets a window be dragged by its background: a left press that no control of the window took
// reaches the window itself and moves it (through the window system when it can, else by
// following the pointer); a click moves nothing, also one whose release comes before the window
// system took the pointer. The helper is a child of its window and goes with it.
class WindowBackgroundDrag : public QObject {
    Q_OBJECT
public:
    // Installs the helper on `window` (once; a second call does nothing).
    static void install(QWidget* window);
    static bool isInstalled(const QWidget* window);
    // What the helper of `window` asks at every press whether the window may move now (without
    // one, it always may). Nothing happens when the window has no helper.
    static void setMayMove(QWidget* window, std::function<bool()> mayMove);
    // A view of the window's own title bar that takes presses itself (a plain view swallows them):
    // a left press on it, or on a part of it that leaves presses alone, moves the window too.
    static void addTitleBar(QWidget* window, QWidget* bar);
    // The window system can move and resize `window` for it: false for a window holding native
    // child windows, whose press position Qt's X11 move hands the window manager wrongly (the
    // window would jump to the pointer); those windows follow the pointer themselves.
    static bool systemMoveWorks(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowBackgroundDrag(QWidget* window);
    static WindowBackgroundDrag* of(const QWidget* window);
    QWidget* window() const;
    std::function<bool()> m_mayMove;
    QPoint m_dragOffset;
    bool m_dragging = false;
    // The window system was asked to move the window at the last press.
    bool m_systemMove = false;
};
