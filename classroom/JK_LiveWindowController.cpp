/*
 * Runs the window of one live class and ties its parts together. Loading the window builds the
 * views, stage, board and chat in that order of need, then starts the clock and puts the device
 * check on top. The check's enter button leads to enterClass, which gives the stage the class and
 * starts messaging. Clicks, stage callbacks and notifications arrive here and are mostly passed to
 * helpers, which share the window's LiveWindowState and reach each other through this controller.
 * Once the leaving helper reports that the class was left, late callbacks return early and no new
 * board is made.
 */
#include "classroom/JK_LiveWindowController.h"

#include "chat/JK_LiveChatWiring.h"
#include "classroom/JK_AlertWindowController.h"
#include "classroom/JK_ShareDrawWindowController.h"
#include "classroom/LiveClassClock.h"
#include "classroom/LiveCommandHandler.h"
#include "classroom/LiveHandRaise.h"
#include "classroom/LiveImSession.h"
#include "classroom/LiveKeyMonitor.h"
#include "classroom/LiveLayoutChange.h"
#include "classroom/LiveLayoutGeometry.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveOwnShare.h"
#include "classroom/LiveRemoteShare.h"
#include "classroom/LiveTopBar.h"
#include "classroom/LiveWindowFit.h"
#include "classroom/LiveWindowView.h"
#include "cloud/rtc/RtcEngine.h"
#include "core/BaseView.h"
#include "core/ChildWindows.h"
#include "core/DialogCover.h"
#include "core/FramelessWindow.h"
#include "core/GH_TxCos_UpLoad.h"
#include "core/GetManager.h"
#include "core/MaskView.h"
#include "core/QuitFarewell.h"
#include "core/WindowBackgroundDrag.h"
#include "devicecheck/JK_AuditorLiveDeviceTestWindowController.h"
#include "devicecheck/JK_LiveDeviceTestWindowController.h"
#include "devicecheck/JK_LiveSetViewController.h"
#include "devicecheck/JK_LiveSetWindowController.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_loginOutAlertWindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/WidgetStyle.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

// Each helper gets this controller by reference, so it can reach the shared state and the other
// helpers. The views do not exist yet: they come with setUpUI, when the window loads.
JK_LiveWindowController::JK_LiveWindowController(QObject* parent) : BaseWindowController(parent) {
    m_imSession = new LiveImSession(*this, this);
    m_commands = new LiveCommandHandler(*this, this);
    m_handRaise = new LiveHandRaise(*this, this);
    m_layout = new LiveLayoutChange(*this, this);
    m_fit = new LiveWindowFit(*this, this);
    m_remoteShare = new LiveRemoteShare(*this, this);
    m_topBar = new LiveTopBar(*this, this);
    m_clock = new LiveClassClock(*this, this);
    m_leaving = new LiveLeaving(*this, this);
    m_ownShare = new LiveOwnShare(*this, this);
}

JK_LiveWindowController::~JK_LiveWindowController() {
    // Nothing of this window may hear from the application any more.
    NotificationCenter::defaultCenter()->removeObserver(this);
    // Keys stop first, because keyDown uses the stage and the board that are taken down below.
    removeKeyMonitor();
    m_imSession->endListening();
    m_ownShare->closeOverlay();
    if (m_board) {
        m_board->releaseBoardController();
    }
    // The chat was given the stage's view in setUpChat, so it goes before the stage does.
    endChat();
    m_stage.reset();
    m_board.reset();
    // Both pointers are guarded, so one whose object is already gone reads as null and deleting it
    // does nothing. That is the usual case for the check, which enterClass deletes.
    delete m_deviceTestWC.data();
    delete m_setWindowController.data();
}

BaseWindow* JK_LiveWindowController::makeWindow() {
    // The window has no system frame. windowDidLoad gives back moving through the background drag
    // and resizing through FramelessWindow.
    auto* w = new BaseWindow(nullptr, Qt::Window | Qt::FramelessWindowHint);
    w->setWindowTitle(QStringLiteral("Dolmesk课堂"));
    w->resize(defaultWindowSize());
    return w;
}

