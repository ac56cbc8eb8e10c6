/*
 * Leaves a live class by its various ways out and checks that the teardown runs once and in order.
 * The stage goes before the board, and the engine leaves the room and stops its devices before it
 * is destroyed; the messaging client quits the chat group and logs out. Then a home window that
 * was set comes back, unless the application quits, and the engine's newest logs are uploaded. The
 * fakes record calls as strings, and their positions in the lists prove the order. Tests that quit
 * run a real event loop with a watchdog timer beside it.
 */
#include "LiveClassFixture.h"
#include "LogCredentials.h"
#include "RecordingBoardController.h"
#include "TitleBarClose.h"
#include "chat/JK_ChatWindowController.h"
#include "chat/JK_LiveChatWiring.h"
#include "classroom/JK_AlertWindowController.h"
#include "classroom/JK_ShareDrawWindowController.h"
#include "classroom/LiveClassClock.h"
#include "classroom/LiveImSession.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveOwnShare.h"
#include "classroom/LiveRemoteShare.h"
#include "classroom/LiveWindowView.h"
#include "core/AppDelegate.h"
#include "core/BaseView.h"
#include "core/ChildWindows.h"
#include "core/DialogCover.h"
#include "core/EMRToast.h"
#include "core/GetManager.h"
#include "core/MaskView.h"
#include "core/QuitFarewell.h"
#include "devicecheck/JK_LiveSetViewController.h"
#include "devicecheck/JK_LiveSetWindowController.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_loginOutAlertWindowController.h"
#include "platform/NotificationCenter.h"
#include "support/WindowManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A home window with bare pages, enough to see whether it is on screen. The parent owns it;
// passing the live controller ties its life to the class, so no test deletes it. The lambda makes
// a new page at each call, so the three places do not share one.
JK_HomeWindowController* plainHome(QObject* parent) {
    auto* home = new JK_HomeWindowController(parent);
    const auto page = [](JK_HomeWindowController*) { return new BaseViewController; };
    home->installPages(page, page, page);
    return home;
}

void writeLog(const QString& folder, const QString& name) {
    QFile file(QDir(folder).filePath(name));
    // Inside a helper QVERIFY marks the test as failed but returns only from the helper; the
    // caller runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("log line\n");
}

int requestsTo(const LocalHttpServer& server, const QByteArray& method, const QByteArray& pathStart) {
    int n = 0;
    for (const auto& r : server.requests()) {
        // The condition yields 0 or 1, so the sum counts matches. The path is matched by its
        // start, because an uploaded file adds its own name to it.
        n += r.method == method && r.path.startsWith(pathStart);
    }
    return n;
}

// The service answers the log credential request with credentials for its own object store; the
// rest as the fixture does.
void serveLogUploads(LiveClassFixture& f) {
    // The reply points the uploader back at this same server under /cos, which is why uploads can
    // be counted as PUT requests to /cos/logs/logfile/. The text is built once and captured by
    // value, because the handler runs after this function has returned.
    const QByteArray credentials = logCredentialsReply(f.server.baseUrl() + "/cos");
    f.server.setHandler([credentials](const LocalHttpServer::Request& request) {
        if (request.path == "/api/common/getLogCosCredential") {
            return LocalHttpServer::json(credentials);
        }
        return LocalHttpServer::json(R"({"code":200,"data":{},"msg":"ok"})");
    });
}

int credentialRequests(const LocalHttpServer& server) {
    int n = 0;
    for (const auto& r : server.requests()) {
        n += r.path == "/api/common/getLogCosCredential";
    }
    return n;
}

// No cover of the live window is left on screen without a dialog that holds it.
bool noStrayCover(JK_LiveWindowController* live) {
    for (QWidget* cover : {static_cast<QWidget*>(live->views()->blackMaskView()),
                           static_cast<QWidget*>(live->views()->maskView())}) {
        if (!cover->isVisible()) {
            continue;
        }
        bool held = false;
        for (QWidget* dialog : DialogCover::dialogsOf(cover)) {
            // One visible dialog is enough to justify the cover; one that is still registered but
            // hidden does not count.
            held |= dialog->isVisible();
        }
        if (!held) {
            return false;
        }
    }
    return true;
}

