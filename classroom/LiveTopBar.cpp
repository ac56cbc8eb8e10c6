/*
 * Shows tooltips for the top-bar buttons, toggles the keep-on-top flag and opens, places and
 * closes the settings window. Once installHover() has put the event filter on the buttons, Enter
 * and Leave events lead to mouseEntered() and mouseExited(), which share one label owned by the
 * view. setClick() reads isSetHidden to choose between opening and closing, and the flag has to
 * follow each way the window can close. The position of the settings window comes from the sizes
 * kept in the window state, so they must be current when resetSetWCFrame() runs.
 */
#include "classroom/LiveTopBar.h"

#include "chat/JK_LiveChatWiring.h"
#include "classroom/JK_LiveWindowController.h"
#include "classroom/LiveLayoutGeometry.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveWindowView.h"
#include "core/ChildWindows.h"
#include "core/EMRToast.h"
#include "devicecheck/JK_LiveSetViewController.h"
#include "devicecheck/JK_LiveSetWindowController.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

LiveTopBar::LiveTopBar(JK_LiveWindowController& window, QObject* parent) : QObject(parent), w(window) {
}

void LiveTopBar::installHover() {
    for (QPushButton* button : w.views()->topButtons()) {
        button->installEventFilter(this);
    }
}

// Passes the event on to the base class after using it, so the buttons keep their own hover
// behaviour. The pointer position is local to the button and is mapped to the window first,
// because mouseEntered() expects window coordinates.
bool LiveTopBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        auto* button = qobject_cast<QPushButton*>(watched);
        const QPointF local = static_cast<QEnterEvent*>(event)->position();
        if (button && w.isWindowLoaded()) {
            mouseEntered(button, button->mapTo(w.window(), local.toPoint()));
        }
    } else if (event->type() == QEvent::Leave) {
        mouseExited();
    }
    return QObject::eventFilter(watched, event);
}

// Shows no tip while the student's own screen is shared.
void LiveTopBar::mouseEntered(QPushButton* button, const QPoint& inWindow) {
    LiveWindowView* view = w.views();
    if (!view || w.state().isShareSelf) {
        return;
    }
    QLabel* tip = view->textLabel();
    const QPoint inBack = view->backView->mapFrom(w.window(), inWindow);
    // Under the pointer; the leave button's tip stays inside the window at its right edge.
    const int index = int(view->topButtons().indexOf(button));
    const bool leaveButton = button == view->outClassBtn;
    // The tip is 80 x 20, placed 20 below the pointer. With the pointer at x = 500 it spans 470 to
    // 550; for the leave button at x = 1200 it spans 1120 to 1200 and so ends at the pointer.
    tip->setGeometry(inBack.x() - (leaveButton ? 80 : 30), inBack.y() + 20, 80, 20);
    tip->raise();
    tip->show();
    QPointer<QLabel> label(tip);
    const QString text = LiveWindowView::tooltipOf(index);
    // After the entry event, like the tip's text always arrives.
    QTimer::singleShot(0, this, [label, text] {
        if (label && !text.isEmpty()) {
            label->setText(text);
        }
    });
}

void LiveTopBar::mouseExited() {
    if (LiveWindowView* view = w.views()) {
        view->textLabel()->hide();
    }
}

void LiveTopBar::setTopClick() {
    LiveWindowView* view = w.views();
    if (!view) {
        return;
    }
    LiveWindowState& s = w.state();
    s.isFloating = !s.isFloating;
    QWidget* window = w.window();
    // Read before the flag changes, since Qt hides a window when its window flags are set; without
    // the show() below, a visible class window would vanish.
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, s.isFloating);
    if (visible) {
        window->show();
    }
    view->setButtonImage(view->topBtn, s.isFloating ? QStringLiteral("已置顶") : QStringLiteral("置顶"));
    view->topBtn->setChecked(s.isFloating);
    EMRToast::Show(s.isFloating ? QStringLiteral("窗口已经置顶") : QStringLiteral("窗口已取消置顶"), window);
}

void LiveTopBar::setClick() {
    if (!w.views() || w.leaving()->hasLeft()) {
        return;
    }
    LiveWindowState& s = w.state();
    QWidget* window = w.window();
    if (s.isSetHidden) {
        JK_LiveChatWiring* chat = w.chat();
        QWidget* floatingChat =
            chat && chat->chatWindowController() && chat->chatWindowController()->isWindowLoaded()
                ? chat->chatWindowController()->window()
                : nullptr;
        for (QWidget* child : ChildWindows::childWindows(window)) {
            if (child != floatingChat) {
                ChildWindows::detach(window, child);
            }
        }
        // The floating chat survives the loop above and is taken off only if the chat counts as
        // hidden.
        if (floatingChat && chat->isChatVCHidden()) {
            ChildWindows::detach(window, floatingChat);
        }
        JK_LiveSetWindowController* settings = w.makeSetWindowController();
        // The callback is kept by the settings window, so it holds a guarded pointer and does
        // nothing once the class window is gone.
        QPointer<JK_LiveWindowController> live(&w);
        settings->setCloseAction([live] {
            // The settings window closes itself (done or close button); its tests stop as it closes.
            if (!live) {
                return;
            }
            if (JK_LiveSetWindowController* settings = live->setWindowController()) {
                ChildWindows::detach(live->window(), settings->window());
            }
            // Marks the window as hidden, so that the next click opens it again.
            live->state().isSetHidden = true;
        });
        ChildWindows::attach(window, settings->window(), true);
        resetSetWCFrame();
    } else {
        closeSettingsWindow();
    }
    // Serves both branches. When closing, the callback must not have run: it would have set the
    // flag to true already, and this line would turn it back to false.
    s.isSetHidden = !s.isSetHidden;
}

// Leaves isSetHidden as it is; a caller has to bring the flag in line, as setClick() does.
void LiveTopBar::closeSettingsWindow() {
    JK_LiveSetWindowController* settings = w.setWindowController();
    if (!settings || !settings->isWindowLoaded()) {
        return;
    }
    // Closed by its owner: the settings page stops its tests, and its close callback does not run.
    ChildWindows::closeChild(w.window(), settings->window());
}

// Does nothing while the chat is open in its own window or the settings window is not loaded.
// Called on opening and after each completed re-fit.
void LiveTopBar::resetSetWCFrame() {
    LiveWindowState& s = w.state();
    JK_LiveSetWindowController* settings = w.setWindowController();
    if ((w.chat() && w.chat()->isOpenNewWindow()) || !settings || !settings->isWindowLoaded() || !w.views()) {
        return;
    }
    QWidget* window = settings->window();
    const QPointF origin =
        LiveLayoutGeometry::settingsWindowOrigin(w.window()->geometry(), s.windowWidth, s.isWidthMax,
                                                 w.views()->backgroundImageView->x(), window->size());
    window->move(origin.toPoint());
}
