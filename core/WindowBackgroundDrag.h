#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

class QWidget;

// Lets a window be dragged by its background: a left press that no control of the window took
// reaches the window itself and moves it (through the window system when it can, else by
// following the pointer). The helper is a child of its window and goes with it.
class WindowBackgroundDrag : public QObject {
    Q_OBJECT
public:
    // Installs the helper on `window` (once; a second call does nothing).
    static void install(QWidget* window);
    static bool isInstalled(const QWidget* window);
    // What the helper of `window` asks at every press whether the window may move now (without
    // one, it always may). Nothing happens when the window has no helper.
    static void setMayMove(QWidget* window, std::function<bool()> mayMove);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowBackgroundDrag(QWidget* window);
    std::function<bool()> m_mayMove;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
