/*
 * Carries the student's own screen share from the teacher's request to the return to the earlier
 * layout. Accepting moves the state to layout 3; after a delay shareUpdateUI shapes the strip and
 * opens the overlay, and after another the stage starts capturing. closeShareSureClick undoes
 * this, again with part of the work delayed. The steps share isShareSelf, shareUserId and lastType
 * in the live window's state. Since the class can be left during a wait, each delayed step checks
 * for that before it touches the window.
 */
#include "classroom/LiveOwnShare.h"

#include "chat/JK_LiveChatWiring.h"
#include "classroom/JK_LiveWindowController.h"
#include "classroom/JK_ShareDrawWindowController.h"
#include "classroom/LiveCommandHandler.h"
#include "classroom/LiveLayoutGeometry.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveRemoteShare.h"
#include "classroom/LiveWindowFit.h"
#include "classroom/LiveWindowView.h"
#include "cloud/rtc/RtcEngine.h"
#include "core/BaseView.h"
#include "core/ChildWindows.h"
#include "core/DialogCover.h"
#include "core/MaskView.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "home/JK_loginOutAlertWindowController.h"
#include "stage/JK_StageScreenShare.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

LiveOwnShare::LiveOwnShare(JK_LiveWindowController& window, QObject* parent) : QObject(parent), w(window) {
}

QWidget* LiveOwnShare::shareSelfAlertView() {
    if (m_alertView) {
        return m_alertView;
    }
    // The window owns the view, while m_alertView only watches it: should the view be destroyed,
    // the next call builds a new one.
    auto* view = new BaseView(w.window());
    view->setObjectName(QStringLiteral("shareSelfAlertView"));
    view->setColor(NSColor::colorWithHexString(QStringLiteral("#2d2d2d")));
    view->setGeometry(0, 0, int(w.state().windowWidth), int(w.state().windowHeight));
    view->hide();

    m_accept = new QPushButton(view);
    NSButton::setTitleColor(m_accept, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            QStringLiteral("接受"), 6, 20);
    m_accept->setAccessibleName(QStringLiteral("接受"));
    m_accept->setCursor(Qt::PointingHandCursor);
    connect(m_accept, &QPushButton::clicked, &w, &JK_LiveWindowController::acceptShareSelf);

    m_refuse = new QPushButton(view);
    NSButton::setTitleColor(m_refuse, NSColor::colorWithHexString(QStringLiteral("#333333")), Qt::white,
                            QStringLiteral("拒绝"), 6, 16);
    m_refuse->setAccessibleName(QStringLiteral("拒绝"));
    m_refuse->setCursor(Qt::PointingHandCursor);
    connect(m_refuse, &QPushButton::clicked, &w, &JK_LiveWindowController::refuseShareSelf);

    QLabel* prompt =
        WidgetFactory::plainLabel(view, QStringLiteral("老师正在请求共享你的屏幕，请选择接受或者拒绝"));
    prompt->setObjectName(QStringLiteral("sharePrompt"));
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setStyleSheet(QStringLiteral("QLabel#sharePrompt { color: #FFFFFF; font-size: 20px; }"));
    // Stored before the layout call, which returns at once while m_alertView is null.
    m_alertView = view;
    layoutShareRequest();
    return view;
}

void LiveOwnShare::layoutShareRequest() {
    if (!m_alertView) {
        return;
    }
    const LiveWindowState& s = w.state();
    // Adding 0.5 before the cast rounds to the nearest pixel instead of cutting the fraction off.
    const int top = int(s.navTop + LiveLayoutGeometry::kTopBarHeight + 0.5);
    QWidget* window = w.window();
    m_alertView->setGeometry(0, top, window->width(), qMax(0, window->height() - top));
    const int cx = m_alertView->width() / 2;
    const int cy = m_alertView->height() / 2;
    // The three items are stacked, each placed from the one above. QRect's bottom() is the last
    // row inside, hence the + 1 before the 24 gap. With cy = 300 the accept button covers 227 to
    // 272, the refuse button 297 to 336, and the prompt starts at 361.
    m_accept->setGeometry(cx - 57, cy - 50 - 23, 114, 46);
    m_refuse->setGeometry(cx - 45, m_accept->geometry().bottom() + 1 + 24, 90, 40);
    if (auto* prompt = m_alertView->findChild<QLabel*>(QStringLiteral("sharePrompt"))) {
        prompt->setGeometry(0, m_refuse->geometry().bottom() + 1 + 24, m_alertView->width(), 30);
    }
}

