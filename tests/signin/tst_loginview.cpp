// The sign-in view against a local service: the form's checks, the request, the routing by the
// number of children, one sign-in at a time, the ticks, the saved accounts and the pickers.
#include "FakeService.h"
#include "MemorySecretStore.h"
#include "SigninTestKit.h"
#include "core/BaseWindow.h"
#include "core/Singleton.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_SelectStuWindowController.h"
#include "signin/JK_CompleteStuInfoWindowController.h"
#include "signin/JK_LoginView.h"
#include "signin/JK_LoginViewController.h"
#include "signin/JK_RegisterWindowController.h"
#include "signin/JK_ResetPasswordWindowController.h"
#include "signin/JK_SelectCountryCollectionViewItem.h"
#include "signin/JK_SelectCountryController.h"
#include "signin/JK_SelectHistoryUserAccountItem.h"
#include "signin/JK_SelectHistoryUserAccountVC.h"
#include "signin/PasswordFieldPair.h"
#include "signin/SavedAccounts.h"
#include "support/AccessibleTree.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

using namespace SigninTestKit;

// The service runs for the whole class, while settings file, secret store and window are made anew
// by init() for each test and each data row. Tests that change Singleton or the service's replies
// can do so freely as long as they set up the values they compare.
class TestLoginView : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    // Shared with the window, so a test can put passwords in beforehand and look at what the
    // sign-in stored.
    std::shared_ptr<MemorySecretStore> m_secrets;
    MainWindow m_main;
    // Numbers the settings files, so that no two runs of init() use the same one.
    int m_file = 0;

    // Read from m_main at each call because init() replaces the window; a pointer kept from an
    // earlier test would no longer belong to the current one.
    JK_LoginViewController* login() { return m_main.login; }

    // Writes to the hidden password field only. The plain field gets its text when the eye is
    // opened, or directly from a test.
    void fill(const QString& phone, const QString& password) {
        login()->phoneTF()->setText(phone);
        login()->passwordSecureTF()->setText(password);
    }

    // A sign-in ends either at the home window or at the form for completing the child's details.
    // Both are unset in a new window, so the first one to appear ends the wait.
    void waitForRoute() { QTRY_VERIFY(login()->homeWC() || login()->completeStuInfoVC()); }

