// The windows a past lesson opens over the home window, through their launchers against a local
// fake of the service: the lesson summary (evaluation, empty evaluation, failure), the test result
// (not yet appraised, appraised, the window reused) and the recorded-class player; each window's
// cover goes with it, also when the window manager closes it. And the lesson reminder's activation:
// it brings back the home window in use, never one that was left.
#include "FakeService.h"
#include "MemorySecretStore.h"
#include "SignedInHome.h"
#include "SigninTestKit.h"
#include "core/BaseView.h"
#include "core/EMRToast.h"
#include "core/MaskView.h"
#include "core/Singleton.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_UserSetPopoverVC.h"
#include "home/JK_loginOutAlertWindowController.h"
#include "schedule/JK_CalendarWindowController.h"
#include "schedule/JK_MyClassViewController.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "schedule/LessonReminder.h"
#include "schedule/ScheduleLessonWindows.h"
#include "schedule/StarRow.h"
#include "support/WindowManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

namespace {

using Lesson = JKSubjectClassClassTimetableVoListModel;

// A null name and an empty one differ here: only null leaves the name unset, which is how the
// lesson without a name is made. The timetable name is set in either case, as the text the summary
// falls back to.
Lesson pastLesson(const QString& name = QStringLiteral("第12课 我的学校")) {
    Lesson lesson;
    lesson.setClassTimetableId(QStringLiteral("300095"));
    if (!name.isNull()) {
        lesson.setName(name); // a reply without "name" leaves it absent
    }
    lesson.setClassTimetableName(QStringLiteral("L1 第12课"));
    lesson.setTeacherName(QStringLiteral("李静"));
    return lesson;
}

// Goes through all widgets of the application, so a toast is found whatever its parent is.
// Repeated texts stay in the list, which lets a test count how often a message appeared.
QStringList toasts() {
    QStringList texts;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* toast = qobject_cast<EMRToast*>(widget)) {
            texts << toast->contentLabel()->text();
        }
    }
    return texts;
}

} // namespace

// Each test signs in and gets a fresh home window, sets the fake service's replies, calls a
// launcher of the schedule page and waits for the window that the reply opens. The fake service is
// shared by all tests, so init() clears its replies and its request log. The accessors below go
// through m_home each time, since it is replaced for every test.
class TestLessonWindows : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    // Numbers the settings files, settings1.ini, settings2.ini and so on, so nothing stored by one
    // test reaches the next.
    int m_file = 0;
    std::unique_ptr<JK_HomeWindowController> m_home;

    JK_MyScheduleViewController* page() const { return SignedInHome::schedulePage(m_home); }
    ScheduleLessonWindows* windows() const { return page()->lessonWindows(); }
    // The cover over the home window. It must be visible exactly while one of the opened windows
    // is, so most tests check it together with the window.
    QWidget* mask() const { return m_home->maskView(); }

