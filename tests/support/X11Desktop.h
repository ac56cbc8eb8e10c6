#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <functional>

class QWidget;

// What the window manager of the test display says about the program's windows, read the way a
// pager or a taskbar reads it: from the root window's properties (_NET_SUPPORTING_WM_CHECK,
// _NET_CLIENT_LIST_STACKING, _NET_ACTIVE_WINDOW) over a connection of its own to $DISPLAY.
namespace X11Desktop {

// The name of the window manager that manages the display now; empty when none does (no check
// window, a stale one, or no X display at all).
QString windowManagerName();

// The managed windows, bottom first, as the window manager stacks them.
QList<quint32> stacking();
// The window the window manager has made active; 0 when none.
quint32 activeWindow();

// The window system's id of the top-level window of `widget` (0 when it has none).
quint32 windowId(const QWidget* widget);

// `upper` is stacked somewhere above `lower` (both managed).
bool isAbove(const QWidget* upper, const QWidget* lower);
// `widget`'s window is the active one.
bool isActive(const QWidget* widget);
// `widget`'s window is above `parent`'s and active.
bool isOnTopAndActive(const QWidget* widget, const QWidget* parent);

// A real click of the left button at `global` (screen coordinates), made by the X server's test
// extension as a pointing device would make it: the window system decides who gets it (a grab, the
// window manager, the window under the pointer). False when the display offers no such extension.
bool click(const QPoint& global);

// The pointer moved to `global` with no button held, as a pointing device moves it.
bool moveTo(const QPoint& global);

// A press and release of the key with the X key symbol `keysym` (XK_Return 0xff0d, XK_Escape 0xff1b,
// a Latin letter or digit its ASCII code), made by the X server's test extension as a keyboard makes
// them: the window that has the key gets it. False when the display has no such key or extension.
bool pressKey(quint32 keysym);
// Each character of `text` (Latin letters, digits, spaces) as a key press.
bool typeText(const QString& text);

// A press of the left button at `from`, the pointer moved to `to` in a few steps, and the release
// there, made as a pointing device makes them; `settle` is called between the steps so that the
// program (and the window manager) can follow.
bool drag(const QPoint& from, const QPoint& to, const std::function<void()>& settle);

// The managed windows of the process `pid` (as it names itself in _NET_WM_PID), bottom first.
QList<quint32> windowsOfProcess(qint64 pid);

// The frame the window manager draws around `widget`'s window (left, right, top, bottom), as it
// announces it in _NET_FRAME_EXTENTS; empty when it says nothing.
QList<quint32> frameExtents(const QWidget* widget);

// The stacking list with titles, bottom first, and which window is active: for failure messages.
QString describe();

} // namespace X11Desktop
