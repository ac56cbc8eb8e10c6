/*
 * Creates the window on first demand, sets it up in windowDidLoad() and lets go of it through
 * releaseWindow(). That release runs either from this destructor or from the window's own
 * aboutToBeDestroyed signal, whichever comes first. showWindow() may create the window, while
 * orderOut() and close() act only on one that already exists.
 */
#include "core/BaseWindowController.h"

#include "core/BaseWindow.h"
#include "core/WindowBackgroundDrag.h"
#include "core/WindowKeys.h"

#include <QApplication>
#include <QScreen>

BaseWindowController::BaseWindowController(QObject* parent) : QObject(parent) {
}

BaseWindowController::~BaseWindowController() {
    // The local pointer is needed because releaseWindow() clears m_window. Releasing first also
    // disconnects the signal, so the deletion does not call back into this controller.
    if (BaseWindow* w = m_window) {
        releaseWindow();
        delete w;
    }
}

QWidget* BaseWindowController::window() {
    if (!m_window) {
        m_window = makeWindow();
        // The filter goes before the window does, so that no event of a window being destroyed
        // reaches the controller.
        connect(m_window, &BaseWindow::aboutToBeDestroyed, this, &BaseWindowController::releaseWindow,
                Qt::DirectConnection);
        // m_window is already set here, so window() can be called from the load code without
        // building a second window.
        windowDidLoad();
    }
    return m_window;
}

// Harmless when repeated: with m_window already null there is nothing to undo.
void BaseWindowController::releaseWindow() {
    if (BaseWindow* w = m_window) {
        w->removeEventFilter(this);
        disconnect(w, &BaseWindow::aboutToBeDestroyed, this, nullptr);
    }
    m_window.clear();
}

BaseWindow* BaseWindowController::makeWindow() {
    auto* w = new BaseWindow;
    w->resize(defaultWindowSize());
    return w;
}

QSize BaseWindowController::defaultWindowSize() const {
    return QSize(800, 600);
}

void BaseWindowController::windowDidLoad() {
    QWidget* w = m_window;
    w->installEventFilter(this);
    WindowBackgroundDrag::install(w);
    WindowKeys::install(w);
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Qt::white);
    w->setPalette(palette);
    if (QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // On a 1920 × 1080 area at the origin, center() is (959, 539), so an 800 × 600 window goes
        // to (559, 239).
        w->move(available.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    // Each load overwrites the property, so the latest controller replaces the one before.
    qApp->setProperty("applicationDelegate", QVariant::fromValue<QObject*>(this));
}

QObject* BaseWindowController::applicationDelegate() {
    return qApp ? qApp->property("applicationDelegate").value<QObject*>() : nullptr;
}

void BaseWindowController::showWindow() {
    QWidget* w = window();
    w->show();
    w->raise();
    w->activateWindow();
}

void BaseWindowController::orderOut() {
    if (m_window) {
        // Hiding sends no close event, so BaseWindow::closed() is not emitted, unlike in close().
        m_window->hide();
    }
}

void BaseWindowController::close() {
    if (m_window) {
        m_window->close();
    }
}

bool BaseWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Nothing of its own: dragging by the background is WindowBackgroundDrag's; subclasses look at
    // the events they need.
    return QObject::eventFilter(watched, event);
}