private slots:
    // Started once and before any sign-in, since showing the home window already sends requests.
    void initTestCase() { QVERIFY(m_service.start()); }

    // Order matters: old replies go before the home window is shown, so its first requests do not
    // meet them, and the request log is emptied after it, so the counts in a test cover only what
    // the test caused. If the home window is missing, the test is not run.
    void init() {
        SignedInHome::signIn(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        m_service.clearReplies();
        m_home = SignedInHome::show();
        QVERIFY(m_home);
        m_service.clearRequests();
    }

    // Also runs after a failed test. After leftHomeWindowComesNotBack the pointer it passes is
    // empty.
    void cleanup() { SignedInHome::closeAll(m_home); }

    void summary_data() {
        QTest::addColumn<QJsonValue>("evaluations");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("yellow");
        QTest::addColumn<QString>("comment");
        // The names in the evaluation say that they are not to be used; the window must show the
        // lesson's own. The three levels differ (4, 2, 5), so a mix-up would give the focus row a
        // wrong number of stars.
        const QJsonObject evaluation{{"className", "不用这个名字"},
                                     {"teacherName", "不用这个老师"},
                                     {"absorbedLevel", 4},
                                     {"interactionLevel", 2},
                                     {"graspLevel", 5},
                                     {"evaluateContent", "声调还需多练习。"}};
        QTest::newRow("an evaluation")
            << QJsonValue(QJsonArray{evaluation}) << "第12课 我的学校" << 4 << "声调还需多练习。";
        QTest::newRow("no evaluation yet") << QJsonValue(QJsonArray{}) << "第12课 我的学校" << 0 << "";
        // QString() is null, not just empty, and pastLesson depends on that to leave the name out.
        QTest::newRow("no evaluation, lesson without a name")
            << QJsonValue(QJsonArray{}) << QString() << 0 << "";
    }

    // The launcher: the evaluation (or an empty one) opens the window with the lesson's own name
    // and teacher, then the screenshots follow.
    void summary() {
        QFETCH(QJsonValue, evaluations);
        QFETCH(QString, name);
        QFETCH(int, yellow);
        QFETCH(QString, comment);
        m_service.setReply("/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId", evaluations);
        m_service.setReply("/classTimetable/getRoomScreenshots", QJsonArray{});
        windows()->getClassSummaryWithModel(pastLesson(name));
        // The window exists only after the reply, so the pointer is tested before it is used,
        // again on each poll.
        QTRY_VERIFY(windows()->classSummaryWC() && windows()->classSummaryWC()->window()->isVisible());
        JK_ClassSummaryWindowController* summary = windows()->classSummaryWC();
        // The screenshots are asked for after the evaluation has answered, so this request has to
        // be waited for separately.
        QTRY_COMPARE(m_service.count("/classTimetable/getRoomScreenshots"), 1);
        QCOMPARE(m_service.lastBody("/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId"),
                 (QJsonObject{{"classTimetableId", "300095"}, {"studentId", "100231"}}));
        // Without a name of its own the lesson shows its timetable name: the last row expects "L1
        // 第12课" in the title.
        QTRY_COMPARE(summary->classNameLabel->text(),
                     QString("课节名称:%1").arg(name.isNull() ? "L1 第12课" : name));
        QCOMPARE(summary->teacherNameLabel->text(), QString("授课老师:李静"));
        // The focus row takes its stars from absorbedLevel; without an evaluation it has no yellow
        // ones.
        QCOMPARE(StarRow::yellowCount(summary->focusStarView), yellow);
        // The placeholder stands in for the comment, so it shows exactly when the comment is
        // empty.
        QCOMPARE(summary->noCommentView->isVisibleTo(summary->window()), comment.isEmpty());
        QVERIFY(mask()->isVisible());
        // The launcher drops the window on closing, so `summary` is not used after this line.
        summary->sureClick();
        QTRY_VERIFY(!windows()->classSummaryWC());
        QVERIFY(!mask()->isVisible());
    }

    // The summary opens centred on the home window and grows when its screenshots arrive: it is
    // moved back inside the screen, its "确定" button in sight.
    void summaryStaysOnTheScreen() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget* home = m_home->window();
        // Puts the lower half of the home window below the screen. With a screen ending at 1039
        // and a window 700 high, its top goes to 1039 - 350 = 689, so a summary centred on it and
        // then growing would run off the bottom.
        home->move(available.left(), available.bottom() - home->height() / 2);
        m_service.setReply("/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId", QJsonArray{});
        // Nothing has to load from these addresses: the size changes with the list of screenshots,
        // and the test waits only for that size.
        m_service.setReply("/classTimetable/getRoomScreenshots",
                           QJsonArray{"http://127.0.0.1:1/1.png", "http://127.0.0.1:1/2.png"});
        windows()->getClassSummaryWithModel(pastLesson());
        QTRY_VERIFY(windows()->classSummaryWC() && windows()->classSummaryWC()->window()->isVisible());
        JK_ClassSummaryWindowController* summary = windows()->classSummaryWC();
        QTRY_COMPARE(summary->contentView()->size(), JK_ClassSummaryWindowController::kWithScreenshots);
        // The frame counts, title bar included. It is polled because the window manager carries
        // out the move in its own time; on failure the message gives the position and size as x,y
        // wxh.
        QTRY_VERIFY2(available.contains(summary->window()->frameGeometry()),
                     qPrintable(QString("%1,%2 %3x%4")
                                    .arg(summary->window()->frameGeometry().x())
                                    .arg(summary->window()->frameGeometry().y())
                                    .arg(summary->window()->frameGeometry().width())
                                    .arg(summary->window()->frameGeometry().height())));
        // The button's rectangle in screen coordinates, as its own geometry is relative to its
        // parent.
        const QRect button(summary->sureBtn->mapToGlobal(QPoint(0, 0)), summary->sureBtn->size());
        QVERIFY(available.contains(button));
        QVERIFY(summary->sureBtn->isVisible());
    }

    void summaryFailureOpensNothing() {
        m_service.setFailure("/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId", 500,
                             "评价查询失败");
        windows()->getClassSummaryWithModel(pastLesson());
        QTRY_VERIFY(toasts().contains("评价查询失败"));
        // Gives a second toast or a late window time to appear before their absence is checked.
        QTest::qWait(100);
        QCOMPARE(toasts().count("评价查询失败"), 1); // the client's own, no second one
        QVERIFY(!windows()->classSummaryWC());
        QVERIFY(!mask()->isVisible());
        // A failed evaluation ends the chain, so the request for the screenshots is never sent.
        QCOMPARE(m_service.count("/classTimetable/getRoomScreenshots"), 0);
    }

    // Not appraised yet: the waiting toast and no window; appraised: the window, reused by the next
    // result after the first was closed.
    void testResult() {
        // Status 3 counts as not yet appraised, although the reply already has a rate.
        m_service.setReply("/courseApply/queryTimetableAppraise",
                           QJsonObject{{"status", "3"}, {"spokenRate", "5"}, {"ifInClass", true}});
        windows()->getTestResultWithModel(pastLesson());
        QTRY_VERIFY(toasts().contains(ScheduleLessonWindows::kNotAppraisedText));
        QCOMPARE(m_service.lastBody("/courseApply/queryTimetableAppraise"),
                 (QJsonObject{{"classTimetableId", "300095"}}));
        QVERIFY(!windows()->testResultWC());
        QVERIFY(!mask()->isVisible());
        // The reply is kept in the model even when no window opens.
        QCOMPARE(windows()->testResultModel().spokenRate(), QString("5"));

        m_service.setReply("/courseApply/queryTimetableAppraise", QJsonObject{{"status", "4"},
                                                                              {"spokenRate", "5"},
                                                                              {"attitudeRate", "3"},
                                                                              {"understandRate", "1"},
                                                                              {"proficiencyLevelStr", "L2"},
                                                                              {"appraiseContent", "很好"},
                                                                              {"ifInClass", true}});
        windows()->getTestResultWithModel(pastLesson());
        QTRY_VERIFY(windows()->testResultWC() && windows()->testResultWC()->window()->isVisible());
        JK_TestResultAlertWindowController* first = windows()->testResultWC();
        // Rates become words: "5" gives "精通" here and "2" gives "简单沟通" further down.
        QTRY_COMPARE(first->spokenLevelLabel->text(), QString("精通"));
        QVERIFY(mask()->isVisible());
        // Closing hides this window but keeps the object, unlike the summary, so `first` stays
        // usable for the rest of the test.
        first->sureBtn->click();
        QTRY_VERIFY(!first->window()->isVisible());
        QVERIFY(!mask()->isVisible());

        // Replaces the earlier reply for the same path. Status 5 opens the window as 4 does, and
        // the new rate must overwrite the text left from the first result.
        m_service.setReply("/courseApply/queryTimetableAppraise",
                           QJsonObject{{"status", "5"}, {"spokenRate", "2"}, {"ifInClass", false}});
        windows()->getTestResultWithModel(pastLesson());
        QTRY_VERIFY(first->window()->isVisible());
        // The same object as before: a second result must not build a second window.
        QCOMPARE(windows()->testResultWC(), first);
        QTRY_COMPARE(first->spokenLevelLabel->text(), QString("简单沟通"));
        QVERIFY(first->noDataView->isVisibleTo(first->window()));
    }

    // Activating a reminder shows the home window as it was before it was minimised, with the
    // schedule page's day tab.
    void reminderActivationShowsTheDayTab_data() {
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("minimised") << false << true;
        QTest::newRow("maximised, then minimised") << true << true;
        // The window is not minimised in this row; it guards against an activation that shows the
        // window at normal size and so loses the maximised state.
        QTest::newRow("maximised, behind another window") << true << false;
    }

    void reminderActivationShowsTheDayTab() {
        QFETCH(bool, maximised);
        QFETCH(bool, minimised);
        QWidget* w = m_home->window();
        if (maximised) {
            w->showMaximized();
            // Window states are set by the window manager, so each change is awaited before the
            // next step builds on it.
            QTRY_VERIFY(w->isMaximized());
        }
        // Leaves the schedule page on another tab and then leaves the page itself, so the
        // activation has to bring back both.
        page()->selectType(2);
        m_home->myClassClick();
        QVERIFY(m_home->currentVC() != page());
        if (minimised) {
            w->showMinimized();
            QTRY_VERIFY(w->isMinimized());
        }
        // Emits the signal by hand, so this test needs no notification service.
        emit page()->reminder()->activated();
        QTRY_VERIFY(!w->isMinimized());
        QVERIFY(w->isVisible());
        // Equal to the state before minimising: true in the two maximised rows, false in the
        // first.
        QCOMPARE(w->isMaximized(), maximised);
        QCOMPARE(m_home->currentVC(), page());
        QCOMPARE(page()->selectBtnTag(), 0);
    }

    // After "switch account" the old home window goes with its countdowns and reminders; an
    // activation that comes meanwhile does not bring it back over the sign-in view.
    void leftHomeWindowComesNotBack() {
        SigninTestKit::MainWindow main = SigninTestKit::showLogin(std::make_shared<MemorySecretStore>());
        // Hidden like the sign-in window behind a home window in use, so that its return after the
        // switch can be seen.
        main.window->hide();
        m_home->setLoginVC(main.login);
        // These are taken while the page exists, since page() cannot be asked once the home window
        // is gone. A QPointer turns null when its object is deleted, which is how the checks at
        // the end see the deletion.
        QPointer<JK_MyScheduleViewController> schedule(page());
        QPointer<LessonReminder> reminder(schedule->reminder());
        QPointer<JK_HomeWindowController> home(m_home.get());
        m_home->userMenuAction(JK_UserSetPopoverVC::SwitchAccount);
        JK_loginOutAlertWindowController* dialog = m_home->loginOutWC();
        QTRY_VERIFY(dialog->window()->isVisible());
        dialog->sureBtn()->click();
        // The home window is hidden within the click, but the object lives on until the event loop
        // runs.
        QVERIFY(!m_home->window()->isVisible());
        QVERIFY(main.window->isVisible());
        // This is the moment in between: the reminder still exists and its signal is still
        // connected. Nothing before this line may run the event loop, or the reminder could
        // already be deleted.
        emit reminder->activated();
        QVERIFY(!m_home->window()->isVisible());
        QVERIFY(main.window->isVisible());
        // The home window deletes itself once events are processed. m_home still holds the old
        // address, so it gives up ownership right after this wait; otherwise the object would be
        // deleted a second time.
        QTRY_VERIFY(!home);
        (void)m_home.release(); // gone with its pages
        QVERIFY(!schedule);
        QVERIFY(!reminder);
        QVERIFY(main.window->isVisible());
        QCOMPARE(Singleton::defaultSingleton()->studentToken(), QString(""));
    }

    // Each window the lessons open, closed by the window manager: its cover goes, the home window
    // takes clicks again, and the page lets go of the windows it forgets on closing.
    void windowManagerCloseLiftsTheCover_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("summary") << "summary";
        QTest::newRow("test result") << "result";
        QTest::newRow("player") << "player";
        QTest::newRow("date picker of my classes") << "picker";
    }

    // The four windows are opened in different ways but closed the same way, from outside and not
    // by their own buttons, so the cover must follow the window's closing and not a click.
    void windowManagerCloseLiftsTheCover() {
        QFETCH(QString, window);
        m_service.setReply("/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId", QJsonArray{});
        // A status alone is enough to open the result window; the rates may be missing.
        m_service.setReply("/courseApply/queryTimetableAppraise", QJsonObject{{"status", "4"}});
        QWidget* shown = nullptr;
        if (window == "summary") {
            windows()->getClassSummaryWithModel(pastLesson());
            QTRY_VERIFY(windows()->classSummaryWC());
            shown = windows()->classSummaryWC()->window();
        } else if (window == "result") {
            windows()->getTestResultWithModel(pastLesson());
            QTRY_VERIFY(windows()->testResultWC());
            shown = windows()->testResultWC()->window();
        } else if (window == "player") {
            // The text is no valid address, so nothing is played. The player window opens at once,
            // without a reply to wait for, and is therefore fetched directly.
            windows()->showVideoWindowWithUrl(QStringLiteral("not an address"), QStringLiteral("回放"));
            shown = windows()->videoPlayerWindow()->window();
        } else {
            // The picker belongs to the page of my classes and not to the lesson launchers, so
            // that page is opened first.
            m_home->myClassClick();
            auto* myClass = qobject_cast<JK_MyClassViewController*>(m_home->myClassVC());
            QVERIFY(myClass);
            myClass->calanderScheduleClick();
            shown = myClass->calendarWC()->window();
        }
        QTRY_VERIFY(shown->isVisible());
        QVERIFY(mask()->isVisible());
        // Goes through the window manager, like a click on the title bar's close button.
        WindowManager::close(shown);
        QTRY_VERIFY(!mask()->isVisible());
        QVERIFY(!shown->isVisible());
        // Only the summary and the player are forgotten on closing. The result window is kept for
        // the next result, so it has no check here.
        if (window == "summary") {
            QTRY_VERIFY(!windows()->classSummaryWC());
        } else if (window == "player") {
            QTRY_VERIFY(!windows()->videoPlayerWindow()); // the next replay starts from the cover
        }
    }
};

QTEST_MAIN(TestLessonWindows)
#include "tst_lessonwindows.moc"
