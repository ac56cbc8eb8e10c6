#pragma once

#include <QString>

class QWidget;

// What a user sees of the program's windows on a real desktop, asked of the window manager (see
// support/X11Desktop). Each check answers with an empty text when it holds, else with what the
// desktop showed instead, for the failure message.
namespace DesktopChecks {

// How long a window a step opens may take to come up on top and active.
constexpr int kComeUpMs = 1000;

// Empty when a window manager manages the display.
QString windowManagerMissing();
// Within `ms`, `window` is stacked above `parent` and is the active window.
QString comesUpOnTop(const QWidget* window, const QWidget* parent, int ms = kComeUpMs);
// Within `ms`, `window` is the active window (again).
QString isActive(const QWidget* window, int ms = kComeUpMs);

} // namespace DesktopChecks