// The class went on screen, or it was left and the home window is on screen.
bool classOnScreenOrLeft(JK_LiveWindowController* live, JK_HomeWindowController* home) {
    return live->leaving()->hasLeft() ? home->window()->isVisible() : live->window()->isVisible();
}

} // namespace

// Each test declares the fixture before the live window, so the window is destroyed first, while
// the fakes it calls still exist.
class TestLiveLeaving : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void removalByTheTeacherTearsDownInOrder();
    void leavingRunsOnce();
    void otherWaysOut_data();
    void otherWaysOut();
    void theExitConfirmation();
    void noLogFilesNoUpload();
    void windowManagerCloseOfTheLiveWindow();
    void windowManagerCloseOfEveryClassWindow_data();
    void windowManagerCloseOfEveryClassWindow();
    void everyWayOutLeavesTheRoomFirst_data();
    void everyWayOutLeavesTheRoomFirst();
    void quittingSaysEveryGoodbyeFirst_data();
    void quittingSaysEveryGoodbyeFirst();
    void quittingWaitsOnlySoLong();
};

void TestLiveLeaving::removalByTheTeacherTearsDownInOrder() {
    LiveClassFixture f;
    QTemporaryDir logs;
    // Three files, so that the upload's limit to the two newest can be seen.
    writeLog(logs.path(), "rtc_1.xlog");
    writeLog(logs.path(), "rtc_2.xlog");
    writeLog(logs.path(), "rtc_3.xlog");
    auto live = f.open(LiveClassFixture::classModel(2));
    JK_HomeWindowController* home = plainHome(live.get());
    live->setHomeWC(home);
    FakeRtcEngine::created()->setLogDirectory(logs.path());
    // The class clock, and below it the share's timer, must be running before the removal, or the
    // later checks that they are gone would prove nothing.
    QTRY_VERIFY(live->classClock()->timer());
    f.seams->share(true, "t_50012");
    QTRY_VERIFY(live->remoteShare()->screenShareTimer());
    f.command("cup", "");

    int removals = 0;
    live->setRemoveByTeacherBlock([&] {
        // A failed check in here leaves only this lambda. The counter is raised first, so the
        // count below still tells how often the block ran.
        ++removals;
        // The opener hears of the removal while the window is open and before the board, the
        // engine and the messaging session are torn down; the stage is already out of the window.
        QVERIFY(live->window()->isVisible());
        // Both states count as out of the window: the stage view already deleted, or still alive
        // without a parent.
        QVERIFY(!f.seams->stageView || !f.seams->stageView->parentWidget());
        QVERIFY(!f.seams->has("board releaseBoardController"));
        QVERIFY(FakeRtcEngine::created());
        QVERIFY(f.im.hasMessageListener(live->imSession()));
        QVERIFY(!f.im.calls().contains("logout"));
    });
    f.seams->clear();
    f.command("removeClassroom", "1");
    QCOMPARE(removals, 1);

    // The countdown is stopped while the stage still exists, and the stage is gone before the
    // board is released. The three calls must be neighbours in the list.
    QCOMPARE(f.seams->calls.mid(f.seams->calls.indexOf("stage stopTeacherCountdown"), 3),
             (QStringList{"stage stopTeacherCountdown", "stage destroyed", "board releaseBoardController"}));
    // This step may come after the command has returned, so it is polled before the rest of the
    // teardown is read.
    QTRY_VERIFY(f.im.calls().contains("deleteMessages:1"));
    const QStringList engine = f.engineCalls();
    const int leave = int(engine.indexOf("leaveRoom"));
    // Greater than 0 and not just found, because the next check starts one entry earlier. That
    // entry removes the event listener, which has to happen before the room is left so that no
    // engine event reaches a class being torn down.
    QVERIFY(leave > 0);
    QCOMPARE(engine.mid(leave - 1, 5),
             (QStringList{"setEventListener 0", "leaveRoom", "stopMicrophoneCapture", "stopCameraCapture",
                          "engine destroyed"}));
    QVERIFY(!live->heldEngine());
    QVERIFY(!f.im.hasMessageListener(live->imSession()));
    QVERIFY(!f.im.hasSessionListener(live->imSession()));
    QVERIFY(f.im.calls().contains("quitGroup:chat_8801"));
    QVERIFY(f.im.calls().contains("logout"));
    QVERIFY(!live->classClock()->timer());
    QVERIFY(!live->classClock()->selfEnterTimer());
    QVERIFY(!live->remoteShare()->screenShareTimer());
    QVERIFY(!live->window()->isVisible());
    QVERIFY(home->window()->isVisible());
    // No observer may remain in the shared centre under these names, or a later post would reach a
    // class that is over.
    QCOMPARE(NotificationCenter::defaultCenter()->observerCount("ResetShareView"), 0);
    QCOMPARE(NotificationCenter::defaultCenter()->observerCount("changeWindow1"), 0);
    // Two seconds later (here shortened): the engine's two newest logs, each with its credentials.
    QTRY_COMPARE(credentialRequests(f.server), 2);
    // A third request, for the oldest file, would show up during this wait.
    QTest::qWait(100);
    QCOMPARE(credentialRequests(f.server), 2);
}

