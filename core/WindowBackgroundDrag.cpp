#include "core/WindowBackgroundDrag.h"

#include "platform/SystemMoveCancel.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

const char* const kName = "windowBackgroundDrag";

} // namespace

WindowBackgroundDrag::WindowBackgroundDrag(QWidget* window) : QObject(window) {
    setObjectName(QLatin1String(kName));
    window->installEventFilter(this);
}

void WindowBackgroundDrag::install(QWidget* window) {
    if (window && !isInstalled(window)) {
        new WindowBackgroundDrag(window);
    }
}

bool WindowBackgroundDrag::isInstalled(const QWidget* window) {
    return window &&
           window->findChild<WindowBackgroundDrag*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
}

WindowBackgroundDrag* WindowBackgroundDrag::of(const QWidget* window) {
    return window ? window->findChild<WindowBackgroundDrag*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

QWidget* WindowBackgroundDrag::window() const {
    return static_cast<QWidget*>(parent());
}

void WindowBackgroundDrag::setMayMove(QWidget* window, std::function<bool()> mayMove) {
    if (WindowBackgroundDrag* drag = of(window)) {
        drag->m_mayMove = std::move(mayMove);
    }
}

void WindowBackgroundDrag::addTitleBar(QWidget* window, QWidget* bar) {
    install(window);
    if (WindowBackgroundDrag* drag = of(window); drag && bar) {
        bar->installEventFilter(drag);
    }
}

bool WindowBackgroundDrag::systemMoveWorks(const QWidget* window) {
    if (!window || !window->windowHandle()) {
        return false;
    }
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    return std::none_of(children.cbegin(), children.cend(),
                        [](const QWidget* c) { return c->testAttribute(Qt::WA_NativeWindow); });
}

bool WindowBackgroundDrag::eventFilter(QObject* watched, QEvent* event) {
    // Only mouse events of the window itself are looked at (the window is whole then); every other
    // event passes untouched, also while the window is being destroyed.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
        return QObject::eventFilter(watched, event);
    }
    // The window itself, or one of its title bar's views (they have this helper as their filter).
    if (watched != parent() &&
        !(watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == parent())) {
        return QObject::eventFilter(watched, event);
    }
    QWidget* window = this->window();
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        m_systemMove = false;
        if (mouse->button() == Qt::LeftButton) {
            if (m_mayMove && !m_mayMove()) {
                m_dragging = false;
                break; // the press goes on to the window, which stays where it is
            }
            if (systemMoveWorks(window) && window->windowHandle()->startSystemMove()) {
                m_systemMove = true;
                return true;
            }
            m_dragging = true;
            m_dragOffset = mouse->globalPosition().toPoint() - window->frameGeometry().topLeft();
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (m_dragging) {
            window->move(mouse->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        break;
    default:
        // The release came here, not to the window manager: it had not taken the pointer yet (a
        // click, a tap on a touchpad) and would move the window with no button held: it must not.
        if (m_systemMove && mouse->button() == Qt::LeftButton) {
            SystemMoveCancel::cancel(window);
        }
        m_systemMove = false;
        m_dragging = false;
        break;
    }
    return QObject::eventFilter(watched, event);
}