void LiveOwnShare::showShareRequest() {
    QWidget* view = shareSelfAlertView();
    // The dialog may have been built at another window size, so it is laid out again each time it
    // is shown.
    layoutShareRequest();
    view->show();
    view->raise();
}

void LiveOwnShare::removeShareRequest() {
    if (m_alertView) {
        m_alertView->hide();
    }
}

bool LiveOwnShare::isShareRequestShown() const {
    // isHidden() tells whether the view itself was hidden, so a request still counts as shown
    // while the window around it is not visible.
    return m_alertView && !m_alertView->isHidden();
}

void LiveOwnShare::acceptShareSelf() {
    if (w.leaving()->hasLeft()) {
        return;
    }
    LiveWindowState& s = w.state();
    const JK_LiveModelPtr& model = w.model();
    s.shareUserId = model->userID();
    // The current layout must be saved before type becomes 3 below: closeShareSureClick goes back
    // to lastType when the share ends.
    s.lastType = s.type;
    JK_ImControlModel three;
    three.setType(QStringLiteral("layoutMode"));
    three.setState(QStringLiteral("3"));
    three.setUserId(model->userID());
    s.type = 3;
    if (StageSeam* stage = w.TRTCCustomView()) {
        stage->setImModel(three);
    }
    s.isShareSelf = true;
    w.handChatValues();
    w.updateUIWIth(three, false);
    removeShareRequest();
    w.boardView()->setBoardDrawingAllowed(model->openPainting());
    QPointer<LiveOwnShare> self(this);
    // If the share is stopped or the class left during this delay, the window does not become a
    // strip and no acceptance is sent.
    QTimer::singleShot(w.delays().shareAccept, this, [self] {
        if (!self || self->w.leaving()->hasLeft() || !self->w.state().isShareSelf) {
            return;
        }
        self->shareUpdateUI();
        self->w.views()->shareSelfNavView->show();
        self->w.views()->shareSelfNavView->raise();
        self->w.commands()->sendShareAnswer(true);
    });
}

