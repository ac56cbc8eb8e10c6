/*
 * Opens the live window on recording neighbours with fake messaging, engine and server behind the
 * fixture, and checks what happens from opening to entering and while the class runs. Control goes
 * one way: a test opens the window behind the device check, enters through it, then plays the
 * stage by calling the seams' teacherLeave or network, and reads the outcome from the window's
 * state, its buttons, the recorded seam calls and the sent messages. Opening must leave room and
 * messaging untouched; entering starts both. Login, reports and some label changes arrive through
 * the event loop, so those are polled with the QTRY macros before anything that depends on them is
 * read.
 */
#include "LiveClassFixture.h"
#include "chat/JK_LiveChatWiring.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveWindowView.h"
#include "core/ChildWindows.h"
#include "core/MaskView.h"
#include "devicecheck/JK_AuditorLiveDeviceTestWindowController.h"
#include "devicecheck/JK_LiveDeviceTestWindowController.h"
#include "platform/UserDefaults.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// QtTest runs each private slot as a test; a slot whose name ends in _data supplies the rows for
// the slot of the same name without the suffix. Each test builds its own fixture, so no state
// passes from one to the next.
class TestLiveOpening : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensBehindTheCheck_data();
    void opensBehindTheCheck();
    void enteringStartsTheRoomAndTheSession_data();
    void enteringStartsTheRoomAndTheSession();
    void aFailedLoginIsShown();
    void teacherPresenceDrivesTheHandAndTheReport();
    void theReportWaitsForTheLogin_data();
    void theReportWaitsForTheLogin();
    void theReportGoesAlsoWithoutRosterEntry();
    void networkFigure_data();
    void networkFigure();
    void escapeRestoresOnlyAMaximisedWindow();
    void onlyAMovableWindowIsDraggedByItsBackground();
    void boardSettingsFollowTheEntry();
};

// Each row gives the model's layout and student type, then the resulting window type and whether
// the board sits in the background view on opening. Layouts 1 to 5 keep their number and 0 becomes
// 4; the board is attached for 2 and 3 alone.
void TestLiveOpening::opensBehindTheCheck_data() {
    QTest::addColumn<qint64>("layout");
    QTest::addColumn<qint64>("studentType");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<bool>("boardAttached");
    QTest::newRow("1") << qint64(1) << qint64(1) << qint64(1) << false;
    QTest::newRow("2") << qint64(2) << qint64(1) << qint64(2) << true;
    QTest::newRow("3") << qint64(3) << qint64(1) << qint64(3) << true;
    QTest::newRow("4, auditor") << qint64(4) << qint64(2) << qint64(4) << false;
    QTest::newRow("5 keeps 5") << qint64(5) << qint64(0) << qint64(5) << false;
    QTest::newRow("0 is 4") << qint64(0) << qint64(1) << qint64(4) << false;
}

void TestLiveOpening::opensBehindTheCheck() {
    QFETCH(qint64, layout);
    QFETCH(qint64, studentType);
    QFETCH(qint64, type);
    QFETCH(bool, boardAttached);
    LiveClassFixture f;
    JK_LiveModelPtr model = LiveClassFixture::classModel(layout);
    model->setClassStudentType(studentType);
    auto live = f.open(model, false);

    QCOMPARE(live->state().type, type);
    QCOMPARE(live->state().lastType, type);
    // The remembered layout is the model's raw value, not the resolved type: in the row "0 is 4"
    // the type is 4 while this state reads "0".
    QCOMPARE(live->state().lastLayoutModel.state(), QString::number(layout));
    QCOMPARE(live->state().lastMainSpeakerModel.state(), QString::fromLatin1(LiveClassFixture::kTeacher));
    QVERIFY(live->chat()->isChatVCHidden());
    QVERIFY(live->state().isSetHidden);
    QVERIFY(live->state().isMaxSize);
    QVERIFY(live->state().teacherLeaved);
    QCOMPARE(UserDefaults::stringValue("ownerAccount"), QString::fromLatin1(LiveClassFixture::kTeacher));
    QCOMPARE(UserDefaults::stringValue("teacherHeadPic"), model->headPic());

    LiveWindowView* view = live->views();
    QCOMPARE(f.seams->stageView->parentWidget(), view->backgroundImageView);
    // The null test comes first because in some layouts there may be no board view at all; that
    // counts as not attached, the same as a board with another parent.
    QCOMPARE(f.seams->boardView && f.seams->boardView->parentWidget() == view->backgroundImageView,
             boardAttached);
    QVERIFY(f.seams->has("stage setStudentListArray 3"));
    QVERIFY(f.seams->has("stage setOpenRapidMode 0"));
    QVERIFY(!view->handBtn->isEnabled());
    // The message button depends on the resolved type, so it is disabled for layout 0 as well as
    // for 4.
    QCOMPARE(view->messageBtn->isEnabled(), type != 4);

    // Behind the check: the dark cover, the check attached; no room, no messaging yet.
    QVERIFY(view->blackMaskView()->isVisible());
    PreClassCheckWindow* check = live->deviceTestWC();
    // A failed QVERIFY returns from the test, which keeps the lines below from using a null check
    // window.
    QVERIFY(check);
    QVERIFY(ChildWindows::isAttached(live->window(), check->window()));
    // A regular student gets the full check with the engine, anyone else the loudspeaker-only one.
    auto* full = qobject_cast<JK_LiveDeviceTestWindowController*>(check);
    QCOMPARE(full != nullptr, studentType == 1);
    // The engine comparison applies to the full check; for the other student types full is null
    // and the first half already passes.
    QVERIFY(!full || full->trtcEngine() == RtcEngine::currentInstance());
    QCOMPARE(qobject_cast<JK_AuditorLiveDeviceTestWindowController*>(check) != nullptr, studentType != 1);
    QVERIFY(!f.seams->count("stage setModel"));
    // No messaging call of any kind may have been made, login included: it belongs to entering, as
    // the next test shows.
    QVERIFY(f.im.calls().isEmpty());
    // The class clock asked for the service's time.
    QTRY_VERIFY(std::any_of(f.server.requests().cbegin(), f.server.requests().cend(),
                            [](const auto& r) { return r.path == "/api/common/selectServerTime"; }));
}

