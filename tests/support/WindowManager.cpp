/*
 * Sends a close event to a widget's top-level platform window, or closes the widget directly when
 * it has none.
 */
#include "WindowManager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

void WindowManager::close(QWidget* window) {
    if (!window) {
        return;
    }
    QWindow* handle = window->window()->windowHandle();
    if (!handle) {
        window->window()->close();
        return;
    }
    QCloseEvent event;
    QCoreApplication::sendEvent(handle, &event);
}
