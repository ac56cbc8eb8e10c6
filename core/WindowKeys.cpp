#include "core/WindowKeys.h"

#include "platform/AccessibleCheckBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace {

const char* const kName = "windowKeys";

bool isReturn(const QKeyEvent* key) {
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    return plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

bool isEscape(const QKeyEvent* key) {
    return key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Escape;
}

} // namespace

WindowKeys::WindowKeys(QWidget* area) : QObject(area) {
    setObjectName(QLatin1String(kName));
    area->installEventFilter(this);
}

WindowKeys* WindowKeys::of(const QWidget* area) {
    return area ? area->findChild<WindowKeys*>(QLatin1String(kName), Qt::FindDirectChildrenOnly) : nullptr;
}

WindowKeys* WindowKeys::ensure(QWidget* area) {
    if (!area) {
        return nullptr;
    }
    WindowKeys* keys = of(area);
    return keys ? keys : new WindowKeys(area);
}

void WindowKeys::install(QWidget* area) {
    ensure(area);
}

void WindowKeys::setDefaultButton(QWidget* area, QAbstractButton* button) {
    if (WindowKeys* keys = ensure(area)) {
        keys->m_default = button;
        keys->focusDefault();
    }
}

void WindowKeys::focusDefault() {
    // A window's default button has the focus when the window comes up (as in a message box), so
    // that Return and Space agree; nothing is taken from a field being typed in, and a view inside
    // a window (the chat) leaves the focus alone.
    QWidget* window = area();
    if (!window->isWindow() || !m_default || !m_default->isVisible() || !m_default->isEnabled()) {
        return;
    }
    QWidget* focus = window->focusWidget();
    if (!focus || qobject_cast<QAbstractButton*>(focus)) {
        m_default->setFocus(Qt::OtherFocusReason);
    }
}

void WindowKeys::setCancelButton(QWidget* area, QAbstractButton* button) {
    if (WindowKeys* keys = ensure(area)) {
        keys->m_cancel = button;
    }
}

QWidget* WindowKeys::area() const {
    return static_cast<QWidget*>(parent());
}

bool WindowKeys::press(QAbstractButton* button) {
    if (!button || !button->isVisible() || !button->isEnabled()) {
        return false;
    }
    button->click();
    return true;
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == parent()) {
        focusDefault();
    }
    // Only key presses of the area itself: they come here once every control inside let them pass.
    if (event->type() != QEvent::KeyPress || watched != parent()) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat()) {
        return QObject::eventFilter(watched, event);
    }
    bool pressed = false;
    if (isReturn(key)) {
        // A push button with the focus answers first, as in a dialog; then the default button. A
        // tick drawn as a button is a check box: Return is the default button's there too.
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (focused && area()->isAncestorOf(focused) && !AccessibleCheckBox::isExposed(focused)) {
            pressed = press(focused);
        }
        if (!pressed) {
            pressed = press(m_default);
        }
    } else if (isEscape(key)) {
        pressed = press(m_cancel);
    }
    if (pressed) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
