/*
 * Resizes the class window between maximised and normal and lays everything out again for the new
 * size. maximise() and restore() set the state, the frame and the size limits, then hand over to
 * changed1(), which records the new size and derives the background, top bar, layout and floating
 * windows from it. The steps of changed1() build on each other through the shared window state, so
 * their order matters.
 */
#include "classroom/LiveWindowFit.h"

#include "classroom/JK_LiveWindowController.h"
#include "classroom/LiveLayoutChange.h"
#include "classroom/LiveLayoutGeometry.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveRemoteShare.h"
#include "classroom/LiveWindowView.h"
#include "core/ChildWindows.h"
#include "core/MaskView.h"
#include "core/ScreenFit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace {

// Can still return null when no screen is connected, which is why the callers test the result.
QScreen* screenOf(QWidget* window) {
    QScreen* screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

LiveWindowFit::LiveWindowFit(JK_LiveWindowController& window, QObject* parent) : QObject(parent), w(window) {
}

void LiveWindowFit::applySizeLimits() {
    QWidget* window = w.window();
    if (w.state().isShareSelf) {
        window->setMinimumSize(0, 0);
        return;
    }
    // Width and height are limited separately, so on a small screen the minimum cannot exceed the
    // available area in either direction.
    window->setMinimumSize(
        LiveLayoutGeometry::minimumWindow().boundedTo(ScreenFit::availableArea(window).size()));
}

void LiveWindowFit::keepChildWindowsReachable() {
    // Reachable: on the screen, or over the class window where that lies beyond the screen.
    QWidget* window = w.window();
    const QRect area = ScreenFit::availableArea(window).united(window->frameGeometry());
    for (QWidget* child : ChildWindows::childWindows(window)) {
        if (!child->isVisible()) {
            continue;
        }
        const QRect frame = child->frameGeometry();
        const QPoint inside = ScreenFit::placed(frame, area).topLeft();
        if (inside != frame.topLeft()) {
            // Moves by the difference between the wanted and the present frame corner. If a frame
            // at x = 1900 is to be at 1520, the child moves by -380.
            child->move(child->pos() + (inside - frame.topLeft()));
        }
    }
}

void LiveWindowFit::maximise() {
    QWidget* window = w.window();
    // Set before changed1(), which reads it to decide whether the window can be dragged.
    w.state().isMaxSize = true;
    // Movable (and resizable at the edges) or not before the frame changes, so that the edges follow.
    w.setMovable(w.state().isShareSelf);
    if (QScreen* screen = screenOf(window)) {
        window->setGeometry(screen->availableGeometry());
    }
    applySizeLimits();
    if (LiveWindowView* view = w.views()) {
        view->setButtonImage(view->maxBtn, QStringLiteral("最大化1"));
    }
    if (StageSeam* stage = w.TRTCCustomView()) {
        stage->setIsMaxSize(true);
    }
    changed1();
}

void LiveWindowFit::restore() {
    QWidget* window = w.window();
    w.state().isMaxSize = false;
    // Without a screen the frame stays at the origin instead of being centred.
    QRect frame(0, 0, int(LiveLayoutGeometry::kBaseWidth), int(LiveLayoutGeometry::kBaseHeight));
    if (QScreen* screen = screenOf(window)) {
        frame.moveCenter(screen->availableGeometry().center());
    }
    w.setMovable(true);
    window->setGeometry(frame);
    applySizeLimits();
    if (LiveWindowView* view = w.views()) {
        view->setButtonImage(view->maxBtn, QStringLiteral("zuidahua"));
    }
    changed1();
}

void LiveWindowFit::maxsizeClilck() {
    if (w.leaving()->hasLeft()) {
        return;
    }
    // Taken before the switch, because maximise() and restore() change isMaxSize themselves.
    const bool maximised = !w.state().isMaxSize;
    if (StageSeam* stage = w.TRTCCustomView()) {
        // Needed here for the way back, since restore() does not tell the stage.
        stage->setIsMaxSize(maximised);
    }
    if (maximised) {
        maximise();
    } else {
        restore();
    }
    w.boardView()->setIsMaxSize(maximised);
    // Comes last, so the share view is pinned against the finished layout.
    w.resetShareView();
}

// Does nothing before the views exist or after the class was left. The size is stored first,
// because the later steps read it from the state.
void LiveWindowFit::changed1() {
    LiveWindowView* view = w.views();
    if (!view || w.leaving()->hasLeft()) {
        return;
    }
    QWidget* window = w.window();
    LiveWindowState& s = w.state();
    s.windowWidth = window->width();
    s.windowHeight = window->height();
    view->backView->setGeometry(window->rect());

    const LiveLayoutGeometry::Fit fit =
        LiveLayoutGeometry::fit(QSizeF(s.windowWidth, s.windowHeight), s.isShareSelf);
    view->backgroundImageView->setGeometry(fit.background.toRect());
    s.navLeft = fit.navLeft;
    s.navRight = fit.navRight;
    s.navTop = fit.navTop;
    s.isWidthMax = fit.isWidthMax;
    // The bar is 25 high and the background keeps 1280 : 695, so at 1280 x 720 the two add up to
    // the full height (25 + 695).
    view->layoutTopBar(s.navLeft, s.navTop, s.navRight);

    if (StageSeam* stage = w.TRTCCustomView()) {
        stage->setIsWidthMax(s.isWidthMax);
    }
    // maskView() creates the mask on first use, still hidden, so it has the right size whenever it
    // is shown.
    view->maskView()->setGeometry(window->rect());
    w.layoutChange()->placeForRefit();
    // A share shown over the board or the class area covers them at the new size too.
    if (s.isScreenShare && w.remoteShare()->isShareViewInBackView()) {
        w.remoteShare()->pinShareView();
    }
    if (StageSeam* stage = w.TRTCCustomView()) {
        stage->setBackWindow(window);
    }
    // A maximised window stays put, except while the own screen is shared.
    w.setMovable(s.isShareSelf || !s.isMaxSize);
    w.handChatValues();
    w.resetChatWCFrame();
    w.resetSetWCFrame();
    // Runs last because the chat and settings windows have just been placed and may need to be
    // pulled back.
    keepChildWindowsReachable();
}
