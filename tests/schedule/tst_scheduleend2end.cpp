// End to end against the sandbox: sign in through the sign-in view, see today's lessons on the
// schedule page with a running countdown, open a lesson summary from the classes being studied,
// and play the lesson's replay to its end.
#include "MemorySecretStore.h"
#include "SandboxProcess.h"
#include "SigninTestKit.h"
#include "core/BaseWindow.h"
#include "core/MaskView.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_SelectStuWindowController.h"
#include "schedule/JK_AllScheduleCollectionViewItem.h"
#include "schedule/JK_ClassSummaryWindowController.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "schedule/JK_NewClassScheduleCollectionViewItem.h"
#include "schedule/JK_VideoPlayerWindowController.h"
#include "schedule/SBPlayer.h"
#include "schedule/ScheduleClassLists.h"
#include "schedule/ScheduleLessonWindows.h"
#include "schedule/SectionedItemList.h"
#include "signin/JK_LoginViewController.h"
#include <QMediaPlayer>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace SigninTestKit;

namespace {

// Walks the list's item widgets in their own order and keeps those that qobject_cast to Item, so
// cards of another kind are dropped and an empty result means no such card exists now. The
// pointers are borrowed from the list and are good only until it reloads.
template <class Item> QList<Item*> items(SectionedItemList* list) {
    QList<Item*> found;
    for (QWidget* w : list->itemWidgets()) {
        if (auto* item = qobject_cast<Item*>(w)) {
            found.append(item);
        }
    }
    return found;
}

} // namespace

// One scenario in one test function, because each step works on what the step before left on the
// screen. The class is declared in a .cpp file, so the .moc include at the end is needed for its
// slots to be found.
class TestScheduleEnd2End : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    SandboxProcess m_sandbox;