QWidget* JK_LiveWindowController::contentView() {
    return window();
}

RtcEngine* JK_LiveWindowController::trtcEngine() {
    // Taken once per class: after leaving the window never brings an engine back.
    if (!m_trtcEngine && !m_engineTaken) {
        m_trtcEngine = RtcEngine::sharedInstance();
        // This flag stays set when clearEngine empties the pointer, and that is what keeps a later
        // read from taking the shared instance again.
        m_engineTaken = true;
    }
    return heldEngine();
}

RtcEngine* JK_LiveWindowController::heldEngine() const {
    // The engine taken is used only while it is still the shared instance: one destroyed meanwhile is
    // never touched.
    return m_trtcEngine && m_trtcEngine == RtcEngine::currentInstance() ? m_trtcEngine : nullptr;
}

BoardSeam* JK_LiveWindowController::boardView() {
    // After leaving, a board that was already handed out is not replaced, so the result can be
    // null. Callers that may run late check hasLeft first.
    if (!m_board && !m_leaving->hasLeft()) {
        m_board = m_neighbours.makeBoard();
        QPointer<JK_LiveWindowController> self(this);
        m_board->setWindowController(this);
        m_board->setStudentListArray(m_studentListArray);
        // The chat is looked up at the moment of the call, not captured: the board can outlive it,
        // as in the destructor, where the chat ends first.
        m_board->setRemoveChatBlock([self] {
            // Picking a drawing tool closes the floating chat window while the chat counts as closed.
            if (self && self->m_chat && self->m_chat->isChatVCHidden()) {
                self->m_chat->closeChatWindow();
            }
        });
    }
    return m_board.get();
}

// A board that exists gets the roster at once, and one made later reads the stored copy in
// boardView. The stage and the chat take theirs during setUpUI.
void JK_LiveWindowController::setStudentListArray(const JKHomeCourseStudentList& roster) {
    m_studentListArray = roster;
    if (m_board) {
        m_board->setStudentListArray(roster);
    }
}

JK_LiveChatWiring* JK_LiveWindowController::chat() const {
    return m_chat;
}

QWidget* JK_LiveWindowController::chatPanel() const {
    JK_ChatViewController* panel = m_chat ? m_chat->chatVC() : nullptr;
    // Reports a view only if the panel has already loaded it, so asking for the panel has no side
    // effect on it.
    return panel && panel->isViewLoaded() ? panel->view() : nullptr;
}

// Needs the views and the stage, so setUpUI calls it after both are made. The chat starts as
// closed and gets its first layout values at the end.
void JK_LiveWindowController::setUpChat() {
    m_chat = new JK_LiveChatWiring(this);
    m_chat->setWindow(window());
    m_chat->setBackView(m_view->backView);
    m_chat->setBackgroundImageView(m_view->backgroundImageView);
    m_chat->setTRTCCustomView(m_stage->view());
    m_chat->setMessageBtn(m_view->messageBtn);
    m_chat->setMessageCountLabel(m_view->messageCountLabel);
    m_chat->setRedPointView(m_view->redPointView);
    m_chat->setModel(m_model);
    m_chat->setStudentListArray(m_studentListArray);
    m_chat->setIsChatVCHidden(true);
    handChatValues();
}

void JK_LiveWindowController::handChatValues() {
    // There is no chat before setUpChat or after endChat, and layout code may run at either time.
    if (!m_chat) {
        return;
    }
    m_chat->setType(m_state.type);
    m_chat->setWindowWidth(m_state.windowWidth);
    m_chat->setWindowHeight(m_state.windowHeight);
    m_chat->setIsWidthMax(m_state.isWidthMax);
}

void JK_LiveWindowController::endChat() {
    // The guarded pointer becomes null with the deletion, so a second call, such as the
    // destructor's after leaving, does nothing.
    delete m_chat.data();
}

PreClassCheckWindow* JK_LiveWindowController::deviceTestWC() const {
    return m_deviceTestWC;
}

JK_LiveSetWindowController* JK_LiveWindowController::setWindowController() const {
    return m_setWindowController;
}

