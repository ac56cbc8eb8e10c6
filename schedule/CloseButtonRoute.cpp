/*
 * Links a window's closed signal to an action, with a shared flag that drops any closed signal
 * arriving while the action still runs.
 */
#include "schedule/CloseButtonRoute.h"

#include "core/BaseWindow.h"

#include <memory>

void CloseButtonRoute::route(QWidget* window, QObject* context, std::function<void()> action) {
    auto* base = qobject_cast<BaseWindow*>(window);
    if (!base) {
        return;
    }
    auto running = std::make_shared<bool>(false);
    QObject::connect(base, &BaseWindow::closed, context, [running, action = std::move(action)] {
        if (*running) {
            return;
        }
        *running = true;
        action();
        *running = false;
    });
}
