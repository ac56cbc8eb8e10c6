#include "classroom/LiveLeaving.h"

#include "chat/JK_LiveChatWiring.h"
#include "classroom/JK_AlertWindowController.h"
#include "classroom/JK_LiveWindowController.h"
#include "classroom/LiveClassClock.h"
#include "classroom/LiveCommandHandler.h"
#include "classroom/LiveImSession.h"
#include "classroom/LiveLayoutChange.h"
#include "classroom/LiveLayoutGeometry.h"
#include "classroom/LiveLogUpload.h"
#include "classroom/LiveOwnShare.h"
#include "classroom/LiveRemoteShare.h"
#include "classroom/LiveTopBar.h"
#include "classroom/LiveWindowView.h"
#include "cloud/rtc/RtcEngine.h"
#include "core/ChildWindows.h"
#include "core/DialogCover.h"
#include "core/MaskView.h"
#include "core/QuitFarewell.h"
#include "home/JK_HomeWindowController.h"
#include "platform/NotificationCenter.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

LiveLeaving::LiveLeaving(JK_LiveWindowController& window, QObject* parent) : QObject(parent), w(window) {
}

void LiveLeaving::closeAllChildWindows() {
    QWidget* window = w.window();
    JK_LiveChatWiring* chat = w.chat();
    for (QWidget* child : ChildWindows::childWindows(window)) {
        ChildWindows::closeChild(window, child);
        // Only the floating chat's closing hides the chat: the chat embedded in layout 4 stays shown.
        if (chat && chat->chatWindowController() && chat->chatWindowController()->isWindowLoaded() &&
            child == chat->chatWindowController()->window()) {
            chat->setIsChatVCHidden(true);
        }
        w.state().isSetHidden = true;
    }
    w.topBar()->closeSettingsWindow();
}

void LiveLeaving::closeClick() {
    if (m_left || !w.views()) {
        return;
    }
    closeAllChildWindows();
    if (!w.alertWC()) {
        w.setAlertWC(new JK_AlertWindowController(&w));
    }
    JK_AlertWindowController* alert = w.alertWC();
    w.boardView()->setAlertWC(alert);
    alert->setTitle(QStringLiteral("是否确定退出课堂?"));
    alert->setType(1);
    QPointer<JK_LiveWindowController> live(&w);
    QPointer<JK_AlertWindowController> dialog(alert);
    alert->setClickAction([live, dialog](qint64 choice) {
        if (!live) {
            return;
        }
        live->views()->blackMaskView()->hide();
        if (dialog) {
            ChildWindows::closeChild(live->window(), dialog->window());
            dialog->deleteLater();
        }
        live->setAlertWC(nullptr);
        if (choice == 1) {
            live->outClassActionByTeacher(false);
        }
    });
    QWidget* dialogWindow = alert->window();
    ChildWindows::attach(w.window(), dialogWindow);
    // The cover goes with the confirmation, however it goes.
    DialogCover::lay(w.views()->blackMaskView(), dialogWindow);
    const LiveWindowState& s = w.state();
    if (s.isShareSelf) {
        // Asked from the own share's strip (the window manager's close of it).
        w.ownShare()->placeBelowStrip(dialogWindow);
        return;
    }
    dialogWindow->move(
        LiveLayoutGeometry::dialogOrigin(w.window()->geometry(), s.windowWidth, s.windowHeight).toPoint());
}

void LiveLeaving::minSizeClick() {
    if (w.isWindowLoaded()) {
        w.window()->showMinimized();
    }
}

void LiveLeaving::outClassActionByTeacher(bool removedByTeacher) {
    if (m_left) {
        return;
    }
    m_left = true;
    // Nothing still to come of the class may act on the window.
    w.layoutChange()->cancelPending();
    w.remoteShare()->cancelPending();

    // 1. The stage leaves the window (it is kept until its countdown is stopped).
    std::unique_ptr<StageSeam> stage = w.takeStage();
    if (stage) {
        stage->view()->hide();
        stage->view()->setParent(nullptr);
    }
    // 2. The own share's drawing overlay.
    w.ownShare()->closeOverlay();
    // 3. The teacher removed the student: the opener is told while the window is still open.
    if (removedByTeacher && w.removeByTeacherBlock) {
        w.removeByTeacherBlock();
    }
    // 4. The stage's countdown after the teacher left never fires again; the stage goes (and stops
    // being the engine's listener).
    if (stage) {
        stage->stopTeacherCountdown();
        stage.reset();
    }
    // 5. The board.
    if (std::unique_ptr<BoardSeam> board = w.takeBoard()) {
        board->releaseBoardController();
        board->view()->hide();
        board->view()->setParent(nullptr);
    }
    // 6. The kept commands.
    w.commands()->deleteHistory();
    // 7.-9. The engine leaves the room and stops capturing, then the shared instance goes; its log
    // folder is noted for the upload. A window that never read the engine (the loudspeaker-only
    // check) still had its stage in the room through the shared instance.
    RtcEngine* engine = w.heldEngine() ? w.heldEngine() : RtcEngine::currentInstance();
    if (engine) {
        m_logFolder = engine->logDirectory();
        engine->setEventListener(nullptr);
        engine->leaveRoom();
        engine->stopMicrophoneCapture();
        engine->stopCameraCapture();
    }
    w.clearEngine();
    RtcEngine::destroySharedInstance();
    // 10. Messaging, and the chat with it.
    QPointer<QuitFarewell> farewell = m_farewell;
    w.imSession()->endSession([farewell] {
        if (farewell) {
            farewell->release();
        }
    });
    w.endChat();
    // 11. Every clock of the window.
    w.classClock()->stop();
    w.remoteShare()->stopClock();
    // 12. The window closes (with its child windows and key watching); the home window comes back.
    w.removeKeyMonitor();
    if (w.isWindowLoaded()) {
        for (QWidget* child : ChildWindows::childWindows(w.window())) {
            ChildWindows::closeChild(w.window(), child);
        }
        w.window()->close();
    }
    if (JK_HomeWindowController* home = w.homeWC(); home && !m_farewell) {
        home->showWindow();
    }
    // 13. No notification reaches the window any more.
    NotificationCenter::defaultCenter()->removeObserver(&w);
    // 14. The log upload. When the application quits it goes at once, and the quit waits for it.
    if (farewell) {
        farewell->hold();
        QTimer::singleShot(0, this, [this, farewell] {
            uploadLog([farewell] {
                if (farewell) {
                    farewell->release();
                }
            });
        });
        return;
    }
    QTimer::singleShot(w.delays().logUpload, this, [this] { uploadLog(); });
}

void LiveLeaving::leaveForQuit(QuitFarewell* farewell) {
    if (m_left) {
        return;
    }
    m_farewell = farewell;
    if (farewell) {
        farewell->hold();
    }
    outClassActionByTeacher(false);
}

void LiveLeaving::uploadLog(std::function<void()> finished) {
    auto* upload = new LiveLogUpload(w.uplaoad(), this);
    if (finished) {
        connect(upload, &LiveLogUpload::finished, this, finished);
    }
    upload->uploadFrom(m_logFolder);
}
