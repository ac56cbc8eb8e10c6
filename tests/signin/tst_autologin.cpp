// The update check when the sign-in view loads, and the automatic sign-in that only a successful
// check without an update lets run.
#include "FakeService.h"
#include "MemorySecretStore.h"
#include "SigninTestKit.h"
#include "core/BaseWindow.h"
#include "core/ChildWindows.h"
#include "core/MaskView.h"
#include "core/Singleton.h"
#include "home/JK_CheckUpdateWindowController.h"
#include "signin/JK_LoginViewController.h"
#include "signin/JK_SelectHistoryUserAccountItem.h"
#include "signin/JK_SelectHistoryUserAccountVC.h"
#include "signin/SavedAccounts.h"
#include "support/WindowManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace SigninTestKit;

// The service is started once and shared by the tests, while the settings file, the secrets and
// the window are new for each test and each data row. A test sets its replies and saved accounts
// first and calls showLogin() last, because the update check goes out as the view loads.
class TestAutoLogin : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    // Shared with the sign-in view, so a test keeps a hand on the store the view reads from.
    std::shared_ptr<MemorySecretStore> m_secrets;
    MainWindow m_main;
    // Counted up in init(), so no two tests or data rows share a settings file.
    int m_file = 0;

    // The newest saved account, its tick and its remembered password.
    void saveAccount(bool automatic, const QString& password) {
        // The first entry is the one the form shows at start. The second has its automatic tick
        // set whatever `automatic` says, which parkedSignInFollowsTheForm() relies on.
        Singleton::defaultSingleton()->setLoginUsers(
            {SavedAccounts::signInEntry("+852", "51234567", true, automatic),
             SavedAccounts::signInEntry("+86", "13800138000", true, true)});
        // Secrets are keyed by the phone without its area code. The password goes straight into
        // the hash, past writeSecret(), so it is there even for a store that isn't available;
        // readSecret() then still finds nothing.
        if (!password.isEmpty()) {
            m_secrets->secrets.insert("51234567", password);
        }
    }

    // Call it before showLogin(); a later reply would miss the check made on loading.
    void setUpdate(const QJsonValue& reply) { m_service.setReply("/common/appConf", reply); }

    JK_LoginViewController* login() { return m_main.login; }

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init() {
        useFreshSettings(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        // The service outlives the tests, so replies and recorded requests of the one before have
        // to go. Clearing the replies also brings back the built-in "no update" answer.
        m_service.clearReplies();
        m_service.clearRequests();
        // The reply matches the newest saved account, the one an automatic sign-in uses.
        m_service.setReply("/customer/login", loginData({child("100240", "李沐阳", "2")}, "51234567"));
        m_secrets = std::make_shared<MemorySecretStore>();
    }

    // QtTest also runs this after a failed test, so no old window stays to send requests into the
    // next one.
    void cleanup() { m_main = MainWindow(); }

    void signsInWhenNoUpdateIsDue_data() {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("signsIn");
        // The rows fix that "1" alone counts as an update: a missing key or "2" signs in just like
        // "0".
        const QJsonObject none{{"update", "0"}, {"forceUpdate", false}};
        QTest::newRow("no update, tick set") << QJsonValue(none) << true << true;
        QTest::newRow("no update, tick cleared") << QJsonValue(none) << false << false;
        QTest::newRow("update key missing") << QJsonValue(QJsonObject{}) << true << true;
        QTest::newRow("update other than 1") << QJsonValue(QJsonObject{{"update", "2"}}) << true << true;
    }

    void signsInWhenNoUpdateIsDue() {
        QFETCH(QJsonValue, reply);
        QFETCH(bool, automatic);
        QFETCH(bool, signsIn);
        setUpdate(reply);
        saveAccount(automatic, "Abc12345");
        m_main = showLogin(m_secrets);
        QTRY_COMPARE(m_service.count("/common/appConf"), 1);
        if (!signsIn) {
            // That nothing is sent can't be polled for. The wait gives a wrong sign-in time to
            // reach the server before the count is taken.
            QTest::qWait(300);
            QCOMPARE(m_service.count("/customer/login"), 0);
            return;
        }
        QTRY_COMPARE(m_service.count("/customer/login"), 1);
        // Compares the whole object, so an additional key fails as surely as a missing one.
        QCOMPARE(m_service.lastBody("/customer/login"), (QJsonObject{{"phone", "51234567"},
                                                                     {"phoneCode", "+852"},
                                                                     {"password", "Abc12345"},
                                                                     {"signUpType", "2"}}));
        QTRY_VERIFY(login()->homeWC());
        const QJsonObject check = m_service.lastBody("/common/appConf");
        QCOMPARE(check.value("client").toString(), QString("client-mac"));
        // Compared with the program's own version, so a new version number needs no change here.
        QCOMPARE(check.value("currentVersion").toString(), JK_CheckUpdateWindowController::currentVersion());
    }

    // The password comes from the keychain after the check answered: the sign-in waits for it.
    void waitsForTheRememberedPassword() {
        // The delay has to be well above the 100 ms waited below, because the read may already be
        // running by then. With 400 ms the password can't have come at the first count, and the
        // polling after it leaves ample time for it to arrive.
        m_secrets->delayMs = 400;
        saveAccount(true, "Slow1234");
        m_main = showLogin(m_secrets);
        QTRY_COMPARE(m_service.count("/common/appConf"), 1);
        QTest::qWait(100);
        QCOMPARE(m_service.count("/customer/login"), 0);
        QTRY_COMPARE(m_service.count("/customer/login"), 1);
        QCOMPARE(m_service.lastBody("/customer/login").value("password").toString(), QString("Slow1234"));
    }

    // The check answered before the keychain: the parked automatic sign-in looks again at the tick
    // and the account when the password comes, and picking an account cancels it.
    void parkedSignInFollowsTheForm_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("automatic tick cleared") << "auto";
        QTest::newRow("remember tick cleared") << "remember";
        QTest::newRow("another saved account picked") << "pick";
        // The control row: it shows that the parked sign-in does go ahead when left alone. Without
        // it the other rows would also pass if no sign-in ever happened.
        QTest::newRow("nothing changed") << "";
    }

    void parkedSignInFollowsTheForm() {
        QFETCH(QString, change);
        // Long enough to change the form while the sign-in is still parked.
        m_secrets->delayMs = 600;
        // The other account has a password too, so the "pick" row can't pass merely because none
        // was found.
        m_secrets->secrets.insert("13800138000", "Abc12345");
        saveAccount(true, "Slow1234");
        m_main = showLogin(m_secrets);
        // Waits for the parked state itself. A change made before the check has answered would
        // test another path.
        QTRY_VERIFY(login()->isAutomaticSignInWaiting());
        if (change == "auto") {
            login()->autoLoginClick();
        } else if (change == "remember") {
            login()->rememberClick();
        } else if (change == "pick") {
            login()->selectHistoryPhoneClick();
            // The rows follow the saved list, so the last one is the older account, 13800138000.
            // Its label is polled because the text may be filled in after the row exists.
            const auto rows =
                login()->selectHistoryUserVC()->view()->findChildren<JK_SelectHistoryUserAccountItem*>();
            QTRY_COMPARE(rows.last()->phoneLabel()->text(), QString("13800138000"));
            rows.last()->clickAction();
            QTRY_COMPARE(login()->phoneTF()->text(), QString("13800138000"));
            QVERIFY(login()->isSelectAuto()); // that account's own tick is set, but nobody asked
        }
        if (change.isEmpty()) {
            QTRY_COMPARE(m_service.count("/customer/login"), 1);
            QTRY_VERIFY(login()->homeWC());
            return;
        }
        // Longer than two keychain delays in a row, 2 × 600 = 1200 ms, in case picking an account
        // starts a second read.
        QTest::qWait(1500); // every keychain answer is in
        QCOMPARE(m_service.count("/customer/login"), 0);
        QVERIFY(!login()->homeWC());
    }

    // Nothing remembered (no keychain): an automatic sign-in could not succeed, the form waits.
    void noRememberedPasswordNoAutomaticSignIn() {
        m_secrets->available = false;
        saveAccount(true, "ignored");
        m_main = showLogin(m_secrets);
        QTRY_COMPARE(m_service.count("/common/appConf"), 1);
        QTest::qWait(300);
        QCOMPARE(m_service.count("/customer/login"), 0);
        // Just the sign-in is left out: the phone stays filled in and the tick stays set for a
        // sign-in by hand.
        QCOMPARE(login()->phoneTF()->text(), QString("51234567"));
        QVERIFY(login()->isSelectAuto());
    }

    void failedCheckDoesNothing_data() {
        QTest::addColumn<bool>("transport");
        QTest::newRow("failure reply") << false;
        QTest::newRow("transport error") << true;
    }

    void failedCheckDoesNothing() {
        QFETCH(bool, transport);
        if (transport) {
            // An HTTP error status with a body that has no envelope; the other row is an ordinary
            // HTTP reply whose envelope carries the failure code.
            m_service.setHandler("/common/appConf", [](const LocalHttpServer::Request&) {
                return LocalHttpServer::json("{}", 500);
            });
        } else {
            m_service.setFailure("/common/appConf", 500, "服务器繁忙");
        }
        saveAccount(true, "Abc12345");
        m_main = showLogin(m_secrets);
        QTRY_COMPARE(m_service.count("/common/appConf"), 1);
        QTest::qWait(300);
        QCOMPARE(m_service.count("/customer/login"), 0);
        // A failed check must not be taken for an update either.
        QVERIFY(!login()->updateWC());
    }

    void optionalUpdateShowsTheWindowAndNoSignIn() {
        setUpdate(QJsonObject{
            {"update", "1"}, {"forceUpdate", false}, {"newVersion", "2.4.0"}, {"updateLog", "修复"}});
        saveAccount(true, "Abc12345");
        m_main = showLogin(m_secrets);
        QTRY_VERIFY(login()->updateWC());
        // Kept for the checks after the close, so they need a window that is hidden by closing and
        // not deleted at once.
        QWidget* updateWindow = login()->updateWC()->window();
        QVERIFY(updateWindow->isVisible());
        QVERIFY(ChildWindows::isAttached(m_main.window.get(), updateWindow));
        QVERIFY(login()->maskView()->isVisible());
        QCOMPARE(login()->maskView()->geometry(), login()->view()->rect());
        // The window asks the service itself.
        QTRY_COMPARE(m_service.count("/common/appConf"), 2);
        // The checks that follow don't wait, so the click itself has to hide the window and its
        // cover and detach it.
        login()->updateWC()->closeBtn()->click();
        QVERIFY(!login()->maskView()->isVisible());
        QVERIFY(!updateWindow->isVisible());
        QVERIFY(!ChildWindows::isAttached(m_main.window.get(), updateWindow));
        // Turning down the update must not set off the automatic sign-in afterwards.
        QTest::qWait(300);
        QCOMPARE(m_service.count("/customer/login"), 0);
        QVERIFY(m_main.window->isVisible()); // the sign-in stays usable
    }

    void closingAForcedUpdateQuits() {
        setUpdate(
            QJsonObject{{"update", "1"}, {"forceUpdate", true}, {"newVersion", "2.4.0"}, {"updateLog", ""}});
        saveAccount(true, "Abc12345");
        m_main = showLogin(m_secrets);
        QTRY_VERIFY(login()->updateWC());
        bool quit = false;
        QObject quitWatch; // the watch goes with this test: a later quit must not reach it
        // The lambda writes to the local `quit`. quitWatch is declared after it and so destroyed
        // first, which ends the connection while `quit` still exists.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &quitWatch, [&] { quit = true; });
        // The click is queued to run inside exec() below; a quit asked for before the loop runs
        // would have no effect.
        QTimer::singleShot(0, this, [this] { login()->updateWC()->rightCloseBtn()->click(); });
        // A fallback: if nothing quits, the loop ends after 3 s with 2 and the comparison with 0
        // fails instead of the test hanging. With quitWatch as its context the timer dies with the
        // test.
        QTimer::singleShot(3000, &quitWatch, [] { QCoreApplication::exit(2); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(quit);
        QCOMPARE(m_service.count("/customer/login"), 0);
    }

    // The window manager's close of the update window is its own close: an optional update gives
    // the sign-in back without its cover, a forced one quits.
    void updateWindowClosedByTheWindowManager_data() {
        QTest::addColumn<bool>("forced");
        QTest::newRow("optional update") << false;
        QTest::newRow("forced update") << true;
    }

    void updateWindowClosedByTheWindowManager() {
        QFETCH(bool, forced);
        setUpdate(QJsonObject{
            {"update", "1"}, {"forceUpdate", forced}, {"newVersion", "2.4.0"}, {"updateLog", ""}});
        saveAccount(true, "Abc12345");
        m_main = showLogin(m_secrets);
        // Waits for both, as the window may exist before it is shown and a close needs a visible
        // one.
        QTRY_VERIFY(login()->updateWC() && login()->updateWC()->window()->isVisible());
        QWidget* updateWindow = login()->updateWC()->window();
        QVERIFY(login()->maskView()->isVisible());
        if (forced) {
            bool quit = false;
            QObject quitWatch; // the watch goes with this test: a later quit must not reach it
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, &quitWatch, [&] { quit = true; });
            QTimer::singleShot(0, this, [updateWindow] { WindowManager::close(updateWindow); });
            QTimer::singleShot(3000, &quitWatch, [] { QCoreApplication::exit(2); });
            QCOMPARE(QCoreApplication::exec(), 0);
            QVERIFY(quit);
        } else {
            WindowManager::close(updateWindow);
            // Polled, unlike after the click on the button, because this close may take effect on
            // a later turn of the event loop.
            QTRY_VERIFY(!login()->maskView()->isVisible());
            QVERIFY(!updateWindow->isVisible());
            QVERIFY(!ChildWindows::isAttached(m_main.window.get(), updateWindow));
            QVERIFY(m_main.window->isVisible());
        }
        QTest::qWait(100);
        QCOMPARE(m_service.count("/customer/login"), 0);
    }

    // A sign-in the parent started is not joined by the automatic one.
    void automaticSignInWaitsForNoManualOne() {
        saveAccount(true, "Abc12345");
        setUpdate(QJsonObject{{"update", "0"}});
        // A silent response leaves the first sign-in without an answer, so it is still under way
        // for the rest of the test.
        m_service.setHandler("/customer/login", [](const LocalHttpServer::Request&) {
            LocalHttpServer::Response r;
            r.silent = true;
            return r;
        });
        m_main = showLogin(m_secrets);
        QTRY_COMPARE(m_service.count("/customer/login"), 1); // the automatic one, never answered
        // The second answer would by itself start an automatic sign-in, and loginAction() asks for
        // one by hand. Both meet the sign-in still running, so the count has to stay at 1.
        login()->getUpdate();                                // a second check's answer
        QTRY_COMPARE(m_service.count("/common/appConf"), 2);
        login()->loginAction();
        QTest::qWait(300);
        QCOMPARE(m_service.count("/customer/login"), 1);
    }
};

QTEST_MAIN(TestAutoLogin)
#include "tst_autologin.moc"