// Four triggers follow one another on a class that the first has already ended. Such events can
// overlap, for example a forced logout just after a removal, and the later ones must find nothing
// left to do.
void TestLiveLeaving::leavingRunsOnce() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    int removals = 0;
    live->setRemoveByTeacherBlock([&removals] { ++removals; });
    live->outClassActionByTeacher(true);
    live->outClassActionByTeacher(true);
    f.seams->back();
    f.im.forceOffline();
    QCOMPARE(removals, 1);
    QCOMPARE(f.im.calls().count("logout"), 1);
    QCOMPARE(f.engineCalls().count("leaveRoom"), 1);
    QCOMPARE(f.seams->count("board releaseBoardController"), 1);
}

// In none of these cases does the teacher remove the student, so the removal block must stay
// silent.
void TestLiveLeaving::otherWaysOut_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("signed in elsewhere") << "kicked";
    QTest::newRow("forced offline") << "forced";
    QTest::newRow("the stage gives up") << "back";
}

void TestLiveLeaving::otherWaysOut() {
    QFETCH(QString, way);
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    int removals = 0;
    live->setRemoveByTeacherBlock([&removals] { ++removals; });
    bool toast = false;
    if (way == "kicked") {
        // The toast goes to the key window of that moment.
        live->window()->activateWindow();
        QApplication::setActiveWindow(live->window());
        f.im.kickOffline();
        for (EMRToast* t : live->window()->findChildren<EMRToast*>()) {
            toast |= t->contentLabel()->text() == QStringLiteral("异地登录");
        }
        QVERIFY(toast);
    } else if (way == "forced") {
        f.im.forceOffline();
    } else {
        f.seams->back();
    }
    QVERIFY(live->leaving()->hasLeft());
    QCOMPARE(removals, 0);
    QVERIFY(!live->window()->isVisible());
}

void TestLiveLeaving::theExitConfirmation() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    live->maxsizeClilck();
    // A bare attached window is enough to show that the exit click closes what is attached before
    // it puts up the confirmation.
    auto* child = new QWidget;
    ChildWindows::attach(live->window(), child);
    live->views()->outClassBtn->click();
    JK_AlertWindowController* alert = live->alertWC();
    QVERIFY(alert);
    QVERIFY(ChildWindows::isAttached(live->window(), alert->window()));
    QVERIFY(!ChildWindows::isAttached(live->window(), child));
    QVERIFY(!child->isVisible());
    QVERIFY(live->views()->blackMaskView()->isVisible());
    QVERIFY(f.seams->has("board setAlertWC 1"));
    QTRY_COMPARE(alert->textLabel()->text(), QStringLiteral("是否确定退出课堂?"));
    QVERIFY(alert->cancelBtn()->isVisible());
    const QRect frame = live->window()->geometry();
    // The 300 x 150 alert is centred on the 1280 x 720 window: 490 to the right of its corner and
    // 285 below it.
    QCOMPARE(alert->window()->pos(), QPoint(frame.x() + (1280 - 300) / 2, frame.y() + (720 - 150) / 2));

    // Cancel: the class goes on.
    QPointer<QWidget> alertWindow = alert->window();
    alert->cancelBtn()->click();
    QVERIFY(!live->views()->blackMaskView()->isVisible());
    QVERIFY(!live->alertWC());
    // Closing may delete the alert's window, so it is held through a QPointer, and deleted and
    // hidden are both accepted.
    QVERIFY(!alertWindow || !alertWindow->isVisible());
    QVERIFY(!live->leaving()->hasLeft());

    // Closed through the title bar: as cancelled, nothing stays behind.
    live->views()->outClassBtn->click();
    QTRY_VERIFY(live->alertWC() && live->alertWC()->cancelBtn()->isVisible());
    alertWindow = live->alertWC()->window();
    closeFromTitleBar(alertWindow);
    QTRY_VERIFY(!live->alertWC());
    QVERIFY(!live->views()->blackMaskView()->isVisible());
    QVERIFY(!alertWindow || !alertWindow->isVisible());
    QVERIFY(!live->leaving()->hasLeft());

    live->views()->outClassBtn->click();
    QTRY_VERIFY(live->alertWC() && live->alertWC()->sureBtn()->isVisible());
    live->alertWC()->sureBtn()->click();
    QVERIFY(live->leaving()->hasLeft());
    delete child;
}