private slots:
    // The address is read only after the sandbox has started, and address and settings are in
    // place before the sign-in view is made. If a check fails here, Qt Test runs no test function
    // at all.
    void initTestCase() {
        SandboxProcess::keepLocalClockAtNoon();
        QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.failure()));
        qputenv("DOLMESK_API_BASE", m_sandbox.apiBase().toUtf8());
        useFreshSettings(m_dir.filePath(QStringLiteral("settings.ini")));
    }

    // A failed check returns from the function at once, so no later step runs against a window
    // that never came up.
    void signInSeeLessonsSummaryAndReplay() {
        MainWindow main = showLogin(std::make_shared<MemorySecretStore>());
        JK_LoginViewController* login = main.login;
        login->phoneTF()->setText(QStringLiteral("13800138000"));
        // Both password fields get the same text, so signing in does not depend on which of the
        // two the view reads.
        login->passwordSecureTF()->setText(QStringLiteral("Abc12345"));
        login->passwordTF()->setText(QStringLiteral("Abc12345"));
        login->loginAction();
        QTRY_VERIFY_WITH_TIMEOUT(login->homeWC() && login->homeWC()->window()->isVisible(), 15000);
        JK_HomeWindowController* home = login->homeWC();
        // The account has two children: the parent first answers the choose-a-child window over the
        // home window, as a person must before the home window takes clicks.
        QTRY_VERIFY_WITH_TIMEOUT(home->selectStuWC() && home->selectStuWC()->window()->isVisible(), 10000);
        home->selectStuWC()->sureBtn()->click();
        // Either outcome counts as answered: the controller is gone, or its window is hidden. It
        // is asked for again on each poll instead of being held in a pointer that could go stale.
        QTRY_VERIFY_WITH_TIMEOUT(!home->selectStuWC() || !home->selectStuWC()->window()->isVisible(), 10000);
        QTRY_VERIFY(!home->maskView()->isVisible());
        auto* page = qobject_cast<JK_MyScheduleViewController*>(home->myScheduleVC());
        QVERIFY(page);
        QVERIFY(page->view()->isVisible());

        // Today's lessons, one of them counting down.
        QTRY_VERIFY_WITH_TIMEOUT(page->calendarDataSource().size() >= 3, 15000);
        QStringList names;
        for (const auto& lesson : page->calendarDataSource()) {
            names.append(lesson.name());
        }
        QVERIFY2(names.contains(QStringLiteral("第13课 我的家")), qPrintable(names.join(',')));
        JK_NewClassScheduleCollectionViewItem* countdown = nullptr;
        // The whole label has to be two digits, a colon and two digits: "04:59" matches, while
        // "1:04:59" or "10:00-10:50" does not.
        const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d$"));
        // The macro evaluates its expression again on each poll, so this lambda, called on the
        // spot, looks through the current cards every time. It sets countdown only together with
        // returning true, so the pointer is set once the check has passed.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (auto* card : items<JK_NewClassScheduleCollectionViewItem>(page->collectionView)) {
                    if (clock.match(card->timeLabel->text()).hasMatch()) {
                        countdown = card;
                        return true;
                    }
                }
                return false;
            }(),
            5000);
        // A matching text alone could be a label that stands still, so it must also change within
        // 3 s and still match afterwards.
        const QString before = countdown->timeLabel->text();
        QTRY_VERIFY_WITH_TIMEOUT(countdown->timeLabel->text() != before, 3000);
        QVERIFY(clock.match(countdown->timeLabel->text()).hasMatch());
        QVERIFY(countdown->enterLabel->isVisible());

        // The classes being studied: the first class's ended lessons.
        QTest::mouseClick(page->button2, Qt::LeftButton);
        ScheduleClassLists* lists = page->classLists();
        // Both halves (coming and ended lessons) arrive on their own; the views are reused, so the
        // ended lesson's card is looked up again after each step that may reload the list.
        QTRY_VERIFY_WITH_TIMEOUT(!lists->rightSection(0).isEmpty() && !lists->rightSection(1).isEmpty(),
                                 15000);
        JK_AllScheduleCollectionViewItem* ended = nullptr;
        // Finds the card by lesson name and visible summary button. On a miss it leaves ended as
        // it was, so that pointer may be used only after a call that returned true.
        const auto findEnded = [&] {
            for (auto* item :
                 items<JK_AllScheduleCollectionViewItem>(lists->allScheduleRightCollectionView)) {
                if (item->model().name() == QStringLiteral("第12课 我的学校") &&
                    item->classSummaryBtn->isVisible()) {
                    ended = item;
                    return true;
                }
            }
            // Brings the start of section 1, the ended lessons, into view, so that the next poll
            // can find the card there.
            lists->allScheduleRightCollectionView->scrollToItem(1, 0);
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(findEnded(), 5000);
        QVERIFY(ended->replayBtn->isVisible());

        // The summary, with its screenshots.
        ScheduleLessonWindows* windows = page->lessonWindows();
        QTest::mouseClick(ended->classSummaryBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            windows->classSummaryWC() && windows->classSummaryWC()->window()->isVisible(), 10000);
        JK_ClassSummaryWindowController* summary = windows->classSummaryWC();
        // The window can be visible before its texts are filled in, so the first label is polled;
        // the teacher's name is then expected to be there already.
        QTRY_COMPARE(summary->classNameLabel->text(), QStringLiteral("课节名称:第12课 我的学校"));
        QCOMPARE(summary->teacherNameLabel->text(), QStringLiteral("授课老师:李静"));
        // The size check below holds only for a summary with screenshots, so all three must have
        // arrived first.
        QTRY_COMPARE_WITH_TIMEOUT(summary->bottomSmallImageViewArray().size(), 3, 10000);
        QCOMPARE(summary->window()->size(), JK_ClassSummaryWindowController::kWithScreenshots);
        QVERIFY(home->maskView()->isVisible());
        QTest::mouseClick(summary->sureBtn, Qt::LeftButton);
        // Closing also has to make the controller go away, not just hide its window; summary must
        // not be used after this.
        QTRY_VERIFY(!windows->classSummaryWC());
        QVERIFY(!home->maskView()->isVisible());

        // The replay, to its end.
        QTRY_VERIFY_WITH_TIMEOUT(findEnded(), 5000);
        QTest::mouseClick(ended->replayBtn, Qt::LeftButton);
        QTRY_VERIFY(windows->videoPlayerWindow());
        JK_VideoPlayerWindowController* player = windows->videoPlayerWindow();
        QCOMPARE(player->titleString(), QStringLiteral("第12课 我的学校"));
        // The button may not exist yet when the window controller does, so the pointer is tested
        // before its visibility on each poll.
        QTRY_VERIFY(player->playBtn && player->playBtn->isVisible());
        QTest::mouseClick(player->playBtn, Qt::LeftButton);
        QVERIFY(player->player());
        // A spy counts only signals sent after it is made, so it is attached right after the click
        // that creates the player, long before the end can come.
        QSignalSpy ended2(player->player(), &SBPlayer::playedToEnd);
        QTRY_COMPARE_WITH_TIMEOUT(ended2.size(), 1, 30000);
        // The position is in milliseconds: an end reported before 2.5 s would mean that the
        // recording broke off instead of playing through.
        QVERIFY(player->player()->player()->position() >= 2500);
        player->closeClick();
        QTRY_VERIFY(!windows->videoPlayerWindow());
        QVERIFY(!home->maskView()->isVisible());
    }
};

QTEST_MAIN(TestScheduleEnd2End)
#include "tst_scheduleend2end.moc"
