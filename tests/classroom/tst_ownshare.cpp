/*
 * Follows a student's own screen share from the teacher's request to its end. The request opens a
 * dialog over the window; refusing answers at once, while accepting turns the window into a narrow
 * strip, opens an overlay window with a board of its own and then starts the share. It ends by the
 * confirmed stop, the teacher's command, the teacher leaving or the student leaving, and the
 * overlay has to go with it. RecordingBoardFactory and the fixture's seams record calls as text,
 * so order and arguments are checked by searching those records, often after clearing them.
 */
#include "LiveClassFixture.h"
#include "RecordingBoardController.h"
#include "TitleBarClose.h"
#include "classroom/JK_ShareDrawWindowController.h"
#include "classroom/LiveLayoutGeometry.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveOwnShare.h"
#include "classroom/LiveWindowView.h"
#include "core/BaseView.h"
#include "core/ChildWindows.h"
#include "core/MaskView.h"
#include "home/JK_loginOutAlertWindowController.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {

// The reply sent to the teacher. Accepting and refusing differ in "state" alone; "support" is
// "yes" in both.
QJsonObject answer(const char* state) {
    return QJsonObject{
        {"type", "students_share"}, {"modules", "startSharingRequest"}, {"state", state}, {"support", "yes"}};
}

} // namespace

class TestOwnShare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theRequestCoversTheWindow();
    void refusingAnswersAtOnce();
    void acceptingSharesTheScreen();
    void theConfirmedStopRestoresTheWindow_data();
    void theConfirmedStopRestoresTheWindow();
    void theTeachersEndAndLeavingStopTheShare();
    void leavingTheClassClosesTheOverlay();
    void overlayRoomNumbers_data();
    void overlayRoomNumbers();
    void theOverlayBoard();

private:
    std::unique_ptr<JK_LiveWindowController> openSharing(LiveClassFixture& f, RecordingBoardFactory* boards,
                                                         bool restored);
};

// Brings a window to the point just after the accept click. The strip, the overlay and the "yes"
// answer follow a moment later, so callers wait for what they need.
std::unique_ptr<JK_LiveWindowController>
TestOwnShare::openSharing(LiveClassFixture& f, RecordingBoardFactory* boards, bool restored) {
    JK_LiveModelPtr model = LiveClassFixture::classModel(2);
    model->setOpenPainting(true);
    auto live = f.open(model);
    // The deleter does nothing because the factory belongs to the caller, who has to declare it
    // before the returned window so that it outlives it.
    live->ownShare()->setOverlayBoardFactory(std::shared_ptr<BoardFactory>(boards, [](BoardFactory*) {}));
    if (restored) {
        live->maxsizeClilck();
    }
    f.command("students_share", "", "startSharingRequest");
    live->ownShare()->acceptButton()->click();
    return live;
}

void TestOwnShare::theRequestCoversTheWindow() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    live->maxsizeClilck();
    // Clears the record, so the drawing call found below can only come from the request.
    f.seams->clear();
    f.command("students_share", "", "startSharingRequest");
    QVERIFY(f.seams->has("board drawing 0"));
    QWidget* dialog = live->ownShare()->shareSelfAlertView();
    QVERIFY(dialog->isVisible());
    // The top 25 pixels stay uncovered, which leaves 720 - 25 = 695 for the dialog.
    QCOMPARE(dialog->geometry(), QRect(0, 25, 1280, 695));
    QCOMPARE(live->ownShare()->acceptButton()->text(), QStringLiteral("接受"));
    QCOMPARE(live->ownShare()->refuseButton()->text(), QStringLiteral("拒绝"));
    const QRect accept = live->ownShare()->acceptButton()->geometry();
    // Centred in the width of 1280: a button 114 wide starts at 583, and 583 + 57 = 640.
    QCOMPARE(accept.x() + accept.width() / 2, 640);
    QCOMPARE(accept.size(), QSize(114, 46));
    // A second request shows the same dialog.
    f.command("students_share", "", "startSharingRequest");
    QCOMPARE(live->ownShare()->shareSelfAlertView(), dialog);
    QVERIFY(dialog->isVisible());
}