void TestLiveLeaving::noLogFilesNoUpload() {
    LiveClassFixture f;
    QTemporaryDir empty;
    auto live = f.open(LiveClassFixture::classModel(1));
    FakeRtcEngine::created()->setLogDirectory(empty.path());
    live->outClassActionByTeacher(false);
    // That nothing is sent can only be shown by waiting; four times the upload delay is well past
    // the moment a request would have come.
    QTest::qWait(LiveClassFixture::shortDelays().logUpload * 4);
    QCOMPARE(credentialRequests(f.server), 0);
}

void TestLiveLeaving::windowManagerCloseOfTheLiveWindow() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    JK_HomeWindowController* home = plainHome(live.get());
    live->setHomeWC(home);
    // The plain pointer is read again after the class is left, so the test relies on leaving to
    // hide the window and not to delete it.
    QWidget* window = live->window();

    // The window manager's close asks as the exit button does; the window stays meanwhile.
    WindowManager::close(window);
    QVERIFY(window->isVisible());
    QTRY_VERIFY(live->alertWC() && live->alertWC()->cancelBtn()->isVisible());
    QCOMPARE(live->alertWC()->textLabel()->text(), QStringLiteral("是否确定退出课堂?"));
    QVERIFY(ChildWindows::isAttached(window, live->alertWC()->window()));
    QVERIFY(live->views()->blackMaskView()->isVisible());

    // Cancelled: the class goes on, on screen.
    live->alertWC()->cancelBtn()->click();
    QVERIFY(!live->leaving()->hasLeft());
    QVERIFY(window->isVisible());
    QVERIFY(!live->views()->blackMaskView()->isVisible());
    QVERIFY(!f.im.calls().contains("logout"));

    // Confirmed: the class is left and the home window comes back.
    WindowManager::close(window);
    QTRY_VERIFY(live->alertWC() && live->alertWC()->sureBtn()->isVisible());
    live->alertWC()->sureBtn()->click();
    QVERIFY(live->leaving()->hasLeft());
    QVERIFY(!window->isVisible());
    QVERIFY(home->window()->isVisible());
    QVERIFY(f.engineCalls().contains("leaveRoom"));
    QVERIFY(f.im.calls().contains("logout"));
}

void TestLiveLeaving::windowManagerCloseOfEveryClassWindow_data() {
    QTest::addColumn<QString>("which");
    QTest::newRow("exit confirmation") << "confirmation";
    QTest::newRow("settings window") << "settings";
    QTest::newRow("floating chat window") << "chat";
    QTest::newRow("picture viewer") << "picture";
    QTest::newRow("own-share strip") << "strip";
    QTest::newRow("own-share drawing overlay") << "overlay";
    QTest::newRow("own-share stop confirmation") << "stop";
}

