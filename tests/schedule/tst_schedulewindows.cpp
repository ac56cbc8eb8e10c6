// The summary and test-result windows and the lesson items of the class lists: what each shows
// for its model, and the neutral look of values outside their ranges.
#include "core/BaseView.h"
#include "schedule/JK_AllScheduleCollectionViewItem.h"
#include "schedule/JK_AllScheduleHeaderView.h"
#include "schedule/JK_ClassSummaryWindowController.h"
#include "schedule/JK_TestResultAlertWindowController.h"
#include "schedule/ScheduleImageView.h"
#include "schedule/StarRow.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QtTest>

#include "schedule/ClickableLabel.h"

namespace {

using Lesson = JKSubjectClassClassTimetableVoListModel;

// The ratings go in the order absorbed, interaction, grasp, which the window shows in
// `focusStarView`, `interactStarView` and `holdStarView`. An empty comment stands for a teacher
// who wrote none.
JK_ClassSummaryModel summary(qint64 a, qint64 i, qint64 g, const QString& comment) {
    JK_ClassSummaryModel m;
    m.setClassName(QStringLiteral("L1 第20课 总复习"));
    m.setTeacherName(QStringLiteral("李静"));
    m.setAbsorbedLevel(a);
    m.setInteractionLevel(i);
    m.setGraspLevel(g);
    m.setEvaluateContent(comment);
    return m;
}

} // namespace

// The tests give a window or item its model, call `fillNow()` and read the widgets straight
// afterwards, without waiting for the event loop. Apart from `summaryCloses()` they never show a
// window, so visibility is asked with `isVisibleTo()`, which tells whether a widget would be seen
// if its parent were shown; `isVisible()` would be false throughout.
class TestScheduleWindows : public QObject {
    Q_OBJECT

private slots:
    void summaryStarsAndComment_data() {
        QTest::addColumn<qint64>("rating");
        QTest::addColumn<int>("yellow");
        QTest::addColumn<QString>("comment");
        QTest::newRow("3 stars, a comment") << qint64(3) << 3 << QStringLiteral("声调还需多练习。");
        QTest::newRow("0 stars, no comment") << qint64(0) << 0 << QString();
        // Ratings are held to 0 to 5: 7 lights five stars, and -2 in the next row lights none.
        QTest::newRow("7 is five") << qint64(7) << 5 << QStringLiteral("好");
        QTest::newRow("-2 is none") << qint64(-2) << 0 << QString();
    }
    void summaryStarsAndComment() {
        QFETCH(qint64, rating);
        QFETCH(int, yellow);
        QFETCH(QString, comment);
        JK_ClassSummaryWindowController wc;
        // Only the first rating varies. The fixed 5 and 1 show that each star row reads its own
        // field: with a rating of 3 the rows must show 3, 5 and 1.
        wc.setModel(summary(rating, 5, 1, comment));
        wc.fillNow();
        QCOMPARE(wc.classNameLabel->text(), QStringLiteral("课节名称:L1 第20课 总复习"));
        QCOMPARE(wc.teacherNameLabel->text(), QStringLiteral("授课老师:李静"));
        QCOMPARE(StarRow::yellowCount(wc.focusStarView), yellow);
        QCOMPARE(StarRow::yellowCount(wc.interactStarView), 5);
        QCOMPARE(StarRow::yellowCount(wc.holdStarView), 1);
        // The placeholder and the comment text exclude each other, so both are checked: exactly
        // one of them may be visible.
        QCOMPARE(wc.noCommentView->isVisibleTo(wc.window()), comment.isEmpty());
        QCOMPARE(wc.teacherCommentTextView->isVisibleTo(wc.window()), !comment.isEmpty());
        const QList<ScheduleImageView*> stars = wc.focusStarView->findChildren<ScheduleImageView*>();
        // All five stars exist whatever the rating; only their look changes. The third one, at
        // index 2, starts at x = 56, which is two steps of 28: a star 15 wide and a gap of 13.
        QCOMPARE(stars.size(), 5);
        QCOMPARE(stars.at(2)->geometry(), QRect(56, 0, 15, 14));
    }

