// The teacher's commands on the stage (microphone, camera, volume, layout, main speaker, fast mode,
// reward cups), the full view of the main tile, and the own screen share.
#include "StageFixture.h"
#include "stage/JK_CupAnimationView.h"
#include "stage/JK_StageScreenShare.h"
#include "stage/JK_StudentCameraView.h"

#include <QLabel>
#include <QScreen>
#include <QtTest>

namespace {

// The fixture's constants are inline variables defined earlier in this unit, so they are
// initialized before these copies are made.
const QString T = StageFixture::kTeacher;
const QString S = StageFixture::kStudent;
QString c(int i) {
    return StageFixture::classmate(i);
}

// The user id stays empty for commands that are not about a particular member, such as the layout
// or the own microphone.
JK_ImControlModel command(const QString& type, const QString& state, const QString& userId = QString()) {
    JK_ImControlModel m;
    m.setType(type);
    m.setState(state);
    m.setUserId(userId);
    return m;
}

// Counts only cups placed directly in the window. A cup deeper in the widget tree, for instance
// inside the stage, would not be found.
QList<JK_CupAnimationView*> cupsIn(QWidget* window) {
    return window->findChildren<JK_CupAnimationView*>(Qt::FindDirectChildrenOnly);
}

} // namespace

// Each test that needs a stage creates its own StageFixture on the stack, and the order is then
// build(), enter(), arrivals, command. Seat 0 holds the main tile and seat 1 the student's own
// tile unless a main-speaker exchange has moved them.
class TestStageCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void microphone_data();
    void microphone();
    void camera();
    void playbackVolume_data();
    void playbackVolume();
    void malformedLayoutAndSpeakerCommandsAreIgnored();
    void layoutCommandGoesToTheTeacherEvenFromAClassmate();
    void fastMode();
    void cupFliesToTheTileAndCounts();
    void ownCupCountsInTheClass();
    void cupForNobodyStillFlies();
    void cupViewPlacement_data();
    void cupViewPlacement();
    void twoCupsRunSideBySide();
    void fullViewAndBack();
    void fullViewLeftBeforeItShowed();
    void fullViewWithoutHostWindowOrBaseSize();
    void onlyTheMainTileOpensTheFullView();
    void ownScreenShare();
};

// "1" opens, and the other numbers tried, 0 and 2, close. Text that is not a number changes
// nothing, so the microphone stays open as it was.
void TestStageCommands::microphone_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("closed");
    QTest::newRow("open") << "1" << false;
    QTest::newRow("closed") << "0" << true;
    QTest::newRow("closed 2") << "2" << true;
    QTest::newRow("not a number") << "on" << false;
    QTest::newRow("empty") << "" << false;
}

void TestStageCommands::microphone() {
    QFETCH(QString, state);
    QFETCH(bool, closed);
    StageFixture f;
    f.build();
    f.enter(3);
    // A volume other than zero is set first, so that closing visibly resets it to 0 and the
    // remaining rows show it unchanged at 40.
    f.tile(1)->setVolum(40);
    f.stage->setImModel(command(QStringLiteral("mic"), state));
    // The stage keeps the last command even when its state is ignored.
    QCOMPARE(f.stage->imModel().state(), state);
    QCOMPARE(f.tile(1)->isCloseMic(), closed);
    QCOMPARE(f.tile(1)->volum(), closed ? 0u : 40u);
    QCOMPARE(f.tile(1)->microPhoneVolum()->isVisible(), !closed);
}