// Each row brings up one window, closes it as the window manager would, and then asks the same of
// them all: no cover left without its dialog, and the class still going on. The closed window
// itself differs: the strip and the overlay stay and ask, the others go.
void TestLiveLeaving::windowManagerCloseOfEveryClassWindow() {
    QFETCH(QString, which);
    LiveClassFixture f;
    RecordingBoardFactory boards;
    JK_LiveModelPtr model = LiveClassFixture::classModel(2);
    model->setOpenPainting(true);
    auto live = f.open(model);
    JK_HomeWindowController* home = plainHome(live.get());
    live->setHomeWC(home);
    // The factory lives on the stack, so the shared pointer gets a deleter that does nothing; the
    // default one would try to delete it. It is declared before the live window and so outlives
    // it.
    live->ownShare()->setOverlayBoardFactory(std::shared_ptr<BoardFactory>(&boards, [](BoardFactory*) {}));
    // These three rows need a running own share, which is started first: the request comes in as a
    // command, the student accepts it, and the test waits for the drawing overlay and the strip's
    // bar.
    const bool sharing = which == "strip" || which == "overlay" || which == "stop";
    if (sharing) {
        f.command("students_share", "", "startSharingRequest");
        live->ownShare()->acceptButton()->click();
        QTRY_VERIFY(live->shareDrawView() && live->views()->shareSelfNavView->isVisible());
    }

    QWidget* target = nullptr;
    if (which == "confirmation") {
        live->views()->outClassBtn->click();
        QTRY_VERIFY(live->alertWC());
        target = live->alertWC()->window();
    } else if (which == "settings") {
        live->views()->setBtn->click();
        QVERIFY(live->setWindowController());
        target = live->setWindowController()->window();
    } else if (which == "chat") {
        live->messageClick();
        target = live->chat()->chatWindowController()->window();
    } else if (which == "picture") {
        live->chat()->openChatImage(QStringLiteral("https://static.example.com/pic/1.png"));
        target = live->chat()->bigImageWindowController()->window();
    } else if (which == "strip") {
        // During an own share the live window itself serves as the strip, so closing the strip
        // means closing the live window.
        target = live->window();
    } else if (which == "overlay") {
        target = live->shareDrawView()->window();
    } else {
        live->views()->shareSelfStopBtn->click();
        QVERIFY(live->loginOutWC());
        target = live->loginOutWC()->window();
    }
    QTRY_VERIFY(target->isVisible());
    // The target may be deleted by its close, so from there on only the QPointer is read.
    QPointer<QWidget> closed(target);
    WindowManager::close(target);

    if (which == "strip") {
        // The strip's close is the exit button's: the confirmation, just below the strip.
        QTRY_VERIFY(live->alertWC() && live->alertWC()->window()->isVisible());
        QVERIFY(live->window()->isVisible());
        // QRect's bottom() is the last row inside the frame, hence the + 1 before the gap.
        QCOMPARE(live->alertWC()->window()->y(),
                 live->window()->frameGeometry().bottom() + 1 + LiveOwnShare::kConfirmGap);
        live->alertWC()->cancelBtn()->click();
        QVERIFY(live->state().isShareSelf);
    } else if (which == "overlay") {
        // The overlay stays while the share goes on; its close asks to end the share.
        QTRY_VERIFY(live->loginOutWC() && live->loginOutWC()->window()->isVisible());
        QVERIFY(closed && closed->isVisible());
        QVERIFY(live->state().isShareSelf);
    } else {
        QTRY_VERIFY(!closed || !closed->isVisible());
    }
    QTRY_VERIFY(noStrayCover(live.get()));
    QVERIFY(classOnScreenOrLeft(live.get(), home));
    QVERIFY(!live->leaving()->hasLeft());
}

void TestLiveLeaving::everyWayOutLeavesTheRoomFirst_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("the exit button, confirmed") << "exit";
    QTest::newRow("the window manager's close, confirmed") << "window manager";
    QTest::newRow("removed by the teacher") << "removal";
    QTest::newRow("the teacher's countdown ran out") << "countdown";
    QTest::newRow("signed in elsewhere") << "kicked";
    QTest::newRow("the service ended the session (-1002)") << "session";
    QTest::newRow("the application quits") << "quit";
}

