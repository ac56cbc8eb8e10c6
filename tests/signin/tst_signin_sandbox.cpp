// From start to the home window against the sandbox over real HTTP: the demo account with two
// children (through the choice of a child), an account with one child, an account whose child has no
// profile yet (through the profile form), a registration and a password reset with SMS codes.
#include "MemorySecretStore.h"
#include "SandboxProcess.h"
#include "SigninTestKit.h"
#include "core/BaseWindow.h"
#include "core/MaskView.h"
#include "core/Singleton.h"
#include "home/JK_HomeLeftTabView.h"
#include "home/JK_HomeTopBar.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_SelectStuView.h"
#include "home/JK_SelectStuWindowController.h"
#include "signin/JK_CompleteStuInfoWindowController.h"
#include "signin/JK_LoginViewController.h"
#include "signin/JK_RegisterWindowController.h"
#include "signin/JK_ResetPasswordWindowController.h"
#include "signin/JK_SelectCountryCollectionViewItem.h"
#include "signin/JK_SelectCountryController.h"
#include "signin/SavedAccounts.h"
#include "signin/SmsCodeCountdown.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

using namespace SigninTestKit;

namespace {
// The sandbox is started with this code, so the tests know in advance what each SMS contains and
// can type it into the forms.
const QString kCode = QStringLiteral("246810");
} // namespace

// One sandbox process serves all tests, while each test gets its own settings file, secret store
// and login window. A test fills in the real forms, clicks, and waits until the next window or a
// toast shows that the server has answered. What a test changes on the server stays for the later
// ones: the password reset changes the account that childWithoutProfileCompletesItFirst signs in
// to with the old password, so that test has to stay before it.
class TestSigninSandbox : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<SandboxProcess> m_sandbox;
    std::shared_ptr<MemorySecretStore> m_secrets;
    // Replaced for every test. Pointers obtained through login() are valid only within the test
    // that asked for them.
    MainWindow m_main;
    int m_file = 0;

    JK_LoginViewController* login() { return m_main.login; }

    // Returns right after the click, before the server has answered. The caller has to wait for
    // the result with a QTRY macro.
    void signIn(const QString& phone, const QString& password) {
        login()->phoneTF()->setText(phone);
        login()->passwordSecureTF()->setText(password);
        login()->loginBtn()->click();
    }