void TestOwnShare::refusingAnswersAtOnce() {
    LiveClassFixture f;
    JK_LiveModelPtr model = LiveClassFixture::classModel(2);
    model->setOpenPainting(true);
    auto live = f.open(model);
    // Waits for the first message to the teacher, so that the refusal is clearly the second.
    QTRY_COMPARE(f.sentToTeacher().size(), 1);
    f.command("students_share", "", "startSharingRequest");
    f.seams->clear();
    live->ownShare()->refuseButton()->click();
    QVERIFY(!live->ownShare()->isShareRequestShown());
    // The drawing permission is the class's, not what it was before the request.
    QVERIFY(f.seams->has("board drawing 1"));
    QTRY_COMPARE(f.sentToTeacher().size(), 2);
    QCOMPARE(f.sentToTeacher().last(), answer("no"));
    QVERIFY(!live->state().isShareSelf);
}

void TestOwnShare::acceptingSharesTheScreen() {
    LiveClassFixture f;
    RecordingBoardFactory boards;
    auto live = openSharing(f, &boards, false);
    QTRY_COMPARE(f.sentToTeacher().size(), 1);
    // A reference to the live state, so the checks after the layout command see the new values.
    LiveWindowState& s = live->state();
    QVERIFY(s.isShareSelf);
    QCOMPARE(s.shareUserId, QStringLiteral("100231"));
    // Type 3 is the layout during the share, and lastType keeps the 2 that the class was opened
    // with, to be restored afterwards.
    QCOMPARE(s.type, qint64(3));
    QCOMPARE(s.lastType, qint64(2));
    QVERIFY(f.seams->has("stage setImModel layoutMode 3"));
    QVERIFY(!live->ownShare()->isShareRequestShown());
    QVERIFY(f.seams->has("board drawing 1"));
    // The answer comes with the strip, a moment after the click.
    QCOMPARE(f.sentToTeacher().size(), 1);
    QTRY_COMPARE(f.sentToTeacher().size(), 2);
    QCOMPARE(f.sentToTeacher().last(), answer("yes"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(live->window()->geometry(), LiveLayoutGeometry::shareStripFrame(screen).toRect());
    QVERIFY(live->views()->shareSelfNavView->isVisible());
    QVERIFY(!live->views()->textLabel()->isVisible());
    JK_ShareDrawWindowController* overlay = live->shareDrawView();
    QVERIFY(overlay);
    QVERIFY(overlay->window()->isVisible());
    QVERIFY(overlay->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(overlay->window()->windowFlags().testFlag(Qt::WindowTransparentForInput));
    // The overlay's board joins a room of its own: 1100231 is the user number 100231 with a 1 put
    // in front.
    QVERIFY(boards.calls.first().startsWith("create 20240001 100231 sig.100231.8801 1100231 ratio 1280:720"));
    // In the strip the stage fills the background area from its corner.
    QCOMPARE(f.seams->stageView->geometry(), QRect(QPoint(0, 0), live->views()->backgroundImageView->size()));
    QTRY_VERIFY(f.seams->has("stage startSelfScreenShare"));
    QVERIFY(live->state().isMovable);

    // A teacher's layout change during the share: the geometry follows, the type stays 3, and the
    // change becomes the layout to return to.
    f.command("layoutMode", "4");
    QCOMPARE(s.type, qint64(3));
    QCOMPARE(s.lastType, qint64(4));
}

void TestOwnShare::theConfirmedStopRestoresTheWindow_data() {
    QTest::addColumn<bool>("restored");
    QTest::newRow("maximised") << false;
    QTest::newRow("1280 x 720") << true;
}

void TestOwnShare::theConfirmedStopRestoresTheWindow() {
    QFETCH(bool, restored);
    LiveClassFixture f;
    RecordingBoardFactory boards;
    auto live = openSharing(f, &boards, restored);
    // The stop is tried once the share has really started, since this call comes after the strip
    // and the overlay.
    QTRY_VERIFY(f.seams->has("stage startSelfScreenShare"));
    // The stage keeps the window above others while it shares.
    live->window()->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing a window flag hides a window that is shown, so it has to be shown again.
    live->window()->show();

    // The strip shows the stage alone.
    QVERIFY(f.seams->boardView && f.seams->boardView->isHidden());

    live->views()->shareSelfStopBtn->click();
    JK_loginOutAlertWindowController* confirm = live->loginOutWC();
    QVERIFY(confirm);
    QCOMPARE(confirm->type(), qint64(4));
    QVERIFY(live->views()->maskView()->isVisible());
    QVERIFY(ChildWindows::isAttached(live->window(), confirm->window()));
    // Below the strip, on the screen, not over it.
    const QRect strip = live->window()->frameGeometry();
    // bottom() is the last row inside the strip, hence the 1: a strip from 0 with a height of 40
    // ends at row 39, and the dialog starts at 40 plus the gap.
    QCOMPARE(confirm->window()->y(), strip.bottom() + 1 + LiveOwnShare::kConfirmGap);
    // One pixel of tolerance, because the centres of odd and even widths round differently.
    QVERIFY(qAbs(confirm->window()->frameGeometry().center().x() - strip.center().x()) <= 1);
    // Cancelling takes the cover away and leaves the share running. The same dialog object serves
    // the next two presses.
    confirm->cancelBtn()->click();
    QVERIFY(!live->views()->maskView()->isVisible());
    QVERIFY(live->state().isShareSelf);
    // Closed through the title bar: as cancelled, the cover does not stay over the strip.
    live->views()->shareSelfStopBtn->click();
    QVERIFY(live->views()->maskView()->isVisible());
    closeFromTitleBar(confirm->window());
    QTRY_VERIFY(!live->views()->maskView()->isVisible());
    QVERIFY(live->state().isShareSelf);

    live->views()->shareSelfStopBtn->click();
    // Cleared just before confirming, so that the layout call looked for below belongs to the
    // stop.
    f.seams->clear();
    confirm->sureBtn()->click();
    QVERIFY(!live->state().isShareSelf);
    QCOMPARE(live->state().shareUserId, QString());
    QVERIFY(!live->shareDrawView());
    QVERIFY(boards.calls.contains("shutdown"));
    QVERIFY(f.engineCalls().contains("stopScreenPublishing"));
    QVERIFY(!live->views()->shareSelfNavView->isVisible());
    QVERIFY(!live->views()->maskView()->isVisible());
    QVERIFY(!live->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    if (restored) {
        QCOMPARE(live->window()->size(), QSize(1280, 720));
        // A restored window returns to its size in the middle of the available area; a maximised
        // one fills that area again.
        QCOMPARE(live->window()->geometry().center(), available.center());
    } else {
        QCOMPARE(live->window()->geometry(), available);
    }
    // The layout of before the share comes back a moment later, with the board.
    QVERIFY(!f.seams->has("stage setImModel layoutMode 2"));
    QTRY_VERIFY(f.seams->has("stage setImModel layoutMode 2"));
    QCOMPARE(live->state().type, qint64(2));
    QVERIFY(f.seams->boardView->isVisible());
    // The stage's own step that keeps the sharing window on top may still come after the stop: the
    // window does not stay above other windows.
    live->window()->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    live->window()->show();
    // The flag set just above has to be removed by the window's own later step, so the test waits
    // for it instead of clearing it.
    QTRY_VERIFY_WITH_TIMEOUT(!live->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), 5000);
}

void TestOwnShare::theTeachersEndAndLeavingStopTheShare() {
    LiveClassFixture f;
    RecordingBoardFactory boards;
    auto live = openSharing(f, &boards, true);
    QTRY_VERIFY(live->shareDrawView());
    f.command("students_share", "", "endSharingRequest");
    QVERIFY(!live->state().isShareSelf);
    QVERIFY(!live->shareDrawView());
    // The share ends within the command, but the earlier layout returns later and is therefore
    // waited for.
    QTRY_COMPARE(live->state().type, qint64(2));

    // The teacher leaves during a share: the layout of that moment comes back.
    f.command("students_share", "", "startSharingRequest");
    live->ownShare()->acceptButton()->click();
    QTRY_VERIFY(live->shareDrawView());
    f.seams->teacherLeave(true);
    QVERIFY(!live->state().isShareSelf);
    // The teacher left while type 3 was in force, so 3 is what lastType holds, not the 2 from
    // before the share.
    QCOMPARE(live->state().lastType, qint64(3));
    QVERIFY(!live->ownShare()->isShareRequestShown());
}

void TestOwnShare::leavingTheClassClosesTheOverlay() {
    LiveClassFixture f;
    RecordingBoardFactory boards;
    auto live = openSharing(f, &boards, true);
    QTRY_VERIFY(live->shareDrawView());
    // The overlay window may be destroyed or just hidden when the class is left; the QPointer lets
    // the last check accept both.
    QPointer<QWidget> overlayWindow = live->shareDrawView()->window();
    live->outClassActionByTeacher(false);
    QVERIFY(!live->shareDrawView());
    QVERIFY(boards.calls.contains("shutdown"));
    QVERIFY(!overlayWindow || !overlayWindow->isVisible());
}

// The room number is the user number with a 1 in front, and it has to fit into 32 bits.
// "4294967295" would become 14294967295, above the limit of 4294967295, and is refused. Text with
// letters or a sign, or no text at all, is refused too.
void TestOwnShare::overlayRoomNumbers_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<qint64>("room"); // -1: refused
    QTest::newRow("52") << "52" << qint64(152);
    QTest::newRow("100231") << "100231" << qint64(1100231);
    QTest::newRow("largest") << "294967295" << qint64(1294967295);
    QTest::newRow("does not fit") << "4294967295" << qint64(-1);
    QTest::newRow("way too long") << "99999999999999999999999" << qint64(-1);
    QTest::newRow("not a number") << "pt100231" << qint64(-1);
    QTest::newRow("signed") << "-5" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
}

void TestOwnShare::overlayRoomNumbers() {
    QFETCH(QString, userId);
    QFETCH(qint64, room);
    const std::optional<quint32> number = JK_ShareDrawWindowController::roomNumber(userId);
    // A row with -1 expects no value, so the number is read only after this check.
    QCOMPARE(number.has_value(), room >= 0);
    if (number) {
        QCOMPARE(qint64(*number), room);
    }
}

void TestOwnShare::theOverlayBoard() {
    LiveClassFixture f;
    // Shared by the two overlays below; the inner scope ends the first before the second is made.
    auto boards = std::make_shared<RecordingBoardFactory>();
    {
        JK_ShareDrawWindowController overlay;
        JK_LiveModelPtr model = LiveClassFixture::classModel(2);
        // The letters make the room number invalid, so no board is created at all.
        model->setUserID("pt100231");
        overlay.setModel(model);
        overlay.setBoardFactory(boards);
        overlay.window()->show();
        // Refused: no board in another student's room.
        QVERIFY(!overlay.boardController());
        QVERIFY(boards->calls.isEmpty());
        // Without a board, clearing and closing still have to work.
        overlay.clear();
        overlay.closeOverlay();
        QVERIFY(!overlay.window()->isVisible());
    }
    JK_ShareDrawWindowController overlay;
    overlay.setModel(LiveClassFixture::classModel(2));
    overlay.setBoardFactory(boards);
    overlay.window()->show();
    QVERIFY(overlay.boardController());
    QVERIFY(boards->calls.contains("setSyncEnabled 1"));
    QVERIFY(boards->calls.first().endsWith("brush 20 scaleTool 0 cursor 24x24"));
    // Drops the calls made at creation, so the checks below see what loading causes.
    boards->calls.clear();
    // Plays the board's report that it has loaded; hosts, drawing permission, ratio, backdrops and
    // cursor image are set in answer to it.
    boards->last->ready();
    QCOMPARE(boards->calls.filter("addFallbackHost").size(), 8);
    QVERIFY(boards->calls.contains("setDrawingAllowed 0"));
    QVERIFY(boards->calls.contains("setAspectRatio 1280:720"));
    QVERIFY(boards->calls.contains("setGlobalBackdrop 0"));
    QVERIFY(boards->calls.contains("setContainerBackdrop 0"));
    QVERIFY(boards->calls.contains("setPageBackdrop 0"));
    QVERIFY(boards->calls.contains(QStringLiteral("setToolCursorImage 1 url %1/live-icon/1.5.6/tming.png 20")
                                       .arg(JK_ShareDrawWindowController::fileHost())));
    QCOMPARE(overlay.boardView()->parentWidget(), overlay.window());
    // Mouse events pass through the board, and drawing is off as well: the overlay shows marks but
    // takes no input from the student.
    QVERIFY(overlay.boardView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The frame over the shared region, a moment after loading.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTRY_COMPARE(overlay.window()->geometry(), LiveLayoutGeometry::overlayFrame(screen).toRect());
    // The board has to be wiped while it still exists, since closing shuts it down and drops the
    // controller.
    overlay.clear();
    QVERIFY(boards->calls.contains("wipeBoard"));
    overlay.closeOverlay();
    QVERIFY(boards->calls.contains("shutdown"));
    QVERIFY(!overlay.boardController());
    overlay.clear(); // nothing after closing
}

QTEST_MAIN(TestOwnShare)
#include "tst_ownshare.moc"