JK_LiveSetWindowController* JK_LiveWindowController::makeSetWindowController() {
    if (!m_setWindowController) {
        m_setWindowController = new JK_LiveSetWindowController(this);
        // The chat is told only when the settings window is made; later calls return the same
        // controller while it lives.
        if (m_chat) {
            m_chat->setSetWindowController(m_setWindowController);
        }
    }
    return m_setWindowController;
}

GH_TxCos_UpLoad* JK_LiveWindowController::uplaoad() {
    if (!m_uplaoad) {
        // Both result callbacks are empty, so neither success nor failure of an upload is reported
        // back to this window.
        m_uplaoad = new GH_TxCos_UpLoad([](const QString&) {}, [](const NSError&) {}, this);
    }
    return m_uplaoad;
}

JK_HomeWindowController* JK_LiveWindowController::homeWC() const {
    // The home window is held as a guarded QObject pointer, so this gives null once it has been
    // destroyed. The exit confirmation and the share drawing overlay are held the same way.
    return qobject_cast<JK_HomeWindowController*>(m_homeWC.data());
}

void JK_LiveWindowController::setHomeWC(JK_HomeWindowController* home) {
    m_homeWC = home;
}

JK_loginOutAlertWindowController* JK_LiveWindowController::loginOutWC() const {
    return qobject_cast<JK_loginOutAlertWindowController*>(m_loginOutWC.data());
}

void JK_LiveWindowController::setLoginOutWC(JK_loginOutAlertWindowController* confirm) {
    m_loginOutWC = confirm;
}

void JK_LiveWindowController::setAlertWC(JK_AlertWindowController* alert) {
    m_alertWC = alert;
}

JK_ShareDrawWindowController* JK_LiveWindowController::shareDrawView() const {
    return qobject_cast<JK_ShareDrawWindowController*>(m_shareDrawView.data());
}

void JK_LiveWindowController::setShareDrawView(JK_ShareDrawWindowController* overlay) {
    m_shareDrawView = overlay;
}

void JK_LiveWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    // The background drag asks at each press: a maximised window stays where it is.
    const QPointer<JK_LiveWindowController> movable(this);
    WindowBackgroundDrag::setMayMove(window(), [movable] { return movable && movable->m_state.isMovable; });
    // Its top bar is its title bar: resized at its edges too, unless it fills the screen. Its minimum
    // size follows the class (LiveWindowFit): sharing the screen shrinks it to a strip.
    FramelessWindow::install(window(), window()->minimumSize());
    FramelessWindow::setMayResize(
        window(), [movable] { return movable && movable->m_state.isMovable && !movable->m_state.isMaxSize; });
    if (!m_model) {
        // Everything below reads the model without a check, so a window opened without a class
        // gets an empty one.
        m_model = std::make_shared<JK_LiveModel>();
    }
    // The opening layout and main speaker are recorded as if they had come as commands, giving
    // later commands something to be compared with. The layout number becomes text because command
    // fields hold text.
    m_state.lastLayoutModel.setType(QStringLiteral("layoutMode"));
    m_state.lastLayoutModel.setState(QString::number(m_model->layoutMode()));
    m_state.lastMainSpeakerModel.setType(QStringLiteral("mainSpeakerId"));
    m_state.lastMainSpeakerModel.setState(m_model->mainSpeakerId());
    m_state.teacher_share = false;
    UserDefaults::setValue(QStringLiteral("ownerAccount"), m_model->ownerAccount());
    UserDefaults::setValue(QStringLiteral("teacherHeadPic"), m_model->headPic());

    // Must come before the steps below: they work on the views, the stage and the leaving state
    // that it prepares.
    setUpUI();
    liveTime();
    m_fit->maximise();
    // Also makes the board if the opening layout did not need one, since boardView creates it on
    // first read.
    boardView()->setIsMaxSize(true);

    QPointer<JK_LiveWindowController> self(this);
    m_keyMonitor = new LiveKeyMonitor(
        [self](QWindow* keyWindow, QKeyEvent* event) {
            if (self) {
                self->keyDown(keyWindow, event);
            }
        },
        this);
    // Shown last of the visible parts, because it covers a finished window and uses the mask from
    // the views.
    showDeviceTest();
    // The observers below hold a plain pointer to this controller, so the destructor has to remove
    // them before anything else is torn down.
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("ResetShareView"),
                                                     [this](const Notification&) { resetShareView(); });
    // The service ended the session: the class ends as when forced offline, before the sign-in view
    // shows.
    NotificationCenter::defaultCenter()->addObserver(
        this, GetManager::kSessionEndingNotification,
        [this](const Notification&) { outClassActionByTeacher(false); });
    // The application quits: the class says goodbye first.
    NotificationCenter::defaultCenter()->addObserver(
        this, QuitFarewell::kQuitNotification,
        [this](const Notification& n) { m_leaving->leaveForQuit(qobject_cast<QuitFarewell*>(n.object)); });
}

