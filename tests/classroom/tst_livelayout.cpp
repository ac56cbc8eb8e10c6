/*
 * Drives a live window through layout changes, re-fits and its zoom button, and checks where the
 * stage, the board and the chat end up and what they were told. A layout command comes in through
 * the messaging client or, when that is not logged in, by a direct call to updateUIWIth. The
 * window then moves its views and runs further steps after delays. The seams keep a list of the
 * calls they receive; tests clear it just before the action they study and poll or wait for the
 * delayed steps. The fixture is declared before the window and so outlives it.
 */
#include "LiveClassFixture.h"
#include "chat/JK_LiveChatWiring.h"
#include "classroom/LiveWindowView.h"
#include "core/ChildWindows.h"
#include "devicecheck/PreClassCheckWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {

// The live window restored to the base size: content 1280 x 720, background 1280 x 695 at y 25.
std::unique_ptr<JK_LiveWindowController> openAtBaseSize(LiveClassFixture& f, const JK_LiveModelPtr& model) {
    // open() leaves the window maximised and maxsizeClilck() is a toggle, so it is called exactly
    // once; a second call would fill the screen again.
    auto live = f.open(model);
    live->maxsizeClilck();
    return live;
}

// A widget's geometry is relative to its parent, so for a view placed in the background these are
// already the background's coordinates: a stage at (930, 0) is not shifted by the background's own
// y of 25.
QRect inBackground(const JK_LiveWindowController& live, QWidget* view) {
    Q_UNUSED(live)
    return view->geometry();
}

} // namespace

class TestLiveLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutsAtTheBaseSize_data();
    void layoutsAtTheBaseSize();
    void aClassOpenedInLayout4GetsItsBoardInLayout2();
    void aClassOpenedInLayout1StartsItsBoardOnItsFirstBoardLayout();
    void aLoggedOutClientLogsInBeforeTheBoardStarts();
    void aBoardLayoutDuringTheLoginStartsTheBoardOnce();
    void aLaterChangeCancelsTheDelayedStepsOfAnEarlierOne();
    void theChatIsEmbeddedInLayout4AndTakenAwayElsewhere();
    void drawPermissionFollowsTheLayout_data();
    void drawPermissionFollowsTheLayout();
    void refitAtWindowSizes_data();
    void refitAtWindowSizes();
    void zoomButtonTogglesMaximised();
};

// value is what the command carries and type the layout it leads to: 5 gives type 1 and 6 gives
// type 4. The frames divide a background of 1280 x 695, for example 930 + 350 = 1280 in layout 2.
void TestLiveLayout::layoutsAtTheBaseSize_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("pricePlan");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QRect>("stage");
    QTest::addColumn<QRect>("board"); // null: hidden
    QTest::newRow("1") << qint64(1) << qint64(0) << qint64(1) << QRect(0, 0, 1280, 695) << QRect();
    QTest::newRow("5 is 1") << qint64(5) << qint64(0) << qint64(1) << QRect(0, 0, 1280, 695) << QRect();
    QTest::newRow("2") << qint64(2) << qint64(0) << qint64(2) << QRect(930, 0, 350, 695)
                       << QRect(0, 0, 930, 695);
    QTest::newRow("2, two tiles") << qint64(2) << qint64(1) << qint64(2) << QRect(1025, 0, 255, 695)
                                  << QRect(0, 0, 1025, 695);
    QTest::newRow("3") << qint64(3) << qint64(0) << qint64(3) << QRect(0, 0, 1280, 119)
                       << QRect(0, 119, 1280, 576);
    QTest::newRow("4") << qint64(4) << qint64(0) << qint64(4) << QRect(0, 0, 1280, 196)
                       << QRect(0, 120, 960, 575);
    QTest::newRow("6 is 4") << qint64(6) << qint64(0) << qint64(4) << QRect(0, 0, 1280, 196)
                            << QRect(0, 120, 960, 575);
}

