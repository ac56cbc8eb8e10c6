#include "LiveClassFixture.h"
#include "RecordingBoardController.h"
#include "chat/JK_LiveChatWiring.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveWindowView.h"
#include "platform/UserDefaults.h"
#include "stage/JK_TRTCView.h"
#include "whiteboard/JK_BoardView.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The live window with its real stage, board, chat and device check: what the seams hand on, and
// that the class runs and ends with them. The engine and the messaging client are fakes; the whiteboard
// records.
class TestLiveNeighbours : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theStageSeamDrivesTheStage();
    void theCountdownEndsTheClassFromItsOwnTimer();
    void theBoardSeamDrivesTheBoardsWhiteboard();
    void aClassWithItsRealNeighbours();
};

namespace {

std::shared_ptr<BoardFactory> borrowed(RecordingBoardFactory& factory) {
    return std::shared_ptr<BoardFactory>(&factory, [](BoardFactory*) {});
}

rtc::QualityInfo localQuality(int quality, int rttMs) {
    rtc::QualityInfo info;
    info.quality = quality;
    info.rttMs = rttMs;
    return info;
}

} // namespace

void TestLiveNeighbours::theStageSeamDrivesTheStage() {
    LiveClassFixture f;
    UserDefaults::setValue(QStringLiteral("ownerAccount"), QString::fromLatin1(LiveClassFixture::kTeacher));
    const QRect frame(930, 695, 350, 695);
    std::unique_ptr<StageSeam> stage = StageSeam::make(frame, 2);
    auto* trtc = qobject_cast<JK_TRTCView*>(stage->view());
    QVERIFY(trtc);
    QCOMPARE(trtc->type(), qint64(2));
    QCOMPARE(trtc->geometry(), frame);

    QStringList figures;
    QList<bool> teacherLeft;
    stage->setNetWorkCheckBlock([&figures](const QString& figure) { figures << figure; });
    stage->setTeacherLeaveBlock([&teacherLeft](bool left) { teacherLeft << left; });
    stage->setStudentListArray(LiveClassFixture::roster());
    stage->setModel(LiveClassFixture::classModel(2));
    FakeRtcEngine* engine = FakeRtcEngine::created();
    QVERIFY(engine);
    QCOMPARE(engine->roomParams.roomId, 8801);
    QCOMPARE(engine->listener(), static_cast<RtcEventListener*>(trtc));

    // The delay figure is the measured round trip.
    engine->listener()->networkQuality(localQuality(rtc::QualityGood, 37), {});
    QCOMPARE(figures, QStringList{"37"});

    // The teacher comes and goes; the countdown that then runs is stopped for good.
    engine->listener()->remoteUserEntered(QString::fromLatin1(LiveClassFixture::kTeacher));
    engine->listener()->remoteUserLeft(QString::fromLatin1(LiveClassFixture::kTeacher), 1);
    QCOMPARE(teacherLeft, (QList<bool>{false, true}));
    QVERIFY(trtc->timer());
    stage->stopTeacherCountdown();
    QVERIFY(!trtc->timer());

    // A stage that goes is no longer the engine's listener; its view goes once control is back in
    // the event loop.
    QPointer<JK_TRTCView> gone(trtc);
    stage.reset();
    QVERIFY(!engine->listener());
    QTRY_VERIFY(!gone);
}

void TestLiveNeighbours::theCountdownEndsTheClassFromItsOwnTimer() {
    LiveClassFixture f;
    UserDefaults::setValue(QStringLiteral("ownerAccount"), QString::fromLatin1(LiveClassFixture::kTeacher));
    std::unique_ptr<StageSeam> stage = StageSeam::make(QRect(930, 695, 350, 695), 2);
    auto* trtc = qobject_cast<JK_TRTCView*>(stage->view());
    stage->setStudentListArray(LiveClassFixture::roster());
    stage->setModel(LiveClassFixture::classModel(2));
    FakeRtcEngine* engine = FakeRtcEngine::created();
    engine->listener()->remoteUserEntered(QString::fromLatin1(LiveClassFixture::kTeacher));
    engine->listener()->remoteUserLeft(QString::fromLatin1(LiveClassFixture::kTeacher), 1);
    QVERIFY(trtc->timer());
    while (trtc->time() > 0) {
        trtc->timeji();
    }

    // The class ends from the countdown timer's own timeout, and the window lets the stage go right
    // there, as leaving does: the stage and its timer stay whole until the timeout is over.
    QPointer<JK_TRTCView> view(trtc);
    QPointer<QTimer> timer(trtc->timer());
    bool ended = false;
    bool wholeAfterLeaving = false;
    stage->setBackBlock([&] {
        ended = true;
        stage->stopTeacherCountdown();
        stage.reset();
        wholeAfterLeaving = view && timer;
    });
    timer->start(0);
    QTRY_VERIFY(ended);
    QVERIFY(wholeAfterLeaving);
    QVERIFY(!engine->listener());
    QTRY_VERIFY(!view);
}