// Layout 4 starts the board on entry although the opening test finds none attached for it; layouts
// 1 and 5 go without one.
void TestLiveOpening::enteringStartsTheRoomAndTheSession_data() {
    QTest::addColumn<qint64>("layout");
    QTest::addColumn<bool>("boardStarted");
    QTest::newRow("1") << qint64(1) << false;
    QTest::newRow("2") << qint64(2) << true;
    QTest::newRow("3") << qint64(3) << true;
    QTest::newRow("4") << qint64(4) << true;
    QTest::newRow("5") << qint64(5) << false;
}

void TestLiveOpening::enteringStartsTheRoomAndTheSession() {
    QFETCH(qint64, layout);
    QFETCH(bool, boardStarted);
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(layout), false);
    // Entering may destroy the check window or just hide it. The QPointer turns null in the first
    // case, so the check further down can accept both without touching a deleted widget.
    QPointer<QWidget> check = live->deviceTestWC()->window();
    f.enter();

    QVERIFY(!live->views()->blackMaskView()->isVisible());
    QVERIFY(!check || !check->isVisible());
    QVERIFY(f.seams->has("stage setModel 8801"));
    QVERIFY(f.im.isInitialised());
    QCOMPARE(f.im.appId(), 20240001);
    QCOMPARE(f.im.config().logLevel, 3);
    QVERIFY(f.im.calls().contains("login:100231"));
    // The device report, with the child's name from the roster.
    QTRY_COMPARE(f.sentToTeacher().size(), 1);
    const QJsonObject report = f.sentToTeacher().first();
    QCOMPARE(report.value("modules").toString(), QStringLiteral("studentsDevice"));
    QCOMPARE(report.value("data").toObject().value("name").toString(), QStringLiteral("王小明"));
    QCOMPARE(report.value("data").toObject().value("id").toString(), QStringLiteral("100231"));
    QVERIFY(f.im.calls().contains(QStringLiteral("markConversationRead:") + LiveClassFixture::kTeacher));
    QCOMPARE(f.seams->has("board setIsInitBoard 1"), boardStarted);
    QCOMPARE(f.seams->has("board setModel"), boardStarted);
    // Entering does not count as the teacher being there: the state stays "left" and the hand
    // disabled until the stage reports an arrival.
    QVERIFY(live->state().teacherLeaved);
    QVERIFY(!live->views()->handBtn->isEnabled());
}

void TestLiveOpening::aFailedLoginIsShown() {
    LiveClassFixture f;
    // The failure is armed before the window opens, so the login that entering starts meets it.
    // The code 6017 must come back in the message text.
    f.im.failNext(FakeImClient::Operation::Login, 6017);
    auto live = f.open(LiveClassFixture::classModel(2), false);
    live->deviceTestWC()->enterClick();
    QTRY_VERIFY(live->window()->findChild<QMessageBox*>());
    QCOMPARE(live->window()->findChild<QMessageBox*>()->text(), QStringLiteral("im登录失败6017"));
    // The message box marks the end of the login attempt, so from here the absence of a group
    // join, a board start and a report means something.
    QVERIFY(!f.im.calls().contains("joinGroup:chat_8801"));
    QVERIFY(!f.seams->has("board setIsInitBoard 1"));
    QVERIFY(f.sentToTeacher().isEmpty());
}

