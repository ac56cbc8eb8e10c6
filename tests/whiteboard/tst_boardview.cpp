// The class board view in a small host window, against a recording board and the fake messaging
// client: its start (login, group join with retries, creation), the ready event, layouts and the
// drawing permission, the tool bar, panels and page and zoom bar as they reach the board, the
// board's events, pictures, and the live window's teardown.
#include "RecordingBoard.h"
#include "classroom/JK_AlertWindowController.h"
#include "core/BlackHud.h"
#include "core/ChildWindows.h"
#include "core/EMRToast.h"
#include "core/JKHomeCourseStudentListModel.h"
#include "core/Singleton.h"
#include "fakes/FakeImClient.h"
#include "support/PhotoFiles.h"
#include "whiteboard/GH_BoarderControlView.h"
#include "whiteboard/GH_BoderTools.h"
#include "whiteboard/GH_ColorsSelectView.h"
#include "whiteboard/JK_BoardLayout.h"
#include "whiteboard/JK_BoardPictures.h"
#include "whiteboard/JK_BoardPopover.h"
#include "whiteboard/JK_BoardView.h"
#include "whiteboard/JK_GraffitiToolsViewController.h"
#include "whiteboard/JK_PicToolViewController.h"
#include "whiteboard/JK_TextToolsViewController.h"

#include <QClipboard>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Serves as login name, model user and roster entry, so it also appears in the fake client's
// records as "login:100231".
const QString kUser = QStringLiteral("100231");

// The boxes' texts in list order, so one comparison checks both how many alerts are open and what
// they say.
QStringList shown(const QList<QMessageBox*>& boxes) {
    QStringList texts;
    for (QMessageBox* box : boxes) {
        texts << box->text();
    }
    return texts;
}

} // namespace

