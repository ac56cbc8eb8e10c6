// The account menu's windows on a real home window: deleting the account (terms, question,
// request, what it clears and the keychain), the account info window (profile, save, country,
// picture) and the questions page.
#include "FakeService.h"
#include "HomeAccountKit.h"
#include "MemorySecretStore.h"
#include "SigninTestKit.h"
#include "core/BaseView.h"
#include "core/BaseViewController.h"
#include "core/ChildWindows.h"
#include "core/MaskView.h"
#include "core/RoundImageView.h"
#include "core/Singleton.h"
#include "home/JK_AccountDeletion.h"
#include "home/JK_CommonQuestionTableCellView.h"
#include "home/JK_CommonQuestionsViewController.h"
#include "home/JK_DeleteAccountWindowController.h"
#include "home/JK_HomeFeatures.h"
#include "home/JK_HomeTopBar.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_StudentListWindowController.h"
#include "home/JK_UserInfoWIndowController.h"
#include "home/JK_UserSetPopoverVC.h"
#include "home/JK_loginOutAlertWindowController.h"
#include "signin/JK_LoginViewController.h"
#include "signin/JK_SelectCountryController.h"
#include "support/AccessibleTree.h"
#include "support/WindowManager.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace HomeAccountKit;

// Each test starts from a signed-in session and a home window on screen, opens a dialog through
// the menu action or the features object, and checks the outcome in the widgets, the recorded
// requests, the session store and the secret store. The login window stays hidden meanwhile and
// should come back once the account is deleted.
class TestAccountWindows : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared before the windows, so it is destroyed after them and can still answer while they
    // go.
    FakeService m_service;
    int m_file = 0;
    // Shared with the login window, which lets a test look at the passwords the application has
    // kept or removed.
    std::shared_ptr<MemorySecretStore> m_secrets;
    SigninTestKit::MainWindow m_main;
    QPointer<JK_HomeWindowController> m_home; // a home window that was left goes by itself

    // Looked up on each call, since every test has a new home window.
    JK_HomeFeatures* features() { return JK_HomeFeatures::of(m_home); }

    // The confirm dialog once its text has arrived.
    JK_loginOutAlertWindowController* dialogShowing(const QString& text) {
        JK_loginOutAlertWindowController* dialog = m_home->loginOutWC();
        // On a mismatch QTRY_COMPARE leaves the enclosing function with a plain return, which a
        // function returning a pointer can't compile. The lambda returns void, so the macro fits;
        // after a failure the test is marked as failed and the code goes on from here.
        [&] { QTRY_COMPARE(dialog->textLabel()->text(), text); }();
        // A matching text is not enough: a dialog that holds the text but isn't on screen gives
        // nullptr.
        return dialog->window()->isVisible() ? dialog : nullptr;
    }

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init() {
        SigninTestKit::useFreshSettings(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        signIn();
        m_service.clearReplies();
        m_secrets = std::make_shared<MemorySecretStore>();
        // The first entry belongs to the phone number that signIn stores, the second to another
        // account that a deletion must leave alone.
        m_secrets->secrets.insert("13800138000", "Abc12345");
        m_secrets->secrets.insert("13900139000", "Xyz98765");
        m_main = SigninTestKit::showLogin(m_secrets);
        m_main.window->hide();
        m_home = new JK_HomeWindowController(m_main.login);
        m_home->setLoginVC(m_main.login);
        // Plain pages stand in for the schedule pages, which have their own tests.
        m_home->installPages([](JK_HomeWindowController* h) { return new BaseViewController(h); },
                             [](JK_HomeWindowController* h) { return new BaseViewController(h); }, nullptr);
        m_home->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_home->window()));
        // Drops whatever was requested while the windows opened, so the counts in the tests start
        // at zero.
        m_service.clearRequests();
    }

    void cleanup() {
        // Deleting through the QPointer does nothing when the home window has already gone, as
        // after a successful deletion. The home window goes before the login window it was built
        // with.
        delete m_home.data();
        m_main = {};
    }

    // Follows the tick through three states: unticked with the confirm button disabled, ticked
    // with it enabled, and unticked again on reopening. Both ways out, cancelling the question and
    // cancelling the terms, must end without a request.
    void deletionTermsMustBeTicked() {
        m_home->userMenuAction(JK_UserSetPopoverVC::DeleteAccount);
        JK_DeleteAccountWindowController* terms = features()->accountDeletion()->deleteAccountWC();
        QVERIFY(terms->window()->isVisible());
        QVERIFY(m_home->maskView()->isVisible());
        QVERIFY(!terms->isSelect());
        QVERIFY(!terms->sureBtn()->isEnabled());
        // To assistive tools the tick is a check box that carries its state.
        QAccessibleInterface* tick = QAccessible::queryAccessibleInterface(terms->selectBtn());
        QCOMPARE(tick->role(), QAccessible::CheckBox);
        QVERIFY(AccessibleTree::isCheckable(tick));
        QVERIFY(!AccessibleTree::isChecked(tick));
        terms->selectBtn()->click();
        QVERIFY(terms->isSelect());
        QVERIFY(AccessibleTree::isChecked(tick));
        QVERIFY(terms->sureBtn()->isEnabled());
        QVERIFY(!terms->selectBtn()->icon().isNull());
        terms->sureBtn()->click();
        // Accepting the terms doesn't delete anything yet; it swaps this window for the question.
        QVERIFY(!terms->window()->isVisible());
        JK_loginOutAlertWindowController* question = dialogShowing("是否确定注销账号？");
        QVERIFY(question);
        question->cancelBtn()->click();
        QVERIFY(!question->window()->isVisible());
        QVERIFY(!m_home->maskView()->isVisible());

        // Opened again it starts unticked, and one press (here an assistive tool's) ticks it.
        m_home->userMenuAction(JK_UserSetPopoverVC::DeleteAccount);
        // The same controller and the same tick button are used for the second opening, so the
        // state has to be reset when the window is shown, not when it is created.
        QVERIFY(!terms->isSelect());
        QVERIFY(!AccessibleTree::isChecked(tick));
        QVERIFY(!terms->sureBtn()->isEnabled());
        QVERIFY(AccessibleTree::activate(tick));
        QVERIFY(terms->isSelect());
        QVERIFY(AccessibleTree::isChecked(tick));
        terms->cancelBtn()->click();
        QVERIFY(!terms->window()->isVisible());
        QCOMPARE(m_service.count("/customer/customerCancel"), 0);
    }

    // Every dialog the account menu and the child switcher lay over the home window: closed by
    // the window manager instead of its own buttons, it takes the home window's cover with it.
    void windowManagerCloseLiftsTheCover_data() {
        // The value is a key that the test turns into the steps that open the dialog; "children"
        // is handled by the last branch there.
        QTest::addColumn<QString>("dialog");
        QTest::newRow("account deletion terms") << "terms";
        QTest::newRow("account deletion question") << "question";
        QTest::newRow("switch account question") << "switch";
        QTest::newRow("log out question") << "logout";
        QTest::newRow("account info") << "info";
        QTest::newRow("child list") << "children";
    }

    void windowManagerCloseLiftsTheCover() {
        QFETCH(QString, dialog);
        // Set for every row, although it serves the row that opens the child list.
        m_service.setReply("/student/list", HomeAccountKit::children(2));
        QWidget* window = nullptr;
        if (dialog == "terms" || dialog == "question") {
            m_home->userMenuAction(JK_UserSetPopoverVC::DeleteAccount);
            JK_DeleteAccountWindowController* terms = features()->accountDeletion()->deleteAccountWC();
            window = terms->window();
            // The question can be reached only through the terms here: tick, then confirm. The
            // window to close is then the question's, no longer the terms'.
            if (dialog == "question") {
                terms->selectBtn()->click();
                terms->sureBtn()->click();
                window = dialogShowing("是否确定注销账号？")->window();
            }
        } else if (dialog == "switch" || dialog == "logout") {
            m_home->userMenuAction(dialog == "switch" ? JK_UserSetPopoverVC::SwitchAccount
                                                      : JK_UserSetPopoverVC::LogOut);
            // Switching accounts, logging out and the deletion question share the window of
            // loginOutWC, so one variable serves these rows.
            QTRY_VERIFY(m_home->loginOutWC()->window()->isVisible());
            window = m_home->loginOutWC()->window();
        } else if (dialog == "info") {
            m_home->userMenuAction(JK_UserSetPopoverVC::UserInfo);
            // The controller is tested before its window because it may not exist yet when the
            // wait begins.
            QTRY_VERIFY(features()->userInfoWC() && features()->userInfoWC()->window()->isVisible());
            window = features()->userInfoWC()->window();
        } else {
            features()->showStudentList();
            QTRY_VERIFY(features()->stuListWC() && features()->stuListWC()->window()->isVisible());
            window = features()->stuListWC()->window();
        }
        QVERIFY(window->isVisible());
        QVERIFY(m_home->maskView()->isVisible());
        WindowManager::close(window);
        // The window manager's close arrives through the event loop, so both the window and the
        // cover are waited for.
        QTRY_VERIFY(!window->isVisible());
        QTRY_VERIFY(!m_home->maskView()->isVisible());
        // Nothing was confirmed by the close: the account and the session are as they were.
        QCOMPARE(m_service.count("/customer/customerCancel"), 0);
        QVERIFY(m_home->window()->isVisible());
        QCOMPARE(Singleton::defaultSingleton()->userID(), QString("20001"));
    }

    // Runs the whole path: menu, tick, terms, question, request. Success has to empty the session,
    // remove one password, destroy the home window and bring the login window back.
    void deletion() {
        m_home->userMenuAction(JK_UserSetPopoverVC::DeleteAccount);
        JK_DeleteAccountWindowController* terms = features()->accountDeletion()->deleteAccountWC();
        terms->selectBtn()->click();
        terms->sureBtn()->click();
        dialogShowing("是否确定注销账号？")->sureBtn()->click();
        QTRY_COMPARE(m_service.count("/customer/customerCancel"), 1);
        // The body is an empty object; the account isn't named in it.
        QCOMPARE(m_service.lastBody("/customer/customerCancel"), QJsonObject());
        Singleton* store = Singleton::defaultSingleton();
        // The home window that was left goes for good, with its cover and dialogs.
        QTRY_VERIFY(!m_home);
        // Each of these fields must be empty. QVERIFY2 prints the value that was left behind,
        // which tells which field failed.
        for (const QString& value :
             {store->userID(), store->UserPhone(), store->UserName(), store->UserHeaderImage(),
              store->studentToken(), store->studentID(), store->studentName(), store->StudentHeaderImage(),
              store->studentSex()}) {
            QVERIFY2(value.isEmpty(), qPrintable(value));
        }
        QVERIFY(!store->isLogin());
        // The deleted account's password leaves the keychain; other accounts keep theirs.
        QTRY_VERIFY(!m_secrets->secrets.contains("13800138000"));
        QCOMPARE(m_secrets->secrets.value("13900139000"), QString("Xyz98765"));
        // init hid this window, so being visible means the deletion showed it again.
        QVERIFY(m_main.window->isVisible());
    }

    // The code decides how a refusal appears: -4 opens the dialog with the service's own text,
    // while 400 must leave the dialog closed.
    void deletionRefused_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("-4 shows the service's text") << -4 << true;
        QTest::newRow("other refusals only toast") << 400 << false;
    }

    void deletionRefused() {
        QFETCH(int, code);
        QFETCH(bool, dialog);
        const QString text = "王小明正在上课，暂时不能注销账号，请在课程结束后再试";
        m_service.setFailure("/customer/customerCancel", code, text);
        // Sends the request directly, without terms and question. The question uses the same
        // dialog window, so going through it would blur whether the refusal opened it.
        features()->accountDeletion()->deleteAccountNetwork();
        QTRY_COMPARE(m_service.count("/customer/customerCancel"), 1);
        // Needed above all for the row without a dialog: the request has been counted, but its
        // answer may still be on the way, and a check made too early would pass for the wrong
        // reason.
        QTest::qWait(100);
        JK_loginOutAlertWindowController* refusal = m_home->loginOutWC();
        QCOMPARE(refusal->window()->isVisible(), dialog);
        if (dialog) {
            QTRY_COMPARE(refusal->textLabel()->text(), text);
            refusal->sureBtn()->click();
            QVERIFY(!refusal->window()->isVisible());
            QVERIFY(!m_home->maskView()->isVisible());
        }
        QVERIFY(m_home->window()->isVisible());
        // A refusal must leave both the session and the stored password as they were.
        QCOMPARE(Singleton::defaultSingleton()->userID(), QString("20001"));
        QCOMPARE(m_secrets->secrets.value("13800138000"), QString("Abc12345"));
    }

    // One long session in the window: the profile is filled in, edited, saved together with a new
    // picture and opened again. Later steps rely on earlier ones, so the order matters; the body
    // expected at the end mixes fetched values with those typed and picked on the way.
    void accountInfo() {
        m_service.setReply("/customer/info/getInfo",
                           QJsonObject{{"headPic", "https://static.example.com/a.png"},
                                       {"name", "王丽"},
                                       {"nickName", "小明妈妈"},
                                       {"signature", "陪孩子一起学中文"},
                                       {"age", "35"},
                                       {"cname", "中国"},
                                       {"countryId", "1"},
                                       {"address", "北京"}});
        m_service.setReply("/country/list", QJsonArray{QJsonObject{{"id", "1"}, {"cname", "中国"}},
                                                       QJsonObject{{"id", "2"}, {"cname", "美国"}}});
        m_home->userMenuAction(JK_UserSetPopoverVC::UserInfo);
        JK_UserInfoWIndowController* info = features()->userInfoWC();
        QVERIFY(info && info->window()->isVisible());
        QTRY_COMPARE(info->nameTF()->text(), QString("王丽"));
        // The countries come from a request of their own. The wait matters because the second
        // entry is picked from this list further down.
        QTRY_COMPARE(info->networkData().size(), 2);
        QCOMPARE(info->countryTF()->text(), QString("中国"));
        // The fetched picture enters the session at once, before anything is saved.
        QCOMPARE(Singleton::defaultSingleton()->UserHeaderImage(),
                 QString("https://static.example.com/a.png"));
        QVERIFY(info->nameTF()->isReadOnly());
        QVERIFY(!info->selectCountryBtn()->isEnabled());

        info->editBtn()->click();
        // One button has two roles: the first press starts editing and the next one saves.
        QCOMPARE(info->editBtn()->text(), QString("保存"));
        QVERIFY(!info->nameTF()->isReadOnly());
        // The age field takes 1 to 99 only.
        info->ageTF()->clear();
        QTest::keyClicks(info->ageTF(), "0");
        QCOMPARE(info->ageTF()->text(), QString());
        // Each key is checked as it is typed: "1" and "10" are accepted, "100" would exceed 99, so
        // the third and fourth keys are dropped and "10" remains.
        QTest::keyClicks(info->ageTF(), "1000");
        QCOMPARE(info->ageTF()->text(), QString("10"));
        info->selectCountryBtn()->click();
        QVERIFY(info->isSelectCountryVC());
        // Hands over the second country as if its row had been clicked, so id "2" must be in the
        // saved body.
        info->selectCountryVC()->selectCountryClick(info->networkData().at(1));
        QCOMPARE(info->countryTF()->text(), QString("美国"));

        // A picture picked now is stored first; the save waits for it and the session takes it.
        m_service.setReply("/common/getCommonCosCredential", m_service.uploadCredentials("headpic/customer"));
        // Replaces the file dialog, which would otherwise block the test, with a picture made on
        // the spot.
        info->setFilePicker([this] { return pictureFile(m_dir.path()); });
        info->selectHeaderBtn()->click();
        // Pressed without waiting for the upload, so the save has to hold back until the picture
        // is stored.
        info->editBtn()->click();
        QTRY_VERIFY(!info->window()->isVisible());
        const QList<QJsonObject> edits = m_service.bodies("/customer/info/edit");
        // Two edits are expected: the first carries the address of the stored picture, the second
        // the text fields without "headPic".
        QCOMPARE(edits.size(), 2);
        const QString picture = edits.first().value("headPic").toString();
        QVERIFY(picture.startsWith(m_service.baseUrl() + "/cos/edu-upload/headpic/customer/"));
        // Compared whole: age "10" was typed and country "2" picked, while the other values go
        // back as they were fetched.
        QCOMPARE(edits.last(), (QJsonObject{{"name", "王丽"},
                                            {"nickName", "小明妈妈"},
                                            {"signature", "陪孩子一起学中文"},
                                            {"age", "10"},
                                            {"address", "北京"},
                                            {"countryId", "2"}}));
        QCOMPARE(Singleton::defaultSingleton()->UserHeaderImage(), picture);
        QVERIFY(!m_home->maskView()->isVisible());
        // The home window's own picture must follow, not just the session's.
        QCOMPARE(m_home->topBar()->topHeaderImageV->imageUrl(), picture);

        // Opened again: the same window, nothing fetched again.
        m_home->userMenuAction(JK_UserSetPopoverVC::UserInfo);
        QCOMPARE(features()->userInfoWC(), info);
        // Gives a repeated fetch time to arrive, so that the count of 1 shows the profile wasn't
        // requested again.
        QTest::qWait(50);
        QCOMPARE(m_service.count("/customer/info/getInfo"), 1);
    }

    // The profile request fails, so the window knows no country. The save must still go out, with
    // the "countryId" key absent rather than sent empty.
    void accountInfoSaveWithoutCountry() {
        m_service.setFailure("/customer/info/getInfo", 500, "服务器繁忙");
        m_home->userMenuAction(JK_UserSetPopoverVC::UserInfo);
        JK_UserInfoWIndowController* info = features()->userInfoWC();
        QTRY_COMPARE(m_service.count("/customer/info/getInfo"), 1);
        info->editBtn()->click();
        info->nameTF()->setText("王丽");
        info->editBtn()->click();
        QTRY_COMPARE(m_service.count("/customer/info/edit"), 1);
        QVERIFY(!m_service.lastBody("/customer/info/edit").contains("countryId"));
        // Without a picture in this window the session's picture stays.
        QCOMPARE(Singleton::defaultSingleton()->UserHeaderImage(),
                 QString("https://static.example.com/avatar/customer/20001.png"));
    }

    // Checks the rows as widgets and as accessible cells, then leaves the page and returns to see
    // that nothing was rebuilt.
    void questionsPage() {
        m_home->leftQuestionClick();
        auto* page = qobject_cast<JK_CommonQuestionsViewController*>(m_home->questionVC());
        QVERIFY(page);
        QCOMPARE(m_home->currentVC(), page);
        QVERIFY(page->view()->isVisible());
        QTableWidget* table = page->tableView();
        QCOMPARE(table->rowCount(), 10);
        QAccessibleTableInterface* rows = QAccessible::queryAccessibleInterface(table)->tableInterface();
        // The accessible table is asked for by interface and could be null; the loop below uses it
        // for each row.
        QVERIFY(rows);
        for (int row = 0; row < 10; ++row) {
            QCOMPARE(table->rowHeight(row), 175);
            auto* cell = qobject_cast<JK_CommonQuestionTableCellView*>(table->cellWidget(row, 0));
            QVERIFY(cell);
            QVERIFY(!cell->questionLabel()->text().isEmpty());
            QVERIFY(!cell->answerLabel()->text().isEmpty());
            // To assistive tools a row is named after its question, its answer the description.
            QAccessibleInterface* shown = rows->cellAt(row, 0);
            QVERIFY(shown);
            QCOMPARE(shown->text(QAccessible::Name), cell->questionLabel()->text());
            QCOMPARE(shown->text(QAccessible::Description), cell->answerLabel()->text());
        }
        page->button1()->click();
        QVERIFY(page->commonQuestionBackView()->isVisible());
        // Shown again, the same page and the same rows.
        QWidget* firstCell = table->cellWidget(0, 0);
        m_home->mySchaduleClick();
        QVERIFY(!page->view()->isVisible());
        // Resized while another page is in front. On return the rows must still be 175 high, so
        // the height doesn't follow the window's size.
        m_home->window()->resize(1300, 900);
        m_home->leftQuestionClick();
        QCOMPARE(m_home->questionVC(), page);
        // Comparing pointers shows that the cell widgets themselves were kept, not just replaced
        // by equal ones.
        QCOMPARE(table->cellWidget(0, 0), firstCell);
        QCOMPARE(table->rowHeight(9), 175);
    }
};

// Builds main() around the class; the menu, focus and window checks need the full application
// object it creates.
QTEST_MAIN(TestAccountWindows)
#include "tst_accountwindows.moc"
