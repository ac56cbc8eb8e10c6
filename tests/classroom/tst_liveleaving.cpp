#include "LiveClassFixture.h"
#include "TitleBarClose.h"
#include "classroom/JK_AlertWindowController.h"
#include "classroom/LiveClassClock.h"
#include "classroom/LiveImSession.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveRemoteShare.h"
#include "classroom/LiveWindowView.h"
#include "core/ChildWindows.h"
#include "core/EMRToast.h"
#include "core/MaskView.h"
#include "home/JK_HomeWindowController.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

JK_HomeWindowController* plainHome(QObject* parent) {
    auto* home = new JK_HomeWindowController(parent);
    const auto page = [](JK_HomeWindowController*) { return new BaseViewController; };
    home->installPages(page, page, page);
    return home;
}

void writeLog(const QString& folder, const QString& name) {
    QFile file(QDir(folder).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("log line\n");
}

int credentialRequests(const LocalHttpServer& server) {
    int n = 0;
    for (const auto& r : server.requests()) {
        n += r.path == "/api/common/getLogCosCredential";
    }
    return n;
}

} // namespace

class TestLiveLeaving : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void removalByTheTeacherTearsDownInOrder();
    void leavingRunsOnce();
    void otherWaysOut_data();
    void otherWaysOut();
    void theExitConfirmation();
    void noLogFilesNoUpload();
};

void TestLiveLeaving::removalByTheTeacherTearsDownInOrder() {
    LiveClassFixture f;
    QTemporaryDir logs;
    writeLog(logs.path(), "rtc_1.xlog");
    writeLog(logs.path(), "rtc_2.xlog");
    writeLog(logs.path(), "rtc_3.xlog");
    auto live = f.open(LiveClassFixture::classModel(2));
    JK_HomeWindowController* home = plainHome(live.get());
    live->setHomeWC(home);
    FakeRtcEngine::created()->setLogDirectory(logs.path());
    QTRY_VERIFY(live->classClock()->timer());
    f.seams->share(true, "t_50012");
    QTRY_VERIFY(live->remoteShare()->screenShareTimer());
    f.command("cup", "");

    int removals = 0;
    live->setRemoveByTeacherBlock([&] {
        ++removals;
        // The opener hears of the removal while the window is open and before the board, the
        // engine and the messaging session are torn down; the stage is already out of the window.
        QVERIFY(live->window()->isVisible());
        QVERIFY(!f.seams->stageView || !f.seams->stageView->parentWidget());
        QVERIFY(!f.seams->has("board releaseBoardController"));
        QVERIFY(FakeRtcEngine::created());
        QVERIFY(f.im.hasMessageListener(live->imSession()));
        QVERIFY(!f.im.calls().contains("logout"));
    });
    f.seams->clear();
    f.command("removeClassroom", "1");
    QCOMPARE(removals, 1);

    QCOMPARE(f.seams->calls.mid(f.seams->calls.indexOf("stage stopTeacherCountdown"), 3),
             (QStringList{"stage stopTeacherCountdown", "stage destroyed", "board releaseBoardController"}));
    QTRY_VERIFY(f.im.calls().contains("deleteMessages:1"));
    const QStringList engine = f.engineCalls();
    const int leave = int(engine.indexOf("leaveRoom"));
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
    QCOMPARE(NotificationCenter::defaultCenter()->observerCount("ResetShareView"), 0);
    QCOMPARE(NotificationCenter::defaultCenter()->observerCount("changeWindow1"), 0);
    // Two seconds later (here shortened): the engine's two newest logs, each with its credentials.
    QTRY_COMPARE(credentialRequests(f.server), 2);
    QTest::qWait(100);
    QCOMPARE(credentialRequests(f.server), 2);
}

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
    QCOMPARE(alert->window()->pos(), QPoint(frame.x() + (1280 - 300) / 2, frame.y() + (720 - 150) / 2));

    // Cancel: the class goes on.
    QPointer<QWidget> alertWindow = alert->window();
    alert->cancelBtn()->click();
    QVERIFY(!live->views()->blackMaskView()->isVisible());
    QVERIFY(!live->alertWC());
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
    QTest::qWait(LiveClassFixture::shortDelays().logUpload * 4);
    QCOMPARE(credentialRequests(f.server), 0);
}

QTEST_MAIN(TestLiveLeaving)
#include "tst_liveleaving.moc"