// The order matters: the views come first, then the stage that sits inside them, then the board
// and the opening layout, and then the chat, which needs both the views and the stage.
void JK_LiveWindowController::setUpUI() {
    QWidget* w = window();
    m_view = new LiveWindowView(w, this);
    m_state.isSetHidden = true;

    connect(m_view->handBtn, &QPushButton::clicked, this, &JK_LiveWindowController::riseHandClick);
    connect(m_view->messageBtn, &QPushButton::clicked, this, &JK_LiveWindowController::messageClick);
    connect(m_view->topBtn, &QPushButton::clicked, this, &JK_LiveWindowController::setTopClick);
    connect(m_view->minBtn, &QPushButton::clicked, this, &JK_LiveWindowController::minSizeClick);
    connect(m_view->maxBtn, &QPushButton::clicked, this, &JK_LiveWindowController::maxsizeClilck);
    connect(m_view->setBtn, &QPushButton::clicked, this, &JK_LiveWindowController::setClick);
    connect(m_view->outClassBtn, &QPushButton::clicked, this, &JK_LiveWindowController::closeClick);
    connect(m_view->shareSelfStopBtn, &QPushButton::clicked, this,
            &JK_LiveWindowController::closeShareSelfView);

    const qint64 layoutMode = m_model->layoutMode();
    // Layouts of window type 4 open with the message button disabled.
    m_view->messageBtn->setEnabled(LiveLayoutGeometry::windowType(layoutMode) != 4);

    m_state.windowWidth = LiveLayoutGeometry::kBaseWidth;
    m_state.windowHeight = LiveLayoutGeometry::kBaseHeight;
    m_view->backView->setGeometry(w->rect());
    const LiveLayoutGeometry::Fit fit = LiveLayoutGeometry::fit(w->size(), false);
    m_view->backgroundImageView->setGeometry(fit.background.toRect());
    m_view->layoutTopBar(fit.navLeft, fit.navTop, fit.navRight);

    m_topBar->installHover();
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("changeWindow1"),
                                                     [this](const Notification&) { changed1(); });

    // The stage (and the board for layouts 2 and 3) for the class's layout; 1 and 5 keep their value.
    const int windowType = LiveLayoutGeometry::windowType(layoutMode);
    // Window type 1 keeps the layout number itself, so layouts 1 and 5 stay distinct in the state.
    // For the other types the state holds the window type.
    m_state.type = windowType == 1 ? layoutMode : windowType;
    // The stage starts at the left edge for type 3 and on the right otherwise: 930 + 350 = 1280,
    // the default window width. placeOpeningLayout runs after this for the class's own layout.
    const QRect firstFrame = windowType == 3 ? QRect(0, 695, 350, 695) : QRect(930, 695, 350, 695);
    m_stage = m_neighbours.makeStage(firstFrame, m_state.type);
    m_stage->view()->setParent(m_view->backgroundImageView);
    // Qt hides a widget when it gets a new parent, so the stage has to be shown again.
    m_stage->view()->show();
    if (windowType == 2 || windowType == 3) {
        m_layout->attachBoard();
    }
    m_layout->placeOpeningLayout(layoutMode);
    m_stage->setStudentListArray(m_studentListArray);
    setUpChat();

    installStageCallbacks();
    // The teacher counts as absent until the stage reports otherwise, so the hand button starts
    // disabled even in a class that allows raising hands.
    m_state.teacherLeaved = true;
    updateHandEnabled();
    applyRapidMode();
    scheduleBoardSettings();
    QPointer<JK_LiveWindowController> self(this);
    m_stage->setTeacherLeaveBlock([self](bool left) {
        if (self) {
            self->onTeacherLeave(left);
        }
    });
    // Remembers the opening layout type as the last one, so the field has a valid value before the
    // first change.
    m_state.lastType = m_state.type;
}

