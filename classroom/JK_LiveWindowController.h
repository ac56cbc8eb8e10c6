#pragma once

#include "classroom/JK_AlertWindowController.h"
#include "classroom/LiveDelays.h"
#include "classroom/LiveNeighbours.h"
#include "classroom/LiveWindowState.h"
#include "core/BaseWindowController.h"
#include "core/JKHomeCourseStudentListModel.h"
#include "core/JK_LiveModel.h"

#include <QPointer>
#include <functional>
#include <memory>

class GH_TxCos_UpLoad;
class ImMessage;
class JK_HomeWindowController;
class JK_LiveChatWiring;
class JK_LiveSetWindowController;
class JK_ShareDrawWindowController;
class JK_loginOutAlertWindowController;
class LiveClassClock;
class LiveCommandHandler;
class LiveHandRaise;
class LiveImSession;
class LiveKeyMonitor;
class LiveLayoutChange;
class LiveLeaving;
class LiveOwnShare;
class LiveRemoteShare;
class LiveTopBar;
class LiveWindowFit;
class LiveWindowView;
class PreClassCheckWindow;
class QKeyEvent;
class QWidget;
class QWindow;
class RtcEngine;

// The window of one live class. The class entry hands it the class, the roster, the removal
// callback and the home window, then brings it to the front: the window loads, builds the stage and
// the board for the class's layout, starts the class clock and shows the pre-class device check;
// the check's enter button enters the audio/video room and starts the messaging session. The
// teacher steers the window through signalling commands; the class ends through the window's
// teardown, which brings the home window back and uploads the engine's log files.
//
// The window's work is split by concern into helpers it owns (signalling, messaging session, hand
// raising, layout change, re-fit, remote share, top bar, clock, leaving, own share). The stage and
// the board are reached through seams (LiveNeighbours); the chat half of the window is the chat's
// own wiring, and the pre-class check and the settings window are the device check's, all owned by
// the window. All of it runs on the GUI thread.
class JK_LiveWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_LiveWindowController(QObject* parent = nullptr);
    ~JK_LiveWindowController() override;

    // Inputs, set before the window loads.
    const JK_LiveModelPtr& model() const { return m_model; }
    void setModel(const JK_LiveModelPtr& model) { m_model = model; }
    const JKHomeCourseStudentList& studentListArray() const { return m_studentListArray; }
    void setStudentListArray(const JKHomeCourseStudentList& roster);
    std::function<void()> removeByTeacherBlock;
    void setRemoveByTeacherBlock(std::function<void()> block) { removeByTeacherBlock = std::move(block); }
    JK_HomeWindowController* homeWC() const;
    void setHomeWC(JK_HomeWindowController* home);
    // How the neighbours are made (tests put recording ones in).
    void setNeighbours(const LiveNeighbours& neighbours) { m_neighbours = neighbours; }
    LiveDelays& delays() { return m_delays; }

    // State and views.
    LiveWindowState& state() { return m_state; }
    const LiveWindowState& state() const { return m_state; }
    // The window's views; valid once the window loaded.
    LiveWindowView* views() const { return m_view; }
    QWidget* contentView();

    // Components.
    // The audio/video engine: the shared instance, taken on first read; nullptr after leaving, and
    // once the instance taken was destroyed elsewhere (the application quitting).
    RtcEngine* trtcEngine();
    RtcEngine* heldEngine() const;
    void clearEngine() { m_trtcEngine = nullptr; }
    StageSeam* TRTCCustomView() const { return m_stage.get(); }
    std::unique_ptr<StageSeam> takeStage() { return std::move(m_stage); }
    // The board, made on first read (until the teardown).
    BoardSeam* boardView();
    BoardSeam* existingBoardView() const { return m_board.get(); }
    std::unique_ptr<BoardSeam> takeBoard() { return std::move(m_board); }
    // The chat half of the window; made with the window's interface, gone after leaving.
    JK_LiveChatWiring* chat() const;
    // The embedded chat panel's view, when there is one.
    QWidget* chatPanel() const;
    // The window's layout type, size and shape, handed to the chat after every change.
    void handChatValues();
    // Leaving: the chat goes, with its panel, its windows and its message listener.
    void endChat();
    // The pre-class device check while it is up (the full check or the loudspeaker-only one).
    PreClassCheckWindow* deviceTestWC() const;
    // The in-class settings window, made on the first click of the settings button.
    JK_LiveSetWindowController* setWindowController() const;
    JK_LiveSetWindowController* makeSetWindowController();
    GH_TxCos_UpLoad* uplaoad();
    JK_AlertWindowController* alertWC() const { return m_alertWC; }
    void setAlertWC(JK_AlertWindowController* alert);
    JK_loginOutAlertWindowController* loginOutWC() const;
    void setLoginOutWC(JK_loginOutAlertWindowController* confirm);
    JK_ShareDrawWindowController* shareDrawView() const;
    void setShareDrawView(JK_ShareDrawWindowController* overlay);

    // The concerns.
    LiveImSession* imSession() const { return m_imSession; }
    LiveCommandHandler* commands() const { return m_commands; }
    LiveHandRaise* handRaise() const { return m_handRaise; }
    LiveLayoutChange* layoutChange() const { return m_layout; }
    LiveWindowFit* windowFit() const { return m_fit; }
    LiveRemoteShare* remoteShare() const { return m_remoteShare; }
    LiveTopBar* topBar() const { return m_topBar; }
    LiveClassClock* classClock() const { return m_clock; }
    LiveLeaving* leaving() const { return m_leaving; }
    LiveOwnShare* ownShare() const { return m_ownShare; }

    // Opening and entering the class.
    void setUpUI();
    void showDeviceTest();
    // The pre-class check's enter button.
    void enterClass();
    // Every key-down of the application while the window is open, with the window that has the key.
    void keyDown(QWindow* keyWindow, QKeyEvent* event);
    // The window can be dragged by its frame and background.
    void setMovable(bool movable);
    // Key presses stop reaching the window (it closes).
    void removeKeyMonitor();
    // The hand button: enabled exactly while hand raising is allowed and the teacher is present.
    void updateHandEnabled();
    // The rapid-mode mark and the stage's flag from the class.
    void applyRapidMode();
    // The class's drawing and handwriting settings for the board (after the opening and the entry).
    void scheduleBoardSettings();

    // The window's operations, as its views, neighbours and helpers call them.
    void ImInitAndLogin();
    void onRecvNewMessage(const ImMessage& message);
    void sendMessageToTeacher();
    void sendSelfStateToTeacher();
    void riseHandClick();
    void updateUIWIth(const JK_ImControlModel& command, bool isImChange);
    void maxsizeClilck();
    void changed1();
    void resetShareView();
    void setClick();
    void resetSetWCFrame();
    void setTopClick();
    void liveTime();
    void closeClick();
    void minSizeClick();
    void outClassActionByTeacher(bool removedByTeacher);
    void onKickedOffline();
    void onForceOffline();
    void acceptShareSelf();
    void refuseShareSelf();
    void closeShareSelfView();
    void closeShareSureClick();
    // The chat half of the window.
    void initChatVC();
    void messageClick();
    void resetChatWCFrame();