// Follows the tile through its picture types: 2 stands with the "camera off" notice and 3 with the
// picture shown again. The engine is told to mute with 1 and to unmute with 0.
void TestStageCommands::camera() {
    StageFixture f;
    f.build();
    // Without an own tile (not yet in the room) nothing happens, the engine included.
    f.stage->setModel(f.classModel(1));
    f.stage->setImModel(command(QStringLiteral("camera"), QStringLiteral("0")));
    QCOMPARE(f.engine()->callCount("setOwnVideoMuted"), 0);
    f.stage->onEnterRoom(10);
    f.stage->setImModel(command(QStringLiteral("camera"), QStringLiteral("0")));
    QVERIFY(f.engine()->calls.contains("setOwnVideoMuted 1"));
    QCOMPARE(f.tile(1)->model().type(), 2);
    QCOMPARE(f.tile(1)->noticeLable()->text(), QStringLiteral("摄像头已关闭"));
    // "off" is not a number, so the command is dropped and the number of engine calls stays at 1.
    f.stage->setImModel(command(QStringLiteral("camera"), QStringLiteral("off")));
    QCOMPARE(f.engine()->callCount("setOwnVideoMuted"), 1);
    f.stage->setImModel(command(QStringLiteral("camera"), QStringLiteral("1")));
    QCOMPARE(f.engine()->calls.last(), QStringLiteral("setOwnVideoMuted 0"));
    QCOMPARE(f.tile(1)->model().type(), 3);
    QVERIFY(!f.tile(1)->cameraImageView()->isVisible());
}

// Values are limited to 0 to 100 before they reach the engine: 250 becomes 100 and -5 becomes 0.
// Text causes no call at all.
void TestStageCommands::playbackVolume_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("60") << "60" << QStringList{"setOverallPlaybackVolume 60"};
    QTest::newRow("above the range") << "250" << QStringList{"setOverallPlaybackVolume 100"};
    QTest::newRow("below the range") << "-5" << QStringList{"setOverallPlaybackVolume 0"};
    QTest::newRow("not a number") << "loud" << QStringList();
}

void TestStageCommands::playbackVolume() {
    QFETCH(QString, state);
    QFETCH(QStringList, calls);
    StageFixture f;
    f.build();
    f.enter(5);
    for (int i = 1; i <= 4; ++i) {
        f.arrives(c(i));
    }
    // Drops the calls made during entry and arrivals. The full list is then compared, so four
    // classmates in the room must still lead to one overall call and not to one for each of them.
    f.engine()->calls.clear();
    f.stage->setImModel(command(QStringLiteral("volumeSpeaker"), state));
    QCOMPARE(f.engine()->calls, calls);
}

void TestStageCommands::malformedLayoutAndSpeakerCommandsAreIgnored() {
    StageFixture f;
    f.build();
    // The student and not the teacher is the main speaker at first. An ignored layout command must
    // keep that, whereas an accepted one hands the place to the teacher, as the last part shows.
    f.enter(1, S);
    f.arrives(T);
    const QStringList seats = f.seats();
    // The states cover a word, a number above the known layouts, a number below them and an empty
    // text.
    for (const QString& state :
         {QStringLiteral("three"), QStringLiteral("7"), QStringLiteral("0"), QString()}) {
        f.stage->setImModel(command(QStringLiteral("layoutMode"), state));
        QCOMPARE(f.stage->type(), 1);
        QCOMPARE(f.stage->mainSpeakerUserID(), S);
    }
    f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), QString()));
    // These two commands leave the seats alone. The type is spelt with three s here and has to be
    // matched in that form.
    f.stage->setImModel(command(QStringLiteral("volumeMike"), QStringLiteral("30"), T));
    f.stage->setImModel(command(QStringLiteral("handsPermisssion"), QStringLiteral("1")));
    QCOMPARE(f.seats(), seats);
    QCOMPARE(f.stage->imModel().type(), QStringLiteral("handsPermisssion"));
    // In layouts without a main speaker the command is dropped.
    f.stage->setImModel(command(QStringLiteral("layoutMode"), QStringLiteral(" 2 ")));
    QCOMPARE(f.stage->type(), 2);
    f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), S));
    QCOMPARE(f.stage->mainSpeakerUserID(), T);
    QCOMPARE(f.seatOf(T), 0);
}

