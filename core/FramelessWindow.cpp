/*
 * Turns a window frameless and lays thin grip widgets along its edges to stand in for the missing
 * frame. The helper is found again by its object name among the window's direct children, so the
 * static calls need no registry. One rule, mayResize, decides both whether the grips show and what
 * they answer when asked. The event filter places them anew when the window's size or state
 * changes, and raises them when content is added.
 */
#include "core/FramelessWindow.h"

#include "core/WindowBackgroundDrag.h"
#include "core/WindowEdgeGrip.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

const char* const kName = "framelessWindow";

} // namespace

FramelessWindow::FramelessWindow(QWidget* window, bool resizable) : QObject(window) {
    setObjectName(QLatin1String(kName));
    if (resizable) {
        const Qt::Edges sides[] = {Qt::TopEdge,
                                   Qt::BottomEdge,
                                   Qt::LeftEdge,
                                   Qt::RightEdge,
                                   Qt::TopEdge | Qt::LeftEdge,
                                   Qt::TopEdge | Qt::RightEdge,
                                   Qt::BottomEdge | Qt::LeftEdge,
                                   Qt::BottomEdge | Qt::RightEdge};
        for (Qt::Edges edges : sides) {
            auto* grip = new WindowEdgeGrip(edges, window);
            // The grip asks through the helper instead of holding the rule itself, so a rule set
            // later by setMayResize applies to grips already made.
            grip->setMayResize([this] { return mayResize(); });
            m_grips.append(grip);
        }
    }
    window->installEventFilter(this);
    placeGrips();
}

void FramelessWindow::install(QWidget* window, const QSize& minimumSize, bool resizable) {
    // A second install changes nothing: the first minimum size and choice of grips stay.
    if (!window || isInstalled(window)) {
        return;
    }
    // Comes before showing because changing window flags hides a widget that is already visible.
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->setMinimumSize(minimumSize);
    WindowBackgroundDrag::install(window);
    new FramelessWindow(window, resizable);
}

FramelessWindow* FramelessWindow::of(const QWidget* window) {
    // The search stays at direct children, so a helper belonging to a window nested inside this
    // one is not mistaken for its own.
    return window ? window->findChild<FramelessWindow*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool FramelessWindow::isInstalled(const QWidget* window) {
    return of(window) != nullptr;
}

void FramelessWindow::setMayResize(QWidget* window, std::function<bool()> mayResize) {
    if (FramelessWindow* f = of(window)) {
        f->m_mayResize = std::move(mayResize);
        // Shows or hides the grips by the new rule at once, without waiting for a resize.
        f->placeGrips();
    }
}

QList<WindowEdgeGrip*> FramelessWindow::grips(const QWidget* window) {
    FramelessWindow* f = of(window);
    return f ? f->m_grips : QList<WindowEdgeGrip*>();
}

QWidget* FramelessWindow::window() const {
    return static_cast<QWidget*>(parent());
}

bool FramelessWindow::mayResize() const {
    const QWidget* w = window();
    // Equal minimum and maximum sizes mean a fixed window. These cases refuse before the caller's
    // rule is asked, so that rule can only narrow the answer.
    if (w->isMaximized() || w->isFullScreen() || w->minimumSize() == w->maximumSize()) {
        return false;
    }
    return !m_mayResize || m_mayResize();
}

void FramelessWindow::placeGrips() {
    const QWidget* w = window();
    const bool active = mayResize();
    for (WindowEdgeGrip* grip : std::as_const(m_grips)) {
        grip->setGeometry(WindowEdgeGrip::placeIn(grip->edges(), w->size(), kGripThickness));
        grip->setVisible(active);
        grip->raise();
    }
}

void FramelessWindow::raiseGripsLater() {
    if (m_raisePending || m_grips.isEmpty()) {
        return;
    }
    m_raisePending = true;
    // A child is announced while it is still being added, so raising waits for the event loop.
    // Several children added in one go cost a single pass.
    QTimer::singleShot(0, this, [this] {
        m_raisePending = false;
        for (WindowEdgeGrip* grip : std::as_const(m_grips)) {
            grip->raise();
        }
    });
}

bool FramelessWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != parent()) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowStateChange:
        placeGrips();
        break;
    case QEvent::ChildAdded:
        // Content added later (a page, a cover) stays under the edges.
        raiseGripsLater();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
