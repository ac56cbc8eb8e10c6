// Registration and password reset: their checks, the SMS-code requests with the 60-second countdown,
// the requests' keys, what a registration stores and where it leads, and what a reset changes.
#include "FakeService.h"
#include "MemorySecretStore.h"
#include "SigninTestKit.h"
#include "core/BaseWindow.h"
#include "core/Singleton.h"
#include "home/JK_HomeWindowController.h"
#include "signin/JK_CompleteStuInfoWindowController.h"
#include "signin/JK_LoginViewController.h"
#include "signin/JK_RegisterWindowController.h"
#include "signin/JK_ResetPasswordWindowController.h"
#include "signin/JK_SelectCountryCollectionViewItem.h"
#include "signin/JK_SelectCountryController.h"
#include "signin/SavedAccounts.h"
#include "signin/SmsCodeCountdown.h"
#include "support/AccessibleTree.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace SigninTestKit;

// QtTest calls init() and cleanup() around each test function and around each row of a data-driven
// one, so a row starts with new settings, an empty secret store and newly shown windows. The fake
// service is the exception: it runs for the whole class and only its replies and recorded requests
// are cleared.
class TestSmsCodeWindows : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    // Shared with the sign-in through showLogin(), so a test can put a secret in beforehand and
    // later read what the windows wrote to the same store.
    std::shared_ptr<MemorySecretStore> m_secrets;
    MainWindow m_main;
    // Numbers the settings files (settings1.ini, settings2.ini and so on), so accounts saved by
    // one row are not found by the next.
    int m_file = 0;

    // Opens the window the way a user does, through the sign-in controller, which is also where
    // the pointer comes from. The tests use it but do not delete it.
    JK_RegisterWindowController* openRegister() {
        m_main.login->gotoRegister();
        auto* w = m_main.login->registerWC();
        QApplication::setActiveWindow(w->window());
        return w;
    }

    JK_ResetPasswordWindowController* openReset() {
        m_main.login->gotoSetPassword();
        auto* w = m_main.login->resetPasswordWC();
        QApplication::setActiveWindow(w->window());
        return w;
    }

    // Takes the code without a plus sign: "1" selects the country that the window then shows as
    // "+1". A failed QVERIFY returns from this helper only, so the calling test carries on and has
    // to check the result itself.
    static void pickCountry(JK_SmsCodeWindowController* w, const QString& phoneCode) {
        w->gotoSelectAreacode();
        QVERIFY(w->isSelectCountryVC());
        const auto items = w->selectCountryVC()
                               ->collectionView()
                               ->widget()
                               ->findChildren<JK_SelectCountryCollectionViewItem*>();
        QTest::qWait(1); // the items fill themselves on the next turn
        for (auto* item : items) {
            if (item->selectModel().phone_code() == phoneCode) {
                // The click closes the picker, so the loop ends here and does not touch the
                // remaining items.
                item->clickBtn()->click();
                break;
            }
        }
        // When no item carries the code, nothing is clicked, the picker stays open and this check
        // fails.
        QVERIFY(!w->isSelectCountryVC());
    }