// An accepted layout command makes the teacher the main speaker again, whoever held the place
// before. Starting from classmate 1, the teacher takes seat 0, the student seat 1 and the
// classmate seat 2.
void TestStageCommands::layoutCommandGoesToTheTeacherEvenFromAClassmate() {
    StageFixture f;
    f.build();
    f.enter(5, c(1));
    f.arrives(T);
    f.arrives(c(1));
    f.stage->setImModel(command(QStringLiteral("layoutMode"), QStringLiteral("2")));
    QCOMPARE(f.stage->type(), 2);
    QCOMPARE(f.stage->mainSpeakerUserID(), T);
    QCOMPARE(f.seats(), (QStringList{T, S, c(1), "", "", "", ""}));
    // The same layout again runs the exchange again without harm; layout 5 resets free seats later.
    f.stage->setImModel(command(QStringLiteral("layoutMode"), QStringLiteral("5")));
    // Seats 0 to 2 are occupied, so 3 is the first free one. Its reset comes after the command has
    // returned, which is why the test waits for it.
    QTRY_VERIFY(f.tile(3)->isReduction());
}

// Fast mode blocks the classmates' pictures but not the teacher's or the student's own. Switching
// it off must restore only those classmates whose camera is really on.
void TestStageCommands::fastMode() {
    StageFixture f;
    f.build();
    f.enter(5);
    f.arrives(T);
    f.arrives(c(1));
    f.arrives(c(2));
    f.arrives(c(3));
    // Classmate 3 turns the camera off before fast mode begins, to be told apart afterwards from
    // those whose picture was merely blocked.
    f.stage->onUserVideoAvailable(c(3), false);
    f.engine()->calls.clear();
    // The flag in the class model is changed together with the command, both here and when fast
    // mode ends.
    f.stage->model()->setOpenRapidMode(true);
    f.stage->setImModel(command(QStringLiteral("speedModel"), QStringLiteral("1")));
    // Classmate 3 is blocked as well although the camera is off. The last number is the switch: 1
    // blocks, and the 0 further down lifts it.
    QCOMPARE(f.engine()->calls,
             (QStringList{"setRemoteVideoBlocked " + c(1) + " 1 1", "setRemoteVideoBlocked " + c(2) + " 1 1",
                          "setRemoteVideoBlocked " + c(3) + " 1 1"}));
    for (int seat = 2; seat <= 4; ++seat) {
        QCOMPARE(f.tile(seat)->model().type(), 2);
    }
    QCOMPARE(f.tile(0)->model().type(), 3);
    QCOMPARE(f.tile(1)->model().type(), 3);

    f.engine()->calls.clear();
    f.stage->model()->setOpenRapidMode(false);
    f.stage->setImModel(command(QStringLiteral("speedModel"), QStringLiteral("0")));
    QVERIFY(f.engine()->calls.contains("setRemoteVideoBlocked " + c(1) + " 1 0"));
    QVERIFY(f.engine()->calls.contains("setRemoteVideoBlocked " + c(2) + " 1 0"));
    QVERIFY(f.engine()->calls.contains("setRemoteVideoBlocked " + c(3) + " 1 0"));
    QCOMPARE(f.tile(2)->model().type(), 3);
    QCOMPARE(f.tile(3)->model().type(), 3);
    // A camera that is off stays shown as off.
    QCOMPARE(f.tile(4)->model().type(), 2);
    QCOMPARE(f.seats(), (QStringList{T, S, c(1), c(2), c(3), "", ""}));
}