    // Fills one window three times, with no, one and three screenshots, so it also checks that a
    // refill replaces the old thumbnails and resizes the window. The enlarged picture is then
    // opened and closed on the last fill.
    void summaryScreenshots() {
        JK_ClassSummaryWindowController wc;
        wc.setModel(summary(1, 1, 1, QString()));
        wc.setScreenshotsArray({});
        wc.fillNow();
        QCOMPARE(wc.window()->size(), JK_ClassSummaryWindowController::kWithoutScreenshots);
        QVERIFY(!wc.screenshotsView->isVisibleTo(wc.window()));

        wc.setScreenshotsArray({QStringLiteral("http://127.0.0.1:1/a.jpg")});
        wc.fillNow();
        QCOMPARE(wc.window()->size(), JK_ClassSummaryWindowController::kWithScreenshots);
        // A single thumbnail is 100 wide, with no gap after it.
        QCOMPARE(wc.scrollView->widget()->width(), 100);
        QCOMPARE(wc.bottomSmallImageViewArray().size(), 1);

        const QStringList three{QStringLiteral("http://127.0.0.1:1/1.jpg"),
                                QStringLiteral("http://127.0.0.1:1/2.jpg"),
                                QStringLiteral("http://127.0.0.1:1/3.jpg")};
        wc.setScreenshotsArray(three);
        wc.fillNow();
        // Three and not four: the thumbnail of the fill before must be gone from the array.
        QCOMPARE(wc.bottomSmallImageViewArray().size(), 3);
        // Three thumbnails of 100 with two gaps of 10 make 320. The last one starts at 2 * (100 +
        // 10) = 220.
        QCOMPARE(wc.scrollView->widget()->width(), 320);
        QCOMPARE(wc.bottomSmallImageViewArray().at(2)->geometry(), QRect(220, 0, 100, 60));
        // Each fill selects the first screenshot, so the large picture has an address before
        // anything is clicked.
        QCOMPARE(wc.selectPicUrl(), three.first());
        // Qt signals are public, so the click is emitted directly and needs no mouse position
        // inside the scroll area.
        emit wc.bottomSmallImageViewArray().at(2)->clicked();
        QCOMPARE(wc.selectPicUrl(), three.at(2));
        // A click on the large picture opens a mask as big as the window, with the enlarged
        // picture as its label. The mask exists only while open: `maskView()` is null again once
        // its button has closed it.
        emit wc.bottomImageView->clicked();
        QVERIFY(wc.maskView() && wc.maskView()->isVisibleTo(wc.window()));
        QCOMPARE(wc.maskView()->size(), wc.window()->size());
        // The screenshots cannot be loaded (nothing listens there): every picture keeps a neutral
        // placeholder, the enlarged one too.
        auto* enlarged = wc.maskView()->findChild<QLabel*>();
        QVERIFY(enlarged);
        // Lets the event loop run so that the refused connections can report their errors. Checked
        // at once, the placeholders could still be lost to a failure that arrives later.
        QTest::qWait(300);
        QVERIFY(!enlarged->pixmap().isNull());
        QVERIFY(!wc.bottomImageView->pixmap().isNull());
        for (ClickableLabel* thumbnail : wc.bottomSmallImageViewArray()) {
            QVERIFY(!thumbnail->pixmap().isNull());
        }
        auto* close = wc.maskView()->findChild<QPushButton*>();
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!wc.maskView());
    }

    // Both ways out of the window must reach the callback, the button and the window's own close.
    // The total has to be 2: a button that reported twice, once for itself and once through
    // closing the window, would bring it to 3.
    void summaryCloses() {
        JK_ClassSummaryWindowController wc;
        int closes = 0;
        wc.setSureCallBack([&closes] { ++closes; });
        wc.window()->show();
        QTest::mouseClick(wc.sureBtn, Qt::LeftButton);
        wc.window()->close(); // the window's own close button
        QCOMPARE(closes, 2);
    }

    void testResult_data() {
        QTest::addColumn<QStringList>("rates");
        QTest::addColumn<QList<int>>("yellow");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("inClass");
        // Each rating has its own words, so the same number reads differently by column: 5 is 精通
        // for spoken language but 优秀 for understanding. Together with the next row this covers two
        // levels of each scale.
        QTest::newRow("5 3 1") << QStringList{"5", "3", "1"} << QList<int>{5, 3, 1}
                               << QStringList{"精通", "较好", "较差"} << true;
        QTest::newRow("2 4 5") << QStringList{"2", "4", "5"} << QList<int>{2, 4, 5}
                               << QStringList{"简单沟通", "良好", "优秀"} << true;
        QTest::newRow("empty, not in class")
            << QStringList{"", "", ""} << QList<int>{0, 0, 0} << QStringList{"", "", ""} << false;
        // Stars and words treat a bad value differently. "6" is held to five stars but gets no
        // word, while "0" and "x", which is no number, give no stars and no word.
        QTest::newRow("out of range")
            << QStringList{"0", "6", "x"} << QList<int>{0, 5, 0} << QStringList{"", "", ""} << true;
    }
    void testResult() {
        QFETCH(QStringList, rates);
        QFETCH(QList<int>, yellow);
        QFETCH(QStringList, words);
        QFETCH(bool, inClass);
        JK_TestResultAlertWindowController wc;
        JK_TestResultModel m;
        m.setProficiencyLevelStr(QStringLiteral("中文水平：L2（初级）"));
        m.setSpokenRate(rates.at(0));
        m.setAttitudeRate(rates.at(1));
        m.setUnderstandRate(rates.at(2));
        m.setAppraiseContent(QStringLiteral("建议从L2开始学习。"));
        m.setIfInClass(inClass);
        m.setStatus(QStringLiteral("4"));
        // A first result, then this one into the same window.
        wc.setModel(JK_TestResultModel());
        wc.fillNow();
        wc.setModel(m);
        wc.fillNow();
        QCOMPARE(wc.classPeriodLabel->text(), QStringLiteral("中文水平：L2（初级）"));
        QCOMPARE(wc.teacherApraiseTextView->toPlainText(), QStringLiteral("建议从L2开始学习。"));
        // Both arrays follow the order of the columns, spoken, attitude, understanding, so index
        // `i` picks the same subject in the widgets and in the expected lists.
        QWidget* stars[] = {wc.spokenStarView, wc.attitudeStarView, wc.understandStarView};
        QLabel* levels[] = {wc.spokenLevelLabel, wc.attitudeLevelLabel, wc.understandLevelLabel};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(StarRow::yellowCount(stars[i]), yellow.at(i));
            QCOMPARE(levels[i]->text(), words.at(i));
        }
        // The window covers its result with the no-data view by the in-class flag alone; the level
        // and the comment are filled in either way, as the checks above show for the row with
        // false.
        QCOMPARE(wc.noDataView->isVisibleTo(wc.window()), !inClass);
    }

    // The lesson item of the class lists: first matching row of the attendance table.
    void lessonItem_data() {
        QTest::addColumn<bool>("test");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<qint64>("listening");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("evaluation");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<bool>("replay");
        QTest::addColumn<int>("replayRight");
        QTest::addColumn<bool>("leave");
        // Being a test outranks attendance: this lesson has the same status, attendance and
        // recording as "present, recorded" below, yet shows only the link to its evaluation.
        QTest::newRow("test lesson") << true << qint64(2) << qint64(2) << true << "" << true << false << false
                                     << 120 << false;
        // With the summary button hidden, the replay button moves into its place, 20 from the
        // right. Where the summary button shows, or no replay is offered, the constant stays at
        // 120.
        QTest::newRow("absent, recorded")
            << false << qint64(2) << qint64(1) << true << "缺勤" << false << false << true << 20 << false;
        QTest::newRow("present, recorded")
            << false << qint64(2) << qint64(2) << true << "签到" << false << true << true << 120 << false;
        // The summary depends on the pupil's presence, not on a recording; only the replay button
        // goes when there is none.
        QTest::newRow("present, no recording")
            << false << qint64(2) << qint64(2) << false << "签到" << false << true << false << 120 << false;
        QTest::newRow("on leave, ended")
            << false << qint64(2) << qint64(3) << true << "请假" << false << false << true << 20 << false;
        // Leave for a lesson still to come shows the leave picture and no text. Once the lesson
        // has ended, as in the row above, the text mark takes over and the picture goes.
        QTest::newRow("on leave, to come")
            << false << qint64(0) << qint64(3) << false << "" << false << false << false << 120 << true;
        // A recording address alone does not bring the replay button: when the teacher was absent
        // or on leave it stays hidden, although the lesson has one.
        QTest::newRow("teacher absent") << false << qint64(2) << qint64(0) << true << "老师未到课" << false
                                        << false << false << 120 << false;
        QTest::newRow("teacher on leave") << false << qint64(2) << qint64(4) << true << "老师请假" << false
                                          << false << false << 120 << false;
        // An attendance value outside the table shows no mark, button or leave picture, even for
        // an ended lesson with a recording.
        QTest::newRow("attendance 9: neutral")
            << false << qint64(2) << qint64(9) << true << "" << false << false << false << 120 << false;
    }
    void lessonItem() {
        QFETCH(bool, test);
        QFETCH(qint64, status);
        QFETCH(qint64, listening);
        QFETCH(bool, recorded);
        QFETCH(QString, mark);
        QFETCH(bool, evaluation);
        QFETCH(bool, summary);
        QFETCH(bool, replay);
        QFETCH(int, replayRight);
        QFETCH(bool, leave);
        JK_AllScheduleCollectionViewItem item;
        item.resize(700, JK_AllScheduleCollectionViewItem::kHeight);
        Lesson l;
        l.setClassTimetableName(QStringLiteral("L2-13 我的家"));
        l.setStatus(status);
        l.setListeningStatus(listening);
        // Both history flags are set together for a test lesson; an ordinary lesson has neither.
        l.setIsHistoryTest(test);
        l.setIsHistory(test);
        l.setBeginTime(QStringLiteral("1709811000000"));
        l.setFileUrl(recorded ? QStringLiteral("WFlYW1lD") : QString());
        item.setModel(l);
        item.fillNow();
        QCOMPARE(item.classNameLabelBtn->text(), QStringLiteral("L2-13 我的家")); // no name: the lesson title
        // A hidden label counts as no mark, whatever text it still holds, so the rows can simply
        // expect an empty string.
        QCOMPARE(item.checkOnLabel->isVisibleTo(&item) ? item.checkOnLabel->text() : QString(), mark);
        QCOMPARE(item.checkOnContentLabel->isVisibleTo(&item), evaluation);
        if (evaluation) {
            QCOMPARE(item.checkOnContentLabel->text(), QStringLiteral("查看测评结果"));
        }
        QCOMPARE(item.classSummaryBtn->isVisibleTo(&item), summary);
        QCOMPARE(item.replayBtn->isVisibleTo(&item), replay);
        QCOMPARE(item.replayBtnRightConstant(), replayRight);
        QCOMPARE(item.leaveImageView->isVisibleTo(&item), leave);
        QCOMPARE(item.statusImageV->isVisibleTo(&item), !test);
        // A test lesson has no status picture, and its content starts 10 from the top; with the
        // picture it starts at 29.
        QCOMPARE(item.topConstant(), test ? 10 : 29);
    }

    // Both headers are told that section 1 is selected, and each compares that with its own
    // number: the header of section 1 turns green and the one of section 0 stays grey.
    void headerLook() {
        JK_AllScheduleHeaderView first(QStringLiteral("学习中课程"), 0);
        JK_AllScheduleHeaderView other(QStringLiteral("临时课"), 1);
        // Starts at -1, which is no section, so a click that never arrives cannot pass for one.
        // The handler receives the number given to the clicked header's constructor.
        int clicked = -1;
        other.setHeaderClick([&clicked](int s) { clicked = s; });
        other.setSelectSection(1);
        first.setSelectSection(1);
        QVERIFY(other.titleBtn->styleSheet().contains(QStringLiteral("#A2D4A5")));
        QVERIFY(first.titleBtn->styleSheet().contains(QStringLiteral("#F3F3F3")));
        QVERIFY(first.imageV->isVisibleTo(&first));
        QVERIFY(!other.imageV->isVisibleTo(&other));
        QTest::mouseClick(other.titleBtn, Qt::LeftButton);
        QCOMPARE(clicked, 1);
    }
};

// Widgets need a full GUI application, which this macro creates before it runs the tests.
QTEST_MAIN(TestScheduleWindows)
#include "tst_schedulewindows.moc"