void TestLiveLeaving::everyWayOutLeavesTheRoomFirst() {
    QFETCH(QString, way);
    LiveClassFixture f;
    // Only the hand-raise request is answered with -1002, which ends the session; the other
    // answers report success, so the class opens normally in each row. The server time is read
    // from the fixture at each request, because f is captured by reference.
    f.server.setHandler([&f](const LocalHttpServer::Request& request) {
        if (request.path == "/api/student/handsRaised") {
            return LocalHttpServer::json(R"({"code":-1002,"data":"","msg":"请重新登录"})");
        }
        if (request.path == "/api/common/selectServerTime") {
            return LocalHttpServer::json(
                QJsonDocument(QJsonObject{{"code", 200}, {"msg", "ok"}, {"data", double(f.serverTime)}})
                    .toJson());
        }
        return LocalHttpServer::json(R"({"code":200,"data":{},"msg":"ok"})");
    });
    auto live = f.open(LiveClassFixture::classModel(2));
    // The end of a session can take the home window's controller with it, so it is held through a
    // QPointer and a null one is accepted below.
    QPointer<JK_HomeWindowController> home = plainHome(live.get());
    live->setHomeWC(home);
    // Hidden beforehand, so that seeing it later proves that leaving the class brought it back.
    home->window()->hide();

    // What anyone shown after the class finds: the room left, the devices off, the messaging out.
    bool leftFirst = false;
    QObject watcher;
    NotificationCenter::defaultCenter()->addObserver(
        &watcher, GetManager::kSessionEndedNotification, [&](const Notification&) {
            // Both lists are read inside the notification, at the moment others hear that the
            // session has ended. Read afterwards, they would not show whether the class was left
            // first.
            const QStringList engine = f.engineCalls();
            leftFirst = engine.contains("leaveRoom") && f.im.calls().contains("logout");
        });
    AppDelegate delegate;
    if (way == "exit" || way == "window manager") {
        if (way == "exit") {
            live->views()->outClassBtn->click();
        } else {
            WindowManager::close(live->window());
        }
        QTRY_VERIFY(live->alertWC() && live->alertWC()->sureBtn()->isVisible());
        live->alertWC()->sureBtn()->click();
    } else if (way == "removal") {
        f.command("removeClassroom", "1");
    } else if (way == "countdown") {
        f.seams->back();
    } else if (way == "kicked") {
        f.im.kickOffline();
    } else if (way == "session") {
        live->riseHandClick();
        QTRY_VERIFY(live->leaving()->hasLeft());
        QVERIFY(leftFirst);
    } else {
        // Called directly, without an event loop: the termination hook alone has to make the class
        // leave.
        delegate.applicationWillTerminate();
    }
    QTRY_VERIFY(live->leaving()->hasLeft());
    const QStringList engine = f.engineCalls();
    QVERIFY(engine.contains("leaveRoom"));
    QVERIFY(engine.contains("stopMicrophoneCapture"));
    QVERIFY(engine.contains("stopCameraCapture"));
    QVERIFY(f.im.calls().contains("quitGroup:chat_8801"));
    QVERIFY(f.im.calls().contains("logout"));
    QVERIFY(!live->window()->isVisible());
    if (way == "session") {
        // The home window the class brought back goes with the session.
        QTRY_VERIFY(!home || !home->window()->isVisible());
    } else if (way != "quit") {
        QVERIFY(home->window()->isVisible());
    }
}

void TestLiveLeaving::quittingSaysEveryGoodbyeFirst_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("termination signal, twice") << "signal";
    QTest::newRow("the desktop's quit (log-out)") << "desktop";
    QTest::newRow("the main window's close") << "close";
    QTest::newRow("an exit of its own") << "exit";
}

