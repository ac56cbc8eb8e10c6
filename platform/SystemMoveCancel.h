#pragma once

class QWidget;

// Ends a move of a window that its window manager was asked to start (QWindow::startSystemMove)
// but should not carry out: the button was up again before the window manager took the pointer (a
// click, a tap on a touchpad), so the move would follow the pointer with no button held until the
// next click. Sends the window manager's cancel (_NET_WM_MOVERESIZE_CANCEL) on X11; elsewhere it
// does nothing.
class SystemMoveCancel {
public:
    static void cancel(QWidget* window);
};