void TestLiveOpening::teacherPresenceDrivesTheHandAndTheReport() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    // The login's own report has to be in first; otherwise the count of 2 below could not be put
    // down to the teacher's arrival.
    QTRY_COMPARE(f.sentToTeacher().size(), 1);
    QPushButton* hand = live->views()->handBtn;

    f.seams->teacherLeave(false);
    QVERIFY(!live->state().teacherLeaved);
    QVERIFY(hand->isEnabled());
    QTRY_COMPARE(f.sentToTeacher().size(), 2);
    QCOMPARE(f.sentToTeacher().last().value("modules").toString(), QStringLiteral("studentsDevice"));

    f.seams->teacherLeave(true);
    QVERIFY(live->state().teacherLeaved);
    QVERIFY(!hand->isEnabled());

    // Without hand raising the teacher's arrival leaves the button disabled.
    live->model()->setOpenHandsRaised(false);
    f.seams->teacherLeave(false);
    QVERIFY(!hand->isEnabled());
}

void TestLiveOpening::theReportWaitsForTheLogin_data() {
    QTest::addColumn<bool>("loginFails");
    QTest::addColumn<int>("reports");
    QTest::newRow("logged in: the login's report, once") << false << 1;
    QTest::newRow("the login fails: none") << true << 0;
}

// The stage sees the teacher in the room before the messaging login is over: no report goes out
// without a login (it would fail with 6014); the login's own report is the one the teacher gets.
void TestLiveOpening::theReportWaitsForTheLogin() {
    QFETCH(bool, loginFails);
    QFETCH(int, reports);
    LiveClassFixture f;
    if (loginFails) {
        f.im.failNext(FakeImClient::Operation::Login, 6017);
    }
    auto live = f.open(LiveClassFixture::classModel(2), false);
    live->deviceTestWC()->enterClick();
    // No event loop runs between enterClick and this call, which is what puts the arrival ahead of
    // the login's result.
    f.seams->teacherLeave(false); // the login is still under way
    if (loginFails) {
        QTRY_VERIFY(live->window()->findChild<QMessageBox*>());
    } else {
        QTRY_VERIFY(f.im.joinedGroups().contains(QStringLiteral("chat_8801")));
    }
    // A surplus report could come after the awaited event, and a polling check would stop at the
    // first match. The pause gives it time to show up before the counts are taken.
    QTest::qWait(50);
    const QString teacher = QString::fromLatin1(LiveClassFixture::kTeacher);
    // The recorded calls count attempts, the sent list shows their results. Together they rule out
    // a report that was tried too early and failed: one attempt with result 0 after a login, none
    // without.
    QCOMPARE(f.im.calls().count(QStringLiteral("sendPeerCustomMessage:") + teacher), reports);
    for (const FakeImClient::Sent& sent : f.im.sent()) {
        QCOMPARE(sent.resultCode, 0);
    }
    QCOMPARE(f.sentToTeacher().size(), reports);
    // Once logged in, the teacher's arrival sends the report again, as it always does.
    if (!loginFails) {
        // Going out and coming back makes a fresh arrival, which adds one report to the login's: 1
        // + 1 = 2.
        f.seams->teacherLeave(true);
        f.seams->teacherLeave(false);
        QTRY_COMPARE(f.sentToTeacher().size(), 2);
    }
}

void TestLiveOpening::theReportGoesAlsoWithoutRosterEntry() {
    LiveClassFixture f;
    // The window is built by hand here to give it an empty roster. The recording neighbours and
    // short delays are set before showWindow, and enter is told which window to use.
    auto live = std::make_unique<JK_LiveWindowController>();
    live->setNeighbours(recordingNeighbours(f.seams));
    live->delays() = LiveClassFixture::shortDelays();
    live->setModel(LiveClassFixture::classModel(1));
    live->setStudentListArray(JKHomeCourseStudentList{});
    live->showWindow();
    f.enter(live.get());
    QTRY_COMPARE(f.sentToTeacher().size(), 1);
    const QJsonValue name = f.sentToTeacher().first().value("data").toObject().value("name");
    // A missing key would also read as an empty string through toString, so the type is checked
    // first: the name must be present and empty.
    QVERIFY(name.isString());
    QCOMPARE(name.toString(), QString());
}