// The stage keeps these callbacks, so each holds a guarded pointer and does nothing once the
// controller is gone.
void JK_LiveWindowController::installStageCallbacks() {
    QPointer<JK_LiveWindowController> self(this);
    m_stage->setBackBlock([self] {
        if (self) {
            self->outClassActionByTeacher(false);
        }
    });
    m_stage->setNetWorkCheckBlock([self](const QString& figure) {
        if (!self) {
            return;
        }
        // The figure is shown on the next turn of the event loop, outside the stage's own call. By
        // then the window may be gone, hence the second check.
        QTimer::singleShot(0, self, [self, figure] {
            if (self) {
                self->onNetworkFigure(figure);
            }
        });
    });
    m_stage->setScreenShareBolck([self](bool available, const QString& userId) {
        if (self) {
            self->m_remoteShare->onScreenShare(available, userId);
        }
    });
}

void JK_LiveWindowController::onNetworkFigure(const QString& figure) {
    if (!m_view || m_leaving->hasLeft()) {
        return;
    }
    // A measured delay is a count of milliseconds; anything else ("不可用") says the network is
    // unusable and is shown as it stands, in red.
    bool measured = false;
    // Only a whole number of zero or more counts as measured. "50" is shown as "50ms" in green,
    // "100" and "300" are both yellow, and "301" is red. "-1" parses but is refused, so it appears
    // unchanged, in red.
    const qint64 value = figure.toLongLong(&measured);
    measured = measured && value >= 0;
    m_view->wifiStatusBtn->setText(measured ? figure + QStringLiteral("ms") : figure);
    LiveWindowView::announceCaption(m_view->wifiStatusBtn);
    const QString tint = !measured || value > 300
                             ? QStringLiteral("#FF0000")
                             : (value < 100 ? QStringLiteral("#4DC975") : QStringLiteral("#FFE346"));
    WidgetStyle::set(m_view->wifiStatusBtn, QStringLiteral("color"), tint);
    m_view->wifiStatusBtn->setProperty("tint", tint);
}

// A teacher who arrives is sent this student's device report. When the teacher leaves, a pending
// share request is removed and the student's own share is ended without asking.
void JK_LiveWindowController::onTeacherLeave(bool left) {
    if (m_leaving->hasLeft()) {
        return;
    }
    m_state.teacherLeaved = left;
    updateHandEnabled();
    if (!left) {
        sendMessageToTeacher();
        return;
    }
    m_ownShare->removeShareRequest();
    // Recorded before the share is ended, so whatever reads the last type from there on sees the
    // layout in force when the teacher left.
    m_state.lastType = m_state.type;
    closeShareSureClick();
}

void JK_LiveWindowController::updateHandEnabled() {
    // The button does not follow the state by itself: code that changes teacherLeaved or the
    // hand-raising permission must call this afterwards. Before the views exist there is nothing
    // to update.
    if (m_view) {
        m_view->handBtn->setEnabled(m_model->openHandsRaised() && !m_state.teacherLeaved);
    }
}

void JK_LiveWindowController::applyRapidMode() {
    const bool rapid = m_model->openRapidMode();
    m_view->rapidModeView->setVisible(rapid);
    // The stage can be missing here, as takeStage hands it over to the caller.
    if (m_stage) {
        m_stage->setOpenRapidMode(rapid);
    }
}