void LiveOwnShare::shareUpdateUI() {
    LiveWindowState& s = w.state();
    LiveWindowView* view = w.views();
    QWidget* window = w.window();
    s.isShareSelf = true;
    w.windowFit()->applySizeLimits(); // the window becomes a strip
    // The strip shows the stage alone: the embedded chat is away (layout 3 took it away already), and
    // the board, which would lie under the stage's free space, is hidden until the share ends.
    if (QWidget* panel = w.chatPanel()) {
        panel->hide();
    }
    if (BoardSeam* board = w.existingBoardView()) {
        board->view()->hide();
    }
    // Applies to a maximised window narrower than about 16:9. A 1440 x 900 window gives 1.6 and
    // loses its top offset; 1920 x 1080 gives 1.778 and keeps it. The height test avoids a
    // division by zero.
    if (s.isMaxSize && window->height() > 0 && double(window->width()) / window->height() < 1.77) {
        s.navTop = 0;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        window->setGeometry(LiveLayoutGeometry::shareStripFrame(screen->geometry()).toRect());
    }
    view->textLabel()->hide();
    w.windowFit()->changed1();

    // An overlay that is already open is kept, so a repeated call does not open a second one.
    // closeOverlay clears the pointer, which lets the next share make its own.
    if (!w.shareDrawView()) {
        auto* overlay = new JK_ShareDrawWindowController(&w);
        overlay->setModel(w.model());
        if (m_boardFactory) {
            overlay->setBoardFactory(m_boardFactory);
        }
        w.setShareDrawView(overlay);
        connect(overlay, &JK_ShareDrawWindowController::closeRequested, &w,
                &JK_LiveWindowController::closeShareSelfView);
        QWidget* overlayWindow = overlay->window();
        // Set before show(), because changing a window flag hides a window that is already
        // visible.
        overlayWindow->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        overlayWindow->show();
        overlayWindow->raise();
    }

    QPointer<LiveOwnShare> self(this);
    // The capture waits until the strip and overlay have been set up. The checks are repeated here
    // because the share may have been stopped since it was scheduled.
    QTimer::singleShot(w.delays().shareCapture, this, [self] {
        if (!self || self->w.leaving()->hasLeft() || !self->w.state().isShareSelf) {
            return;
        }
        JK_LiveWindowController& live = self->w;
        if (StageSeam* stage = live.TRTCCustomView()) {
            stage->startSelfScreenShare();
            stage->setIsMaxSize(true);
        }
        live.setMovable(true);
        live.views()->setButtonImage(live.views()->maxBtn, QStringLiteral("zuidahua"));
        live.views()->shareSelfTitleLabel->setAlignment(Qt::AlignCenter);
    });
    // This runs before the delayed block above: the stage already fills the strip's background
    // when the capture starts.
    if (StageSeam* stage = w.TRTCCustomView()) {
        stage->view()->setGeometry(QRect(QPoint(0, 0), view->backgroundImageView->size()));
        stage->changeUI();
    }
}

void LiveOwnShare::refuseShareSelf() {
    if (w.leaving()->hasLeft()) {
        return;
    }
    removeShareRequest();
    // As on accepting, the board's drawing permission is taken from the model, so the answer given
    // does not decide it.
    w.boardView()->setBoardDrawingAllowed(w.model()->openPainting());
    w.commands()->sendShareAnswer(false);
}

void LiveOwnShare::closeShareSelfView() {
    if (w.leaving()->hasLeft() || !w.views()) {
        return;
    }
    // Other child windows and the chat go first, so the confirmation is attached with none of them
    // left open beside it.
    w.leaving()->closeAllChildWindows();
    if (JK_LiveChatWiring* chat = w.chat()) {
        chat->closeChatWindow();
    }
    // The confirmation is kept by the live window and used again; its type and both actions are
    // set anew on each call.
    if (!w.loginOutWC()) {
        w.setLoginOutWC(new JK_loginOutAlertWindowController(&w));
    }
    JK_loginOutAlertWindowController* confirm = w.loginOutWC();
    confirm->setType(4);
    QPointer<JK_LiveWindowController> live(&w);
    confirm->setSureClickAction([live] {
        if (live) {
            live->closeShareSureClick();
        }
    });
    confirm->setCancelClickAction([live] {
        if (!live) {
            return;
        }
        live->views()->maskView()->hide();
        if (JK_loginOutAlertWindowController* c = live->loginOutWC()) {
            ChildWindows::closeChild(live->window(), c->window());
        }
    });
    ChildWindows::attach(w.window(), confirm->window());
    // The cover goes with the confirmation, however it goes (also the window system's close).
    DialogCover::lay(w.views()->maskView(), confirm->window());
    if (w.state().isShareSelf) {
        placeBelowStrip(confirm->window());
    }
}

void LiveOwnShare::placeBelowStrip(QWidget* dialog) const {
    // Centred over the 145-high strip it would hang off the screen's top and hide the strip: it
    // opens just below the strip instead.
    const QRect strip = w.window()->frameGeometry();
    // Worked example: a strip frame 1260 wide and 145 high at (330, 0) has its centre at x 959 and
    // its bottom at 144. A dialog 400 wide then goes to x 759, y 157.
    dialog->move(strip.center().x() - dialog->width() / 2, strip.bottom() + 1 + kConfirmGap);
}

