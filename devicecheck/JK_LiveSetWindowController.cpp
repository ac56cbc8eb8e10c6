/*
 * Lays out a frameless settings window at once and adds its page one event-loop turn later, so
 * m_setVC is null until buildContent has run and is tested wherever it is used. The close control
 * and the window system's close request both end in closeChatWIndow; the page's done button has
 * its own callback with the same action and close. The event filter ties the page's tests to the
 * window: a Close event stops them, a Show event resumes them.
 */
#include "devicecheck/JK_LiveSetWindowController.h"

#include "core/FramelessWindow.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "devicecheck/DeviceCheckStyle.h"
#include "devicecheck/JK_LiveSetViewController.h"
#include "platform/WidgetStyle.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

JK_LiveSetWindowController::JK_LiveSetWindowController(QObject* parent) : BaseWindowController(parent) {
}

JK_LiveSetWindowController::~JK_LiveSetWindowController() {
    // m_setVC is a QPointer, so this deletes null, which does nothing, when the page was never
    // built or has already gone.
    delete m_setVC.data(); // its tests stop as it goes
}

void JK_LiveSetWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("设置"));
    // The strip, the close button and the page are placed once from this size and never laid out
    // again, so the size has to stay fixed.
    w->setFixedSize(defaultWindowSize());
    // The strip below is the window's title bar.
    FramelessWindow::install(w, defaultWindowSize(), false);
    auto* strip = new QWidget(w);
    strip->setObjectName(QStringLiteral("settingsStrip"));
    strip->setGeometry(0, 0, w->width(), kStripHeight);
    WidgetStyle::set(strip, QStringLiteral("background-color"), QStringLiteral("#F5F6F7"));
    QLabel* title = DeviceCheckStyle::title(strip, QStringLiteral("设置"), 14);
    title->setGeometry(16, 0, 200, kStripHeight);
    m_closeButton = WidgetFactory::imageButton(strip, QStringLiteral("关闭"), QStringLiteral("关闭"));
    // In a window 440 wide the button starts at 406 and ends at 434, 6 short of the right edge; 3
    // + 28 = 31 keeps it inside the 33 of the strip.
    m_closeButton->setGeometry(w->width() - 34, 3, 28, 28);
    connect(m_closeButton, &QPushButton::clicked, this, &JK_LiveSetWindowController::closeChatWIndow);

    QPointer<JK_LiveSetWindowController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->buildContent();
        }
    });
}

void JK_LiveSetWindowController::buildContent() {
    if (m_setVC) {
        return;
    }
    m_setVC = new JK_LiveSetViewController;
    QPointer<JK_LiveSetWindowController> self(this);
    m_setVC->setCompleteClick([self] {
        if (!self) {
            return;
        }
        if (self->m_closeAction) {
            const std::function<void()> closeAction = self->m_closeAction;
            closeAction();
        }
        if (self) {
            self->close();
        }
    });
    QWidget* w = window();
    QWidget* page = m_setVC->view();
    page->setParent(w);
    // With a 440 by 440 window the page gets y 33 and height 407.
    page->setGeometry(0, kStripHeight, w->width(), w->height() - kStripHeight);
    // setParent() leaves a widget hidden, so without this call the page would stay invisible in a
    // window already on screen.
    page->show();
}

void JK_LiveSetWindowController::closeChatWIndow() {
    if (m_setVC) {
        m_setVC->stopTests();
    }
    QPointer<JK_LiveSetWindowController> self(this);
    if (m_closeAction) {
        // Runs a copy, because the action may replace m_closeAction or delete this controller
        // while it runs; self is tested afterwards for the same reason.
        const std::function<void()> closeAction = m_closeAction;
        closeAction();
    }
    if (self) {
        close();
    }
}

bool JK_LiveSetWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (isWindowLoaded() && watched == window()) {
        if (event->type() == QEvent::Close) {
            // Only requests from the window system are spontaneous. A close made by the program is
            // not, so the close() at the end of closeChatWIndow passes through here instead of
            // being put off again.
            if (event->spontaneous()) {
                // The title bar's close button (the window system's request) does what the close
                // control does; the window closes once its owner has been told.
                event->ignore();
                QPointer<JK_LiveSetWindowController> self(this);
                QTimer::singleShot(0, this, [self] {
                    if (self) {
                        self->closeChatWIndow();
                    }
                });
                return true;
            }
            if (m_setVC) {
                m_setVC->stopTests(); // also when the owner closes it
            }
        } else if (event->type() == QEvent::Show && m_setVC && !event->spontaneous()) {
            // A window restored by the window system sends a spontaneous Show and does not restart
            // the tests.
            m_setVC->resumeTests();
        }
    }
    return BaseWindowController::eventFilter(watched, event);
}