// The rows sit on the edges of the bands: up to 99 is green, 100 to 300 yellow, from 301 red. A
// figure that is not a number is shown without "ms" and in red.
void TestLiveOpening::networkFigure_data() {
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tint");
    QTest::newRow("99") << "99"
                        << "99ms"
                        << "#4DC975";
    QTest::newRow("100") << "100"
                         << "100ms"
                         << "#FFE346";
    QTest::newRow("300") << "300"
                         << "300ms"
                         << "#FFE346";
    QTest::newRow("301") << "301"
                         << "301ms"
                         << "#FF0000";
    QTest::newRow("unusable") << "不可用"
                              << "不可用"
                              << "#FF0000";
}

void TestLiveOpening::networkFigure() {
    QFETCH(QString, figure);
    QFETCH(QString, text);
    QFETCH(QString, tint);
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    f.seams->network(figure);
    QTRY_COMPARE(live->views()->wifiStatusBtn->text(), text);
    // The tint is compared without polling, so it has to be in place by the time the new text is.
    QCOMPARE(live->views()->wifiStatusBtn->property("tint").toString(), tint);
}

void TestLiveOpening::escapeRestoresOnlyAMaximisedWindow() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    QVERIFY(live->state().isMaxSize);
    QVERIFY(!live->state().isMovable);
    // Clearing the record drops the calls made while opening, so the flags found below stem from
    // the key press.
    f.seams->clear();

    QTest::keyClick(live->window()->windowHandle(), Qt::Key_Escape);
    QVERIFY(!live->state().isMaxSize);
    QCOMPARE(live->window()->size(), QSize(1280, 720));
    QVERIFY(live->state().isMovable);
    QCOMPARE(f.seams->with("stage setIsMaxSize").last(), QStringLiteral("stage setIsMaxSize 0"));
    QCOMPARE(f.seams->with("board setIsMaxSize").last(), QStringLiteral("board setIsMaxSize 0"));

    // Not maximised: Escape changes nothing; any key re-sends the flag.
    f.seams->clear();
    QTest::keyClick(live->window()->windowHandle(), Qt::Key_Escape);
    QVERIFY(!live->state().isMaxSize);
    QCOMPARE(live->window()->size(), QSize(1280, 720));
    QTest::keyClick(live->window()->windowHandle(), Qt::Key_A);
    // The whole list is compared: one entry for Escape and one for the A key, both 0, so no press
    // has maximised the window again.
    QCOMPARE(f.seams->with("stage setIsMaxSize"),
             (QStringList{"stage setIsMaxSize 0", "stage setIsMaxSize 0"}));

    // After leaving, key presses no longer reach the window.
    live->outClassActionByTeacher(false);
    // Cleared after leaving, so that calls made by leaving itself are not mistaken for an effect
    // of the key press.
    f.seams->clear();
    QTest::keyClick(live->window()->windowHandle(), Qt::Key_Escape);
    QVERIFY(f.seams->calls.isEmpty());
}

namespace {

// Presses the left button on the window itself (where its background shows), moves the pointer by
// `by` and lets go.
void dragTheBackground(QWidget* window, QPoint by) {
    // Positions are relative to the window: a drag by (100, 0) presses at (5, 5) and moves to
    // (105, 5).
    const QPoint at(5, 5);
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QTest::mouseMove(window, at + by);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at + by);
}

} // namespace

void TestLiveOpening::onlyAMovableWindowIsDraggedByItsBackground() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    QWidget* window = live->window();
    // The window has to be on screen before its position is noted and mouse events are sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(!live->state().isMovable); // maximised
    const QPoint maximised = window->pos();
    dragTheBackground(window, QPoint(100, 0));
    QCOMPARE(window->pos(), maximised);

    // Restored, it follows the pointer.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QVERIFY(live->state().isMovable);
    // The start position is read anew, since restoring changes the window's geometry and the
    // maximised position no longer serves as a base.
    const QPoint restored = window->pos();
    dragTheBackground(window, QPoint(100, 0));
    // The move may reach the window with a delay, so the position is polled; it must shift by
    // exactly the pointer's 100 pixels.
    QTRY_COMPARE(window->pos(), restored + QPoint(100, 0));
}

// Both settings are put on the model before opening, and the board must receive them as 1 once the
// class is entered. The brush setting is checked without polling, so it may not come later than
// the drawing one.
void TestLiveOpening::boardSettingsFollowTheEntry() {
    LiveClassFixture f;
    JK_LiveModelPtr model = LiveClassFixture::classModel(3);
    model->setOpenPainting(true);
    model->setBrushPointIfOpen(true);
    auto live = f.open(model);
    QTRY_VERIFY(f.seams->has("board setIsDrawEnable 1"));
    QVERIFY(f.seams->has("board setBrushPointIfOpen 1"));
}

// Creates the QApplication that the widgets need and runs the slots. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestLiveOpening)
#include "tst_liveopening.moc"