void TestLiveLayout::layoutsAtTheBaseSize() {
    QFETCH(qint64, value);
    QFETCH(qint64, pricePlan);
    QFETCH(qint64, type);
    QFETCH(QRect, stage);
    QFETCH(QRect, board);
    LiveClassFixture f;
    JK_LiveModelPtr model = LiveClassFixture::classModel(2);
    model->setPricePlanType(pricePlan);
    auto live = openAtBaseSize(f, model);
    QCOMPARE(live->views()->backgroundImageView->geometry(), QRect(0, 25, 1280, 695));
    // The opening has already laid the window out once; its calls must not satisfy the checks
    // below.
    f.seams->clear();

    f.command("layoutMode", QString::number(value));
    QCOMPARE(live->state().type, type);
    // The value is kept as it came beside the type derived from it: after 6 the type is 4 but
    // lastType is 6, and the board is told 6 too.
    QCOMPARE(live->state().lastType, value);
    QCOMPARE(inBackground(*live, f.seams->stageView), stage);
    QCOMPARE(f.seams->boardView->isVisible(), !board.isNull());
    if (!board.isNull()) {
        QCOMPARE(f.seams->boardView->geometry(), board);
        QVERIFY(f.seams->has(QStringLiteral("board setUIType %1").arg(value)));
    } else {
        QVERIFY(f.seams->with("board setUIType").isEmpty());
    }
    // The stage gets the command as it came and stays above the board.
    QVERIFY(f.seams->has(QStringLiteral("stage setImModel layoutMode %1").arg(value)));
    const QObjectList siblings = live->views()->backgroundImageView->children();
    // Qt paints sibling widgets in list order, so the later index lies on top. In layout 4 the two
    // overlap by 196 - 120 = 76, and a board on top would hide the stage's lower part.
    QVERIFY(siblings.indexOf(f.seams->stageView) > siblings.indexOf(f.seams->boardView));
    QCOMPARE(live->views()->messageBtn->isEnabled(), type != 4);
    QVERIFY(f.seams->has("board setIsMaxSize 0"));
    QTRY_VERIFY(f.seams->has("stage changeUI"));
}

void TestLiveLayout::aClassOpenedInLayout4GetsItsBoardInLayout2() {
    LiveClassFixture f;
    auto live = openAtBaseSize(f, LiveClassFixture::classModel(4));
    // The login started the board although the opening did not place it.
    QCOMPARE(f.seams->count("board setIsInitBoard 1"), 1);
    QVERIFY(!f.seams->boardView->parentWidget());
    f.command("layoutMode", "2");
    QCOMPARE(f.seams->boardView->parentWidget(), live->views()->backgroundImageView);
    QVERIFY(f.seams->boardView->isVisible());
    QCOMPARE(f.seams->boardView->geometry(), QRect(0, 0, 930, 695));
    // Started once.
    QCOMPARE(f.seams->count("board setIsInitBoard 1"), 1);
}

void TestLiveLayout::aClassOpenedInLayout1StartsItsBoardOnItsFirstBoardLayout() {
    LiveClassFixture f;
    auto live = openAtBaseSize(f, LiveClassFixture::classModel(1));
    QCOMPARE(f.seams->count("board setIsInitBoard"), 0);
    f.seams->clear();
    f.command("layoutMode", "3");
    // The model has to reach the board before the start, with no other call in between. If the
    // first call is missing, indexOf gives -1 and mid a shorter list, which fails as well.
    QCOMPARE(f.seams->calls.mid(f.seams->calls.indexOf("board setModel"), 2),
             (QStringList{"board setModel", "board setIsInitBoard 1"}));
    QCOMPARE(f.seams->boardView->geometry(), QRect(0, 119, 1280, 576));
    f.command("layoutMode", "1");
    QVERIFY(!f.seams->boardView->isVisible());
    // Coming back from a layout without a board shows it again but must not start it a second
    // time.
    f.command("layoutMode", "2");
    QCOMPARE(f.seams->count("board setIsInitBoard 1"), 1);
    QVERIFY(f.seams->boardView->isVisible());
}

void TestLiveLayout::aLoggedOutClientLogsInBeforeTheBoardStarts() {
    LiveClassFixture f;
    auto live = openAtBaseSize(f, LiveClassFixture::classModel(1));
    f.im.logout({}, {});
    QTRY_COMPARE(f.im.loginStatus(), ImLoginStatus::LoggedOut);
    f.seams->clear();
    // The layout command cannot come through a logged-out client; the window changes layout itself.
    JK_ImControlModel two;
    two.setType("layoutMode");
    two.setState("2");
    live->updateUIWIth(two, true);
    // Nothing yet: the change first sets off a login, and the board is started once that has been
    // answered. The second login counted below is this one; the first came with the opening.
    QCOMPARE(f.seams->count("board setIsInitBoard"), 0);
    QTRY_COMPARE(f.seams->count("board setIsInitBoard 1"), 1);
    QCOMPARE(f.im.calls().count("login:100231"), 2);
}