void TestStageCommands::cupFliesToTheTileAndCounts() {
    StageFixture f;
    f.build();
    f.host->resize(1280, 720);
    // Makes the stage a low strip placed 25 pixels down in the window, so the cup's target must be
    // converted from the stage's coordinates to the window's to hit the tile.
    f.stage->setGeometry(0, 25, 1280, 140);
    f.enter(3);
    f.arrives(T);
    f.arrives(c(1));
    f.arrives(c(2));
    f.stage->changeUI();
    // The teacher, the student and classmate 1 fill seats 0 to 2, so classmate 2 is on seat 3.
    JK_StudentCameraView* tile = f.tile(3);
    QCOMPARE(tile->model().studentID(), c(2));
    f.stage->setImModel(command(QStringLiteral("cup"), QString(), c(2)));
    const auto cups = cupsIn(f.host.get());
    QCOMPARE(cups.size(), 1);
    // The guarded pointer becomes null when the cup view is deleted, and that is how the test
    // notices the end of the flight.
    QPointer<JK_CupAnimationView> cup = cups.first();
    // The cup covers the class for a few seconds and must let clicks through to what is below it.
    QVERIFY(cup->testAttribute(Qt::WA_TransparentForMouseEvents));
    // It lands on the tile.
    const auto landing = JK_CupAnimationView::poseAt(2.5, cup->cupImageFrame(), cup->endPoint());
    const QRectF onWindow = landing.rect.translated(cup->geometry().topLeft());
    const QRect tileOnWindow(tile->mapTo(f.host.get(), QPoint(0, 0)), tile->size());
    QVERIFY(QRectF(tileOnWindow).contains(onWindow.center()));
    QCOMPARE(tile->model().cupCount(), 2); // counted when it arrives
    QTRY_VERIFY_WITH_TIMEOUT(!cup, 5000);
    // Classmate 2 began with 2 cups. The tile, its label and the roster entry must all move on to
    // 3, since later redraws may use either model.
    QCOMPARE(tile->model().cupCount(), 3);
    QCOMPARE(tile->cupCountLabel()->text(), QStringLiteral("×3"));
    QCOMPARE(f.roster.at(2)->cupCount(), 3);
    // A second cup counts again.
    f.stage->setImModel(command(QStringLiteral("cup"), QString(), c(2)));
    QTRY_COMPARE_WITH_TIMEOUT(f.roster.at(2)->cupCount(), 4, 5000);
    QCOMPARE(tile->cupCountLabel()->text(), QStringLiteral("×4"));
    QVERIFY(cupsIn(f.host.get()).isEmpty());
}

// The student's own cups are counted in the class model, which starts at 4. The roster entry was
// never given a count, yet it must also end at 5, so the total comes from the class and is not the
// entry's own count plus one.
void TestStageCommands::ownCupCountsInTheClass() {
    StageFixture f;
    f.build();
    f.enter(1);
    f.stage->setImModel(command(QStringLiteral("cup"), QString(), S));
    QTRY_COMPARE_WITH_TIMEOUT(f.stage->model()->cupCount(), 5, 5000);
    QCOMPARE(f.tile(1)->model().cupCount(), 5);
    QCOMPARE(f.roster.at(0)->cupCount(), 5);
}

// An id that matches no member still gets its animation, but no count changes. Classmate 7 has the
// highest count in the roster, 7, and the student stays at 4.
void TestStageCommands::cupForNobodyStillFlies() {
    StageFixture f;
    f.build();
    f.enter(1);
    f.stage->setImModel(command(QStringLiteral("cup"), QString(), QStringLiteral("999")));
    QCOMPARE(cupsIn(f.host.get()).size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(cupsIn(f.host.get()).isEmpty(), 5000);
    for (const auto& entry : f.roster) {
        QVERIFY(entry->cupCount() <= 7);
    }
    QCOMPARE(f.stage->model()->cupCount(), 4);
}

// A window wider than 1.7 times its height is filled by height: 1280 / 720 is about 1.78, so the
// view is 720 high and wider than the window. At 1.7 or below it is filled by width. The view's
// ratio is about 1.8417 in all rows: 1000 / 542.97. The picture starts at (width - 480) / 2 and
// (height - 352) / 2, so 1000 gives x = 260.
void TestStageCommands::cupViewPlacement_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSizeF>("view");
    QTest::addColumn<QPointF>("picture");
    QTest::newRow("1280 x 720") << QSize(1280, 720) << QSizeF(1326.024, 720) << QPointF(423.012, 184);
    QTest::newRow("1000 x 800") << QSize(1000, 800) << QSizeF(1000, 542.97) << QPointF(260, 95.485);
    QTest::newRow("exactly 1.7") << QSize(1020, 600) << QSizeF(1020, 553.8294) << QPointF(270, 100.9147);
}

