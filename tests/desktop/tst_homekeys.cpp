// The home window's keys and notices on a real desktop (the test display's window manager, openbox
// under scripts/test), against a local fake of the service, with keys and clicks made by the X
// server's test extension: Return on the focused account button and on a menu entry, Return and
// Escape on the log-out confirmation, the account deletion's terms and the removal notice, and the
// "修改成功" of the account form seen in the home window once the form has closed.
#include "DesktopChecks.h"
#include "FakeService.h"
#include "SignedInHome.h"
#include "SigninTestKit.h"
#include "classroom/JK_AlertWindowController.h"
#include "core/ChildDialog.h"
#include "core/MaskView.h"
#include "home/JK_AccountDeletion.h"
#include "home/JK_DeleteAccountWindowController.h"
#include "home/JK_HomeFeatures.h"
#include "home/JK_HomeTopBar.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_UserInfoWIndowController.h"
#include "home/JK_UserSetPopoverVC.h"
#include "home/JK_loginOutAlertWindowController.h"
#include "schedule/JK_ClassEntryRoad.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "support/X11Desktop.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr quint32 kReturn = 0xff0d; // XK_Return
constexpr quint32 kEscape = 0xff1b; // XK_Escape
constexpr quint32 kTab = 0xff09;    // XK_Tab

QPoint centreOf(const QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

class TestHomeKeys : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    int m_file = 0;
    std::unique_ptr<JK_HomeWindowController> m_home;

    JK_HomeWindowController* openHome() {
        SignedInHome::signIn(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        m_home = SignedInHome::show();
        if (!m_home || !DesktopChecks::isActive(m_home->window()).isEmpty()) {
            return nullptr;
        }
        return m_home.get();
    }

private slots:
    void initTestCase() {
        const QString missing = DesktopChecks::windowManagerMissing();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY(m_service.start());
    }

    void cleanup() { SignedInHome::closeAll(m_home); }

    // Return on the focused account button opens the account menu; Tab reaches its first entry and
    // Return chooses it.
    void accountMenuByKeyboard() {
        JK_HomeWindowController* home = openHome();
        QVERIFY(home);
        QPushButton* account = home->topBar()->accountButton;
        account->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(account->hasFocus());
        QVERIFY(X11Desktop::pressKey(kReturn));
        QTRY_VERIFY2(home->popover() && home->popover()->isVisible(), "Return on 账号设置 opened no menu");
        auto* entries = home->popover()->findChild<JK_UserSetPopoverVC*>();
        QVERIFY(entries);
        QVERIFY(X11Desktop::pressKey(kTab));
        QPushButton* first = entries->buttonWithTag(JK_UserSetPopoverVC::UserInfo);
        QTRY_VERIFY(first->hasFocus());
        QVERIFY(X11Desktop::pressKey(kReturn));
        JK_HomeFeatures* features = JK_HomeFeatures::of(home);
        QTRY_VERIFY2(features->userInfoWC() && features->userInfoWC()->window()->isVisible(),
                     "Return on 账号信息 opened nothing");
        QTRY_VERIFY(!home->popover());
    }

    // Return presses a dialog's default button, Escape its way out.
    void dialogKeys_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QString>("answer");
        QTest::newRow("log-out confirmation, Return") << "log out" << kReturn << "sure";
        QTest::newRow("log-out confirmation, Escape") << "log out" << kEscape << "cancel";
        QTest::newRow("account deletion terms, Escape") << "deletion" << kEscape << "cancel";
        QTest::newRow("removal notice, Return") << "removal" << kReturn << "sure";
        QTest::newRow("removal notice, Escape") << "removal" << kEscape << "sure";
    }

    void dialogKeys() {
        QFETCH(QString, dialog);
        QFETCH(quint32, key);
        QFETCH(QString, answer);
        JK_HomeWindowController* home = openHome();
        QVERIFY(home);
        QString answered;
        QPointer<QWidget> window;
        std::unique_ptr<JK_loginOutAlertWindowController> logOut;
        if (dialog == "log out") {
            // The home window's own confirmation quits the program when confirmed: the same
            // dialog is put up over the home window with answers the test can see.
            logOut = std::make_unique<JK_loginOutAlertWindowController>();
            logOut->setType(1);
            logOut->setSureClickAction([&] { answered = "sure"; });
            logOut->setCancelClickAction([&] { answered = "cancel"; });
            window = logOut->window();
            ChildDialog::present(home->window(), home->maskView(), window);
        } else if (dialog == "deletion") {
            home->userMenuAction(JK_UserSetPopoverVC::DeleteAccount);
            JK_DeleteAccountWindowController* terms =
                JK_HomeFeatures::of(home)->accountDeletion()->deleteAccountWC();
            window = terms->window();
            connect(terms->cancelBtn(), &QPushButton::clicked, this, [&] { answered = "cancel"; });
        } else {
            JK_MyScheduleViewController* page = SignedInHome::schedulePage(m_home);
            page->classEntry()->creatNoticeView(QStringLiteral("您已被老师移出课堂"));
            JK_AlertWindowController* notice = page->classEntry()->alertWC();
            QVERIFY(notice);
            window = notice->window();
            connect(notice->sureBtn(), &QPushButton::clicked, this, [&] { answered = "sure"; });
        }
        const QString onTop = DesktopChecks::comesUpOnTop(window, home->window());
        QVERIFY2(onTop.isEmpty(), qPrintable(onTop));
        QTest::qWait(1); // the dialog's texts and buttons come one turn after it is opened
        QVERIFY(X11Desktop::pressKey(key));
        QTRY_COMPARE(answered, answer);
        if (dialog != "log out") {
            QTRY_VERIFY(!window || !window->isVisible());
            QTRY_VERIFY(!home->maskView()->isVisible());
        }
    }

    // 保存 in the account form: the form closes and "修改成功" shows in the home window, which stays.
    void savedNoticeInTheWindowThatStays() {
        JK_HomeWindowController* home = openHome();
        QVERIFY(home);
        home->userMenuAction(JK_UserSetPopoverVC::UserInfo);
        JK_UserInfoWIndowController* form = JK_HomeFeatures::of(home)->userInfoWC();
        QVERIFY(form);
        QWidget* formWindow = form->window();
        const QString onTop = DesktopChecks::comesUpOnTop(formWindow, home->window());
        QVERIFY2(onTop.isEmpty(), qPrintable(onTop));
        QVERIFY(X11Desktop::click(centreOf(form->editBtn())));
        QTRY_COMPARE(form->editBtn()->text(), QStringLiteral("保存"));
        QVERIFY(X11Desktop::click(centreOf(form->editBtn())));
        QTRY_COMPARE(m_service.count("/customer/info/edit"), 1);
        QTRY_VERIFY(!formWindow->isVisible());
        QTRY_VERIFY2(SigninTestKit::toastTexts(home->window()).contains(QStringLiteral("修改成功")),
                     qPrintable(QStringLiteral("toasts in the home window: %1; in the closed form: %2")
                                    .arg(SigninTestKit::toastTexts(home->window()).join(", "),
                                         SigninTestKit::toastTexts(formWindow).join(", "))));
    }
};

QTEST_MAIN(TestHomeKeys)
#include "tst_homekeys.moc"