private slots:
    // A failure here makes Qt Test skip the remaining tests, which could not reach the service
    // anyway.
    void initTestCase() { QVERIFY(m_service.start()); }

    void init() {
        // The counter is raised before use, so the first run gets settings1.ini. A new file means
        // no saved accounts, which several tests take as their starting point.
        useFreshSettings(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        // Replies are dropped before the window exists, so a reply or handler set by the previous
        // test cannot answer this one. The request log is emptied at the same point, which makes
        // the counts below start from zero.
        m_service.clearReplies();
        m_service.clearRequests();
        m_secrets = std::make_shared<MemorySecretStore>();
        m_main = showLogin(m_secrets);
        // The window asks for its configuration when it opens. Waiting for that request keeps it
        // from arriving in the middle of a test.
        QTRY_COMPARE(m_service.count("/common/appConf"), 1);
    }

    // Lets go of the window while the service is still running, instead of leaving it until the
    // next init().
    void cleanup() { m_main = MainWindow(); }

    void checksBeforeSending_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<bool>("eyeOpen");
        QTest::addColumn<QString>("shown");
        // Decides the path of the row: a text means the form must refuse with that toast and send
        // nothing, an empty one means that a request is expected.
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("sentPassword");
        QTest::newRow("no phone") << ""
                                  << "Abc12345" << false << ""
                                  << "请输入手机号"
                                  << "";
        QTest::newRow("no password") << "13800138000"
                                     << "" << false << ""
                                     << "请输入密码"
                                     << "";
        QTest::newRow("hidden password") << "13800138000"
                                         << "Abc12345" << false << ""
                                         << ""
                                         << "Abc12345";
        QTest::newRow("shown password") << "13800138000"
                                        << "" << true << "Visible1"
                                        << ""
                                        << "Visible1";
        // Either field holding text passes the check; the field that is shown is what is sent.
        QTest::newRow("emptied shown field") << "13800138000"
                                             << "older" << true << ""
                                             << ""
                                             << "";
    }

    void checksBeforeSending() {
        QFETCH(QString, phone);
        QFETCH(QString, hidden);
        QFETCH(bool, eyeOpen);
        QFETCH(QString, shown);
        QFETCH(QString, toast);
        QFETCH(QString, sentPassword);
        fill(phone, hidden);
        // The eye is clicked before either field is set, because switching copies the text across
        // and would make the two fields equal. Setting both afterwards gives them different
        // contents, for example "Visible1" shown and nothing hidden.
        if (eyeOpen) {
            login()->loginView()->password->eyeButton()->click();
            QVERIFY(login()->isOpenEye());
            login()->passwordTF()->setText(shown);
            login()->passwordSecureTF()->setText(hidden); // the hidden field keeps an older text
        }
        login()->loginBtn()->click();
        if (!toast.isEmpty()) {
            QCOMPARE(toastTexts(m_main.window.get()), QStringList{toast});
            // Requests arrive asynchronously, so a count of zero means something only after a sent
            // request has had time to get here.
            QTest::qWait(100);
            QCOMPARE(m_service.count("/customer/login"), 0);
            return;
        }
        QTRY_COMPARE(m_service.count("/customer/login"), 1);
        QCOMPARE(m_service.lastBody("/customer/login").value("password").toString(), sentPassword);
    }

    void requestCarriesTheFormAsShown() {
        login()->gotoSelectAreacode();
        const auto items = login()
                               ->selectCountryVC()
                               ->collectionView()
                               ->widget()
                               ->findChildren<JK_SelectCountryCollectionViewItem*>();
        JK_SelectCountryCollectionViewItem* hongKong = nullptr;
        // Polled because the items receive their contents on a later turn of the event loop. The
        // search stops at the first match, so the last item assigned to hongKong is the one whose
        // code is 852.
        QTRY_VERIFY(std::any_of(items.cbegin(), items.cend(), [&](auto* i) {
            hongKong = i;
            return i->selectModel().phone_code() == "852";
        }));
        hongKong->clickBtn()->click();
        QCOMPARE(login()->areaCodeLabel()->text(), QString("+852"));
        // Choosing a country also closes the picker; no separate close call is needed.
        QVERIFY(!login()->isSelectCountryVC());
        QCOMPARE(login()->selectAreaModel().country_code(), QString("HK"));
        fill("51234567", "Abc12345");
        QTest::keyClick(login()->phoneTF(), Qt::Key_Return); // Return signs in like the button
        QTRY_COMPARE(m_service.count("/customer/login"), 1);
        const QJsonObject body = m_service.lastBody("/customer/login");
        // Comparing the whole object makes an additional field fail as well as a missing one. The
        // phone code is sent as the label shows it, "+852", although the model holds "852".
        QCOMPARE(body, (QJsonObject{{"phone", "51234567"},
                                    {"phoneCode", "+852"},
                                    {"password", "Abc12345"},
                                    {"signUpType", "2"}}));
    }

    void routing_data() {
        QTest::addColumn<QJsonArray>("children");
        // True when the home window must open; false when the form for completing the child's
        // details must open instead.
        QTest::addColumn<bool>("home");
        QTest::addColumn<bool>("chooseChild");
        QTest::addColumn<bool>("isLogin");
        QTest::addColumn<QString>("studentID");
        // Without a child the home window still opens, with an empty choice list and an empty
        // student ID.
        QTest::newRow("no child") << QJsonArray{} << true << true << true << "";
        QTest::newRow("one child with country")
            << QJsonArray{child("100240", "李沐阳", "2")} << true << false << true << "100240";
        // The missing country sends this account to the details form. The student ID is stored
        // already, but the account does not count as signed in yet.
        QTest::newRow("one child without country")
            << QJsonArray{child("100250", "", "")} << false << false << false << "100250";
        // With two children the first one's ID is stored at once, while the choice window opens on
        // top of the home window.
        QTest::newRow("two children")
            << QJsonArray{child("100231", "王小明", "1"), child("100232", "王小红", "1")} << true << true
            << true << "100231";
    }

    void routing() {
        QFETCH(QJsonArray, children);
        QFETCH(bool, home);
        QFETCH(bool, chooseChild);
        QFETCH(bool, isLogin);
        QFETCH(QString, studentID);
        // Starting values that differ from the results: 999 must be replaced in each row, even by
        // an empty ID when there is no child, and the login flag can become true only through this
        // sign-in.
        Singleton::defaultSingleton()->setIsLogin(false);
        Singleton::defaultSingleton()->setStudentID("999");
        m_service.setReply("/customer/login", loginData(children));
        fill("13800138000", "Abc12345");
        login()->loginAction();
        waitForRoute();
        // Checks both routes, so a row fails if the wrong window opens in addition to the right
        // one.
        QCOMPARE(bool(login()->homeWC()), home);
        QCOMPARE(bool(login()->completeStuInfoVC()), !home);
        QVERIFY(!m_main.window->isVisible()); // the sign-in window made room for the next one
        if (home) {
            QVERIFY(login()->homeWC()->window()->isVisible());
            QCOMPARE(login()->homeWC()->isSelectStu(), chooseChild);
            // The home window has to refer back to this same controller, not to a new one.
            QCOMPARE(login()->homeWC()->loginVC(), login());
            // The choice window exists only for no child or several children; with one child there
            // is nothing to choose.
            QCOMPARE(bool(login()->homeWC()->selectStuWC()), chooseChild);
            if (chooseChild) {
                QCOMPARE(login()->homeWC()->selectStuWC()->dataSource().size(), children.size());
                QVERIFY(login()->homeWC()->selectStuWC()->window()->isVisible());
            }
        } else {
            QVERIFY(login()->completeStuInfoVC()->window()->isVisible());
            QCOMPARE(login()->completeStuInfoVC()->LoginVC(), login());
        }
        Singleton* store = Singleton::defaultSingleton();
        QCOMPARE(store->isLogin(), isLogin);
        QCOMPARE(store->studentID(), studentID);
        QCOMPARE(store->studentToken(), QString("tk_13800138000"));
        QCOMPARE(store->userID(), QString("20001"));
        QCOMPARE(store->UserPhone(), QString("13800138000"));
        // The account joins the saved accounts in every case.
        QCOMPARE(SavedAccounts::phones(store->loginUsers().value_or(QVariantList())),
                 QStringList{"13800138000"});
    }

    // A reply without some fields leaves nothing of the account signed in before.
    void missingFieldsLeaveNothingBehind() {
        // Fills the store with values of an earlier account, so that a field the sign-in forgets
        // to overwrite shows up as old text.
        Singleton* store = Singleton::defaultSingleton();
        store->setUserEmail("earlier@example.com");
        store->setUserSignature("earlier");
        store->setStudentName("早先的孩子");
        store->setStudentHeaderImage("https://static.example.com/earlier.png");
        // The child is written by hand with an ID and a country only. The country leads to the
        // home window, while name and picture are missing just like the two account fields removed
        // below.
        QJsonObject data = loginData({QJsonObject{{"id", "100240"}, {"countryId", "2"}}});
        data.remove("email");
        data.remove("signature");
        m_service.setReply("/customer/login", data);
        fill("13900139000", "Abc12345");
        login()->loginAction();
        waitForRoute();
        // A missing field has to be written as empty text; skipping it would leave the earlier
        // account's value in place.
        QCOMPARE(store->UserEmail(), QString(""));
        QCOMPARE(store->UserSignature(), QString(""));
        QCOMPARE(store->studentName(), QString(""));
        QCOMPARE(store->StudentHeaderImage(), QString(""));
        QCOMPARE(store->studentID(), QString("100240"));
    }

    void oneSignInInFlight() {
        // Has to be set before the request goes out. 1500 ms is long enough for the 200 ms wait
        // below to fall within the open request, and short enough to end within the 5 seconds
        // allowed afterwards.
        qputenv("DOLMESK_API_TIMEOUT_MS", "1500");
        // The service receives the request but does not answer, so the sign-in stays open until
        // the client's own time-out.
        m_service.setHandler("/customer/login", [](const LocalHttpServer::Request&) {
            LocalHttpServer::Response r;
            r.silent = true;
            return r;
        });
        fill("13800138000", "Abc12345");
        login()->loginBtn()->click();
        QTRY_COMPARE(m_service.count("/customer/login"), 1);
        QVERIFY(login()->isLoginInFlight());
        QVERIFY(!login()->loginBtn()->isEnabled());
        // The disabled button stops clicks, but these three calls do not go through it. The
        // action, the Return key and the task itself each have to notice the open request.
        login()->loginAction();
        QTest::keyClick(login()->phoneTF(), Qt::Key_Return);
        login()->loginTask();
        // Gives a second request time to arrive before the count is read.
        QTest::qWait(200);
        QCOMPARE(m_service.count("/customer/login"), 1);
        // The time-out ends it; the form is usable again.
        QTRY_VERIFY_WITH_TIMEOUT(!login()->isLoginInFlight(), 5000);
        QVERIFY(login()->loginBtn()->isEnabled());
        // Removed before the next sign-in, so neither it nor the later tests run with the short
        // limit.
        qunsetenv("DOLMESK_API_TIMEOUT_MS");
        m_service.setReply("/customer/login", loginData({child("100240", "李沐阳", "2")}));
        login()->loginBtn()->click();
        waitForRoute();
        // Exactly two: the attempts made during the first request were dropped, not queued for
        // later.
        QCOMPARE(m_service.count("/customer/login"), 2);
    }

    void failureShowsTheMessageAndChangesNothing() {
        // A known earlier value makes it visible if a failed sign-in writes to the store.
        Singleton::defaultSingleton()->setUserID("previous");
        m_service.setFailure("/customer/login", 1001, "账号或密码错误");
        fill("13800138000", "wrong");
        login()->loginAction();
        QTRY_VERIFY(toastTexts(m_main.window.get()).contains("账号或密码错误"));
        QVERIFY(!login()->isLoginInFlight());
        QVERIFY(login()->loginBtn()->isEnabled());
        QVERIFY(!login()->homeWC());
        QCOMPARE(Singleton::defaultSingleton()->userID(), QString("previous"));
        // The typed number stays in the form, so the user can correct the password and try again.
        QCOMPARE(login()->phoneTF()->text(), QString("13800138000"));
        // No value at all, which differs from an empty list: the failed account was not saved and
        // the list was not even created.
        QVERIFY(!Singleton::defaultSingleton()->loginUsers().has_value());
    }

    void ticks_data() {
        QTest::addColumn<QString>("clicks"); // r = remember, a = automatic
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("automatic");
        // The starting state for the other rows: remember is ticked, automatic is not.
        QTest::newRow("as loaded") << "" << true << false;
        QTest::newRow("clearing remember") << "r" << false << false;
        // The first click clears remember, leaving both off. The second sets automatic, which
        // brings remember back with it.
        QTest::newRow("automatic sets remember") << "ra" << true << true;
        // Automatic goes on while remember is already on; clearing remember then takes both off,
        // since automatic sign-in needs a remembered password.
        QTest::newRow("clearing remember clears automatic") << "ar" << false << false;
        QTest::newRow("remember alone") << "rr" << true << false;
        // Turning automatic off again affects that tick alone; remember keeps its state.
        QTest::newRow("automatic off again") << "aa" << true << false;
    }

    void ticks() {
        QFETCH(QString, clicks);
        QFETCH(bool, remember);
        QFETCH(bool, automatic);
        for (QChar c : clicks) {
            (c == 'r' ? login()->loginView()->rememberButton : login()->loginView()->autoButton)->click();
        }
        QCOMPARE(login()->isSelectRemember(), remember);
        QCOMPARE(login()->isSelectAuto(), automatic);
        // Pixmaps have no comparison by content, so the pictures are compared as images. The
        // result is matched with the expected state, which also requires a different picture for a
        // cleared tick.
        const QImage on = QPixmap(":/images/signin/tick_on.png").toImage();
        QCOMPARE(login()->rememberImageView()->pixmap().toImage() == on, remember);
        QCOMPARE(login()->autoImageView()->pixmap().toImage() == on, automatic);
        // Assistive tools read each tick as a check box with its state.
        for (const auto& [button, ticked] : {std::pair{login()->loginView()->rememberButton, remember},
                                             std::pair{login()->loginView()->autoButton, automatic}}) {
            // Read from the button, not from the picture beside it, because the button is what an
            // assistive tool operates.
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(button);
            QVERIFY(element);
            QCOMPARE(element->role(), QAccessible::CheckBox);
            QVERIFY(AccessibleTree::isCheckable(element));
            QCOMPARE(AccessibleTree::isChecked(element), ticked);
        }
    }

    // The ticks operated through their accessibility actions, as an assistive tool toggles them.
    void ticksToggleForAssistiveTools() {
        QWidget* window = m_main.window.get();
        // Looked up by accessible name. The same two elements are used to the end of the test, so
        // their state has to follow the form and not be a snapshot.
        QAccessibleInterface* remember = AccessibleTree::find(window, "记住密码");
        QAccessibleInterface* automatic = AccessibleTree::find(window, "自动登录");
        QVERIFY(remember && automatic);
        QVERIFY(AccessibleTree::isChecked(remember));
        QVERIFY(!AccessibleTree::isChecked(automatic));
        QVERIFY(AccessibleTree::activate(automatic)); // automatic sign-in also remembers
        QVERIFY(login()->isSelectAuto() && login()->isSelectRemember());
        QVERIFY(AccessibleTree::isChecked(automatic) && AccessibleTree::isChecked(remember));
        QVERIFY(AccessibleTree::activate(remember)); // not remembered: no automatic sign-in either
        QVERIFY(!login()->isSelectAuto() && !login()->isSelectRemember());
        QVERIFY(!AccessibleTree::isChecked(automatic) && !AccessibleTree::isChecked(remember));
    }

    void eyeSwitchesTheFields() {
        fill("1", "hidden-text");
        QVERIFY(login()->passwordSecureTF()->isVisible());
        QVERIFY(!login()->passwordTF()->isVisible());
        // openEye() is a toggle: this call shows the plain field and the next one hides it again.
        // Each time the text moves from the field being left to the one being shown, so an edit
        // survives in both directions.
        login()->openEye();
        QVERIFY(login()->passwordTF()->isVisible());
        QCOMPARE(login()->passwordTF()->text(), QString("hidden-text"));
        // The name describes what the next click does, so it says "hide" while the password is
        // showing.
        QCOMPARE(login()->loginView()->password->eyeButton()->accessibleName(), QString("隐藏密码"));
        login()->passwordTF()->setText("changed");
        login()->openEye();
        QVERIFY(login()->passwordSecureTF()->isVisible());
        QCOMPARE(login()->passwordSecureTF()->text(), QString("changed"));
    }

    void phoneIsCutAtTwentyCharacters() {
        // Text that is too long is shortened, not refused: of 25 characters the first 20 remain.
        login()->phoneTF()->setText(QString(25, '1'));
        QCOMPARE(login()->phoneTF()->text(), QString(20, '1'));
    }

    void savedAccountFillsTheFormWithTheKeychainPassword() {
        // The reply carries the number without the spaces typed below, so the test can tell which
        // of the two forms is saved.
        m_service.setReply("/customer/login", loginData({child("100240", "李沐阳", "2")}, "13900139000"));
        fill("139 0013 9000", "Abc12345"); // typed otherwise; the reply's phone is kept
        login()->autoLoginClick();
        login()->loginAction();
        waitForRoute();
        // The secret is filed under the number from the reply. It is polled because storing it may
        // finish after the next window has opened.
        QTRY_COMPARE(m_secrets->secrets.value("13900139000"), QString("Abc12345"));
        const QVariantMap saved = Singleton::defaultSingleton()->loginUsers()->first().toMap();
        QCOMPARE(saved.value("phone").toString(), QString("13900139000"));
        // The settings keep the account and its ticks but leave the password empty; the password
        // itself is in the secret store.
        QCOMPARE(saved.value("password").toString(), QString(""));
        QCOMPARE(saved.value("isSelectAuto").toBool(), true);

        // The sign-in window comes back (switching account): the form is filled again.
        login()->phoneTF()->clear();
        login()->passwordSecureTF()->clear();
        login()->showLoginWindow();
        QCOMPARE(login()->phoneTF()->text(), QString("13900139000"));
        // The phone number is there at once, but the password is fetched from the secret store and
        // may come later, hence the polling.
        QTRY_COMPARE(login()->passwordSecureTF()->text(), QString("Abc12345"));
        // Both fields get the password, so opening the eye does not reveal an empty one.
        QCOMPARE(login()->passwordTF()->text(), QString("Abc12345"));
        QVERIFY(login()->isSelectAuto());
    }

    void historyPicker() {
        // The two flags of the sign-in entry are remember and automatic, here on and off. A
        // registration entry carries no ticks, which is why choosing it clears both in the form.
        Singleton::defaultSingleton()->setLoginUsers(
            {SavedAccounts::signInEntry("+86", "13800138000", true, false),
             SavedAccounts::registrationEntry("+1", "2025550100")});
        m_secrets->secrets.insert("13800138000", "Abc12345");
        // The window was first shown by init(), before these accounts existed. This call makes it
        // read them and put the first entry into the form.
        login()->viewWillAppear();
        QCOMPARE(login()->phoneTF()->text(), QString("13800138000"));
        login()->selectHistoryPhoneClick();
        QVERIFY(login()->isSelectHistoryUser());
        QWidget* panel = login()->selectHistoryUserVC()->view();
        // Two rows: 74 high, its top edge 244 above the form's bottom.
        QCOMPARE(panel->geometry(), QRect(50, 276, 320, 74));
        const auto rows = panel->findChildren<JK_SelectHistoryUserAccountItem*>();
        QCOMPARE(rows.size(), 2);
        // Row texts are filled in later, so the wait makes sure that the last row is the
        // registration entry before it is clicked.
        QTRY_COMPARE(rows.last()->phoneLabel()->text(), QString("2025550100"));
        rows.last()->selectBtn()->click(); // the registration entry: both ticks cleared
        QVERIFY(!login()->isSelectHistoryUser());
        QCOMPARE(login()->areaCodeLabel()->text(), QString("+1"));
        QCOMPARE(login()->phoneTF()->text(), QString("2025550100"));
        QVERIFY(!login()->isSelectRemember());
        QVERIFY(!login()->isSelectAuto());

        // Deleting the entry in the form clears the form; the other stays.
        login()->selectHistoryPhoneClick();
        // The picker has been closed and opened again, so its rows are looked up anew instead of
        // using the earlier pointers.
        const auto again =
            login()->selectHistoryUserVC()->view()->findChildren<JK_SelectHistoryUserAccountItem*>();
        QTRY_COMPARE(again.last()->phoneLabel()->text(), QString("2025550100"));
        again.last()->deleteBtn()->click();
        QVERIFY(!login()->isSelectHistoryUser());
        QCOMPARE(login()->phoneTF()->text(), QString());
        // The area code falls back to +86 instead of keeping the +1 of the deleted account.
        QCOMPARE(login()->areaCodeLabel()->text(), QString("+86"));
        QCOMPARE(SavedAccounts::phones(*Singleton::defaultSingleton()->loginUsers()),
                 QStringList{"13800138000"});

        // A click on a password field closes the picker.
        login()->selectHistoryPhoneClick();
        // With one account left the panel is 40 high instead of 74, so the second row accounts for
        // 34. The top edge stays at 276 and the panel shrinks from below.
        QCOMPARE(login()->selectHistoryUserVC()->view()->geometry(), QRect(50, 276, 320, 40));
        QTest::mouseClick(login()->passwordSecureTF(), Qt::LeftButton);
        QVERIFY(!login()->isSelectHistoryUser());
    }

    void historyPickerWithoutAccountsOnlyClosesTheCountryPicker() {
        login()->gotoSelectAreacode();
        QVERIFY(login()->isSelectCountryVC());
        QCOMPARE(login()->selectCountryVC()->view()->geometry(), QRect(50, 281, 320, 234));
        // There are no saved accounts, so the call has nothing to open, yet it still has to close
        // the other picker.
        login()->selectHistoryPhoneClick();
        QVERIFY(!login()->isSelectCountryVC());
        QVERIFY(!login()->isSelectHistoryUser());
    }

    void clickOnThePhoneFieldClosesTheCountryPicker() {
        login()->gotoSelectAreacode();
        QTest::mouseClick(login()->phoneTF(), Qt::LeftButton);
        QVERIFY(!login()->isSelectCountryVC());
        login()->gotoSelectAreacode();
        login()->gotoSelectAreacode(); // the control closes an open picker
        QVERIFY(!login()->isSelectCountryVC());
        login()->gotoSelectAreacode();
        login()->selectCountryVC()->closeClick(); // its own close keeps the state right
        QVERIFY(!login()->isSelectCountryVC());
        // Tells whether the picker's own close updated the form's state: if the form still
        // believed it was open, this call would close it instead of opening it.
        login()->gotoSelectAreacode();
        QVERIFY(login()->isSelectCountryVC());
    }

    void registrationAndResetReplaceTheSignInWindow() {
        login()->gotoRegister();
        QVERIFY(login()->registerWC()->window()->isVisible());
        QVERIFY(!m_main.window->isVisible());
        // Registration is left through its own close action and the reset window through its title
        // bar below; both ways have to bring the sign-in window back.
        login()->registerWC()->closeAction();
        QVERIFY(m_main.window->isVisible());
        login()->gotoSetPassword();
        QVERIFY(login()->resetPasswordWC()->window()->isVisible());
        login()->resetPasswordWC()->window()->close(); // the title bar's close button
        QVERIFY(m_main.window->isVisible());
    }

    void controlsHaveAccessibleNames() {
        for (QAbstractButton* b : m_main.window->findChildren<QAbstractButton*>()) {
            // Visibility is judged relative to the window, so buttons hidden within the form are
            // passed over.
            if (b->isVisibleTo(m_main.window.get())) {
                QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
            }
        }
        // Not limited to visible fields, so the password field currently hidden by the eye needs a
        // name too.
        for (QLineEdit* e : m_main.window->findChildren<QLineEdit*>()) {
            QVERIFY(!e->accessibleName().isEmpty());
        }
        QCOMPARE(login()->loginBtn()->text(), QString("登录"));
    }

    void closeControlQuits() {
        bool quit = false;
        QObject quitWatch; // the watch goes with this test: a later quit must not reach it
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &quitWatch, [&] { quit = true; });
        // Queued so that the click happens once exec() is running; quitting before the loop starts
        // would have no effect on it.
        QTimer::singleShot(0, this, [this] { login()->loginView()->closeButton->click(); });
        // Ends the loop if the click does not. Its context object is local, so the timer
        // disappears with the test and cannot end a later one.
        QTimer::singleShot(3000, &quitWatch, [] { QCoreApplication::exit(2); });
        // The exit code tells the two endings apart: 0 comes from the close control and 2 from the
        // fallback timer. The flag alone would not do, as aboutToQuit is emitted in both cases.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(quit);
    }
};

QTEST_MAIN(TestLoginView)
#include "tst_loginview.moc"
