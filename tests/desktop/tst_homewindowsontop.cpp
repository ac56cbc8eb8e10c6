// The windows a step opens over the sign-in and home windows, on a real desktop (the test display's
// window manager, openbox under scripts/test), against a local fake of the service: the choice of a
// child right after signing in, the update notice, the account menu's windows and confirmations, the
// child list with its forms, and a past lesson's summary, test result and replay. Each comes up above
// its parent and active within a second, round after round; when it goes, its parent has the focus
// again.
#include "DesktopChecks.h"
#include "FakeService.h"
#include "MemorySecretStore.h"
#include "SignedInHome.h"
#include "SigninTestKit.h"
#include "core/BaseWindow.h"
#include "home/GHMyChildernMessageModel.h"
#include "home/JK_AccountDeletion.h"
#include "home/JK_AddStudentWindowController.h"
#include "home/JK_CheckUpdateWindowController.h"
#include "home/JK_DeleteAccountWindowController.h"
#include "home/JK_HomeFeatures.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_SelectStuWindowController.h"
#include "home/JK_StudentDetailWindowController.h"
#include "home/JK_StudentListWindowController.h"
#include "home/JK_UserInfoWIndowController.h"
#include "home/JK_UserSetPopoverVC.h"
#include "home/JK_loginOutAlertWindowController.h"
#include "schedule/JK_CalendarWindowController.h"
#include "schedule/JK_ClassSummaryWindowController.h"
#include "schedule/JK_MyClassViewController.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "schedule/JK_TestResultAlertWindowController.h"
#include "schedule/JK_VideoPlayerWindowController.h"
#include "schedule/ScheduleLessonWindows.h"
#include "signin/JK_LoginViewController.h"
#include "support/WindowManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace SigninTestKit;

namespace {

// Rounds count from 1 up to and including this number, so a failure text names the round as a
// person would count it.
constexpr int kRounds = 3;

// Only the id, the name and the teacher are filled in. The lesson goes straight to
// ScheduleLessonWindows, so no row of the schedule has to hold it.
JKSubjectClassClassTimetableVoListModel pastLesson() {
    JKSubjectClassClassTimetableVoListModel lesson;
    lesson.setClassTimetableId(QStringLiteral("300095"));
    lesson.setName(QStringLiteral("第12课 我的学校"));
    lesson.setTeacherName(QStringLiteral("李静"));
    return lesson;
}

// Has the id and name of the second child in the login reply of childChoiceAfterSigningIn. It is
// handed to showDetail directly, so the test does not have to find and click a row of the list.
GHMyChildernMessageModel secondChild() {
    GHMyChildernMessageModel child;
    child.setStudentID(QStringLiteral("100232"));
    child.setName(QStringLiteral("王小红"));
    child.setSex(QStringLiteral("2"));
    return child;
}

// inRound(2, "not active") gives "round 2: not active". The number is filled in first, so a %1
// inside the failure text is not taken for a place marker.
QString inRound(int round, const QString& failure) {
    return QStringLiteral("round %1: %2").arg(round).arg(failure);
}

} // namespace

// The tests share one cycle: open a window, check it with comesUpOnTop against its parent, close
// it, wait until it is hidden, then check the parent with isActive. Both checks return a failure
// text, and an empty string means the check passed, hence the isEmpty() in each QVERIFY2.
class TestHomeWindowsOnTop : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // One server for the whole run, started in initTestCase. Replies set by one test are cleared
    // in cleanup, so they do not reach the next.
    FakeService m_service;
    int m_file = 0;

    // The counter goes up before it is used, so the names run settings1.ini, settings2.ini and so
    // on over all tests and rows. No start finds settings written by an earlier one, and the files
    // go with m_dir.
    QString nextSettings() { return m_dir.filePath(QString("settings%1.ini").arg(++m_file)); }

