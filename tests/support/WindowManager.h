#pragma once

class QWidget;

// What a window manager does to a window from outside the program.
namespace WindowManager {

// The title bar's close button (or Alt+F4): the close request reaches the window's platform window,
// as it does from the window system, not through the program's own controls.
void close(QWidget* window);

} // namespace WindowManager
