#include "core/BaseWindowController.h"

#include "core/BaseWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

BaseWindowController::BaseWindowController(QObject* parent) : QObject(parent) {
}

BaseWindowController::~BaseWindowController() {
    delete m_window.data();
}

QWidget* BaseWindowController::window() {
    if (!m_window) {
        m_window = makeWindow();
        windowDidLoad();
    }
    return m_window;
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
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Qt::white);
    w->setPalette(palette);
    if (QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        w->move(available.center() - QPoint(w->width() / 2, w->height() / 2));
    }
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
        m_window->hide();
    }
}

void BaseWindowController::close() {
    if (m_window) {
        m_window->close();
    }
}

bool BaseWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Dragging the window by its background: presses that no control took reach the window itself.
    if (watched == m_window.data()) {
        auto* w = m_window.data();
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                if (w->windowHandle() && w->windowHandle()->startSystemMove()) {
                    return true;
                }
                m_dragging = true;
                m_dragOffset = e->globalPosition().toPoint() - w->frameGeometry().topLeft();
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_dragging) {
                auto* e = static_cast<QMouseEvent*>(event);
                w->move(e->globalPosition().toPoint() - m_dragOffset);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