private slots:
    // A failure here makes Qt Test skip all the test functions, so a display without a window
    // manager gives one clear message instead of a failure in each row.
    void initTestCase() {
        const QString missing = DesktopChecks::windowManagerMissing();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY(m_service.start());
    }

    // Runs after each row, also when a failed check returned early from the test. Windows left
    // open by such a round would otherwise stay on the screen and could take the focus in the next
    // test.
    void cleanup() {
        m_service.clearReplies();
        qDeleteAll(QApplication::topLevelWidgets());
    }

    // Signing in to an account with two children: the home window comes up dimmed, the choice of a
    // child over it, every time.
    void childChoiceAfterSigningIn() {
        for (int round = 1; round <= kRounds; ++round) {
            // Comes before showLogin, so that the sign-in window starts on the new settings file.
            useFreshSettings(nextSettings());
            m_service.setReply("/customer/login", loginData(QJsonArray{child("100231", "王小明", "1"),
                                                                       child("100232", "王小红", "1")}));
            MainWindow main = showLogin(std::make_shared<MemorySecretStore>());
            // The expected count is the round number: 1, then 2, then 3. This holds only if each
            // round asks for the configuration once and nothing asked before round 1, which is why
            // it matters that this test is declared first.
            QTRY_COMPARE(m_service.count("/common/appConf"), round);
            main.login->phoneTF()->setText(QStringLiteral("13800138000"));
            main.login->passwordSecureTF()->setText(QStringLiteral("secret88"));
            main.login->loginBtn()->click();
            // Polled, because the home window and the choice come only after the login reply.
            // homeWC() is tested first, as it may still be null on the early tries.
            QTRY_VERIFY(main.login->homeWC() && main.login->homeWC()->selectStuWC());
            JK_HomeWindowController* home = main.login->homeWC();
            QWidget* chooser = home->selectStuWC()->window();
            const QString onTop = DesktopChecks::comesUpOnTop(chooser, home->window());
            QVERIFY2(onTop.isEmpty(), qPrintable(inRound(round, onTop)));
            home->selectStuWC()->sureClick();
            QTRY_VERIFY(!chooser->isVisible());
            const QString back = DesktopChecks::isActive(home->window());
            QVERIFY2(back.isEmpty(), qPrintable(inRound(round, back)));
            // The home pointer was read from main.login, so the home window is deleted while the
            // sign-in window still exists. Assigning an empty MainWindow then drops the sign-in
            // window, and the next round starts with neither.
            delete home;
            main = MainWindow();
        }
    }

    // The update notice over the sign-in window at start.
    void updateNotice() {
        for (int round = 1; round <= kRounds; ++round) {
            useFreshSettings(nextSettings());
            // Has to be set before showLogin, since the sign-in window asks for the configuration
            // when it starts.
            m_service.setReply("/common/appConf", QJsonObject{{"update", "1"},
                                                              {"forceUpdate", false},
                                                              {"newVersion", "9.9.9"},
                                                              {"content", "修复问题"}});
            MainWindow main = showLogin(std::make_shared<MemorySecretStore>());
            JK_CheckUpdateWindowController* update = nullptr;
            // The macro evaluates its expression again on each try, so the assignment inside picks
            // up the controller as soon as it exists. Once the line passes, update is not null.
            QTRY_VERIFY((update = main.login->updateWC()) && update->window()->isVisible());
            const QString onTop = DesktopChecks::comesUpOnTop(update->window(), main.window.get());
            QVERIFY2(onTop.isEmpty(), qPrintable(inRound(round, onTop)));
            update->closeClick();
            const QString back = DesktopChecks::isActive(main.window.get());
            QVERIFY2(back.isEmpty(), qPrintable(inRound(round, back)));
            main = MainWindow();
        }
    }

    // The home window's own windows, each opened and closed several times.
    void homeDialogs_data() {
        // These strings select the branch in homeDialogs. The date picker is the final else there,
        // so a new row without a branch of its own would silently test the date picker.
        QTest::addColumn<QString>("window");
        QTest::newRow("account info") << "account info";
        QTest::newRow("switch account confirmation") << "switch account";
        QTest::newRow("log out confirmation") << "log out";
        QTest::newRow("account deletion") << "account deletion";
        QTest::newRow("child list") << "child list";
        QTest::newRow("lesson summary") << "summary";
        QTest::newRow("test result") << "test result";
        QTest::newRow("replay") << "replay";
        QTest::newRow("date picker of my classes") << "date picker";
    }

    // All rounds of a row use the same home window, so the later rounds also cover opening a
    // window again after it was closed. Each branch fills in opened and close, and the checks
    // after the branches are common to all.
    void homeDialogs() {
        QFETCH(QString, window);
        SignedInHome::signIn(nextSettings());
        m_service.setReply("/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId", QJsonArray{});
        m_service.setReply("/classTimetable/getRoomScreenshots", QJsonArray{});
        m_service.setReply("/courseApply/queryTimetableAppraise", QJsonObject{{"status", "4"}});
        std::unique_ptr<JK_HomeWindowController> home = SignedInHome::show();
        QVERIFY(home);
        // The home window must be active before the first round, so that a missing focus after
        // closing can be put down to the opened window.
        const QString ready = DesktopChecks::isActive(home->window());
        QVERIFY2(ready.isEmpty(), qPrintable(ready));
        JK_HomeFeatures* features = JK_HomeFeatures::of(home.get());
        ScheduleLessonWindows* lessons = SignedInHome::schedulePage(home)->lessonWindows();
        for (int round = 1; round <= kRounds; ++round) {
            // A QPointer turns null when its widget is deleted, so it can still be tested after
            // closing.
            QPointer<QWidget> opened;
            std::function<void()> close;
            if (window == "account info") {
                home->userMenuAction(JK_UserSetPopoverVC::UserInfo);
                opened = features->userInfoWC()->window();
                close = [features] { features->userInfoWC()->closeClick(); };
            } else if (window == "switch account" || window == "log out") {
                home->userMenuAction(window == "log out" ? JK_UserSetPopoverVC::LogOut
                                                         : JK_UserSetPopoverVC::SwitchAccount);
                opened = home->loginOutWC()->window();
                // Only cancel is clicked, because confirming the log-out quits the program and
                // would end the test run with it.
                close = [&home] { home->loginOutWC()->cancelBtn()->click(); };
            } else if (window == "account deletion") {
                home->userMenuAction(JK_UserSetPopoverVC::DeleteAccount);
                JK_DeleteAccountWindowController* terms = features->accountDeletion()->deleteAccountWC();
                opened = terms->window();
                close = [terms] { terms->cancelBtn()->click(); };
            } else if (window == "child list") {
                home->gotoSelectStudentListClick();
                opened = features->stuListWC()->window();
                close = [features] { features->stuListWC()->closeClick(); };
            } else if (window == "summary") {
                lessons->getClassSummaryWithModel(pastLesson());
                QTRY_VERIFY(lessons->classSummaryWC());
                opened = lessons->classSummaryWC()->window();
                close = [lessons] {
                    // If the wait below fails, the macro returns from this lambda only: the
                    // failure is recorded, and the round goes on to its next check.
                    lessons->classSummaryWC()->sureClick();
                    QTRY_VERIFY(!lessons->classSummaryWC()); // released: the next opening makes a new one
                };
            } else if (window == "test result") {
                lessons->getTestResultWithModel(pastLesson());
                // Closing does not wait for this controller to be released, unlike the summary's.
                // In rounds 2 and 3 an old one may still be there, so the window must also be
                // visible before it is used.
                QTRY_VERIFY(lessons->testResultWC() && lessons->testResultWC()->window()->isVisible());
                opened = lessons->testResultWC()->window();
                close = [lessons] { lessons->testResultWC()->sureClick(); };
            } else if (window == "replay") {
                // The text is no address, so the row needs no video and no network; only the
                // window counts.
                lessons->showVideoWindowWithUrl(QStringLiteral("not an address"), QStringLiteral("回放"));
                opened = lessons->videoPlayerWindow()->window();
                // The lambda copies opened, so opened has to be set first. This window is closed
                // through WindowManager, where the other rows use their controller or its button.
                close = [opened] { WindowManager::close(opened); };
            } else {
                home->myClassClick();
                // The cast gives null if the page is missing or of another class, and the check
                // below stops the test before it is used. The picker is opened from this page, but
                // its parent for the checks is still the home window.
                auto* myClass = qobject_cast<JK_MyClassViewController*>(home->myClassVC());
                QVERIFY(myClass);
                myClass->calanderScheduleClick();
                opened = myClass->calendarWC()->window();
                close = [myClass] { myClass->calendarWC()->closeClick(); };
            }
            QVERIFY(opened);
            const QString onTop = DesktopChecks::comesUpOnTop(opened, home->window());
            QVERIFY2(onTop.isEmpty(), qPrintable(inRound(round, onTop)));
            close();
            QTRY_VERIFY(!opened || !opened->isVisible()); // a window may go once closed
            const QString back = DesktopChecks::isActive(home->window());
            QVERIFY2(back.isEmpty(), qPrintable(inRound(round, back)));
        }
    }

    // The child list's forms come up over the list.
    void childForms_data() {
        QTest::addColumn<QString>("form");
        QTest::newRow("child details") << "details";
        QTest::newRow("adding a child") << "add";
    }

    // Here three windows are stacked: home, list and form. The list is opened once and stays for
    // all rounds, and it takes the parent's part in the checks.
    void childForms() {
        QFETCH(QString, form);
        SignedInHome::signIn(nextSettings());
        std::unique_ptr<JK_HomeWindowController> home = SignedInHome::show();
        QVERIFY(home);
        home->gotoSelectStudentListClick();
        JK_StudentListWindowController* list = JK_HomeFeatures::of(home.get())->stuListWC();
        QVERIFY(list);
        // The list must be on top and active first, as each round measures the form against it.
        const QString listUp = DesktopChecks::comesUpOnTop(list->window(), home->window());
        QVERIFY2(listUp.isEmpty(), qPrintable(listUp));
        for (int round = 1; round <= kRounds; ++round) {
            QPointer<QWidget> opened;
            if (form == "details") {
                list->showDetail(secondChild());
                opened = list->detailWC()->window();
            } else {
                list->gotoAddStudent();
                // The form for adding a child may come later than the call, so it is waited for,
                // while the details are read at once.
                QTRY_VERIFY(list->addStuWC());
                opened = list->addStuWC()->window();
            }
            const QString onTop = DesktopChecks::comesUpOnTop(opened, list->window());
            QVERIFY2(onTop.isEmpty(), qPrintable(inRound(round, onTop)));
            if (form == "details") {
                list->detailWC()->closeClick();
            } else {
                list->addStuWC()->closeClick();
            }
            QTRY_VERIFY(!opened || !opened->isVisible()); // a window may go once closed
            // The focus must go back to the list, not past it to the home window.
            const QString back = DesktopChecks::isActive(list->window());
            QVERIFY2(back.isEmpty(), qPrintable(inRound(round, back)));
        }
    }
};

QTEST_MAIN(TestHomeWindowsOnTop)
#include "tst_homewindowsontop.moc"