void TestStageCommands::cupViewPlacement() {
    QFETCH(QSize, window);
    QFETCH(QSizeF, view);
    QFETCH(QPointF, picture);
    QWidget host;
    host.resize(window);
    host.show();
    bool done = false;
    auto* cup = JK_CupAnimationView::showAnimationWithWindowWidth(window.width(), window.height(), &host,
                                                                  QPointF(100, 50), [&done] { done = true; });
    QCOMPARE(cup->supWindow(), &host);
    QVERIFY(qAbs(cup->windowWidth() - view.width()) < 0.01 &&
            qAbs(cup->windowHeight() - view.height()) < 0.01);
    // The view is centred on the window. Widget positions are whole pixels while the computed
    // sizes are fractions, so one pixel of rounding is accepted.
    QVERIFY(qAbs(cup->geometry().center().x() - window.width() / 2) <= 1);
    QVERIFY(qAbs(cup->geometry().center().y() - window.height() / 2) <= 1);
    QVERIFY(qAbs(cup->cupImageFrame().x() - picture.x()) < 0.01);
    QVERIFY(qAbs(cup->cupImageFrame().y() - picture.y()) < 0.01);
    QCOMPARE(cup->cupImageFrame().size(), QSizeF(481, 352));
    // The end point is taken into the cup view's own coordinates.
    QCOMPARE(cup->endPoint() + QPointF(cup->geometry().topLeft()), QPointF(100, 50));
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
}

