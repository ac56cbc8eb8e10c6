// Choosing the current child at start: the tiles, the choice, the request, the session store and
// the hand-back to the home window.
#include "FakeService.h"
#include "MemorySecretStore.h"
#include "SigninTestKit.h"
#include "core/BaseWindow.h"
#include "core/ChildWindows.h"
#include "core/MaskView.h"
#include "core/RoundImageView.h"
#include "core/Singleton.h"
#include "home/JK_HomeLeftTabView.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_SelectStuView.h"
#include "home/JK_SelectStuWindowController.h"
#include "platform/JsonMapper.h"
#include "signin/JK_LoginViewController.h"
#include "support/WindowManager.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace SigninTestKit;

// Each test drives a real home window with a made-up sign-in reply, presses the actual buttons and
// then reads three places: the widgets, the requests the fake service recorded and the session
// store. QtTest runs init and cleanup around each test and each data row, so every run starts with
// a new login window and an empty request record.
class TestSelectStu : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    MainWindow m_main;
    // Raised before use in init, so each test and each data row gets its own file: settings1.ini,
    // settings2.ini and so on.
    int m_file = 0;

    // Goes through JsonMapper so that the model is built from JSON, as with a service reply. Ids
    // count up from 100231 and the sex alternates: i = 1 gives 100232, "孩子2" and sex "2", i = 2
    // gives sex "1" again.
    static GHLoginModel reply(int children) {
        QJsonArray list;
        for (int i = 0; i < children; ++i) {
            list.append(
                child(QString::number(100231 + i), QString("孩子%1").arg(i + 1), "1", i % 2 ? "2" : "1"));
        }
        return JsonMapper::modelWithDictionary<GHLoginModel>(loginData(list));
    }

    // The flag and the reply are set before showWindow, because the tests expect the choice window
    // and its tiles to be there as soon as this returns.
    JK_HomeWindowController* home(int children) {
        auto* h = new JK_HomeWindowController(m_main.login);
        h->setLoginVC(m_main.login);
        h->setIsSelectStu(true);
        h->setModel(reply(children));
        h->showWindow();
        return h;
    }

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init() {
        useFreshSettings(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        m_service.clearReplies();
        m_service.clearRequests();
        m_main = showLogin(std::make_shared<MemorySecretStore>());
        m_main.window->hide();
    }

    void cleanup() { m_main = MainWindow(); }

    // The widths share a row of 840 pixels: 840 / 2 = 420, 840 / 3 = 280 and 840 / 7 = 120.
    void tiles_data() {
        QTest::addColumn<int>("children");
        QTest::addColumn<int>("width");
        QTest::newRow("two") << 2 << 420;
        QTest::newRow("three") << 3 << 280;
        QTest::newRow("seven") << 7 << 120;
    }

    void tiles() {
        QFETCH(int, children);
        QFETCH(int, width);
        JK_HomeWindowController* h = home(children);
        JK_SelectStuWindowController* choose = h->selectStuWC();
        QVERIFY(choose);
        QVERIFY(choose->window()->isVisible());
        QVERIFY(ChildWindows::isAttached(h->window(), choose->window()));
        QVERIFY(h->maskView()->isVisible());
        const auto& tiles = choose->allStuViews();
        QCOMPARE(tiles.size(), children);
        for (int i = 0; i < children; ++i) {
            // Tiles stand edge to edge from the left: with three children the last one starts at
            // 560 and ends at 840.
            QCOMPARE(tiles[i]->geometry(), QRect(width * i, 0, width, 220));
            // The first tile is chosen from the start; it shows the mark and the larger picture,
            // 120 instead of 100.
            QCOMPARE(tiles[i]->selectImageV()->isVisible(), i == 0);
            QCOMPARE(tiles[i]->pictureSize(), i == 0 ? 120 : 100);
            QCOMPARE(tiles[i]->headerImageV()->width(), i == 0 ? 120 : 100);
            QCOMPARE(tiles[i]->nameLabel()->text(), QString("孩子%1").arg(i + 1));
            QCOMPARE(tiles[i]->isMale(), i % 2 == 0);
        }
        QCOMPARE(choose->selectStuModel().studentID(), QString("100231"));
    }

    void choosingAndConfirming() {
        m_service.setReply("/customer/login/choiceStudent", QJsonObject{{"token", "tk_child_2"}});
        JK_HomeWindowController* h = home(2);
        // The spy has to be connected before the confirm button is pressed, or it could miss the
        // signal.
        QSignalSpy reload(h, &JK_HomeWindowController::childChanged);
        JK_SelectStuWindowController* choose = h->selectStuWC();
        choose->allStuViews()[1]->clickButton()->click();
        QCOMPARE(choose->selectStuModel().studentID(), QString("100232"));
        QVERIFY(!choose->allStuViews()[0]->selectImageV()->isVisible());
        QVERIFY(choose->allStuViews()[1]->selectImageV()->isVisible());
        choose->allStuViews()[1]->clickButton()->click(); // the chosen tile again: no change
        QCOMPARE(choose->selectStuModel().studentID(), QString("100232"));
        choose->sureBtn()->click();
        // Runs the event loop until the reply has been handled; the store and window checks below
        // depend on that.
        QTRY_COMPARE(reload.size(), 1);
        // The whole body is compared, so an additional key would fail as well as a wrong value.
        QCOMPARE(m_service.lastBody("/customer/login/choiceStudent"),
                 (QJsonObject{{"customerId", "20001"}, {"studentId", "100232"}}));
        Singleton* store = Singleton::defaultSingleton();
        QCOMPARE(store->studentID(), QString("100232"));
        QCOMPARE(store->studentName(), QString("孩子2"));
        QCOMPARE(store->studentSex(), QString("2"));
        // The token of the choice reply replaces the one from the sign-in.
        QCOMPARE(store->studentToken(), QString("tk_child_2"));
        QCOMPARE(store->userID(), QString("20001"));
        QVERIFY(store->isLogin());
        QVERIFY(!choose->window()->isVisible());
        QVERIFY(!ChildWindows::isAttached(h->window(), choose->window()));
        QVERIFY(!h->maskView()->isVisible());
        QCOMPARE(h->leftTabView()->currentStudentNameLabel->text(), QString("孩子2"));
    }

    void confirmingWithoutAChoiceTakesTheFirstChild() {
        m_service.setReply("/customer/login/choiceStudent", QJsonObject{});
        // This value must not survive: the last check expects "tk_13800138000", so the token of
        // the sign-in has to be stored over it.
        Singleton::defaultSingleton()->setStudentToken("tk_from_sign_in");
        JK_HomeWindowController* h = home(3);
        h->selectStuWC()->sureBtn()->click();
        QTRY_VERIFY(!h->selectStuWC()->window()->isVisible());
        QCOMPARE(m_service.lastBody("/customer/login/choiceStudent").value("studentId").toString(),
                 QString("100231"));
        // A reply without a token leaves the one of the sign-in.
        QCOMPARE(Singleton::defaultSingleton()->studentToken(), QString("tk_13800138000"));
    }

    void failureKeepsTheWindow() {
        m_service.setFailure("/customer/login/choiceStudent", 500, "切换失败");
        // Emptied first so that the check after the failure can tell "nothing stored" from a value
        // that was there before.
        Singleton::defaultSingleton()->setStudentID("");
        JK_HomeWindowController* h = home(2);
        h->selectStuWC()->sureBtn()->click();
        QTRY_COMPARE(m_service.count("/customer/login/choiceStudent"), 1);
        // The count rises when the request arrives, not when its answer has been handled. The
        // pause gives the failure time to reach the window before the test asserts that nothing
        // changed.
        QTest::qWait(200);
        QVERIFY(h->selectStuWC()->window()->isVisible());
        QVERIFY(h->maskView()->isVisible());
        QCOMPARE(Singleton::defaultSingleton()->studentID(), QString(""));
        h->selectStuWC()->sureBtn()->click(); // the parent may press again
        QTRY_COMPARE(m_service.count("/customer/login/choiceStudent"), 2);
    }

    // Closed by the window manager instead of confirmed: the home window is usable again (its
    // cover goes) with the child the sign-in stored, and nothing is sent.
    void windowManagerCloseLiftsTheCover() {
        JK_HomeWindowController* h = home(2);
        JK_SelectStuWindowController* choose = h->selectStuWC();
        QTRY_VERIFY(choose->window()->isVisible());
        QVERIFY(h->maskView()->isVisible());
        WindowManager::close(choose->window());
        // A close through the window manager takes effect later, in the event loop, so this check
        // has to wait, unlike one after a button press.
        QTRY_VERIFY(!h->maskView()->isVisible());
        QVERIFY(!choose->window()->isVisible());
        QVERIFY(h->window()->isVisible());
        // Leaves time for an unwanted request to show up; without the pause a count of 0 would
        // prove little.
        QTest::qWait(100);
        QCOMPARE(m_service.count("/customer/login/choiceStudent"), 0);
    }

    // An account without children: the window says so and its button leads on to the home window.
    void noChildren() {
        JK_HomeWindowController* h = home(0);
        JK_SelectStuWindowController* choose = h->selectStuWC();
        QVERIFY(choose->allStuViews().isEmpty());
        const auto labels = choose->studentBackView()->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                            [](QLabel* l) { return l->text() == QString("该账号下暂无孩子信息"); }));
        choose->sureBtn()->click();
        // Checked without waiting: with no child to send, the press itself closes the window.
        QVERIFY(!choose->window()->isVisible());
        QVERIFY(!h->maskView()->isVisible());
        QTest::qWait(100);
        QCOMPARE(m_service.count("/customer/login/choiceStudent"), 0);
    }

    // A child without a sex counts as not male. Setting the model a second time on the same tile
    // shows that the picture choice is worked out anew for each model.
    void emptySexShowsTheGirlsPicture() {
        JK_SelectStuView tile;
        GHLoginStudentListsModel c;
        c.setName("小雨");
        tile.setModel(c);
        QVERIFY(!tile.isMale());
        c.setSex("1");
        tile.setModel(c);
        QVERIFY(tile.isMale());
    }
};

// Supplies main() with an application object and runs the private slots. The moc include that
// follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSelectStu)
#include "tst_selectstu.moc"
