#pragma once

#include <functional>

class QObject;
class QWidget;

// Points a window's own close button at a controller's close action: closing the window runs the
// action once, and not again for the close that the action itself makes.
class CloseButtonRoute {
public:
    // `window` is a BaseWindow; the route lives as long as `context`.
    static void route(QWidget* window, QObject* context, std::function<void()> action);
};