// Two cups started 500 ms apart must be independent. Each time is measured from that cup's own
// start, so a second cup cut short when the first one ended would have run only about 2 s and
// would miss the 2400 ms limit.
void TestStageCommands::twoCupsRunSideBySide() {
    QWidget host;
    host.resize(1280, 720);
    host.show();
    QElapsedTimer clock;
    clock.start();
    QList<qint64> runs; // how long each cup ran, from its own start
    const qint64 firstStart = clock.elapsed();
    JK_CupAnimationView::showAnimationWithWindowWidth(1280, 720, &host, QPointF(10, 700),
                                                      [&] { runs.append(clock.elapsed() - firstStart); });
    QTest::qWait(500);
    const qint64 secondStart = clock.elapsed();
    JK_CupAnimationView::showAnimationWithWindowWidth(1280, 720, &host, QPointF(900, 700),
                                                      [&] { runs.append(clock.elapsed() - secondStart); });
    // Both views exist at the same moment, so the second cup neither waits for the first nor
    // replaces it.
    QCOMPARE(cupsIn(&host).size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(runs.size(), 2, 8000);
    QVERIFY2(runs.at(0) >= 2400 && runs.at(1) >= 2400,
             qPrintable(QStringLiteral("%1 %2").arg(runs.at(0)).arg(runs.at(1))));
    QTRY_VERIFY(cupsIn(&host).isEmpty());
    // Leaves time for a completion that might be called again after the views have gone.
    QTest::qWait(100);
    QCOMPARE(runs.size(), 2); // each completion ran once
    // An empty completion is allowed.
    JK_CupAnimationView::showAnimationWithWindowWidth(1280, 720, &host, QPointF(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(cupsIn(&host).isEmpty(), 5000);
}

// Enters the full view by double click and leaves it by Escape. Window geometry, window flags and
// the tile's place in the stage are noted first, because all of them have to come back exactly.
void TestStageCommands::fullViewAndBack() {
    StageFixture f;
    f.build(QSize(1280, 720));
    // Names the window that will take the enlarged tile; a later test covers the case where none
    // is named.
    f.stage->setBackWindow(f.host.get());
    f.enter(1);
    f.arrives(T);
    f.stage->changeUI();
    const QRect savedGeometry = f.host->geometry();
    const Qt::WindowFlags savedFlags = f.host->windowFlags();
    JK_StudentCameraView* main = f.tile(0);
    const QRect inStage = main->geometry();

    QTest::mouseDClick(main, Qt::LeftButton);
    QVERIFY(f.stage->isScreen());
    QVERIFY(f.host->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.host->geometry(), f.host->screen()->availableGeometry());
    // The state changes at once, but the tile moves to the window later, so its parent has to be
    // waited for.
    QTRY_COMPARE(main->parentWidget(), f.host.get());
    QCOMPARE(main->geometry(), f.host->rect());
    // Members coming and going meanwhile leave it over the window.
    f.arrives(c(1));
    // A new layout of the stage would normally place this tile too. While it is enlarged, it must
    // keep the window's full area.
    f.stage->changeUI();
    QCOMPARE(main->geometry(), f.host->rect());

    // Escape in a window over the class (a confirmation) is that window's: the full view stays.
    QWidget over;
    over.resize(300, 150);
    over.show();
    QVERIFY(QTest::qWaitForWindowExposed(&over));
    QTest::keyClick(over.windowHandle(), Qt::Key_Escape);
    QVERIFY(f.stage->isScreen());
    QCOMPARE(main->parentWidget(), f.host.get());

    // The key is sent to the class window itself this time, and here it ends the full view.
    QTest::keyClick(f.host->windowHandle(), Qt::Key_Escape);
    QVERIFY(!f.stage->isScreen());
    QCOMPARE(main->parentWidget(), f.stage);
    QCOMPARE(main->geometry(), inStage);
    QCOMPARE(f.host->windowFlags(), savedFlags);
    QCOMPARE(f.host->geometry(), savedGeometry);
    QCOMPARE(f.tile(0), main);
}

// The second call comes before the event loop has run, so the tile has not been moved yet. Leaving
// must also cancel that pending move.
void TestStageCommands::fullViewLeftBeforeItShowed() {
    StageFixture f;
    f.build(QSize(1280, 700));
    f.enter(1);
    f.stage->fullClick();
    f.stage->fullClick();
    QVERIFY(!f.stage->isScreen());
    // Long enough for a move still pending to take place, which would leave the tile in the window
    // instead of the stage.
    QTest::qWait(400);
    QCOMPARE(f.tile(0)->parentWidget(), f.stage);
    QVERIFY(f.tile(0)->width() > 0 && f.tile(0)->width() < 1280);
}

void TestStageCommands::fullViewWithoutHostWindowOrBaseSize() {
    StageFixture f;
    // Neither side has the usual 1280 x 720, so only the tile is enlarged and the window keeps its
    // geometry and frame.
    f.build(QSize(1100, 700));
    f.enter(1);
    const QRect before = f.host->geometry();
    f.stage->fullClick();
    // No host set: the stage's own window hosts it; at this size the window stays as it is.
    QTRY_COMPARE(f.tile(0)->parentWidget(), f.host.get());
    QCOMPARE(f.host->geometry(), before);
    QVERIFY(!(f.host->windowFlags() & Qt::FramelessWindowHint));
    // The enlarged tile follows the window when its size changes.
    f.host->resize(1200, 650);
    QTRY_COMPARE(f.tile(0)->size(), QSize(1200, 650));
    // A main-speaker exchange meanwhile: the enlarged tile is still the one brought back.
    JK_StudentCameraView* shown = f.tile(0);
    f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), S));
    f.stage->fullClick();
    QCOMPARE(shown->parentWidget(), f.stage);
}

