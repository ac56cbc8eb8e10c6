#include "core/WindowBackgroundDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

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

void WindowBackgroundDrag::setMayMove(QWidget* window, std::function<bool()> mayMove) {
    if (auto* drag = window ? window->findChild<WindowBackgroundDrag*>(QLatin1String(kName),
                                                                       Qt::FindDirectChildrenOnly)
                            : nullptr) {
        drag->m_mayMove = std::move(mayMove);
    }
}

bool WindowBackgroundDrag::eventFilter(QObject* watched, QEvent* event) {
    // Only mouse events of the window itself are looked at (the window is whole then); every other
    // event passes untouched, also while the window is being destroyed.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
        return QObject::eventFilter(watched, event);
    }
    if (watched != parent()) {
        return QObject::eventFilter(watched, event);
    }
    auto* window = static_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            if (m_mayMove && !m_mayMove()) {
                m_dragging = false;
                break; // the press goes on to the window, which stays where it is
            }
            if (window->windowHandle() && window->windowHandle()->startSystemMove()) {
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
        m_dragging = false;
        break;
    }
    return QObject::eventFilter(watched, event);
}
