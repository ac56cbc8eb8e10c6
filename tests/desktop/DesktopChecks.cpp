/*
 * Checks of window state that return an empty string on success and otherwise a sentence a test
 * can print. The timed checks poll X11Desktop while events keep running, and guard their widgets
 * with QPointer since these may be deleted meanwhile.
 */
#include "DesktopChecks.h"

#include "support/X11Desktop.h"

#include <QPointer>
#include <QTest>
#include <QWidget>

namespace {

QString name(const QWidget* window) {
    return window ? QStringLiteral("\"%1\" (0x%2)")
                        .arg(window->window()->windowTitle())
                        .arg(X11Desktop::windowId(window), 0, 16)
                  : QStringLiteral("no window");
}

} // namespace

QString DesktopChecks::windowManagerMissing() {
    if (!X11Desktop::windowManagerName().isEmpty()) {
        return QString();
    }
    return QStringLiteral("no window manager manages the display $DISPLAY (scripts/test starts openbox)");
}

QString DesktopChecks::comesUpOnTop(const QWidget* window, const QWidget* parent, int ms) {
    const QPointer<const QWidget> shown(window);
    const QPointer<const QWidget> under(parent);
    // A vanished widget also ends the wait, so success needs the second look at both pointers. A
    // null parent counts as vanished at once.
    if (QTest::qWaitFor([&] { return !shown || !under || X11Desktop::isOnTopAndActive(shown, under); }, ms) &&
        shown && under) {
        return QString();
    }
    if (!shown || !under) {
        return QStringLiteral("the window or its parent went away while it was coming up");
    }
    // The raw pointers are used again only here, after the check above has ruled out that either
    // widget is gone.
    return QStringLiteral("%1 is not above %2 and active after %3 ms: %4 (%5)")
        .arg(name(window), name(parent))
        .arg(ms)
        .arg(X11Desktop::isAbove(window, parent) ? QStringLiteral("above but not active")
                                                 : QStringLiteral("below its parent or not managed"),
             X11Desktop::describe());
}

QString DesktopChecks::isActive(const QWidget* window, int ms) {
    const QPointer<const QWidget> watched(window);
    // Stops early if the window is deleted, instead of waiting out the full time.
    if (QTest::qWaitFor([&] { return !watched || X11Desktop::isActive(watched); }, ms) && watched) {
        return QString();
    }
    if (!watched) {
        return QStringLiteral("the window went away");
    }
    return QStringLiteral("%1 is not active after %2 ms (%3)")
        .arg(name(window))
        .arg(ms)
        .arg(X11Desktop::describe());
}