// The application quits during a class: the class leaves the room, stops the camera and the
// microphone, leaves its chat group, logs out and uploads the engine's logs while the engine and
// everything else it uses are still there; then the application ends with status 0. An exit that
// did not ask first still gets the goodbyes, and the engine destroyed meanwhile is not touched.
void TestLiveLeaving::quittingSaysEveryGoodbyeFirst() {
    QFETCH(QString, way);
    LiveClassFixture f;
    serveLogUploads(f);
    // The folder gets a single log file, so exactly one upload is expected at the quit.
    QTemporaryDir logs;
    writeLog(logs.path(), "rtc_1.xlog");
    auto live = f.open(LiveClassFixture::classModel(2));
    FakeRtcEngine::created()->setLogDirectory(logs.path());

    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    // What had happened when the application was about to quit.
    QStringList engineAtQuit;
    QStringList imAtQuit;
    // -1 is no possible count, so a quit that was never announced cannot pass the check on
    // uploads.
    int uploadsAtQuit = -1;
    QObject quitWatch; // the watch goes with this test: a later quit must not reach it
    // The lists are copied when the loop is about to end. Set against their state after exec(),
    // the copies separate goodbyes finished in time from those made up for afterwards.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &quitWatch, [&] {
        engineAtQuit = f.engineCalls();
        imAtQuit = f.im.calls();
        uploadsAtQuit = requestsTo(f.server, "PUT", "/cos/logs/logfile/");
    });
    // exec() blocks, so the quit has to be queued before it; with a delay of 0 it runs as soon as
    // the loop turns.
    QTimer::singleShot(0, &quitWatch, [&] {
        if (way == "signal") {
            delegate.terminate();
            // The second request follows in the same turn of the loop and must neither cut the
            // goodbyes short nor repeat them.
            delegate.terminate();
        } else if (way == "desktop") {
            QCoreApplication::quit();
        } else if (way == "close") {
            delegate.window()->close();
        } else {
            QCoreApplication::exit(0);
        }
    });
    // A quit that hangs is ended with status 2 after 30 seconds, so the check on exec() fails
    // instead of the run blocking for good.
    QTimer::singleShot(30000, &quitWatch, [] { QCoreApplication::exit(2); });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(QCoreApplication::exec(), 0);
    delegate.applicationWillTerminate(); // as the program does once its event loop is over
    qInfo("%s: over after %lld ms", qPrintable(way), clock.elapsed());

    QVERIFY(live->leaving()->hasLeft());
    QVERIFY(f.im.calls().contains("quitGroup:chat_8801"));
    QVERIFY(f.im.calls().contains("logout"));
    // applicationWillTerminate() also runs after a quit that has already said its goodbyes, and
    // must not log out a second time.
    QCOMPARE(f.im.calls().count("logout"), 1);
    const QStringList engine = f.engineCalls();
    const qsizetype destroyed = engine.indexOf("engine destroyed");
    QVERIFY2(destroyed >= 0, qPrintable(engine.join('\n')));
    // Nothing reached the engine once it was destroyed.
    QCOMPARE(engine.size() - 1, destroyed);
    if (way == "exit") {
        return; // the engine went with the event loop, before the goodbyes
    }
    // The goodbyes were over before the application quit, the engine's last of all.
    const qsizetype leave = engineAtQuit.indexOf("leaveRoom");
    QVERIFY2(leave >= 0, qPrintable(engineAtQuit.join('\n')));
    QCOMPARE(engineAtQuit.mid(leave, 4),
             (QStringList{"leaveRoom", "stopMicrophoneCapture", "stopCameraCapture", "engine destroyed"}));
    QVERIFY(imAtQuit.contains("quitGroup:chat_8801"));
    QVERIFY(imAtQuit.contains("logout"));
    QCOMPARE(uploadsAtQuit, 1);
}

// A goodbye that never ends (a messaging server that does not answer the logout) holds the quit
// up for AppDelegate::kFarewellMs, no longer.
void TestLiveLeaving::quittingWaitsOnlySoLong() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    QuitFarewell* farewell = nullptr;
    QObject holder;
    NotificationCenter::defaultCenter()->addObserver(&holder, QuitFarewell::kQuitNotification,
                                                     [&](const Notification& n) {
                                                         // The notification carries the farewell as its
                                                         // object. One hold without a release keeps it from
                                                         // finishing, so only the time limit can end the
                                                         // wait.
                                                         farewell = qobject_cast<QuitFarewell*>(n.object);
                                                         farewell->hold(); // and never released
                                                     });
    QObject quitWatch;
    QTimer::singleShot(0, &quitWatch, [&] { delegate.terminate(); });
    // The watchdog is tied to the limit: if the hold had no end, the loop would stop with status 2
    // after four times kFarewellMs and the check on exec() would fail.
    QTimer::singleShot(AppDelegate::kFarewellMs * 4, &quitWatch, [] { QCoreApplication::exit(2); });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(QCoreApplication::exec(), 0);
    const qint64 took = clock.elapsed();
    qInfo("quit held up for %lld ms", took);
    QVERIFY(farewell);
    // The lower bound shows that the hold was respected; the status 0 above shows that the quit
    // came before the watchdog.
    QVERIFY(took >= AppDelegate::kFarewellMs);
    // The goodbye that never ends belongs to the observer; the class must still have finished its
    // own.
    QVERIFY(f.im.calls().contains("logout"));
    QVERIFY(live->leaving()->hasLeft());
}

QTEST_MAIN(TestLiveLeaving)
#include "tst_liveleaving.moc"