private slots:
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>(QStringList{QStringLiteral("--sms-code"), kCode});
        // When initTestCase fails, QtTest runs none of the tests, so a sandbox that does not start
        // gives one clear message instead of many timeouts.
        QVERIFY2(m_sandbox->start(), qPrintable(m_sandbox->failure()));
        // The address is asked for only after the start and is set before init() builds the first
        // login window.
        qputenv("DOLMESK_API_BASE", m_sandbox->apiBase().toUtf8());
    }

    void init() {
        // The new settings file has to be in place before the login window is created, or the
        // window would start with the accounts of the previous test.
        useFreshSettings(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        m_secrets = std::make_shared<MemorySecretStore>();
        m_main = showLogin(m_secrets);
    }

    // Lets go of this test's windows before the next init() switches to another settings file.
    void cleanup() { m_main = MainWindow(); }

    void demoAccountChoosesAChildAndReachesHome() {
        signIn("13800138000", "Abc12345");
        // homeWC() is null until the sign-in has succeeded, so this waits for the whole exchange
        // with the server.
        QTRY_VERIFY_WITH_TIMEOUT(login()->homeWC(), 10000);
        JK_HomeWindowController* home = login()->homeWC();
        QVERIFY(home->window()->isVisible());
        QVERIFY(!m_main.window->isVisible());
        // With more than one child the home window opens at once, but masked and with the chooser
        // on top.
        JK_SelectStuWindowController* chooser = home->selectStuWC();
        QVERIFY(chooser);
        QVERIFY(chooser->window()->isVisible());
        QCOMPARE(chooser->allStuViews().size(), 2);
        QCOMPARE(chooser->allStuViews().at(1)->nameLabel()->text(), QString("王小红"));
        QVERIFY(home->maskView()->isVisible());
        // The sign-in already yields a token. It is kept to show below that choosing a child
        // replaces it with another one.
        const QString firstToken = Singleton::defaultSingleton()->studentToken();
        QVERIFY(!firstToken.isEmpty());

        chooser->allStuViews().at(1)->clickButton()->click();
        chooser->sureBtn()->click();
        // The chooser closes once the choice has gone through, so the checks of the stored values
        // that follow need no waiting of their own.
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->window()->isVisible(), 10000);
        Singleton* store = Singleton::defaultSingleton();
        QCOMPARE(store->studentID(), QString("100232"));
        QCOMPARE(store->studentName(), QString("王小红"));
        QVERIFY(!store->studentToken().isEmpty());
        QVERIFY(store->studentToken() != firstToken);
        QCOMPARE(store->userID(), QString("20001"));
        QVERIFY(store->isLogin());
        QCOMPARE(home->leftTabView()->currentStudentNameLabel->text(), QString("王小红"));
        QCOMPARE(home->topBar()->topPhoneLabel->text(), QString("13800138000"));
        QVERIFY(!home->maskView()->isVisible());
        QCOMPARE(SavedAccounts::phones(store->loginUsers().value_or(QVariantList())),
                 QStringList{"13800138000"});
        // The password goes to the store separately from the account list and may arrive later,
        // hence the wait.
        QTRY_COMPARE(m_secrets->secrets.value("13800138000"), QString("Abc12345"));
    }

    void accountWithOneChildGoesStraightHome() {
        signIn("13900139000", "Abc12345");
        QTRY_VERIFY_WITH_TIMEOUT(login()->homeWC(), 10000);
        // With a single child there is nothing to choose, so the chooser is not even created.
        QVERIFY(!login()->homeWC()->selectStuWC());
        QCOMPARE(Singleton::defaultSingleton()->studentID(), QString("100240"));
        QCOMPARE(login()->homeWC()->leftTabView()->currentStudentNameLabel->text(), QString("李沐阳"));
    }

    void wrongPasswordStaysOnTheForm() {
        signIn("13900139000", "wrong-password");
        // The toast shows that the refusal has arrived. Checking for the home window without this
        // wait would pass simply because no answer had come yet.
        QTRY_VERIFY_WITH_TIMEOUT(!toastTexts(m_main.window.get()).isEmpty(), 10000);
        QVERIFY(!login()->homeWC());
        QVERIFY(m_main.window->isVisible());
    }

    void childWithoutProfileCompletesItFirst() {
        signIn("13700137000", "Abc12345");
        QTRY_VERIFY_WITH_TIMEOUT(login()->completeStuInfoVC(), 10000);
        JK_CompleteStuInfoWindowController* form = login()->completeStuInfoVC();
        QVERIFY(form->window()->isVisible());
        QVERIFY(!login()->homeWC());
        // The form loads data of its own after it opens. The test fills it in only when that data
        // is there.
        QTRY_VERIFY_WITH_TIMEOUT(!form->networkData().isEmpty(), 10000);
        form->nameTF()->setText("张小安");
        form->ageTF()->setText("6");
        form->gotoSelectAreacode();
        // Runs the event loop briefly, so that work queued by opening the country page is done
        // before its items are looked up.
        QTest::qWait(1);
        const auto items = form->selectCountryVC()
                               ->collectionView()
                               ->widget()
                               ->findChildren<JK_SelectCountryCollectionViewItem*>();
        QVERIFY(!items.isEmpty());
        // Takes whichever country comes first, so the check after it asks only for some text and
        // not for a certain name.
        items.first()->clickBtn()->click();
        QVERIFY(!form->countryTF()->text().isEmpty());
        form->buttonWithTag(2)->click();
        form->buttonWithTag(7)->click();
        form->gotoHomeBtn()->click();
        // The home window belongs to the form here and not to the login page, which is why
        // login()->homeWC() is not used.
        QTRY_VERIFY_WITH_TIMEOUT(form->homeWC(), 10000);
        QVERIFY(form->homeWC()->window()->isVisible());
        QCOMPARE(form->homeWC()->leftTabView()->currentStudentNameLabel->text(), QString("张小安"));
    }

    void registrationWithAnSmsCode() {
        login()->gotoRegister();
        JK_RegisterWindowController* registration = login()->registerWC();
        registration->phoneTF()->setText("13600136001");
        registration->getCodeBtn()->click();
        // The running countdown is the sign that the request for the code succeeded; only then is
        // there a code to take from the sandbox.
        QTRY_VERIFY_WITH_TIMEOUT(registration->countdown()->isRunning(), 10000);
        QCOMPARE(m_sandbox->takeSmsCode("13600136001"), kCode);
        registration->codeTF()->setText(kCode);
        registration->passwordSecureTF()->setText("Newpass1");
        registration->nextBtn()->click();
        // The new account's one child has no profile yet.
        QTRY_VERIFY_WITH_TIMEOUT(registration->completeStuInfoVC(), 10000);
        QVERIFY(registration->completeStuInfoVC()->window()->isVisible());
        QVERIFY(!registration->window()->isVisible());
        // Reads the list without a fallback: by the time the profile form opens, the registration
        // must have saved the account.
        QCOMPARE(SavedAccounts::phones(*Singleton::defaultSingleton()->loginUsers()),
                 QStringList{"13600136001"});
        QVERIFY(!Singleton::defaultSingleton()->studentToken().isEmpty());
    }

    void passwordResetThenSignIn() {
        login()->gotoSetPassword();
        JK_ResetPasswordWindowController* reset = login()->resetPasswordWC();
        reset->phoneTF()->setText("13700137000");
        reset->getCodeBtn()->click();
        QTRY_VERIFY_WITH_TIMEOUT(reset->countdown()->isRunning(), 10000);
        QCOMPARE(m_sandbox->takeSmsCode("13700137000"), kCode);
        reset->codeTF()->setText(kCode);
        reset->passwordSecureTF()->setText("Changed9");
        reset->passwordSecureAgainTF()->setText("Changed9");
        reset->sureBtn()->click();
        // First the server confirms the change and the toast appears, then the page gives way to
        // the login window by itself. The two waits follow these steps.
        QTRY_VERIFY_WITH_TIMEOUT(toastTexts(reset->window()).contains("密码修改成功"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_main.window->isVisible(), 5000);
        QVERIFY(!reset->window()->isVisible());
        signIn("13700137000", "Changed9");
        // Either window proves that the new password works. Which one opens depends on whether the
        // earlier test has completed this child's profile: in a full run it has, but when this
        // test runs alone the form appears.
        QTRY_VERIFY_WITH_TIMEOUT(login()->completeStuInfoVC() || login()->homeWC(), 10000);
    }
};

QTEST_MAIN(TestSigninSandbox)
#include "tst_signin_sandbox.moc"