private slots:
    // If the server cannot start, the failure here makes QtTest skip the test functions, as they
    // would all be without a service.
    void initTestCase() { QVERIFY(m_service.start()); }

    // The order matters: settings, service and secrets are renewed before showLogin() builds the
    // window, so whatever the window reads or writes while it is being built belongs to this row.
    void init() {
        useFreshSettings(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        m_service.clearReplies();
        m_service.clearRequests();
        m_secrets = std::make_shared<MemorySecretStore>();
        m_main = showLogin(m_secrets);
    }

    // Replaces the holder with an empty one, so that no pointer to the finished row's sign-in is
    // left for later code.
    void cleanup() { m_main = MainWindow(); }

    // Each row names the one toast expected. "code before agreement" lacks both the code and the
    // tick and expects the code's toast, which fixes the order: the input fields are checked
    // before the agreement.
    void registrationChecks_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QString>("toast");
        QTest::newRow("phone") << ""
                               << "123456"
                               << "Abc12345" << true << "请输入手机号";
        QTest::newRow("code before agreement") << "13600136000"
                                               << ""
                                               << "Abc12345" << false << "请输入验证码";
        QTest::newRow("password") << "13600136000"
                                  << "123456"
                                  << "" << true << "请输入密码";
        QTest::newRow("agreement") << "13600136000"
                                   << "123456"
                                   << "Abc12345" << false << "请先阅读同意";
    }

    // Fills the form from the row, presses the button and expects exactly one toast and no
    // registration request.
    void registrationChecks() {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(bool, agree);
        QFETCH(QString, toast);
        auto* w = openRegister();
        // The agreement starts out ticked, so the rows with agree = false need one click to clear
        // it and the others need none.
        QVERIFY(w->isSelectXieyi());
        // To assistive tools the agreement's tick is a check box that carries its state.
        QAccessibleInterface* tick = QAccessible::queryAccessibleInterface(w->xieyiSelectBtn());
        QCOMPARE(tick->role(), QAccessible::CheckBox);
        QVERIFY(AccessibleTree::isChecked(tick));
        w->phoneTF()->setText(phone);
        w->codeTF()->setText(code);
        w->passwordSecureTF()->setText(password);
        if (!agree) {
            w->xieyiSelectBtn()->click();
        }
        // The interface was obtained before the click; asking it again shows that it reports the
        // current state and not the one at creation.
        QCOMPARE(AccessibleTree::isChecked(tick), agree);
        w->nextBtn()->click();
        // The whole list is compared, so a check that went on after the first missing field and
        // showed a second toast would fail here.
        QCOMPARE(toastTexts(w->window()), QStringList{toast});
        // A request would arrive asynchronously. Without this wait the count would be 0 even if
        // one had just been sent.
        QTest::qWait(100);
        QCOMPARE(m_service.count("/customer/register"), 0);
    }

    void codeRequestsSpellTheDiallingCode_data() {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("path");
        QTest::newRow("registration") << false << "/customer/sendPhoneLoginVerifyCode";
        QTest::newRow("password reset") << true << "/customer/info/setPwd/sendVerifyCode";
    }

    // Both windows are driven through their common base class, since they differ here only in the
    // request's path. The body has the dialling code with its plus sign, "+86", and follows the
    // country picked.
    void codeRequestsSpellTheDiallingCode() {
        QFETCH(bool, reset);
        QFETCH(QString, path);
        // The two helpers return different pointer types, which a conditional expression cannot
        // combine by itself. Casting one branch to the base lets the other convert to it.
        JK_SmsCodeWindowController* w =
            reset ? static_cast<JK_SmsCodeWindowController*>(openReset()) : openRegister();
        // With no phone number the click only shows a toast. That it sends nothing is confirmed
        // below, where the count after the second click is 1.
        w->getCodeBtn()->click();
        QCOMPARE(toastTexts(w->window()), QStringList{"请输入手机号"});
        w->phoneTF()->setText("13600136000");
        w->getCodeBtn()->click();
        QTRY_COMPARE(m_service.count(path), 1);
        // The complete object is compared, so an additional or renamed key fails as well as a
        // wrong value.
        QCOMPARE(m_service.lastBody(path), (QJsonObject{{"phone", "13600136000"}, {"phoneCode", "+86"}}));
        pickCountry(w, "1");
        QCOMPARE(w->areaCodeLabel()->text(), QString("+1"));
        // A ticking countdown disables the button, and click() on a disabled button does nothing,
        // so it is stopped before the second request.
        w->countdown()->stop();
        w->getCodeBtn()->click();
        QTRY_COMPARE(m_service.count(path), 2);
        QCOMPARE(m_service.lastBody(path).value("phoneCode").toString(), QString("+1"));
    }

    // Records the button after each tick. Tick n (from 0) shows 60 - n seconds: index 0 is "(60s)"
    // and index 59 is "(1s)". One more tick, index 60, restores the title and enables the button,
    // which makes 61 in all.
    void countdownRunsSixtySeconds() {
        auto* w = openRegister();
        // At 5 ms a tick the 61 ticks take roughly 0.3 s instead of a minute, well within the 5 s
        // limit below. It is set before the request that starts the timer.
        w->countdown()->setTickIntervalMs(5);
        QStringList titles;
        QList<bool> enabled;
        // Qt runs slots in the order they were connected. The lists rely on the countdown's own
        // handler coming first, so that they hold the button as it is after the tick.
        connect(w->countdown()->timer(), &QTimer::timeout, this, [&] {
            titles << w->getCodeBtn()->text();
            enabled << w->getCodeBtn()->isEnabled();
        });
        w->phoneTF()->setText("13600136000");
        w->getCodeBtn()->click();
        // The start has to be seen first: the countdown begins only after the reply, and waiting
        // straight for "not running" would succeed at once.
        QTRY_VERIFY(w->countdown()->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!w->countdown()->isRunning(), 5000);
        QCOMPARE(titles.size(), 61);
        QCOMPARE(titles.first(), QString("(60s)"));
        QCOMPARE(titles.at(59), QString("(1s)"));
        QCOMPARE(titles.last(), QString("获取验证码"));
        QVERIFY(!enabled.first());
        QVERIFY(enabled.last());
        // The counter is back at its full value, ready for the next request.
        QCOMPARE(w->time(), 60);
    }

    // Closing in the middle of a countdown has to stop the timer and also restore the button's
    // title and state, and the sign-in window is visible afterwards.
    void closingTheWindowStopsTheCountdown() {
        auto* w = openReset();
        w->phoneTF()->setText("13600136000");
        w->getCodeBtn()->click();
        QTRY_VERIFY(w->countdown()->isRunning());
        // Performs one tick by hand. The button is disabled by a tick and not by the start, so
        // without this call the test would have to wait for the timer.
        w->countdown()->timeji();
        QVERIFY(!w->getCodeBtn()->isEnabled());
        w->window()->close();
        QVERIFY(!w->countdown()->isRunning());
        QVERIFY(w->getCodeBtn()->isEnabled());
        QCOMPARE(w->getCodeBtn()->text(), QString("获取验证码"));
        QVERIFY(m_main.window->isVisible());
    }

    // A second request while one runs does not start a second timer.
    void oneCodeRequestAndOneTimerAtATime() {
        // The two clicks follow each other without a return to the event loop, so the first reply
        // cannot have been handled when the second click comes.
        auto* w = openRegister();
        w->phoneTF()->setText("13600136000");
        w->getCodeBtn()->click();
        w->getCodeBtn()->click(); // the first has not answered yet
        QTRY_VERIFY(w->countdown()->isRunning());
        // Gives a second request time to reach the service before the count is compared with 1.
        QTest::qWait(100);
        QCOMPARE(m_service.count("/customer/sendPhoneLoginVerifyCode"), 1);
        w->getCodeBtn()->click(); // armed, not yet counting: allowed, restarts the one timer
        QTRY_COMPARE(m_service.count("/customer/sendPhoneLoginVerifyCode"), 2);
        // Looks for timers among all descendants of the controller, so a restart that created a
        // new timer beside the old one would give 2.
        QCOMPARE(w->findChildren<QTimer*>().size(), 1);
        QCOMPARE(w->time(), 60);
    }

    // The countdown depends on a successful reply. After a refusal the service's own message is
    // shown and the button stays usable, so the user can try again at once.
    void failedCodeRequestKeepsTheButton() {
        m_service.setFailure("/customer/sendPhoneLoginVerifyCode", 1002, "手机号已注册");
        auto* w = openRegister();
        w->phoneTF()->setText("13800138000");
        w->getCodeBtn()->click();
        QTRY_VERIFY(toastTexts(w->window()).contains("手机号已注册"));
        QVERIFY(!w->countdown()->isRunning());
        QVERIFY(w->getCodeBtn()->isEnabled());
        QCOMPARE(w->getCodeBtn()->text(), QString("获取验证码"));
    }

    // The route depends on the children in the reply. Exactly one child leads on: to home if it
    // has a country, otherwise to the profile. With two children or none the registration stays
    // where it is.
    void registration_data() {
        QTest::addColumn<QJsonArray>("children");
        QTest::addColumn<QString>("route"); // home, profile or none
        QTest::newRow("child with country") << QJsonArray{child("100260", "小雨", "1")} << "home";
        QTest::newRow("child without country") << QJsonArray{child("100250", "", "")} << "profile";
        QTest::newRow("two children") << QJsonArray{child("1", "a", "1"), child("2", "b", "1")} << "none";
        QTest::newRow("no child") << QJsonArray{} << "none";
    }

    void registration() {
        QFETCH(QJsonArray, children);
        QFETCH(QString, route);
        // The singleton outlives the rows, so a sign-in left by an earlier one is cleared.
        // Otherwise the isLogin() check for the profile route could see the old value.
        Singleton::defaultSingleton()->setIsLogin(false);
        m_service.setReply("/customer/register", loginData(children, "13600136000"));
        auto* w = openRegister();
        w->phoneTF()->setText("13600136000");
        w->codeTF()->setText("246810");
        w->passwordSecureTF()->setText("Abc12345");
        w->nextBtn()->click();
        QTRY_COMPARE(m_service.count("/customer/register"), 1);
        const QJsonObject body = m_service.lastBody("/customer/register");
        // Here the dialling code goes without a plus sign, "86", while the SMS request sends "+86"
        // and the saved account below also keeps "+86".
        QCOMPARE(body, (QJsonObject{{"phone", "13600136000"},
                                    {"phoneCode", "86"},
                                    {"verifyCode", "246810"},
                                    {"password", "Abc12345"},
                                    {"registerSource", 4}}));
        QVERIFY(body.value("registerSource").isDouble());
        Singleton* store = Singleton::defaultSingleton();
        if (route == "none") {
            // On this route nothing happens that could be waited for, so a fixed time passes
            // before the absence of windows, token and saved accounts is checked.
            QTest::qWait(200);
            QVERIFY(!w->homeWC() && !w->completeStuInfoVC());
            QCOMPARE(store->studentToken(), QString(""));
            // No list at all is expected, which is different from a stored empty list.
            QVERIFY(!store->loginUsers().has_value());
            QVERIFY(w->window()->isVisible());
            return;
        }
        QTRY_VERIFY(w->homeWC() || w->completeStuInfoVC());
        QCOMPARE(bool(w->homeWC()), route == "home");
        // On the profile route the token and the student id are already stored, but the user does
        // not count as signed in yet.
        QCOMPARE(store->isLogin(), route == "home");
        QCOMPARE(store->studentToken(), QString("tk_13600136000"));
        QCOMPARE(store->studentID(), children.first().toObject().value("id").toString());
        QVERIFY(!w->window()->isVisible());
        // The account is remembered with an empty password entry; the password typed into the form
        // must not appear in this list.
        QCOMPARE(
            *store->loginUsers(),
            (QVariantList{QVariantMap{{"areaCode", "+86"}, {"phone", "13600136000"}, {"password", ""}}}));
        if (route == "profile") {
            QCOMPARE(w->completeStuInfoVC()->registerWC(), w);
            QCOMPARE(w->completeStuInfoVC()->LoginVC(), m_main.login);
            // Closing the profile brings back the registration and, in front, the sign-in.
            w->completeStuInfoVC()->closeAction();
            QVERIFY(w->window()->isVisible());
            QVERIFY(m_main.window->isVisible());
        }
    }

    // The phone is already the second of two saved accounts. The list must come out identical: no
    // second entry for the phone, no change of order and no altered fields.
    void registeringAKnownPhoneKeepsTheList() {
        const QVariantList saved{SavedAccounts::signInEntry("+86", "1", true, false),
                                 SavedAccounts::signInEntry("+86", "13600136000", true, false)};
        Singleton::defaultSingleton()->setLoginUsers(saved);
        m_service.setReply("/customer/register", loginData({child("100260", "小雨", "1")}, "13600136000"));
        auto* w = openRegister();
        w->phoneTF()->setText("13600136000");
        w->codeTF()->setText("1");
        w->passwordSecureTF()->setText("p");
        w->nextBtn()->click();
        QTRY_VERIFY(w->homeWC());
        QCOMPARE(*Singleton::defaultSingleton()->loginUsers(), saved);
    }

    // The rows follow the order of the checks. In "repeat" the passwords "a" and "" also differ,
    // but the toast asks for the repetition, so emptiness is tested before equality. "Abc" against
    // "abc" shows that the comparison is case-sensitive.
    void resetChecks_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("toast");
        QTest::newRow("phone") << ""
                               << "1"
                               << "a"
                               << "a"
                               << "请输入手机号";
        QTest::newRow("code") << "1"
                              << ""
                              << "a"
                              << "a"
                              << "请输入验证码";
        QTest::newRow("password") << "1"
                                  << "1"
                                  << ""
                                  << "a"
                                  << "请输入密码";
        QTest::newRow("repeat") << "1"
                                << "1"
                                << "a"
                                << ""
                                << "请再次输入密码";
        QTest::newRow("letter case") << "1"
                                     << "1"
                                     << "Abc"
                                     << "abc"
                                     << "两次密码不一致";
    }

    // Works like registrationChecks(). The phone "1" gets past the first check in four rows, so
    // the form looks only for a missing number and not for its length.
    void resetChecks() {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(QString, toast);
        auto* w = openReset();
        w->phoneTF()->setText(phone);
        w->codeTF()->setText(code);
        w->passwordSecureTF()->setText(password);
        w->passwordSecureAgainTF()->setText(again);
        w->sureBtn()->click();
        QCOMPARE(toastTexts(w->window()), QStringList{toast});
        QTest::qWait(100);
        QCOMPARE(m_service.count("/customer/info/resetPwd"), 0);
    }

    // Each pair has its own eye; the check looks at the field of each pair that is shown.
    void resetEyes() {
        auto* w = openReset();
        w->phoneTF()->setText("1");
        w->codeTF()->setText("1");
        w->passwordSecureTF()->setText("Abc");
        w->passwordSecureAgainTF()->setText("Abc");
        // Button 1 belongs to the repeated password. It switches isOpenEye1() and leaves the first
        // pair hidden, so the first secure field is still the visible one.
        w->eyeButton(1)->click();
        QVERIFY(w->isOpenEye1());
        QVERIFY(!w->isOpenEye());
        QVERIFY(w->passwordSecureTF()->isVisible());
        // Only the readable field of the second pair is emptied; the text "Abc" was typed into its
        // hidden partner. The toast therefore shows that the check reads the readable field once
        // the eye is open.
        w->passwordAgainTF()->clear();
        w->sureBtn()->click();
        QCOMPARE(toastTexts(w->window()), QStringList{"请再次输入密码"});
    }

    // Follows a reset to its end: the request, the toast while the window is still open, the new
    // secret for the saved account, and then the window closing by itself with the sign-in
    // visible.
    void resetSendsAndReturns() {
        Singleton::defaultSingleton()->setLoginUsers(
            {SavedAccounts::signInEntry("+86", "13700137000", true, true)});
        // The old secret is there from the start, so the later comparison proves a replacement and
        // not just a first write.
        m_secrets->secrets.insert("13700137000", "OldPass1");
        auto* w = openReset();
        w->phoneTF()->setText("13700137000");
        w->codeTF()->setText("135790");
        w->passwordSecureTF()->setText("NewPass1");
        w->passwordSecureAgainTF()->setText("NewPass1");
        w->sureBtn()->click();
        QTRY_COMPARE(m_service.count("/customer/info/resetPwd"), 1);
        // Both passwords are sent, under separate keys, and the dialling code has no plus sign, as
        // in the registration.
        QCOMPARE(m_service.lastBody("/customer/info/resetPwd"), (QJsonObject{{"phone", "13700137000"},
                                                                             {"phoneCode", "86"},
                                                                             {"verifyCode", "135790"},
                                                                             {"password", "NewPass1"},
                                                                             {"password2", "NewPass1"}}));
        QTRY_VERIFY(toastTexts(w->window()).contains("密码修改成功"));
        QVERIFY(w->window()->isVisible());
        // The saved account remembers the new password.
        QTRY_COMPARE(m_secrets->secrets.value("13700137000"), QString("NewPass1"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->window()->isVisible(), 3000);
        QVERIFY(m_main.window->isVisible());
    }

    void failedResetKeepsTheWindow() {
        m_service.setFailure("/customer/info/resetPwd", 1003, "验证码错误");
        auto* w = openReset();
        w->phoneTF()->setText("13700137000");
        w->codeTF()->setText("000000");
        w->passwordSecureTF()->setText("a");
        w->passwordSecureAgainTF()->setText("a");
        w->sureBtn()->click();
        QTRY_VERIFY(toastTexts(w->window()).contains("验证码错误"));
        // After a success the window closes with a delay. This wait leaves time for such a close,
        // so that finding the window open means something.
        QTest::qWait(1800);
        QVERIFY(w->window()->isVisible());
        QCOMPARE(w->phoneTF()->text(), QString("13700137000"));
    }
};

// The class is declared in this source file, so the generated moc file has to be included at the
// end, after the class definition.
QTEST_MAIN(TestSmsCodeWindows)
#include "tst_smscodewindows.moc"