void LiveOwnShare::closeShareSureClick() {
    if (w.leaving()->hasLeft() || !w.views()) {
        return;
    }
    LiveWindowState& s = w.state();
    LiveWindowView* view = w.views();
    closeOverlay();
    w.remoteShare()->takeDownViews();
    view->maskView()->hide();
    if (JK_loginOutAlertWindowController* confirm = w.loginOutWC(); confirm && confirm->isWindowLoaded()) {
        ChildWindows::detach(w.window(), confirm->window());
    }
    if (RtcEngine* engine = w.trtcEngine()) {
        engine->stopScreenPublishing();
    }
    view->shareSelfNavView->hide();
    // Must be read before shareUserId is cleared at the end. It chooses between giving the window
    // its former size back and merely refreshing limits and layout. The empty test keeps two empty
    // ids from passing as an own share.
    const bool wasOwnShare = !s.shareUserId.isEmpty() && s.shareUserId == w.model()->userID();
    s.isShareSelf = false;
    if (wasOwnShare) {
        // Back to the size the window had; never left above other windows unless the student
        // pinned it, also when the stage's own step that keeps the sharing window on top is still to
        // come.
        restoreWindowLevel();
        QPointer<LiveOwnShare> self(this);
        QTimer::singleShot(JK_StageScreenShare::kFloatDelayMs, this, [self] {
            // A share accepted again within this delay sets isShareSelf, and then its window level
            // is left alone.
            if (self && !self->w.leaving()->hasLeft() && !self->w.state().isShareSelf) {
                self->restoreWindowLevel();
            }
        });
        if (s.isMaxSize) {
            w.windowFit()->maximise();
        } else {
            w.windowFit()->restore();
        }
    } else {
        w.windowFit()->applySizeLimits();
        w.windowFit()->changed1();
    }
    if (BoardSeam* board = w.existingBoardView()) {
        // Undoes the hiding done in shareUpdateUI, except in layouts 1 and 5, where the board
        // stays hidden.
        board->view()->setVisible(!(s.type == 1 || s.type == 5));
    }
    QPointer<LiveOwnShare> self(this);
    // The layout is read when the timer fires: a share accepted in layout 4 left 4 in lastType, so
    // the state sent is "4". The user id comes from the model, which is why shareUserId can be
    // cleared below without waiting.
    QTimer::singleShot(w.delays().shareRestore, this, [self] {
        if (!self || self->w.leaving()->hasLeft()) {
            return;
        }
        JK_LiveWindowController& live = self->w;
        JK_ImControlModel layout;
        layout.setType(QStringLiteral("layoutMode"));
        layout.setState(QString::number(live.state().lastType));
        layout.setUserId(live.model()->userID());
        // Back in layout 4 the chat is embedded again.
        live.updateUIWIth(layout, false);
    });
    s.shareUserId.clear();
}

void LiveOwnShare::restoreWindowLevel() {
    QWidget* window = w.window();
    const bool pinned = w.state().isFloating;
    // The flag is touched only when it differs from the pinned state, since changing it hides the
    // window. Visibility is noted first, so a visible window is shown again and a hidden one stays
    // hidden.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != pinned) {
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, pinned);
        if (visible) {
            window->show();
        }
    }
}

void LiveOwnShare::closeOverlay() {
    JK_ShareDrawWindowController* overlay = w.shareDrawView();
    if (!overlay) {
        return;
    }
    overlay->closeOverlay();
    // The pointer is dropped at once, so a second call finds nothing to close. deleteLater keeps
    // the object alive until control is back in the event loop, in case the call began in one of
    // its own signals.
    w.setShareDrawView(nullptr);
    overlay->deleteLater();
}