void TestLiveNeighbours::theBoardSeamDrivesTheBoardsWhiteboard() {
    LiveClassFixture f;
    RecordingBoardFactory boards;
    std::unique_ptr<BoardSeam> board = BoardSeam::make();
    auto* view = qobject_cast<JK_BoardView*>(board->view());
    QVERIFY(view);
    view->setBoardFactory(borrowed(boards));

    // Before the whiteboard exists: no zoom, nothing to switch or to release.
    QCOMPARE(board->currentBoardScale(), 0);
    board->setBoardDrawingAllowed(true);
    board->releaseBoardController();
    QVERIFY(!board->hasBoardController());

    f.im.initialise(20240001, ImConfig());
    board->setModel(LiveClassFixture::classModel(2));
    board->setIsInitBoard(true);
    QTRY_VERIFY(board->hasBoardController());
    QCOMPARE(board->currentBoardScale(), 100);
    board->setBoardDrawingAllowed(false);
    QCOMPARE(boards.calls.last(), QStringLiteral("setDrawingAllowed 0"));
    QVERIFY(boards.last->hasBoardListener(view));

    // Released: the board view stops listening before the whiteboard shuts down and goes.
    boards.calls.clear();
    board->releaseBoardController();
    QCOMPARE(boards.calls, (QStringList{"shutdown", "destroyed"}));
    QVERIFY(!view->boardController());
    QCOMPARE(board->currentBoardScale(), 0);
}

void TestLiveNeighbours::aClassWithItsRealNeighbours() {
    LiveClassFixture f;
    RecordingBoardFactory boards;
    auto live = std::make_unique<JK_LiveWindowController>();
    live->delays() = LiveClassFixture::shortDelays();
    live->setModel(LiveClassFixture::classModel(2));
    live->setStudentListArray(LiveClassFixture::roster());
    live->showWindow();

    auto* stage = qobject_cast<JK_TRTCView*>(live->TRTCCustomView()->view());
    auto* board = qobject_cast<JK_BoardView*>(live->boardView()->view());
    QVERIFY(stage && board);
    board->setBoardFactory(borrowed(boards));
    QCOMPARE(stage->parentWidget(), live->views()->backgroundImageView);
    QCOMPARE(board->parentWidget(), live->views()->backgroundImageView);
    QVERIFY(!FakeRtcEngine::created() || FakeRtcEngine::created()->callCount("joinRoom") == 0);

    f.enter(live.get());
    FakeRtcEngine* engine = FakeRtcEngine::created();
    QCOMPARE(engine->callCount("joinRoom"), 1);
    QCOMPARE(engine->listener(), static_cast<RtcEventListener*>(stage));
    QTRY_VERIFY(board->boardController());
    // The board takes operations from the class's teacher and roster, a new roster included.
    QCOMPARE(board->boardMembers().teachers, QStringList{QString::fromLatin1(LiveClassFixture::kTeacher)});
    QCOMPARE(board->boardMembers().students, (QStringList{"100231", "100301", "100302"}));
    live->setStudentListArray(LiveClassFixture::roster().mid(0, 2));
    QCOMPARE(board->boardMembers().students, (QStringList{"100231", "100301"}));

    // The teacher comes in: the report goes out and the hand can be raised.
    const QString teacher = QString::fromLatin1(LiveClassFixture::kTeacher);
    engine->listener()->remoteUserEntered(teacher);
    QTRY_COMPARE(f.sentToTeacher().size(), 2);
    QVERIFY(live->views()->handBtn->isEnabled());
    engine->listener()->networkQuality(localQuality(rtc::QualityExcellent, 12), {});
    QTRY_COMPARE(live->views()->wifiStatusBtn->text(), QStringLiteral("12ms"));

    // Commands reach the stage, the board and the chat.
    f.command("mic", "0");
    QVERIFY(engine->calls.contains("setOwnAudioMuted 1"));
    f.command("studehandle", "1");
    QVERIFY(boards.last->isDrawingAllowed());
    QVERIFY(board->isDrawEnable());
    f.command("layoutMode", "4");
    QCOMPARE(stage->type(), qint64(4));
    QCOMPARE(board->UIType(), qint64(4));
    QVERIFY(live->chatPanel() && live->chatPanel()->isVisible());
    QTRY_COMPARE(live->chatPanel()->geometry().top(),
                 live->views()->backgroundImageView->y() + stage->geometry().bottom() + 1);

    // The teacher's screen: the window shows it in layout 3, from the teacher's sub stream.
    engine->listener()->userScreenAvailable(teacher, true);
    QTRY_COMPARE(live->state().type, qint64(3));
    QTRY_VERIFY(engine->viewOf(teacher, rtc::ScreenStream));
    engine->listener()->userScreenAvailable(teacher, false);
    QCOMPARE(live->state().type, qint64(4));

    // Leaving: the stage stops listening before the room is left, the whiteboard shuts down, the chat
    // goes.
    boards.calls.clear();
    QPointer<JK_TRTCView> stageAlive(stage);
    live->outClassActionByTeacher(false);
    QTRY_VERIFY(!stageAlive);
    const QStringList calls = f.engineCalls();
    const qsizetype leave = calls.lastIndexOf("leaveRoom");
    QVERIFY(leave > 0);
    QCOMPARE(calls.lastIndexOf("setEventListener 0", leave) >= 0, true);
    QVERIFY(calls.indexOf("setEventListener 1", calls.lastIndexOf("setEventListener 0", leave)) < 0);
    QCOMPARE(boards.calls.mid(0, 2), (QStringList{"shutdown", "destroyed"}));
    QVERIFY(!live->chat());
}

QTEST_MAIN(TestLiveNeighbours)
#include "tst_liveneighbours.moc"