protected:
    BaseWindow* makeWindow() override;
    QSize defaultWindowSize() const override { return QSize(1280, 720); }
    void windowDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installStageCallbacks();
    void setUpChat();
    void onNetworkFigure(const QString& figure);
    void onTeacherLeave(bool left);

    JK_LiveModelPtr m_model;
    JKHomeCourseStudentList m_studentListArray;
    QPointer<QObject> m_homeWC;
    LiveNeighbours m_neighbours;
    LiveDelays m_delays;
    LiveWindowState m_state;

    LiveWindowView* m_view = nullptr;
    RtcEngine* m_trtcEngine = nullptr;
    bool m_engineTaken = false;
    std::unique_ptr<StageSeam> m_stage;
    std::unique_ptr<BoardSeam> m_board;
    QPointer<JK_LiveChatWiring> m_chat;
    QPointer<PreClassCheckWindow> m_deviceTestWC;
    QPointer<JK_LiveSetWindowController> m_setWindowController;
    QPointer<GH_TxCos_UpLoad> m_uplaoad;
    QPointer<JK_AlertWindowController> m_alertWC;
    QPointer<QObject> m_loginOutWC;
    QPointer<QObject> m_shareDrawView;
    LiveKeyMonitor* m_keyMonitor = nullptr;

    LiveImSession* m_imSession = nullptr;
    LiveCommandHandler* m_commands = nullptr;
    LiveHandRaise* m_handRaise = nullptr;
    LiveLayoutChange* m_layout = nullptr;
    LiveWindowFit* m_fit = nullptr;
    LiveRemoteShare* m_remoteShare = nullptr;
    LiveTopBar* m_topBar = nullptr;
    LiveClassClock* m_clock = nullptr;
    LiveLeaving* m_leaving = nullptr;
    LiveOwnShare* m_ownShare = nullptr;
};