void JK_LiveWindowController::scheduleBoardSettings() {
    QPointer<JK_LiveWindowController> self(this);
    // The settings are read from the model when the delay ends, so a change made meanwhile is
    // included. The left check comes before boardView, which may return null after leaving. It
    // runs both at opening and at entry, and each run simply sets the same two values again.
    QTimer::singleShot(m_delays.boardSettings, this, [self] {
        if (!self || self->m_leaving->hasLeft()) {
            return;
        }
        BoardSeam* board = self->boardView();
        board->setIsDrawEnable(self->m_model->openPainting());
        board->setBrushPointIfOpen(self->m_model->brushPointIfOpen());
    });
}

void JK_LiveWindowController::showDeviceTest() {
    // A regular student checks camera, loudspeaker and microphone; anyone else the loudspeaker.
    PreClassCheckWindow* check = nullptr;
    if (m_model->classStudentType() == 1) {
        auto* full = new JK_LiveDeviceTestWindowController(this);
        // Only the full check is given the engine. If nothing has read it before, this is where
        // the shared instance is taken for the class.
        full->setTrtcEngine(trtcEngine());
        check = full;
    } else {
        check = new JK_AuditorLiveDeviceTestWindowController(this);
    }
    // Kept as a guarded pointer, so deviceTestWC returns null once the check has been deleted.
    m_deviceTestWC = check;
    // The check becomes a child window first; then the mask is laid over the class window, beneath
    // the check.
    ChildWindows::attach(window(), check->window());
    DialogCover::lay(m_view->blackMaskView(), check->window());
    QPointer<JK_LiveWindowController> self(this);
    check->setEnterClassBlock([self] {
        if (self) {
            self->enterClass();
        }
    });
}

// Runs from inside the check's own button handler, so the check must survive until this returns. A
// click that arrives after the class was left is ignored.
void JK_LiveWindowController::enterClass() {
    if (m_leaving->hasLeft()) {
        return;
    }
    m_view->blackMaskView()->hide();
    if (PreClassCheckWindow* check = m_deviceTestWC) {
        ChildWindows::closeChild(window(), check->window());
        // The check lets its device manager go once this returns; then it goes.
        check->deleteLater();
    }
    // The stage gets the class only now. Until the student enters, it has just its layout, roster
    // and rapid-mode flag.
    m_stage->setModel(m_model);
    ImInitAndLogin();
    // The teacher counts as absent again until the stage reports from the room, so the hand button
    // waits for that report.
    m_state.teacherLeaved = true;
    updateHandEnabled();
    applyRapidMode();
    scheduleBoardSettings();
}

void JK_LiveWindowController::keyDown(QWindow* keyWindow, QKeyEvent* event) {
    if (!m_view || m_leaving->hasLeft()) {
        return;
    }
    // Escape restores a maximised window; it does nothing to a window that is not maximised. It is
    // the class window's key only while that window has the key: over a confirmation, a sheet or the
    // picture viewer it is theirs (they cancel or close).
    const bool ownKey = keyWindow && keyWindow == window()->windowHandle();
    // Escape is ignored during the student's own share, even if the state still says maximised,
    // because the window then has the size that sharing gave it.
    if (ownKey && event->key() == Qt::Key_Escape && m_state.isMaxSize && !m_state.isShareSelf) {
        m_state.isMaxSize = false;
        m_fit->restore();
    }
    if (m_stage) {
        // These lines run for every key, not just Escape, and bring the stage, the board and the
        // movable flag in line with the state. After Escape on a maximised window, isMaxSize is
        // false and the window can be moved. During a share it can be moved whatever isMaxSize
        // says.
        m_stage->setIsMaxSize(m_state.isMaxSize);
    }
    boardView()->setIsMaxSize(m_state.isMaxSize);
    setMovable(!m_state.isMaxSize || m_state.isShareSelf);
}

void JK_LiveWindowController::removeKeyMonitor() {
    // Safe to call twice, as deleting a null pointer does nothing: leaving may remove the monitor
    // before the destructor does.
    delete m_keyMonitor;
    m_keyMonitor = nullptr;
}

void JK_LiveWindowController::setMovable(bool movable) {
    // Setting the flag is enough, because the drag and resize checks installed in windowDidLoad
    // read it each time they are asked.
    m_state.isMovable = movable;
}