void TestLiveLayout::aBoardLayoutDuringTheLoginStartsTheBoardOnce() {
    LiveClassFixture f;
    // With false the fixture does not enter the class, so the test can press enter itself and act
    // while the login is still unanswered.
    auto live = f.open(LiveClassFixture::classModel(1), false);
    live->deviceTestWC()->enterClick();
    QCOMPARE(f.im.loginStatus(), ImLoginStatus::LoggingIn);
    // A change to a layout with the board before the login is answered starts the board...
    JK_ImControlModel two;
    two.setType("layoutMode");
    two.setState("2");
    live->updateUIWIth(two, true);
    QCOMPARE(f.seams->count("board setIsInitBoard 1"), 1);
    // ...and the login's success (the chat group is joined as it is handled) does not again.
    QTRY_VERIFY(f.im.joinedGroups().contains(QStringLiteral("chat_8801")));
    QCOMPARE(f.im.loginStatus(), ImLoginStatus::LoggedIn);
    QCOMPARE(f.seams->count("board setIsInitBoard"), 1);
    QCOMPARE(f.seams->count("board setModel"), 1);
}

void TestLiveLayout::aLaterChangeCancelsTheDelayedStepsOfAnEarlierOne() {
    LiveClassFixture f;
    JK_LiveModelPtr model = LiveClassFixture::classModel(2);
    model->setOpenPainting(true);
    auto live = openAtBaseSize(f, model);
    // The opening has delayed board settings of its own. They are waited out before the list is
    // cleared, or they would be counted as steps of the changes below.
    QTest::qWait(LiveClassFixture::shortDelays().boardSettings + 50);
    f.seams->clear();
    // With painting open, layout 3 allows drawing and layout 1 forbids it. Had the first change's
    // step survived, the board would also get setIsDrawEnable 1 and the list would hold two calls.
    f.command("layoutMode", "3");
    f.command("layoutMode", "1");
    QTRY_COMPARE(f.seams->count("board setIsDrawEnable"), 1);
    // One call has come by now; this wait gives a leftover timer the time to fire before the list
    // is checked.
    QTest::qWait(LiveClassFixture::shortDelays().drawPermission + 50);
    QCOMPARE(f.seams->with("board setIsDrawEnable"), QStringList{"board setIsDrawEnable 0"});
    QCOMPARE(f.seams->count("stage changeUI"), 1);
}

void TestLiveLayout::theChatIsEmbeddedInLayout4AndTakenAwayElsewhere() {
    LiveClassFixture f;
    auto live = openAtBaseSize(f, LiveClassFixture::classModel(2));
    JK_LiveChatWiring* chat = live->chat();
    // The floating chat is open when the teacher switches to layout 4: it closes, the chat is
    // embedded.
    live->messageClick();
    QWidget* floating = chat->chatWindowController()->window();
    QVERIFY(ChildWindows::isAttached(live->window(), floating));
    f.command("layoutMode", "4");
    QVERIFY(!ChildWindows::isAttached(live->window(), floating));
    QVERIFY(!floating->isVisible());
    // A QPointer turns null when the panel is deleted, so the comparison after the repeated layout
    // 4 command proves that the same widget is still in use.
    QPointer<QWidget> panel = live->chatPanel();
    QVERIFY(panel);
    QCOMPARE(panel->parentWidget(), live->views()->backView);
    QVERIFY(!chat->isChatVCHidden());
    // The column under the stage strip, in the class area (the background starts 25 below the top).
    QTRY_COMPARE(panel->geometry(), QRect(960, 25 + 196, 320, 499));
    QVERIFY(panel->isVisible());
    QCOMPARE(chat->chatVC()->width(), 320.0);
    QVERIFY(!live->views()->messageBtn->isEnabled());

    f.command("layoutMode", "4");
    QCOMPARE(live->chatPanel(), panel.data());
    // 960 + 320 = 1280 and 221 + 499 = 720: the column reaches the window's right and lower edges.
    QCOMPARE(panel->geometry(), QRect(960, 25 + 196, 320, 499));

    // Elsewhere the embedded chat is away, also after a re-fit, and unread messages count again.
    f.command("layoutMode", "2");
    QVERIFY(panel->isHidden());
    QVERIFY(chat->isChatVCHidden());
    QVERIFY(live->views()->messageBtn->isEnabled());
    live->changed1();
    QVERIFY(panel->isHidden());
    f.im.receive(FakeImClient::groupTextMessage("chat_8801", "100301", "x"));
    QCOMPARE(live->views()->messageCountLabel->text(), QStringLiteral("(1)"));
}

void TestLiveLayout::drawPermissionFollowsTheLayout_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("painting");
    QTest::addColumn<QString>("call");
    // Painting opened for the class is not enough: layout 1 shows no board, so the permission is 0
    // there and 1 in layout 3.
    QTest::newRow("1, painting") << qint64(1) << true << "board setIsDrawEnable 0";
    QTest::newRow("3, painting") << qint64(3) << true << "board setIsDrawEnable 1";
    QTest::newRow("4, no painting") << qint64(4) << false << "board setIsDrawEnable 0";
}