// The right to open the full view belongs to seat 0 and not to a particular tile: after an
// exchange the former main tile loses it and the new one gains it. A second double click leaves
// the view.
void TestStageCommands::onlyTheMainTileOpensTheFullView() {
    StageFixture f;
    f.build();
    f.enter(1);
    f.arrives(T);
    f.stage->changeUI();
    QTest::mouseDClick(f.tile(1), Qt::LeftButton);
    QVERIFY(!f.stage->isScreen());
    // After an exchange the main tile is another tile; that one opens it.
    JK_StudentCameraView* formerMain = f.tile(0);
    f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), S));
    QTest::mouseDClick(formerMain, Qt::LeftButton);
    QVERIFY(!f.stage->isScreen());
    QTest::mouseDClick(f.tile(0), Qt::LeftButton);
    QVERIFY(f.stage->isScreen());
    QTRY_COMPARE(f.tile(0)->parentWidget(), f.host.get());
    QTest::mouseDClick(f.tile(0), Qt::LeftButton);
    QVERIFY(!f.stage->isScreen());
}

void TestStageCommands::ownScreenShare() {
    StageFixture f;
    f.build();
    f.enter(1);
    // A second window of this process with its own title, to check that sharing leaves out more
    // than the class window.
    QWidget otherOwn;
    otherOwn.setWindowTitle(QStringLiteral("设置"));
    otherOwn.show();
    QVERIFY(QTest::qWaitForWindowExposed(&otherOwn));
    // Own windows can be recognised by this ending of the source name, made of the application's
    // name and process id.
    const QString own = QStringLiteral("-%1 (%2)")
                            .arg(QCoreApplication::applicationName())
                            .arg(QCoreApplication::applicationPid());
    // Window 501 is excluded by its name ending and 503 although its process id is a foreign one.
    // The other own window has a name that does not fit, so its window id must identify it. Only
    // 502, from another program, stays visible in the share.
    f.engine()->captureSources = {
        {rtc::CaptureWindow, 501, QStringLiteral("课堂") + own, {}, {}},
        {rtc::CaptureScreen, 0, QStringLiteral("screen 0"), {}, {}},
        {rtc::CaptureScreen, 1, QStringLiteral("screen 1"), {}, {}},
        {rtc::CaptureWindow, 502, QStringLiteral("Editor-Writer (4242)"), {}, {}},
        {rtc::CaptureWindow, 503, QStringLiteral("LiveWindow-Dolmesk (1)"), {}, {}},
        {rtc::CaptureWindow, qint64(otherOwn.winId()), QStringLiteral("设置-other (1)"), {}, {}},
    };
    f.engine()->calls.clear();
    f.stage->startSelfScreenShare();
    const QRect region =
        JK_StageScreenShare::captureRegion(QGuiApplication::primaryScreen()->geometry().size()).toRect();
    // The order is part of the check: the exclusions are made and earlier publishing is stopped
    // before a target is chosen and the new share starts.
    QCOMPARE(f.engine()->calls,
             (QStringList{"listCaptureSources 300x300 128x128", "excludeWindowFromCapture 501",
                          "excludeWindowFromCapture 503",
                          QStringLiteral("excludeWindowFromCapture %1").arg(qint64(otherOwn.winId())),
                          "stopScreenPublishing", "chooseCaptureTarget 0 1 1",
                          "startScreenPublishing 2 112 1200 15"}));
    QCOMPARE(f.engine()->captureRegion, region);
    // Sharing moves the stage from layout 1 to layout 3.
    QCOMPARE(f.stage->type(), 3);
    QCOMPARE(f.tile(1)->y(), 0); // drawn as a row
    // A window opened later is left out as well.
    QWidget later;
    later.setWindowTitle(QStringLiteral("提示"));
    // Showing the window is enough for it to be excluded; the test does not start the share again.
    later.show();
    QVERIFY(
        f.engine()->calls.contains(QStringLiteral("excludeWindowFromCapture %1").arg(qint64(later.winId()))));
    // 2 s later the class window floats above the others.
    QVERIFY(!(f.host->windowFlags() & Qt::WindowStaysOnTopHint));
    QTRY_VERIFY_WITH_TIMEOUT(f.host->windowFlags() & Qt::WindowStaysOnTopHint, 4000);
    // Qt hides a widget when its window flags are changed, so the window has to be shown again
    // after the flag is set.
    QVERIFY(f.host->isVisible());
}

QTEST_MAIN(TestStageCommands)
#include "tst_stage_commands.moc"