// Drives the view through mouse and key events, its setters and the board's events, then checks
// what reached the newest recording board or the fake client. Every test gets a fresh client,
// factory, model and window from init(). Most begin with startReady(), which empties the board's
// records, so a later take() holds just what the step under test caused.
class TestBoardView : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Registered as the shared client by raw pointer in init(); it has to stay alive until
    // cleanup() has withdrawn it.
    std::unique_ptr<FakeImClient> m_im;
    // The test keeps a reference of its own, so the counts and retired calls can be read after the
    // view has gone.
    std::shared_ptr<RecordingBoardFactory> m_factory;
    std::unique_ptr<QWidget> m_window;
    // Goes with m_window, so it must not be used after the window is reset.
    JK_BoardView* m_board = nullptr;
    JK_LiveModelPtr m_model;
    int m_chatRemovals = 0;

    // Null before the first creation and after the teardown. Ask again after a new start, since
    // that replaces the board and a kept pointer would dangle.
    RecordingBoard* board() const { return m_factory->last(); }
    // findChildren searches the whole tree below the window, so an alert is found whichever widget
    // is its parent.
    QList<QMessageBox*> alerts() const { return m_window->findChildren<QMessageBox*>(); }
    QStringList huds() const {
        QStringList texts;
        for (BlackHud* hud : m_window->findChildren<BlackHud*>()) {
            texts << hud->text();
        }
        return texts;
    }
    // Works on a copy of the list, so boxes may vanish while it runs. The wait at the end lets the
    // event loop remove them; otherwise the next check could still find an old alert.
    void closeAlerts() {
        for (QMessageBox* box : alerts()) {
            box->close();
        }
        QTRY_VERIFY(alerts().isEmpty());
    }

    // Started, created and ready, drawing allowed unless said otherwise.
    void startReady(bool drawEnable = true) {
        // Set before the start, so the permission is already there when the ready event lays out
        // the view and its bars.
        m_board->setIsDrawEnable(drawEnable);
        m_board->setIsInitBoard(true);
        // The client answers through the event loop, so the board does not exist yet when
        // setIsInitBoard returns.
        QTRY_VERIFY(board());
        board()->ready();
        // Throws away the set-up commands of the creation and the ready event.
        board()->take();
    }

    // The index is the button's place on the bar, as in the rows of toolClicksReachTheBoard_data:
    // 4 is the pen, 5 the text tool, 6 the picture tool.
    void click(qint64 tool) { QTest::mouseClick(m_board->boarderTools()->temp()[int(tool)], Qt::LeftButton); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Settings and cache go to the temporary folder before any view is made, so a run neither
        // reads nor changes those of the user.
        qputenv("DOLMESK_SETTINGS_FILE", m_dir.filePath(QStringLiteral("settings.ini")).toUtf8());
        qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
        // Returns as the pen's caption in the test of the ready event.
        Singleton::defaultSingleton()->setStudentName(QStringLiteral("王小明"));
    }

    void init() {
        m_im = std::make_unique<FakeImClient>();
        m_im->initialise(1400000000, ImConfig{});
        // Removes whatever the initialisation recorded, so calls() starts with what the view does.
        m_im->clearRecords();
        ImClient::setSharedInstance(m_im.get());
        m_factory = std::make_shared<RecordingBoardFactory>();
        m_model = std::make_shared<JK_LiveModel>();
        m_model->setUserID(kUser);
        m_model->setUserSig(QStringLiteral("sig_100231"));
        m_model->setSdkAppId(QStringLiteral("1400000000"));
        m_model->setRoomID(4242);
        m_model->setGrounpID(QStringLiteral("board_4242"));
        // The expected places in the tests rest on this layout: the render view's left edge is at
        // 50 with the drawing permission and at 5 without it.
        m_model->setLayoutMode(2);
        m_window = std::make_unique<QWidget>();
        m_window->setWindowTitle(QStringLiteral("上课"));
        m_window->resize(1200, 760);
        m_board = new JK_BoardView(m_window.get());
        m_board->setGeometry(0, 0, 1200, 760);
        m_board->setBoardFactory(m_factory);
        // In milliseconds. The wait doubles with each retry, so the full series of five still
        // takes well under a second.
        m_board->setFirstRetryDelay(20);
        m_board->setModel(m_model);
        m_chatRemovals = 0;
        m_board->setRemoveChatBlock([this] { ++m_chatRemovals; });
        m_window->show();
        // Visibility checks and mouse clicks need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        // The order matters: the window takes the view with it while the client and the factory
        // still exist, and the shared pointer to the client is cleared before the client is
        // deleted.
        m_window.reset();
        m_board = nullptr;
        ImClient::setSharedInstance(nullptr);
        m_im.reset();
        m_factory.reset();
        // The clipboard outlives a test; a picture left on it could be pasted by a later one.
        QApplication::clipboard()->clear();
    }

    // --- Start ---

    void startLogsInJoinsAndCreates_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("inTiwGroup");
        QTest::addColumn<int>("joinCode"); // 0: the join succeeds
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("logged out") << false << false << 0
                                    << QStringList{"login:100231", "joinGroup:board_4242"};
        QTest::newRow("logged in: no login") << true << false << 0 << QStringList{"joinGroup:board_4242"};
        QTest::newRow("already in the group: no join") << true << true << 0 << QStringList{};
        // Code 10013 counts as success: the board is created after one join, with no alert and no
        // retry.
        QTest::newRow("join says already a member")
            << true << false << 10013 << QStringList{"joinGroup:board_4242"};
    }
    void startLogsInJoinsAndCreates() {
        QFETCH(bool, loggedIn);
        QFETCH(bool, inTiwGroup);
        QFETCH(int, joinCode);
        QFETCH(QStringList, calls);
        if (loggedIn) {
            bool done = false;
            // The answer comes later through the callback. Waiting for it before clearing the
            // records keeps this login out of the calls being compared.
            m_im->login(kUser, QStringLiteral("sig_100231"), [&] { done = true; }, {});
            QTRY_VERIFY(done);
            m_im->clearRecords();
        }
        m_model->setInTiwGroup(inTiwGroup);
        // Zero queues no failure, and the join succeeds.
        if (joinCode) {
            m_im->failNext(FakeImClient::Operation::JoinGroup, joinCode);
        }
        m_board->setIsInitBoard(true);
        // The flag is true at once, while the board itself appears after the join has been
        // answered.
        QVERIFY(m_board->isInitBoard());
        QTRY_VERIFY(board());
        QCOMPARE(m_im->calls(), calls);
        QCOMPARE(m_factory->created, 1);
        QVERIFY(alerts().isEmpty());
        // The creation: the class room and its identity, the board's settings.
        QCOMPARE(board()->auth.appId, 1400000000);
        QCOMPARE(board()->auth.userId, kUser);
        QCOMPARE(board()->auth.userSig, QStringLiteral("sig_100231"));
        QCOMPARE(board()->roomId, 4242u);
        QCOMPARE(board()->init.scaleToolEnabled, false);
        QCOMPARE(board()->init.brushThickness, 20);
        QCOMPARE(board()->init.cursorSize, (QList<int>{24, 24}));
        // Sent at creation, before any ready event. The drawing permission is off because this
        // test has not granted it.
        QCOMPARE(board()->take(),
                 (QStringList{"setSyncEnabled 1", "setDrawingAllowed 0", "setVideoControlsShown 0"}));
        // Without this registration the ready event would not reach the view, and the bars checked
        // below would stay hidden for good.
        QVERIFY(board()->hasBoardListener(m_board));
        QCOMPARE(m_board->type(), 2); // from the class's layout
        QCOMPARE(m_board->selectToolsType(), 1);
        QCOMPARE(m_board->selectToolsSize(), 20);
        QCOMPARE(m_board->selectToolsColor(), QColor(QStringLiteral("#FD2C0A")));
        QVERIFY(!m_board->boarderTools()->isVisible());
        QVERIFY(!m_board->boardControlView()->isVisible());
    }

    // Other failures are retried with a growing wait, under one alert, at most five times; then
    // the student is told the board did not load.
    void joinFailuresAreRetriedThenGivenUp() {
        // One first attempt and five retries, each of which has to fail.
        for (int i = 0; i < 6; ++i) {
            m_im->failNext(FakeImClient::Operation::JoinGroup, 10010);
        }
        QElapsedTimer clock;
        clock.start();
        m_board->setIsInitBoard(true);
        QTRY_COMPARE(huds(), QStringList{QStringLiteral("白板加载失败")});
        // With a first wait of 20 ms the five waits add up to 620 ms. Just the lower bound is
        // checked, since a busy machine may take longer.
        QVERIFY(clock.elapsed() >= 20 + 40 + 80 + 160 + 320); // the waits doubled
        QCOMPARE(m_im->calls().count(QStringLiteral("joinGroup:board_4242")), 6);
        // Counts the retries, not the attempts: 5 here against 6 recorded joins.
        QCOMPARE(m_board->againCreatBoardCount(), 5);
        // Six failures, one alert: the box that is already open is not joined by others.
        QCOMPARE(shown(alerts()), QStringList{QStringLiteral("白板加群失败10010")});
        QCOMPARE(alerts().first()->windowModality(), Qt::WindowModal);
        QCOMPARE(m_factory->created, 0);
        closeAlerts();
        // A new start counts from zero again and succeeds.
        m_board->setIsInitBoard(true);
        QTRY_VERIFY(board());
        QCOMPARE(m_board->againCreatBoardCount(), 0);
        QVERIFY(alerts().isEmpty());
    }

    void aJoinThatSucceedsLaterResetsTheCount() {
        // Two failures and then a success make three joins. The alert of the first failure stays
        // open, but the message that loading failed must not appear.
        m_im->failNext(FakeImClient::Operation::JoinGroup, 10010);
        m_im->failNext(FakeImClient::Operation::JoinGroup, 10010);
        m_board->setIsInitBoard(true);
        QTRY_VERIFY(board());
        QCOMPARE(m_im->calls().count(QStringLiteral("joinGroup:board_4242")), 3);
        QCOMPARE(m_board->againCreatBoardCount(), 0);
        QCOMPARE(shown(alerts()).size(), 1);
        QVERIFY(huds().isEmpty());
    }

    void notLoggedInStopsAtOnce() {
        bool done = false;
        // Logged in beforehand, so the view goes straight to the join and the failure below is the
        // join's own.
        m_im->login(kUser, QStringLiteral("sig"), [&] { done = true; }, {});
        QTRY_VERIFY(done);
        m_im->failNext(FakeImClient::Operation::JoinGroup, 6014);
        m_board->setIsInitBoard(true);
        QTRY_COMPARE(huds(), QStringList{QStringLiteral("白板加载失败")});
        QCOMPARE(shown(alerts()), QStringList{QStringLiteral("白板加群失败6014")});
        // Longer than the first two waits together, 20 + 40 ms, so a retry would show up in the
        // count of joins.
        QTest::qWait(100);
        QCOMPARE(m_im->calls().count(QStringLiteral("joinGroup:board_4242")), 1);
        QCOMPARE(m_board->againCreatBoardCount(), 0);
        QCOMPARE(m_factory->created, 0);
    }

    void aFailedLoginIsShown() {
        // A failed login ends the start: no join is tried and no board is made.
        m_im->failNext(FakeImClient::Operation::Login, 6010);
        m_board->setIsInitBoard(true);
        QTRY_COMPARE(huds(), QStringList{QStringLiteral("白板加载失败")});
        QVERIFY(!m_im->calls().contains(QStringLiteral("joinGroup:board_4242")));
        QCOMPARE(m_factory->created, 0);
    }

    void aBoardViewGoneBeforeTheJoinAnswersIsLeftAlone() {
        m_board->setIsInitBoard(true);
        // No event loop has run since the start, so the client's answers arrive after the view is
        // gone. They must neither touch it nor create a board, and the wait below gives them time
        // to arrive.
        delete m_board;
        m_board = nullptr;
        QTest::qWait(100);
        QCOMPARE(m_factory->created, 0);
    }

    void aSecondCreationReplacesTheBoard() {
        startReady();
        // Setting the flag again, although it is already true, runs the whole start once more.
        m_board->setIsInitBoard(true);
        QTRY_COMPARE(m_factory->created, 2);
        QCOMPARE(m_factory->alive.size(), 1);
        QCOMPARE(m_factory->retired.size(), 1);
        // startReady emptied the old board's records, so this proves that it was shut down before
        // it was destroyed and received nothing else.
        QCOMPARE(m_factory->retired.first(), QStringList{"shutdown"});
        QCOMPARE(board()->roomId, 4242u);
        QVERIFY(board()->hasBoardListener(m_board));
        QVERIFY(m_board->boardView()->parent() == nullptr); // the old render view went with its board
    }

    // --- Ready ---

    void readyShowsTheRenderViewAndSetsTheBoardUp() {
        m_board->setIsDrawEnable(true);
        m_board->setIsInitBoard(true);
        QTRY_VERIFY(board());
        QWidget* placeholder = m_board->boardView();
        QVERIFY(placeholder->parent() == nullptr);
        // Differs from the default of 100, so the 150% expected below can come only from asking
        // the board when it is ready.
        board()->zoom = 150;
        board()->take();
        board()->ready();
        const QStringList calls = board()->take();
        // Eight backup hosts, each primary first with priority 2, then 1.
        const QStringList hosts = calls.filter(QStringLiteral("addFallbackHost"));
        QCOMPARE(hosts.size(), 8);
        for (int i = 0; i < 8; ++i) {
            QVERIFY2(hosts[i].startsWith(QStringLiteral("addFallbackHost https://")), qPrintable(hosts[i]));
            QVERIFY(hosts[i].endsWith(i % 2 == 0 ? QStringLiteral(" 2") : QStringLiteral(" 1")));
            // The index i - i % 2 is the first of a pair: entry 5 is compared with entry 4. Both
            // must name the same primary host, which makes four primaries with two backups each.
            QCOMPARE(hosts[i].split(' ').value(1), hosts[i - i % 2].split(' ').value(1));
        }
        QVERIFY(calls.contains(QStringLiteral("setDrawingAllowed 1")));
        QVERIFY(calls.contains(QStringLiteral("setVideoControlsShown 1")));
        // The address is matched loosely, by its ending, but the offsets 0 and 20 exactly. A size
        // of 1 also rules out a second cursor for the same tool.
        QVERIFY(
            calls.filter(QRegularExpression(QStringLiteral("^setToolCursorImage 1 url \\S+pen\\.svg 0 20$")))
                .size() == 1);
        QVERIFY(
            calls.filter(QRegularExpression(QStringLiteral("^setToolCursorImage 2 url \\S+ 0 0$"))).size() ==
            1);
        QVERIFY(calls.contains(QStringLiteral("setSystemCursorShown 1")));
        QVERIFY(calls.contains(QStringLiteral("setToolCaption 王小明 1 1000 #2991B5 1")));
        QVERIFY(calls.contains(QStringLiteral("setOwnerNameShown 0")));
        // The render view replaces the placeholder, placed for layout 2 with permission, under
        // both bars.
        QWidget* render = board()->canvasView();
        QCOMPARE(m_board->boardView(), render);
        QCOMPARE(render->parentWidget(), m_board);
        // The layout works in fractions while a widget's geometry is whole pixels, hence toRect.
        QCOMPARE(render->geometry(), JK_BoardLayout::renderView(2, true, QSizeF(1200, 760))->toRect());
        QCOMPARE(m_board->boardScale(), 150);
        QCOMPARE(m_board->boardControlView()->scaleRatioBtn()->text(), QStringLiteral("150%"));
        // The bar is centred in the height: (760 - 540) / 2 = 110.
        QCOMPARE(m_board->boarderTools()->geometry(), QRect(5, 110, 40, 540));
        // Centred in the width, (1200 - 350) / 2 = 425, and ending at 728 + 30 = 758, two pixels
        // above the lower edge.
        QCOMPARE(m_board->boardControlView()->geometry(), QRect(425, 728, 350, 30));
        // Later children are painted over earlier ones, so their order shows that both bars lie
        // above the render view.
        const QObjectList order = m_board->children();
        QVERIFY(order.indexOf(render) < order.indexOf(m_board->boarderTools()));
        QVERIFY(order.indexOf(m_board->boarderTools()) < order.indexOf(m_board->boardControlView()));
        QVERIFY(m_board->boarderTools()->isVisible());
        QVERIFY(m_board->boardControlView()->isVisible());
        // An alpha of 153 out of 255 is 60 percent black.
        QCOMPARE(m_board->boarderTools()->backgroundColor(), QColor(0, 0, 0, 153));
        QCOMPARE(m_board->boarderTools()->cornerRadius(), 6);
        QCOMPARE(m_board->boardControlView()->backgroundColor(), QColor(0, 0, 0, 153));
        QCOMPARE(m_board->boardControlView()->cornerRadius(), 15);
    }

    void renderViewTable_data() {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<bool>("drawEnable");
        QTest::addColumn<QSizeF>("board");
        QTest::addColumn<QRectF>("frame");
        // The width decides: 50 stays free on the left and 5 on the right, which leaves 945. The
        // height is 945 * 0.5978 = 564.921, centred at a top of 67.5395.
        QTest::newRow("2 with") << qint64(2) << true << QSizeF(1000, 700)
                                << QRectF(50, (700 - 945 * 0.5978) / 2, 945, 945 * 0.5978);
        // Without the tool bar 5 is enough on both sides: 990 wide, 591.822 high, top at 54.089.
        QTest::newRow("2 without") << qint64(2) << false << QSizeF(1000, 700)
                                   << QRectF(5, (700 - 990 * 0.5978) / 2, 990, 990 * 0.5978);
        // Here the height decides: 30 stays free below, leaving 470. The width is 470 * 1.6708 =
        // 785.276, centred at a left edge of 107.362.
        QTest::newRow("3 with, 500 high") << qint64(3) << true << QSizeF(1000, 500)
                                          << QRectF((1000 - 470 * 1.6708) / 2, 0, 470 * 1.6708, 470);
        // The full height is used and the factor is 1.67, not 1.6708: 835 wide with a left edge of
        // 82.5.
        QTest::newRow("3 without") << qint64(3) << false << QSizeF(1000, 500)
                                   << QRectF((1000 - 500 * 1.67) / 2, 0, 500 * 1.67, 500);
        // The same size as layout 3 with permission, but starting at 50 beside the tool bar and
        // not centred.
        QTest::newRow("4 with") << qint64(4) << true << QSizeF(1000, 500) << QRectF(50, 0, 470 * 1.6708, 470);
        // Taller than the board: 599 against 500 gives a top of -49.5, so the same amount is cut
        // off above and below.
        QTest::newRow("4 without") << qint64(4) << false << QSizeF(1000, 500)
                                   << QRectF(0, (500 - 599) / 2.0, 1000, 599);
    }
    void renderViewTable() {
        QFETCH(qint64, type);
        QFETCH(bool, drawEnable);
        QFETCH(QSizeF, board);
        QFETCH(QRectF, frame);
        const std::optional<QRectF> placed = JK_BoardLayout::renderView(type, drawEnable, board);
        QVERIFY(placed);
        // The frames are products of fractions, so they are compared within a small tolerance; on
        // failure the message prints the rectangle that came out.
        QVERIFY2(qAbs(placed->left() - frame.left()) < 1e-6 && qAbs(placed->top() - frame.top()) < 1e-6 &&
                     qAbs(placed->width() - frame.width()) < 1e-6 &&
                     qAbs(placed->height() - frame.height()) < 1e-6,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(placed->left())
                                .arg(placed->top())
                                .arg(placed->width())
                                .arg(placed->height())));
        // The neighbours of the known layouts 2 to 4 give no rectangle, which the view takes as
        // leaving the render view in place.
        QVERIFY(!JK_BoardLayout::renderView(1, drawEnable, board));
        QVERIFY(!JK_BoardLayout::renderView(5, drawEnable, board));
    }

    void thePermissionShowsAndHidesTheBarsAndMovesTheBoard() {
        startReady(true);
        QWidget* render = board()->canvasView();
        QCOMPARE(render->geometry().left(), 50);
        m_board->setIsDrawEnable(false);
        // One change of the permission sends two commands: the video controls follow the drawing
        // right.
        QCOMPARE(board()->take(), (QStringList{"setDrawingAllowed 0", "setVideoControlsShown 0"}));
        QVERIFY(!m_board->boarderTools()->isVisible());
        QVERIFY(!m_board->boardControlView()->isVisible());
        QCOMPARE(render->geometry().left(), 5);
        m_board->setUIType(3);
        QCOMPARE(m_board->UIType(), 3);
        QCOMPARE(render->geometry(), JK_BoardLayout::renderView(3, false, QSizeF(1200, 760))->toRect());
        m_board->setIsDrawEnable(true);
        QCOMPARE(board()->take(), (QStringList{"setDrawingAllowed 1", "setVideoControlsShown 1"}));
        QCOMPARE(render->geometry(), JK_BoardLayout::renderView(3, true, QSizeF(1200, 760))->toRect());
        QVERIFY(m_board->boarderTools()->isVisible());
        // A layout the board does not have leaves the render view where it is.
        const QRect before = render->geometry();
        m_board->setUIType(5);
        QCOMPARE(render->geometry(), before);
        // The window's size follows.
        m_board->resize(1000, 600);
        // Applies the layout again after the resize, so the render view is computed from 1000 x
        // 600.
        m_board->setUIType(2);
        m_board->setIsMaxSize(true);
        QVERIFY(m_board->isMaxSize());
        QCOMPARE(render->geometry(), JK_BoardLayout::renderView(2, true, QSizeF(1000, 600))->toRect());
        m_board->setBrushPointIfOpen(true);
        // A single entry: the changes of layout and size since the last take sent nothing to the
        // board.
        QCOMPARE(board()->take(), QStringList{"setHandwritingMode 1"});
    }

    void foldingTheToolBarHidesThePageBarToo() {
        startReady(true);
        GH_BoderTools* tools = m_board->boarderTools();
        QTest::mouseClick(tools->toolsButton(), Qt::LeftButton);
        QVERIFY(tools->toolsView()->isHidden());
        QVERIFY(!m_board->boardControlView()->isVisible());
        // The folded bar keeps the top edge of the open one, 110, and shrinks to its one button;
        // it is not centred anew.
        QCOMPARE(tools->geometry(), QRect(5, (760 - 540) / 2, 40, 40));
        // The name tells what the next click does: while folded, it offers to unfold the bar.
        QCOMPARE(tools->toolsButton()->accessibleName(), QStringLiteral("展开工具栏"));
        QTest::mouseClick(tools->toolsButton(), Qt::LeftButton);
        QVERIFY(tools->toolsView()->isVisible());
        QVERIFY(m_board->boardControlView()->isVisible());
        QCOMPARE(tools->geometry(), QRect(5, 110, 40, 540));
    }

    // --- Tools ---

    void toolClicksReachTheBoard_data() {
        // The button's index on the bar, the commands the board must receive for one click, and
        // the tool type the view holds afterwards.
        QTest::addColumn<int>("tool");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<qint64>("toolsType");
        QTest::newRow("点选工具") << 0 << QStringList{"chooseTool 9"} << qint64(0);
        QTest::newRow("鼠标") << 1 << QStringList{"chooseTool 0"} << qint64(1);
        QTest::newRow("选框工具") << 2 << QStringList{"chooseTool 10"} << qint64(2);
        QTest::newRow("缩放移动") << 3 << QStringList{"chooseTool 12"} << qint64(3);
        // Choosing the pen also sends its width and colour, here the defaults from the creation
        // test.
        QTest::newRow("画笔工具") << 4
                                  << QStringList{"chooseTool 1", "setStrokeWidth 20", "setStrokeInk #FD2C0A"}
                                  << qint64(4);
        QTest::newRow("文本工具") << 5
                                  << QStringList{"chooseTool 11", "setTextPointSize 320",
                                                 "setTextInk #FD2C0A"}
                                  << qint64(5);
        // The picture tool opens its panel and sends the board nothing.
        QTest::newRow("选择图片") << 6 << QStringList{} << qint64(6);
        // Type 2 is left over from the selection click the test makes first. An undo or redo
        // click, in contrast, does change the type.
        QTest::newRow("删除") << 7 << QStringList{"eraseContent 0 1"} << qint64(2);
        QTest::newRow("橡皮擦") << 8 << QStringList{"chooseTool 2"} << qint64(2);
        QTest::newRow("向后撤回") << 9 << QStringList{"undo"} << qint64(9);
        QTest::newRow("向前撤回") << 10 << QStringList{"redo"} << qint64(10);
    }
    void toolClicksReachTheBoard() {
        QFETCH(int, tool);
        QFETCH(QStringList, calls);
        QFETCH(qint64, toolsType);
        startReady();
        click(2); // delete and eraser leave the tool type as it was
        // Drops the command of that first click, so the comparison sees just the tool of the row.
        board()->take();
        click(tool);
        QCOMPARE(board()->take(), calls);
        QCOMPARE(m_board->toolsType(), toolsType);
        // Three tools have a panel; null stands for the others.
        JK_BoardPopover* popover = tool == 4   ? m_board->tuyaPopover()
                                   : tool == 5 ? m_board->textPopover()
                                   : tool == 6 ? m_board->picToolPopover()
                                               : nullptr;
        // Opening a panel asks the live window once to remove the chat; other tools leave it
        // alone.
        QCOMPARE(m_chatRemovals, popover ? 1 : 0);
        if (popover) {
            QVERIFY(popover->isShown());
            // Beside the clicked tool, to the right of the bar.
            const QRect button(m_board->boarderTools()->temp()[tool]->mapToGlobal(QPoint(0, 0)),
                               QSize(30, 30));
            QVERIFY(popover->geometry().left() > button.right());
            // One pixel of tolerance, since the centres of rectangles with even and odd heights
            // round differently.
            QVERIFY(qAbs(popover->geometry().center().y() - button.center().y()) <= 1);
            popover->close();
        }
    }

    void penPanelChoicesReachTheBoardAndStay() {
        startReady();
        auto* panel =
            static_cast<JK_GraffitiToolsViewController*>(m_board->tuyaPopover()->contentViewController());
        QTest::mouseClick(panel->toolsArray()[6], Qt::LeftButton); // arrow
        // Arrow and straight line are the same board tool, 4, and differ in the end arrow: 3 here,
        // 1 for the line. The style therefore has to go along with the tool.
        QCOMPARE(board()->take(), (QStringList{"chooseTool 4", "setStrokeStyle 1 1 3"}));
        // The view's own number for the arrow, apart from the 4 that the board receives.
        QCOMPARE(m_board->selectToolsType(), 100);
        // The slider runs in tenths: 456 means 45.6 and is sent rounded, as 46.
        panel->progressView()->setValue(456);
        QCOMPARE(board()->take(), QStringList{"setStrokeWidth 46"});
        QTest::mouseClick(panel->colorSelectTools()->temp()[9], Qt::LeftButton);
        QCOMPARE(board()->take(), QStringList{"setStrokeInk #0098F0"});
        // The dot on the tool bar shows the chosen colour as well.
        QCOMPARE(m_board->boarderTools()->tuyaPoint()->property("colour").value<QColor>(), QColor("#0098F0"));
        // Another tool, then the pen again: the arrow, size and colour come back.
        click(1);
        click(4);
        QCOMPARE(board()->take(), (QStringList{"chooseTool 0", "chooseTool 4", "setStrokeStyle 1 1 3",
                                               "setStrokeWidth 46", "setStrokeInk #0098F0"}));
        m_board->tuyaPopover()->close();
        // Shows that the line resets the arrow's style; without the second command the board would
        // go on drawing arrow heads.
        QTest::mouseClick(panel->toolsArray()[1], Qt::LeftButton); // the straight line: solid, no arrow
        QCOMPARE(board()->take(), (QStringList{"chooseTool 4", "setStrokeStyle 1 1 1"}));
    }

    void textPanelChoicesReachTheBoardAndStay() {
        startReady();
        auto* panel =
            static_cast<JK_TextToolsViewController*>(m_board->textPopover()->contentViewController());
        QTest::mouseClick(panel->toolsArray()[3], Qt::LeftButton); // 24
        // The board takes twenty times the size on the panel: 24 goes out as 480, and the default
        // of 320 is 16.
        QCOMPARE(board()->take(), QStringList{"setTextPointSize 480"});
        QCOMPARE(m_board->selectFontSize(), 480);
        QTest::mouseClick(panel->colorSelectTools()->temp()[7], Qt::LeftButton);
        QCOMPARE(board()->take(), QStringList{"setTextInk #98CE46"});
        QCOMPARE(m_board->boarderTools()->textPoint()->property("colour").value<QColor>(), QColor("#98CE46"));
        // Clicking the text tool sends the size and colour again, so the choices made in the panel
        // must have been kept by the view.
        click(5);
        QCOMPARE(board()->take(),
                 (QStringList{"chooseTool 11", "setTextPointSize 480", "setTextInk #98CE46"}));
        m_board->textPopover()->close();
    }

    void aToolClickDetachesTheLiveWindowsConfirmation() {
        startReady();
        JK_AlertWindowController alert;
        alert.setTitle(QStringLiteral("确定要退出教室吗?"));
        ChildWindows::attach(m_window.get(), alert.window());
        m_board->setAlertWC(&alert);
        // Checks the starting state, so that the last line proves the click did the detaching.
        QVERIFY(ChildWindows::isAttached(m_window.get(), alert.window()));
        click(0);
        QVERIFY(!ChildWindows::isAttached(m_window.get(), alert.window()));
    }

    void zoomStaysWithinWhatTheBoardTakes_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("in");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("text");
        QTest::newRow("in at 100") << 100 << true << 150 << "150%";
        // A step is 50 percent, and this one lands exactly on the limit.
        QTest::newRow("in at 550") << 550 << true << 600 << "600%";
        // 580 + 50 would be 630 and is cut to 600.
        QTest::newRow("in at 580") << 580 << true << 600 << "600%";
        // At the limit the command is still sent, with the value unchanged.
        QTest::newRow("in at 600") << 600 << true << 600 << "600%";
        QTest::newRow("out at 600") << 600 << false << 550 << "550%";
        QTest::newRow("out at 150") << 150 << false << 100 << "100%";
        // 100 - 50 would be 50 and is raised to 100.
        QTest::newRow("out at 100") << 100 << false << 100 << "100%";
    }
    void zoomStaysWithinWhatTheBoardTakes() {
        QFETCH(int, scale);
        QFETCH(bool, in);
        QFETCH(int, sent);
        QFETCH(QString, text);
        startReady();
        // Set on the board behind the view's back, so the step must start from the scale the board
        // reports at the click.
        board()->zoom = scale;
        GH_BoarderControlView* bar = m_board->boardControlView();
        QTest::mouseClick(in ? bar->amplificationButton() : bar->narrowButton(), Qt::LeftButton);
        // The recording board writes down the number it was asked for, before clamping, so this
        // shows that the view itself keeps to the limits. The tool for zooming and moving is
        // chosen first.
        QCOMPARE(board()->take(),
                 (QStringList{"chooseTool 12", QStringLiteral("setZoomPercent %1").arg(sent)}));
        QCOMPARE(bar->scaleRatioBtn()->text(), text);
        QCOMPARE(m_board->boardScale(), sent);
        // A zoom button also moves the mark on the bar to the tool for zooming and moving, which
        // sits at index 3.
        QCOMPARE(m_board->boarderTools()->selectTag(), 202008060444);
        QVERIFY(GH_BoderTools::isMarked(m_board->boarderTools()->temp()[3]));
    }

    void pageButtonsStepAndTheLiveWindowSetsTheShownScale() {
        startReady();
        QTest::mouseClick(m_board->boardControlView()->forwardButton(), Qt::LeftButton);
        QTest::mouseClick(m_board->boardControlView()->backButton(), Qt::LeftButton);
        // The forward button steps backward through the pages and the back button steps forward,
        // in the order of the two clicks.
        QCOMPARE(board()->take(), (QStringList{"stepBackward", "stepForward"}));
        // The shown scale is rounded to a whole percent, 149.6 to 150, and it changes the text
        // without sending the board a command.
        m_board->setCurrentBoardScale(149.6);
        QCOMPARE(m_board->boardControlView()->scaleRatioBtn()->text(), QStringLiteral("150%"));
        QVERIFY(board()->take().isEmpty());
    }

    // --- Events ---

    void eventsUpdateThePageTextAndTheTools() {
        startReady();
        // The first number is a page index counted from zero, the second the number of pages, so
        // {0, 12} reads as page 1 of 12.
        board()->pages[QStringLiteral("default")] = BoardPageInfo{0, 12};
        board()->historySynced();
        QCOMPARE(m_board->boardControlView()->pageCount(), QStringLiteral("1  /  12"));
        board()->pages[QStringLiteral("lesson")] = BoardPageInfo{9, 12};
        board()->wentTo(QStringLiteral("lesson#9"), QStringLiteral("lesson"));
        QCOMPARE(m_board->boardControlView()->pageCount(), QStringLiteral("10  /  12"));
        board()->pages[QStringLiteral("quiz")] = BoardPageInfo{2, 3};
        board()->fileSwitched(QStringLiteral("quiz"));
        QCOMPARE(m_board->boardControlView()->pageCount(), QStringLiteral("3  /  3"));
        board()->fileSwitched(QStringLiteral("unknown")); // no such file: the text stays
        QCOMPARE(m_board->boardControlView()->pageCount(), QStringLiteral("3  /  3"));
        board()->take();
        board()->backgroundSet();
        // After a background is set the view sends the drawing permission again.
        QCOMPARE(board()->take(), QStringList{"setDrawingAllowed 1"});
        click(5);
        m_board->textPopover()->close();
        // Moves the mark on the bar alone; the view's own tool is still the text tool from the
        // click above. The arrival of the picture must bring the mark back to index 5.
        m_board->boarderTools()->setSelectTag(202008060444);
        board()->imageAdded(QStringLiteral("100231/x.1"));
        QVERIFY(GH_BoderTools::isMarked(m_board->boarderTools()->temp()[5]));
    }

    // The board sends its operations to the others itself; the view never feeds them back.
    void syncDataIsNotFedBack() {
        startReady();
        board()->syncData(QByteArray("{\"v\":1,\"id\":\"abc.1\",\"op\":\"pg\"}"));
        // Data fed back would show up here as an "applySyncData" line.
        QVERIFY(board()->take().isEmpty());
    }

    void boardErrorsShowOneAlertAtATime() {
        startReady();
        board()->error(1006, QStringLiteral("picture not loaded"));
        // Arrives while the first alert is open and is dropped, not queued: after the box is
        // closed, the error has to be raised again to be shown.
        board()->error(1005, QStringLiteral("operation not sent"));
        QCOMPARE(shown(alerts()), QStringList{QStringLiteral("白板错误回调1006")});
        closeAlerts();
        board()->error(1005, QStringLiteral("operation not sent"));
        QCOMPARE(shown(alerts()), QStringList{QStringLiteral("白板错误回调1005")});
    }

    void theLiveWindowsTeardown() {
        startReady();
        RecordingBoard* old = board();
        // The listener goes first, so nothing the board does while shutting down reaches the view;
        // the board is released last.
        old->removeBoardListener(m_board);
        old->shutdown();
        // The view gives up its board, which is destroyed here; `old` must not be used from this
        // point on.
        m_board->setBoardController(nullptr);
        QVERIFY(!m_board->boardController());
        QVERIFY(m_factory->alive.isEmpty());
        // Clicks after the teardown reach no board.
        click(0);
        QTest::mouseClick(m_board->boardControlView()->amplificationButton(), Qt::LeftButton);
        // The clicks neither crashed nor made the view create another board.
        QCOMPARE(m_factory->created, 1);
    }

    // --- Pictures ---

    // Chooses the file in the board's picture dialog; the board's calls once one came.
    QStringList chooseFile(const QString& file) {
        m_board->chooseUserIcon();
        QFileDialog* dialog = m_board->pictures()->openDialog();
        // The empty list makes the caller's comparison fail, where a missing dialog would
        // otherwise crash the test.
        if (!dialog || dialog->fileMode() != QFileDialog::ExistingFile) {
            return {};
        }
        dialog->selectFile(file);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
        // Large photos need time to be decoded and scaled, hence the long limit. If it runs out,
        // take() returns an empty list and the caller's check fails.
        QTest::qWaitFor([this] { return !board()->calls.isEmpty(); }, 30000);
        return board()->take();
    }

    void aChosenPictureFileGoesOnTheBoard() {
        startReady();
        QImage picture(64, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString file = m_dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(picture.save(file, "JPG"));
        // Every participant loads it as it is: the chosen file itself goes.
        const QStringList calls = chooseFile(file);
        QCOMPARE(calls, QStringList{QStringLiteral("insertImageFile %1 1").arg(file)});
        // Released by the board: the student's file stays.
        board()->imageFileReleased(file);
        QVERIFY(QFile::exists(file));
        // The pending set holds files the view made itself, and a file chosen by the student does
        // not belong in it.
        QVERIFY(m_board->pictures()->pendingFiles().isEmpty());
    }

    // Photos larger than the participants load go scaled down, as JPEG files of the board's own
    // that go when the board releases them; a 12-megapixel photo goes as it is.
    void photosTheParticipantsCannotLoadAreScaledDown_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("sent");
        // The invalid size stands for a photo that is sent unchanged.
        QTest::newRow("12 megapixels") << QSize(4000, 3000) << QSize();
        // Scaled to a width of 4096 with its proportions kept: 3000 * 4096 / 9000 = 1365.3, so
        // 1365 high.
        QTest::newRow("wider than 8192") << QSize(9000, 3000) << QSize(4096, 1365);
    }

    void photosTheParticipantsCannotLoadAreScaledDown() {
        QFETCH(QSize, size);
        QFETCH(QSize, sent);
        startReady();
        const QString file = m_dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(PhotoFiles::writeJpeg(file, size));
        const QStringList calls = chooseFile(file);
        QCOMPARE(calls.size(), 1);
        // Takes the second word of "insertImageFile path kind", which works as long as the path
        // contains no space.
        const QString path = calls.first().section(' ', 1, 1);
        if (!sent.isValid()) {
            QCOMPARE(path, file);
            return;
        }
        QVERIFY(path.startsWith(JK_BoardPictures::cacheFolder() + '/'));
        QImageReader reader(path);
        // The reader looks at the file's content, so this proves the encoding and not just the
        // name.
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), sent);
        board()->imageFileReleased(path);
        // The release deletes the scaled copy, while the student's photo has to survive it.
        QVERIFY(!QFile::exists(path));
        QVERIFY(QFile::exists(file));
    }

    void aPictureNoDecoderTakesIsTooLarge() {
        startReady();
        const QString file = m_dir.filePath(QStringLiteral("huge.png"));
        QVERIFY(PhotoFiles::writeHugePng(file, 30000));
        m_board->chooseUserIcon();
        QFileDialog* dialog = m_board->pictures()->openDialog();
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
        // The refusal is a toast in the window, and its text differs from the one for files that
        // are no pictures.
        QTRY_COMPARE(m_window->findChildren<EMRToast*>().size(), 1);
        QCOMPARE(m_window->findChildren<EMRToast*>().first()->contentLabel()->text(),
                 QStringLiteral("图片文件过大"));
        QVERIFY(board()->take().isEmpty());
    }

    void somethingThatIsNoPictureIsRefused() {
        startReady();
        const QString file = m_dir.filePath(QStringLiteral("notes.png"));
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        // The name promises a PNG, so a refusal shows that the content is examined and not the
        // ending.
        text.write("no picture in here");
        text.close();
        m_board->chooseUserIcon();
        QFileDialog* dialog = m_board->pictures()->openDialog();
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
        QTRY_COMPARE(m_window->findChildren<EMRToast*>().size(), 1);
        QVERIFY(board()->take().isEmpty());
        const QList<EMRToast*> toasts = m_window->findChildren<EMRToast*>();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first()->contentLabel()->text(), QStringLiteral("请选择图片文件"));
    }

    void pastedPicturesGoOnTheBoardWithNamesOfTheirOwn() {
        startReady();
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QApplication::clipboard()->setImage(picture);
        QTest::keyClick(m_board, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(m_board, Qt::Key_V, Qt::ControlModifier); // within the same second
        // The pictures reach the board through the event loop, so the test waits for both
        // commands.
        QTRY_COMPARE(board()->calls.size(), 2);
        const QStringList calls = board()->take();
        // The commands differ just in the path. Equal names would let the second picture overwrite
        // the first before the board had given it back.
        QVERIFY(calls[0] != calls[1]);
        QCOMPARE(m_board->screenshotImage().size(), QSize(32, 32));
        // Both files are still the board's to use, since no release event has been raised.
        QCOMPARE(m_board->pictures()->pendingFiles().size(), 2);
        // Only text on the clipboard: nothing; other keys: nothing.
        QApplication::clipboard()->setText(QStringLiteral("words"));
        QTest::keyClick(m_board, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(m_board, Qt::Key_A);
        QVERIFY(board()->take().isEmpty());
        // Files the board has not given back go with the view.
        const QSet<QString> pending = m_board->pictures()->pendingFiles();
        m_window.reset();
        for (const QString& path : pending) {
            QVERIFY(!QFile::exists(path));
        }
    }

    void aScreenshotIsSavedInTheFormatItsNameSays() {
        startReady();
        QImage screen(120, 80, QImage::Format_RGB32);
        screen.fill(Qt::blue);
        // Replaces the real screen with a picture of known size, so the result does not depend on
        // the machine.
        m_board->pictures()->setScreenCapture([screen] { return screen; });
        auto* panel =
            static_cast<JK_PicToolViewController*>(m_board->picToolPopover()->contentViewController());
        click(6);
        QTest::mouseClick(panel->button1(), Qt::LeftButton); // to the desktop
        QVERIFY(!m_board->picToolPopover()->isShown());
        QFileDialog* dialog = m_board->pictures()->openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("保存图片"));
        // The proposed name is a PNG. Choosing a .jpg below shows that the format follows the name
        // finally picked.
        QVERIFY(dialog->selectedFiles().value(0).endsWith(QStringLiteral("000.png")));
        const QString target = m_dir.filePath(QStringLiteral("shot.jpg"));
        dialog->selectFile(target);
        static_cast<QDialog*>(dialog)->accept();
        QImageReader reader(target);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(120, 80));
        // The screenshot is also put on the clipboard, besides being saved.
        QCOMPARE(QApplication::clipboard()->image().size(), QSize(120, 80));
        QCOMPARE(m_window->findChildren<EMRToast*>().value(0)->contentLabel()->text(),
                 QStringLiteral("截图已复制到桌面"));
        QVERIFY(board()->take().isEmpty()); // nothing on the board
    }

    void aScreenshotIntoTheBoardIsOnItBeforeTheSaveDialogEnds() {
        startReady();
        QImage screen(120, 80, QImage::Format_RGB32);
        screen.fill(Qt::green);
        m_board->pictures()->setScreenCapture([screen] { return screen; });
        auto* panel =
            static_cast<JK_PicToolViewController*>(m_board->picToolPopover()->contentViewController());
        click(6);
        QTest::mouseClick(panel->button2(), Qt::LeftButton);
        QVERIFY(!m_window->isVisible()); // out of the picture
        // The picture goes onto the board without waiting for an answer to the save dialog, which
        // is still open further down.
        QTRY_COMPARE(board()->calls.filter(QStringLiteral("insertImageFile")).size(), 1);
        QTRY_VERIFY(m_window->isVisible());
        QFileDialog* dialog = m_board->pictures()->openDialog();
        QVERIFY(dialog && dialog->isVisible());
        const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
        // Cancelling gives up the copy on disk and leaves no file in the folder.
        dialog->reject();
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    }

    // The board is made knowing the class's teacher and roster, and learns of a new roster.
    void theBoardKnowsTheTeacherAndTheRoster() {
        // Builds the list the view takes, one entry per id, with nothing but the id filled in.
        const auto roster = [](const QStringList& ids) {
            JKHomeCourseStudentList list;
            for (const QString& id : ids) {
                auto entry = std::make_shared<JKHomeCourseStudentListModel>();
                entry->setStudentID(id);
                list.append(entry);
            }
            return list;
        };
        // Teacher and roster are set before the start, because the creation hands them to the
        // board in its init data.
        m_model->setOwnerAccount(QStringLiteral("t_900"));
        m_board->setStudentListArray(roster({kUser, QStringLiteral("100232")}));
        startReady();
        QCOMPARE(board()->init.members.teachers, QStringList{QStringLiteral("t_900")});
        QCOMPARE(board()->init.members.students, (QStringList{kUser, QStringLiteral("100232")}));
        m_board->setStudentListArray(roster({kUser, QStringLiteral("100233")}));
        // A later roster reaches the running board through setMembers, which leaves no line in
        // `calls`, so the field is read instead. The teacher must be sent along again, or the
        // board would lose him.
        QCOMPARE(board()->members.teachers, QStringList{QStringLiteral("t_900")});
        QCOMPARE(board()->members.students, (QStringList{kUser, QStringLiteral("100233")}));
    }

    // Without the teacher's drawing permission no route puts a picture on the board, and no
    // picture file is left behind.
    void picturesReachTheBoardOnlyWhileDrawingIsAllowed_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("Ctrl-V") << QStringLiteral("paste");
        QTest::newRow("picture file chosen") << QStringLiteral("file");
        QTest::newRow("screenshot into the board") << QStringLiteral("screenshot");
        QTest::newRow("picture handed over") << QStringLiteral("upload");
    }
    void picturesReachTheBoardOnlyWhileDrawingIsAllowed() {
        QFETCH(QString, route);
        startReady(false);
        // The recording board writes down inserts even while drawing is off, so the empty list at
        // the end proves that the view held the picture back.
        QVERIFY(!board()->drawingAllowed);
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(Qt::red);
        if (route == QLatin1String("paste")) {
            QApplication::clipboard()->setImage(picture);
            QTest::keyClick(m_board, Qt::Key_V, Qt::ControlModifier);
        } else if (route == QLatin1String("file")) {
            const QString file = m_dir.filePath(QStringLiteral("chosen.png"));
            QVERIFY(picture.save(file, "PNG"));
            // The dialog opens even without the permission; the refusal has to come after the file
            // is chosen.
            m_board->chooseUserIcon();
            QFileDialog* dialog = m_board->pictures()->openDialog();
            QVERIFY(dialog);
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
        } else if (route == QLatin1String("screenshot")) {
            m_board->pictures()->setScreenCapture([picture] { return picture; });
            m_board->pictures()->screenShotIntoBoard();
            QVERIFY(!m_window->isVisible());
            QTRY_VERIFY(m_window->isVisible()); // the capture is over
        } else {
            // The direct route reports the refusal in its result.
            QVERIFY(!m_board->pictures()->upload(picture));
        }
        QVERIFY(board()->calls.filter(QStringLiteral("insertImageFile")).isEmpty());
        QVERIFY(m_board->pictures()->pendingFiles().isEmpty());
        // Looks at the whole cache folder, so a file left behind by an earlier test would fail
        // here too.
        QVERIFY(QDir(JK_BoardPictures::cacheFolder()).entryList(QDir::Files).isEmpty());
    }
};

// Makes the QApplication that widgets need and runs the slots. The moc output is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestBoardView)
#include "tst_boardview.moc"