void TestLiveLayout::drawPermissionFollowsTheLayout() {
    QFETCH(qint64, value);
    QFETCH(bool, painting);
    QFETCH(QString, call);
    LiveClassFixture f;
    JK_LiveModelPtr model = LiveClassFixture::classModel(2);
    model->setOpenPainting(painting);
    auto live = openAtBaseSize(f, model);
    QTest::qWait(LiveClassFixture::shortDelays().boardSettings + 50);
    f.seams->clear();
    f.command("layoutMode", QString::number(value));
    // The step is delayed, so the list is polled until it holds exactly this one call.
    QTRY_COMPARE(f.seams->with("board setIsDrawEnable"), QStringList{call});
}

// Fractions are rounded to whole pixels. At 1440 x 900 the background's 71.6 and 781.9 become 72
// and 782 and the bar's 46.6 becomes 47, so the two still touch: 47 + 25 = 72.
void TestLiveLayout::refitAtWindowSizes_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("background");
    QTest::addColumn<QRect>("topBar");
    QTest::addColumn<bool>("widthMax");
    QTest::newRow("1280 x 720") << QSize(1280, 720) << QRect(0, 25, 1280, 695) << QRect(0, 0, 1280, 25)
                                << false;
    QTest::newRow("1440 x 900") << QSize(1440, 900) << QRect(0, 72, 1440, 782) << QRect(0, 47, 1440, 25)
                                << true;
    QTest::newRow("1920 x 1000") << QSize(1920, 1000) << QRect(62, 25, 1796, 975) << QRect(62, 0, 1796, 25)
                                 << false;
}

void TestLiveLayout::refitAtWindowSizes() {
    QFETCH(QSize, size);
    QFETCH(QRect, background);
    QFETCH(QRect, topBar);
    QFETCH(bool, widthMax);
    LiveClassFixture f;
    auto live = openAtBaseSize(f, LiveClassFixture::classModel(2));
    f.seams->clear();
    live->window()->resize(size);
    // The re-fit is called directly, so the checks below do not depend on when a resize event is
    // delivered.
    live->changed1();
    QCOMPARE(live->state().windowWidth, double(size.width()));
    QCOMPARE(live->views()->backgroundImageView->geometry(), background);
    QCOMPARE(live->views()->topNavView->geometry(), topBar);
    QCOMPARE(live->state().isWidthMax, widthMax);
    QVERIFY(f.seams->has(QStringLiteral("stage setIsWidthMax %1").arg(widthMax ? 1 : 0)));
    QVERIFY(f.seams->has("stage setBackWindow"));
    // Layout 2 again at the new size: the board as high as the background, the stage beside it.
    const QRect board = f.seams->boardView->geometry();
    QCOMPARE(board.height(), background.height());
    // At 1920 x 1000 this is 975 * 1.3381 = 1304.6; rounding may move the edge by up to one pixel.
    QVERIFY(qAbs(board.width() - background.height() * 1.3381) <= 1);
    // QRect's right() is the last pixel inside, one less than x plus width. Without a gap the
    // stage therefore starts at board.right() + 1 and ends at the background's width - 1.
    QCOMPARE(f.seams->stageView->geometry().left(), board.right() + 1);
    QCOMPARE(f.seams->stageView->geometry().right(), background.width() - 1);
}

void TestLiveLayout::zoomButtonTogglesMaximised() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A class opens maximised on the area the desktop leaves free, so the first click restores the
    // window and the second maximises it again.
    QCOMPARE(live->window()->geometry(), screen);
    f.seams->clear();
    live->views()->maxBtn->click();
    QVERIFY(!live->state().isMaxSize);
    QCOMPARE(live->window()->size(), QSize(1280, 720));
    QCOMPARE(live->window()->geometry().center(), screen.center());
    QVERIFY(live->state().isMovable);
    QCOMPARE(live->views()->maxBtn->property("imageName").toString(), QStringLiteral("zuidahua"));
    QVERIFY(f.seams->has("stage setIsMaxSize 0"));
    QVERIFY(f.seams->has("board setIsMaxSize 0"));
    live->views()->maxBtn->click();
    QVERIFY(live->state().isMaxSize);
    QCOMPARE(live->window()->geometry(), screen);
    QVERIFY(!live->state().isMovable);
    QCOMPARE(live->views()->maxBtn->property("imageName").toString(), QStringLiteral("最大化1"));
}

QTEST_MAIN(TestLiveLayout)
#include "tst_livelayout.moc"