bool JK_LiveWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The window manager's close (its title bar, Alt+F4, the taskbar) is the window's exit button:
    // the exit confirmation comes, and the class goes on unless the student confirms. Closed by
    // the program (leaving the class), the window closes.
    if (watched == window() && event->type() == QEvent::Close && event->spontaneous() &&
        !m_leaving->hasLeft()) {
        event->ignore();
        QPointer<JK_LiveWindowController> self(this);
        // The confirmation opens on the next turn, after the refused close event has been dealt
        // with.
        QTimer::singleShot(0, this, [self] {
            if (self) {
                self->closeClick();
            }
        });
        return true;
    }
    return BaseWindowController::eventFilter(watched, event);
}

// The window's operations, as its views, neighbours and helpers call them.

void JK_LiveWindowController::ImInitAndLogin() {
    m_imSession->ImInitAndLogin();
}

void JK_LiveWindowController::onRecvNewMessage(const ImMessage& message) {
    m_imSession->onNewMessage(message);
}

void JK_LiveWindowController::sendMessageToTeacher() {
    // Only over the class's logged-in messaging: a report asked for before (the teacher seen in the
    // room first) is the one the login sends.
    if (!m_imSession->isLoggedIn()) {
        // Nothing is queued here. onTeacherLeave can ask for the report before the login is done,
        // and this call is then simply dropped.
        qDebug().noquote() << "classroom: the device report waits for the messaging login";
        return;
    }
    m_commands->sendMessageToTeacher();
}

void JK_LiveWindowController::sendSelfStateToTeacher() {
    m_commands->sendSelfStateToTeacher();
}

void JK_LiveWindowController::riseHandClick() {
    m_handRaise->riseHandClick();
}

void JK_LiveWindowController::updateUIWIth(const JK_ImControlModel& command, bool isImChange) {
    m_layout->updateUIWIth(command, isImChange);
}

void JK_LiveWindowController::maxsizeClilck() {
    m_fit->maxsizeClilck();
}

void JK_LiveWindowController::changed1() {
    m_fit->changed1();
}

void JK_LiveWindowController::resetShareView() {
    m_remoteShare->resetShareView();
}

void JK_LiveWindowController::setClick() {
    m_topBar->setClick();
}

void JK_LiveWindowController::resetSetWCFrame() {
    m_topBar->resetSetWCFrame();
}

void JK_LiveWindowController::setTopClick() {
    m_topBar->setTopClick();
}

void JK_LiveWindowController::liveTime() {
    m_clock->liveTime();
}

void JK_LiveWindowController::closeClick() {
    // Reached from the exit button and, through eventFilter, from the window system's close, so
    // both ways out behave alike.
    m_leaving->closeClick();
}

void JK_LiveWindowController::minSizeClick() {
    m_leaving->minSizeClick();
}

void JK_LiveWindowController::outClassActionByTeacher(bool removedByTeacher) {
    // The stage's back callback and the session-ending notification both pass false: in neither
    // case did the teacher remove the student.
    m_leaving->outClassActionByTeacher(removedByTeacher);
}

void JK_LiveWindowController::onKickedOffline() {
    m_imSession->onKickedOffline();
}

void JK_LiveWindowController::onForceOffline() {
    m_imSession->onForcedOffline();
}

void JK_LiveWindowController::acceptShareSelf() {
    m_ownShare->acceptShareSelf();
}

void JK_LiveWindowController::refuseShareSelf() {
    m_ownShare->refuseShareSelf();
}

void JK_LiveWindowController::closeShareSelfView() {
    m_ownShare->closeShareSelfView();
}

void JK_LiveWindowController::closeShareSureClick() {
    // Called directly when the teacher leaves, whereas the stop button goes through
    // closeShareSelfView.
    m_ownShare->closeShareSureClick();
}

void JK_LiveWindowController::initChatVC() {
    // The message button outlives the chat, so this and the two calls below do nothing when there
    // is no chat.
    if (m_chat) {
        m_chat->initChatVC();
    }
}

void JK_LiveWindowController::messageClick() {
    if (m_chat) {
        m_chat->messageClick();
    }
}

void JK_LiveWindowController::resetChatWCFrame() {
    if (m_chat) {
        m_chat->resetChatWCFrame();
    }
}
