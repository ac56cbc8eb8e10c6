/*
 * Keeps a window within the usable area of its screen. follow() attaches one event filter per
 * window, which calls keepInside on each show or resize and once more on a later turn of the event
 * loop; keepInside applies the rectangle that placed() works out. Moves are not watched, so a
 * window dragged past the edge stays there until its next show or resize.
 */
#include "core/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

const char* const kName = "screenFit";

} // namespace

QRect ScreenFit::placed(const QRect& frame, const QRect& available) {
    if (!available.isValid()) {
        return frame;
    }
    // Cut to the area's size first, so that the moves below can bring every edge inside. In an
    // area of 1920 x 1040 at the origin, a 400 x 300 frame at x = 1800 moves to x = 1520.
    QRect result(frame.topLeft(), frame.size().boundedTo(available.size()));
    if (result.right() > available.right()) {
        result.moveRight(available.right());
    }
    if (result.bottom() > available.bottom()) {
        result.moveBottom(available.bottom());
    }
    if (result.left() < available.left()) {
        result.moveLeft(available.left());
    }
    if (result.top() < available.top()) {
        result.moveTop(available.top());
    }
    return result;
}

QRect ScreenFit::availableArea(const QWidget* window) {
    // A null window gets the primary screen; with no screen at all the result is invalid, and
    // placed() then returns the frame unchanged.
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect();
}

void ScreenFit::keepInside(QWidget* window) {
    // Such a window gets its geometry from the window system, so it is left alone.
    if (!window || window->isMaximized() || window->isFullScreen()) {
        return;
    }
    const QRect frame = window->frameGeometry();
    const QRect inside = placed(frame, availableArea(window));
    if (inside.size() != frame.size()) {
        // The frame's decoration stays as it is; the window itself gives up the difference.
        window->resize(window->size() - (frame.size() - inside.size()));
    }
    if (inside.topLeft() != frame.topLeft()) {
        // Moved by the difference between the two frames, not to an absolute point.
        window->move(window->pos() + (inside.topLeft() - frame.topLeft()));
    }
}

// The window is the parent, so it owns the filter and deletes it; it must not be null.
ScreenFit::ScreenFit(QWidget* window) : QObject(window) {
    setObjectName(QLatin1String(kName));
    window->installEventFilter(this);
}

void ScreenFit::follow(QWidget* window) {
    // The name and the direct-child search make repeated calls harmless: a second filter is not
    // added, and one on a child window does not count.
    if (window && !window->findChild<ScreenFit*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) {
        new ScreenFit(window);
    }
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Resize) && watched == parent() && !m_placing) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isVisible()) {
            // keepInside may resize the window, which sends another Resize through this filter;
            // the flag stops it from re-entering.
            m_placing = true;
            keepInside(window);
            m_placing = false;
            // Whoever places the window after its show (a child window centred on its opener)
            // does so in the same turn: look again once that is done.
            QTimer::singleShot(0, this, [this] {
                // By now the window may have been hidden again. Tied to this object, the timer
                // does not fire once the filter is gone.
                if (auto* w = qobject_cast<QWidget*>(parent()); w && w->isVisible()) {
                    m_placing = true;
                    keepInside(w);
                    m_placing = false;
                }
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
