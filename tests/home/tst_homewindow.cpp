// The home window's shell: top bar and left column from the session store, the pages of the content
// area and their frames, the shared mask, the account menu and the window controls.
#include "FakeService.h"
#include "MemorySecretStore.h"
#include "SigninTestKit.h"
#include "UrlRecorder.h"
#include "core/BaseView.h"
#include "core/BaseViewController.h"
#include "core/BaseWindow.h"
#include "core/ChildWindows.h"
#include "core/MaskView.h"
#include "core/RoundImageView.h"
#include "core/Singleton.h"
#include "home/JK_HomeLeftTabView.h"
#include "home/JK_HomeTopBar.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_UserSetPopoverVC.h"
#include "home/JK_loginOutAlertWindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/WidgetStyle.h"
#include "signin/JK_LoginViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace SigninTestKit;

namespace {

// Drives the home window through its buttons and methods and checks pages, frames, menu, dialogs
// and the ways out of it. init() fills the shared session store, then builds the sign-in window
// and hides it; a test then normally calls makeHome() and show(), in that order, with page
// factories installed in between. Tests that leave the home window read the store back to see what
// was cleared and watch m_home become null. Those that quit run a real event loop and check its
// exit code. TestPage is a minimal page that remembers the home window it was made for.
class TestPage : public BaseViewController {
public:
    using BaseViewController::BaseViewController;
    // Set by the factory in installedPagesAreHosted(), to prove that the factory was given the
    // window that hosts the page.
    JK_HomeWindowController* home = nullptr;
};

// Reads the colour back as style text, so expected values must match to the character, spaces
// included: "rgba(238, 238, 238, 1)" for the chosen entry of the left column.
QString background(QWidget* w) {
    return WidgetStyle::get(w, "background-color");
}

} // namespace

class TestHomeWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Started once and shared by the tests; init() does not reset its replies or request counts.
    FakeService m_service;
    MainWindow m_main;
    QPointer<JK_HomeWindowController> m_home; // a home window that was left goes by itself
    // Incremented before use, so the first test gets settings1.ini, the next settings2.ini, and
    // data rows count as tests of their own. No test starts with settings written by another.
    int m_file = 0;

    // Keeps just a guarded pointer, which turns null when the window is destroyed; neither this
    // method nor cleanup() deletes it. The window is not shown yet, so a test can still install
    // pages.
    JK_HomeWindowController* makeHome() {
        m_home = new JK_HomeWindowController(m_main.login);
        m_home->setLoginVC(m_main.login);
        return m_home;
    }

    // Waits until the window is really on screen, since the tests go on to read visibility and
    // geometry.
    void show() {
        m_home->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_home->window()));
        QApplication::setActiveWindow(m_home->window());
    }

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }

    // The session values go in before any window is built, because the tests compare the home
    // window's labels and picture address with them.
    void init() {
        useFreshSettings(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        Singleton* store = Singleton::defaultSingleton();
        store->setUserPhone("13800138000");
        store->setUserHeaderImage("https://static.example.com/avatar/customer/20001.png");
        store->setStudentName("王小明");
        store->setStudentHeaderImage("https://static.example.com/avatar/student/100231.png");
        store->setStudentToken("tk_live");
        m_main = showLogin(std::make_shared<MemorySecretStore>());
        // Hidden so that the tests which return to the sign-in window can tell that it was shown
        // again, not merely left open.
        m_main.window->hide();
    }

    // Assigning an empty MainWindow lets go of the sign-in window of this test before init()
    // builds the next.
    void cleanup() {
        m_main = MainWindow();
        m_home = nullptr;
    }

    void shellShowsTheSessionAndTheSchedulePage() {
        makeHome();
        show();
        QWidget* w = m_home->window();
        QVERIFY(!w->windowTitle().isEmpty());
        QCOMPARE(m_home->topBar()->topPhoneLabel->text(), QString("13800138000"));
        QCOMPARE(m_home->leftTabView()->currentStudentNameLabel->text(), QString("王小明"));
        QCOMPARE(m_home->topBar()->topHeaderImageV->imageUrl(),
                 QString("https://static.example.com/avatar/customer/20001.png"));
        QVERIFY(!m_home->topBar()->topHeaderImageV->pixmap().isNull()); // the placeholder until it loads
        QCOMPARE(m_home->leftTabView()->currentStudentHeaderView->cornerRadius(), 30.0);
        QCOMPARE(m_home->currentVC(), m_home->myScheduleVC());
        QVERIFY(m_home->myScheduleVC()->view()->isVisible());
        // The left column is 130 wide and the top bar 50 high; the page gets the rest. A window of
        // 1300 by 820 leaves 1170 by 770 at (130, 50).
        QCOMPARE(m_home->myScheduleVC()->view()->geometry(),
                 QRect(130, 50, w->width() - 130, w->height() - 50));
        QVERIFY(!m_home->myClassVC()); // made on the first visit
        QCOMPARE(background(m_home->leftTabView()->schedule.backView), QString("rgba(238, 238, 238, 1)"));
        QVERIFY(!m_home->selectStuWC());
    }

    // The grey value marks the chosen entry and the white one the others. For the questions row
    // both checked entries must be white.
    void pageSwitching_data() {
        QTest::addColumn<int>("entry"); // 0 schedule, 1 my classes, 2 questions
        QTest::addColumn<QString>("scheduleBackground");
        QTest::addColumn<QString>("classBackground");
        QTest::newRow("my classes") << 1 << "rgba(255, 255, 255, 1)"
                                    << "rgba(238, 238, 238, 1)";
        QTest::newRow("questions") << 2 << "rgba(255, 255, 255, 1)"
                                   << "rgba(255, 255, 255, 1)";
        QTest::newRow("back to schedule") << 0 << "rgba(238, 238, 238, 1)"
                                          << "rgba(255, 255, 255, 1)";
    }

    void pageSwitching() {
        QFETCH(int, entry);
        QFETCH(QString, scheduleBackground);
        QFETCH(QString, classBackground);
        makeHome();
        show();
        JK_HomeLeftTabView* left = m_home->leftTabView();
        // The two clicks create the pages that do not exist yet, so the pointers collected below
        // are not null. They also leave the questions page in front.
        m_home->myClassClick(); // every page made once
        m_home->leftQuestionClick();
        BaseViewController* pages[] = {m_home->myScheduleVC(), m_home->myClassVC(), m_home->questionVC()};
        QPushButton* buttons[] = {left->schedule.button, left->myClass.button, left->question.button};
        // Created after the two preparing clicks, so it counts only the signal of the button under
        // test. In the questions row that page is already in front, and one signal is still
        // expected.
        QSignalSpy shown(m_home, &JK_HomeWindowController::pageShown);
        buttons[entry]->click();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(m_home->currentVC(), pages[entry]);
        // Checks the hidden pages too: showing the new page without hiding the old one would fail
        // here.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pages[i]->view()->isVisible(), i == entry);
        }
        QCOMPARE(pages[entry]->view()->geometry(), m_home->pageFrame());
        QCOMPARE(background(left->schedule.backView), scheduleBackground);
        QCOMPARE(background(left->myClass.backView), classBackground);
        QCOMPARE(m_home->myClassVC(), pages[1]); // kept, not made again
        for (QPushButton* b : buttons) {
            QVERIFY(!b->accessibleName().isEmpty());
        }
    }

    // Factories are called on demand: after show() one page exists, the schedule, although two
    // factories were given. The list is captured by reference, so the factory may run only while
    // this test does.
    void installedPagesAreHosted() {
        makeHome();
        QList<TestPage*> made;
        auto factory = [&made](JK_HomeWindowController* home) -> BaseViewController* {
            auto* page = new TestPage(home);
            page->home = home;
            made.append(page);
            return page;
        };
        // Must come before show(), which already brings up the schedule page. The arguments stand
        // for schedule, my classes and questions.
        m_home->installPages(factory, factory, nullptr);
        show();
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first()->home, m_home);
        QCOMPARE(m_home->currentVC(), made.first());
        m_home->leftQuestionClick(); // no factory: the empty page
        QCOMPARE(made.size(), 1);
        QVERIFY(m_home->questionVC()->view()->isVisible());
    }

    void layoutFollowsTheWindow() {
        makeHome();
        show();
        MaskView* mask = m_home->maskView();
        m_home->myClassClick();
        m_home->window()->resize(1300, 820);
        // Polled because the resize reaches the pages through events. The width is 1300 - 130 =
        // 1170 and the height 820 - 50 = 770.
        QTRY_COMPARE(m_home->myClassVC()->view()->geometry(), QRect(130, 50, 1170, 770));
        // Unlike the pages, the mask covers the whole window, top bar and left column included.
        QCOMPARE(mask->geometry(), QRect(0, 0, 1300, 820));
        QCOMPARE(m_home->leftTabView()->geometry(), QRect(0, 50, 130, 770));
        QCOMPARE(m_home->topBar()->width(), 1300);
        // Entering full screen: the content container takes the screen, the page the window's content.
        NotificationCenter::defaultCenter()->postNotificationName("changeWindow", nullptr, {{"a", "666"}});
        // Only the container grows here. The window itself keeps its 1300 by 820, and so the page
        // keeps the frame it had.
        QCOMPARE(m_home->backView()->size(), m_home->window()->screen()->geometry().size());
        QCOMPARE(m_home->myClassVC()->view()->geometry(), QRect(130, 50, 1170, 770));
    }

    void accountMenuEntries() {
        makeHome();
        show();
        UrlRecorder browser;
        int infoOpened = 0;
        // The check returns from this callback when the menu is still open, so infoOpened stays 0
        // and the comparison after the click fails as well.
        m_home->setMenuAction(JK_UserSetPopoverVC::UserInfo, [&] {
            QVERIFY(!m_home->popover()); // the menu closed first
            ++infoOpened;
        });
        QWidget other;
        other.resize(200, 100);
        // Opening the menu must release windows attached to the home window without closing them,
        // so one is attached first.
        ChildWindows::attach(m_home->window(), &other);
        m_home->showSetAlert(m_home->topBar()->accountButton);
        QVERIFY(!ChildWindows::isAttached(m_home->window(), &other)); // detached, still open
        QVERIFY(other.isVisible());
        QVERIFY(m_home->popover()->isVisible());
        auto* menu = m_home->popover()->findChild<JK_UserSetPopoverVC*>();
        QVERIFY(menu);
        QStringList titles;
        QList<int> tags;
        for (QPushButton* b : menu->buttons()) {
            titles << b->text();
            tags << b->property("tag").toInt();
        }
        // Sorted because the order of the buttons on screen is not part of the check; it asks just
        // that each tag from 0 to 6 occurs once.
        std::sort(tags.begin(), tags.end());
        QCOMPARE(tags, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        QVERIFY(titles.contains("切换账号") && titles.contains("退出登录") && titles.contains("账号信息"));
        menu->buttonWithTag(JK_UserSetPopoverVC::Version)->click();
        // The menu may go a turn later here, hence the polling. It must be gone before it is
        // opened again, or the old one could be found below.
        QTRY_VERIFY(!m_home->popover());
        m_home->showSetAlert(m_home->topBar()->accountButton);
        m_home->popover()
            ->findChild<JK_UserSetPopoverVC*>()
            ->buttonWithTag(JK_UserSetPopoverVC::UserInfo)
            ->click();
        QCOMPARE(infoOpened, 1);
        // Calls the handler directly, without the menu. The recorder must be alive by now, or the
        // address would go to the real browser.
        m_home->userMenuAction(JK_UserSetPopoverVC::WebSite);
        QCOMPARE(browser.opened, QList<QUrl>{QUrl("https://www.dolmesk.com")});
        m_home->userMenuAction(42); // unknown entries do nothing
    }

    void switchAccount() {
        makeHome();
        show();
        m_home->userMenuAction(JK_UserSetPopoverVC::SwitchAccount);
        // Fetched after the menu action and used for both rounds below, so the test relies on the
        // home window keeping one dialog object.
        JK_loginOutAlertWindowController* dialog = m_home->loginOutWC();
        QTRY_COMPARE(dialog->textLabel()->text(), QString("是否确定退出当前账号，并使用其他账号登录？"));
        QVERIFY(m_home->maskView()->isVisible());
        QVERIFY(ChildWindows::isAttached(m_home->window(), dialog->window()));
        dialog->cancelBtn()->click();
        QVERIFY(!m_home->maskView()->isVisible());
        QVERIFY(!dialog->window()->isVisible());
        QCOMPARE(Singleton::defaultSingleton()->studentToken(), QString("tk_live"));

        // Cancelling changed nothing in the session, so the same question can be asked again.
        // Confirming clears the token but keeps the name, and swaps the home window for the
        // sign-in window.
        m_home->userMenuAction(JK_UserSetPopoverVC::SwitchAccount);
        dialog->sureBtn()->click();
        QCOMPARE(Singleton::defaultSingleton()->studentToken(), QString(""));
        QCOMPARE(Singleton::defaultSingleton()->studentName(), QString("王小明")); // the rest stays
        QVERIFY(!m_home->window()->isVisible());
        QVERIFY(m_main.window->isVisible());
        QVERIFY(!m_home->maskView()->isVisible());
        // The home window that was left goes for good: nothing of it ticks or comes back.
        QTRY_VERIFY(!m_home);
        // The sign-in controller must have dropped its reference too, so that it holds no pointer
        // to the destroyed window.
        QVERIFY(!m_main.login->homeWC());
        QVERIFY(m_main.window->isVisible());
    }

    // The service ends the session: the store is cleared, the home window (with its dialog and
    // cover) goes, and the sign-in view comes back ready for a new sign-in; also when the ending
    // reply answers a sign-in itself.
    void sessionEndBringsBackTheSignIn_data() {
        QTest::addColumn<bool>("fromHome");
        QTest::newRow("a request of the home window") << true;
        QTest::newRow("the sign-in's own request") << false;
    }

    void sessionEndBringsBackTheSignIn() {
        QFETCH(bool, fromHome);
        // Both addresses end the session, so each row reaches the same handling through its own
        // request: the profile for the home window, the sign-in for the other.
        m_service.setFailure("/customer/info/getInfo", -1002, "登录已过期");
        m_service.setFailure("/customer/login", -1002, "登录已过期");
        JK_LoginViewController* login = m_main.login;
        if (fromHome) {
            makeHome();
            show();
            m_home->userMenuAction(JK_UserSetPopoverVC::UserInfo); // asks for the account's profile
            // Waits for the guarded pointer to turn null, which proves that the window was
            // destroyed and not just hidden.
            QTRY_VERIFY(!m_home);
        } else {
            // init() hid this window, and this row has no home window, so it is shown by hand as a
            // user would see it.
            m_main.window->show();
            login->phoneTF()->setText("13800138000");
            login->passwordSecureTF()->setText("Abc12345");
            login->passwordTF()->setText("Abc12345");
            login->loginAction();
            // The button is off while the request runs. Seeing it on again further down therefore
            // shows that the reply was handled.
            QVERIFY(!login->loginBtn()->isEnabled());
            // Nothing in this class clears the counts, so 1 holds as long as no earlier test posts
            // to this address.
            QTRY_COMPARE(m_service.count("/customer/login"), 1);
        }
        QTRY_VERIFY(login->loginBtn()->isEnabled());
        QVERIFY(m_main.window->isVisible());
        QVERIFY(!login->homeWC());
        QCOMPARE(Singleton::defaultSingleton()->studentToken(), QString(""));
        QVERIFY(!Singleton::defaultSingleton()->isLogin());
        QStringList shown;
        // Looks for any window left behind, such as a dialog or the cover. Collecting titles
        // instead of a flag makes a failure name the window.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top != m_main.window.get()) {
                shown.append(top->windowTitle());
            }
        }
        QCOMPARE(shown, QStringList{});
    }

    void logOutAsksAndQuits() {
        makeHome();
        show();
        m_home->userMenuAction(JK_UserSetPopoverVC::LogOut);
        QTRY_COMPARE(m_home->loginOutWC()->textLabel()->text(), QString("是否退出登录？"));
        bool quit = false;
        QObject quitWatch; // the watch goes with this test: a later quit must not reach it
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &quitWatch, [&] { quit = true; });
        // Queued so that the click falls inside exec(), where a quit takes effect.
        QTimer::singleShot(0, this, [this] { m_home->loginOutWC()->sureBtn()->click(); });
        // If confirming does not quit, this ends the loop after 3 seconds with code 2, which the
        // comparison with 0 reports. It is tied to quitWatch, so it is dropped when the test ends
        // earlier.
        QTimer::singleShot(3000, &quitWatch, [] { QCoreApplication::exit(2); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(quit);
        QCOMPARE(Singleton::defaultSingleton()->studentToken(), QString("tk_live")); // nothing cleared
    }

    // The title bar's close button puts the window away; nothing closes and nothing quits.
    void standardCloseButtonOnlyPutsTheWindowAway() {
        makeHome();
        show();
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        // close() returns false when the window turns the close event down, which is what is
        // wanted here; the window is minimised instead.
        QVERIFY(!m_home->window()->close());
        QTRY_VERIFY(m_home->window()->isMinimized());
        QCOMPARE(quitting.size(), 0);
        QVERIFY(m_home->myScheduleVC());
    }

    void windowControls() {
        makeHome();
        show();
        JK_HomeTopBar* bar = m_home->topBar();
        for (QPushButton* b : {bar->minimiseButton, bar->zoomButton, bar->closeButton, bar->accountButton}) {
            QVERIFY(!b->accessibleName().isEmpty());
        }
        bar->zoomButton->click();
        // The window system applies state changes later, so they are polled. The same button
        // maximises and restores.
        QTRY_VERIFY(m_home->window()->isMaximized());
        bar->zoomButton->click();
        QTRY_VERIFY(!m_home->window()->isMaximized());
        QWidget other;
        // Minimising, like opening the account menu, must detach the attached windows first.
        ChildWindows::attach(m_home->window(), &other);
        bar->minimiseButton->click();
        QTRY_VERIFY(m_home->window()->isMinimized());
        QVERIFY(!ChildWindows::isAttached(m_home->window(), &other));
    }

    // The close button drawn in the top bar quits without asking, in contrast to the title bar's
    // close, which only minimises, and to the log out entry, which asks first.
    void ownCloseControlQuits() {
        makeHome();
        show();
        bool quit = false;
        QObject quitWatch; // the watch goes with this test: a later quit must not reach it
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &quitWatch, [&] { quit = true; });
        QTimer::singleShot(0, this, [this] { m_home->topBar()->closeButton->click(); });
        QTimer::singleShot(3000, &quitWatch, [] { QCoreApplication::exit(2); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(quit);
    }
};

QTEST_MAIN(TestHomeWindow)
#include "tst_homewindow.moc"
