// The two lesson cards: the looks chosen from a lesson's state and the service clock, the
// per-second countdown by the local clock, the ten-minute reminder, the enter button.
#include "platform/NotificationCenter.h"
#include "schedule/JK_ClassScheduleCollectionViewItem.h"
#include "schedule/JK_NewClassScheduleCollectionViewItem.h"
#include "schedule/ScheduleImageView.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

using Lesson = JKSubjectClassClassTimetableVoListModel;

// One fixed second serves as the base of all the times in these tests, so the expected texts do
// not depend on when the tests run.
constexpr qint64 kNow = 1718415000; // seconds: the local clock the cards see
// Half an hour ahead of kNow: inside the last hour, so a card filled at kNow with this begin
// starts its countdown timer.
constexpr qint64 kBegin = kNow + 1800;

// Takes seconds and stores milliseconds as decimal strings, the form the model's times have here.
// The end is fixed at 3000 seconds (50 minutes) after the begin. `nowSeconds` becomes the
// service's clock in the lesson; it is separate from the local clock a card gets through setClock,
// and a test that wants both to agree must pass the same second to each.
Lesson lesson(qint64 status, qint64 beginSeconds, qint64 nowSeconds, qint64 type = 1, qint64 listening = 0) {
    Lesson l;
    l.setName(QStringLiteral("第13课 我的家"));
    l.setTeacherName(QStringLiteral("李静"));
    l.setType(type);
    l.setStatus(status);
    l.setListeningStatus(listening);
    l.setBeginTime(QString::number(beginSeconds * 1000));
    l.setEndTime(QString::number((beginSeconds + 3000) * 1000));
    l.setNowTime(QString::number(nowSeconds * 1000));
    return l;
}

// The local clock a test moves by hand. Cards keep a pointer to it through the lambda in makeCard,
// so it is declared before the card in each test and thus outlives it.
struct Clock {
    qint64 now = kNow;
};

// Builds a card the way a list would fill it. The clock goes in before fillNow, because the fill
// may start the countdown and must already see the test's time; the model goes in before it
// because the fill reads the look from the lesson.
template <class Card> std::unique_ptr<Card> makeCard(Clock* clock, const Lesson& l) {
    auto card = std::make_unique<Card>();
    card->setClock([clock] { return clock->now; });
    card->setModel(l);
    card->fillNow();
    return card;
}

// Compares pictures by name, so a test needs no pixels to tell which look was chosen.
QString timeImage(LessonCardView* card) {
    return card->timeImageV->imageName();
}

// The enter button carries its state as a picture, not a text, so its picture name is what tells
// "enter" from "on leave".
QString enterImage(LessonCardView* card) {
    return ScheduleImageView::buttonImageName(card->enterLabel);
}

} // namespace

// Drives cards without showing them: a lesson and a hand-moved clock go in through makeCard, then
// a test either reads the look the fill chose or moves the clock and calls timeji() itself, which
// makes a tick exact and immediate. Only timerTicks waits for the real timer. Each test builds its
// own clock and card, so no state passes between rows.
class TestLessonCards : public QObject {
    Q_OBJECT

private slots:
    // One tick at `left` seconds before the begin (the card filled in the last hour).
    void tick_data() {
        QTest::addColumn<qint64>("left");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("timerRuns");
        // The countdown shows one second less than what is left: 3570 seconds would be 59:30 and
        // the card shows 59:29. In the same way 601 gives 10:00, 61 gives 01:00 and 1 gives 00:00.
        QTest::newRow("59:29") << qint64(3570) << "59:29"
                               << "Home_ClassStatus_NOStart" << true;
        QTest::newRow("10:00") << qint64(601) << "10:00"
                               << "Home_ClassStatus_NOStart" << true;
        QTest::newRow("01:00") << qint64(61) << "01:00"
                               << "Home_ClassStatus_NOStart" << true;
        QTest::newRow("00:00") << qint64(1) << "00:00"
                               << "Home_ClassStatus_NOStart" << true;
        // With nothing left the card changes to the in-class look and drops its timer, the one row
        // here where ticking ends.
        QTest::newRow("begin reached: in class") << qint64(0) << "正在上课"
                                                 << "Home_ClassStatus_Live" << false;
        // Exactly 3600 seconds already counts as too far for a countdown. The timer is kept,
        // unlike after a fill with a far lesson, which leaves the card without one.
        QTest::newRow("an hour away: not open") << qint64(3600) << "未开课"
                                                << "未开课" << true;
        // The lesson lasts 3000 seconds, so 3001 seconds past the begin is the first second after
        // its end.
        QTest::newRow("after the end: ended") << qint64(-3001) << "已结束"
                                              << "Home_ClassStatus_End" << true;
    }
    void tick() {
        QFETCH(qint64, left);
        QFETCH(QString, text);
        QFETCH(QString, image);
        QFETCH(bool, timerRuns);
        Clock clock;
        // Filled with 1800 seconds left, so every row starts from a running countdown and only the
        // tick that follows differs.
        auto card = makeCard<JK_NewClassScheduleCollectionViewItem>(&clock, lesson(0, kBegin, kNow));
        QVERIFY(card->timer());
        // Turns the row's distance into a clock time: 601 left means the clock stands at kBegin -
        // 601. Negative values put it past the begin.
        clock.now = kBegin - left;
        card->timeji();
        QCOMPARE(card->timeLabel->text(), text);
        QCOMPARE(timeImage(card.get()), image);
        QCOMPARE(bool(card->timer()), timerRuns);
    }

    // The reminder is raised once as the countdown passes 10:00, also when a late tick skips it.
    void reminder_data() {
        QTest::addColumn<QList<qint64>>("ticks");
        QTest::addColumn<int>("reminders");
        // 601 seconds left is the tick that shows 10:00, so the crossing lies between 602 and 601;
        // the ticks at 600 and 599 must not raise it again.
        QTest::newRow("exactly 10:00") << QList<qint64>{603, 602, 601, 600, 599} << 1;
        // From 602 (10:01) straight to 600 (09:59): the text 10:00 is never shown, so a test for
        // equality with ten minutes would miss the reminder.
        QTest::newRow("a late tick skips 10:00") << QList<qint64>{603, 602, 600, 599} << 1;
        // 700 seconds is above the mark and 300 far below it; the crossing still counts, and the
        // tick at 200 adds nothing.
        QTest::newRow("a long stall") << QList<qint64>{700, 300, 200} << 1;
        // A card that begins its countdown below the mark has no crossing to report, which keeps a
        // refilled card from reminding late.
        QTest::newRow("filled under ten minutes") << QList<qint64>{500, 499, 498} << 0;
        QTest::newRow("still above") << QList<qint64>{900, 800, 700} << 0;
    }
    void reminder() {
        QFETCH(QList<qint64>, ticks);
        QFETCH(int, reminders);
        Clock clock;
        // The fill happens at the first tick's own time, so the first entry of a row also decides
        // on which side of ten minutes the card starts.
        clock.now = kBegin - ticks.first();
        auto card = makeCard<JK_NewClassScheduleCollectionViewItem>(&clock, lesson(0, kBegin, clock.now));
        QList<QString> raised;
        // Set after the fill, so what is counted comes from the ticks. The callback gets the
        // lesson, and its name shows that the right one arrived.
        card->setShowAlertAction([&raised](const Lesson& l) { raised.append(l.name()); });
        for (qint64 left : ticks) {
            clock.now = kBegin - left;
            card->timeji();
        }
        QCOMPARE(raised.size(), reminders);
        if (reminders) {
            QCOMPARE(raised.first(), QStringLiteral("第13课 我的家"));
        }
    }

    // The same crossing at 601 seconds that makes the newer card remind leaves this one silent,
    // even with a callback set.
    void olderCardHasNoReminder() {
        Clock clock;
        clock.now = kBegin - 602;
        auto card = makeCard<JK_ClassScheduleCollectionViewItem>(&clock, lesson(0, kBegin, clock.now));
        int raised = 0;
        card->setShowAlertAction([&raised](const Lesson&) { ++raised; });
        for (qint64 left : {601, 600, 599}) {
            clock.now = kBegin - left;
            card->timeji();
        }
        QCOMPARE(raised, 0);
        // Back to an hour away: a tick gives this card the picture name ending in _1, while a fill
        // with a far lesson gives it the name without the ending (see fill_data).
        clock.now = kBegin - 3600;
        card->timeji();
        QCOMPARE(card->timeLabel->text(), QStringLiteral("未开始"));
        QCOMPARE(timeImage(card.get()), QStringLiteral("Home_ClassStatus_NOStart_1"));
    }

    // The look a fill chooses, for both cards.
    void fill_data() {
        // `older` picks the card class, and `beginAhead` is seconds from kNow, negative for a
        // lesson already begun. `enterPicture` is expected even where the button is hidden, since
        // the fill sets the picture regardless.
        QTest::addColumn<bool>("older");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<qint64>("beginAhead");
        QTest::addColumn<qint64>("type");
        QTest::addColumn<qint64>("listening");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("enterShown");
        QTest::addColumn<QString>("enterPicture");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("teacherLeft");
        QTest::newRow("far, new card")
            << false << qint64(0) << qint64(7200) << qint64(1) << qint64(0) << "未开课"
            << "未开课" << true << "进入课堂"
            << "小班课" << 200;
        QTest::newRow("far, older card")
            << true << qint64(0) << qint64(7200) << qint64(1) << qint64(0) << "未开始"
            << "Home_ClassStatus_NOStart" << true << "进入课堂"
            << "小班课" << 10;
        // Attendance 3 puts the child's leave on the enter button. Kind 2 also moves the teacher's
        // name right, from 200 to 270 on this card and from 10 to 76 on the older one, where the
        // temporary-lesson mark is shown as well.
        QTest::newRow("far, child on leave")
            << false << qint64(0) << qint64(7200) << qint64(2) << qint64(3) << "未开课"
            << "未开课" << true << "已请假"
            << "临时课" << 270;
        QTest::newRow("temporary, older card")
            << true << qint64(0) << qint64(7200) << qint64(2) << qint64(0) << "未开始"
            << "Home_ClassStatus_NOStart" << true << "进入课堂"
            << "临时课" << 76;
        QTest::newRow("in class") << false << qint64(1) << qint64(-600) << qint64(5) << qint64(0)
                                  << "正在上课"
                                  << "Home_ClassStatus_Live" << true << "进入课堂"
                                  << "旁听课" << 200;
        // Attendance 4, the teacher's leave, also hides the time text and picture; their contents
        // are still set, so fill() checks both the contents and the hiding.
        QTest::newRow("in class, teacher on leave")
            << false << qint64(1) << qint64(-600) << qint64(1) << qint64(4) << "正在上课"
            << "Home_ClassStatus_Live" << true << "老师已请假"
            << "小班课" << 200;
        QTest::newRow("ended") << false << qint64(2) << qint64(-7200) << qint64(3) << qint64(2) << "已结束"
                               << "Home_ClassStatus_End" << false << "进入课堂"
                               << "测评课" << 200;
        // A state outside 0 to 2 gives no text, no picture and no enter button, whatever the times
        // say.
        QTest::newRow("state 3: neutral") << false << qint64(3) << qint64(600) << qint64(1) << qint64(0) << ""
                                          << "" << false << "进入课堂"
                                          << "小班课" << 200;
        QTest::newRow("state -1: neutral")
            << true << qint64(-1) << qint64(600) << qint64(1) << qint64(0) << ""
            << "" << false << "进入课堂"
            << "小班课" << 10;
        QTest::newRow("kind 0: no kind")
            << false << qint64(2) << qint64(-7200) << qint64(0) << qint64(2) << "已结束"
            << "Home_ClassStatus_End" << false << "进入课堂"
            << "" << 200;
        // An unknown kind shows no kind text and an unknown attendance falls back to the ordinary
        // enter picture, so new values from the service do not break the card.
        QTest::newRow("kind 9, attendance 7")
            << true << qint64(1) << qint64(-600) << qint64(9) << qint64(7) << "正在上课"
            << "Home_ClassStatus_Live" << true << "进入课堂"
            << "" << 10;
    }
    void fill() {
        QFETCH(bool, older);
        QFETCH(qint64, status);
        QFETCH(qint64, beginAhead);
        QFETCH(qint64, type);
        QFETCH(qint64, listening);
        QFETCH(QString, text);
        QFETCH(QString, image);
        QFETCH(bool, enterShown);
        QFETCH(QString, enterPicture);
        QFETCH(QString, kind);
        QFETCH(int, teacherLeft);
        Clock clock;
        // The service clock and the local clock both stand at kNow here, so the look depends on
        // the row alone.
        const Lesson l = lesson(status, kNow + beginAhead, kNow, type, listening);
        std::unique_ptr<LessonCardView> card;
        if (older) {
            card = makeCard<JK_ClassScheduleCollectionViewItem>(&clock, l);
        } else {
            card = makeCard<JK_NewClassScheduleCollectionViewItem>(&clock, l);
        }
        QCOMPARE(card->timeLabel->text(), text);
        QCOMPARE(timeImage(card.get()), image);
        // isVisibleTo asks whether the widget would show if the card did. The card itself is never
        // shown, so isVisible would be false throughout.
        QCOMPARE(card->enterLabel->isVisibleTo(card.get()), enterShown);
        QCOMPARE(enterImage(card.get()), enterPicture);
        QCOMPARE(card->bottomTypeLabel->text(), kind);
        QCOMPARE(card->pangtingImageV->isVisibleTo(card.get()), !kind.isEmpty());
        QCOMPARE(card->linshikeImageV->isVisibleTo(card.get()), type == 2);
        QCOMPARE(card->teacherNameLabelLeftConstant(), teacherLeft);
        QCOMPARE(card->qiandaoImageV->isVisibleTo(card.get()), false);
        if (status == 1 && listening == 4) {
            QVERIFY(!card->timeLabel->isVisibleTo(card.get()));
            QVERIFY(!card->timeImageV->isVisibleTo(card.get()));
        }
    }

    // Cards are reused for other lessons. Without stopping the timer in the fill, the old
    // countdown would go on ticking over a lesson two hours away.
    void farLessonStopsAReusedCardsTimer() {
        Clock clock;
        auto card = makeCard<JK_NewClassScheduleCollectionViewItem>(&clock, lesson(0, kBegin, kNow));
        QVERIFY(card->timer());
        card->setModel(lesson(0, kNow + 7200, kNow));
        card->fillNow();
        QVERIFY(!card->timer());
    }

    void timeSpanIsLocalTime() {
        Clock clock;
        Lesson l = lesson(2, kNow, kNow);
        // The expected text is built from local time too, so the test holds in any time zone. The
        // end is 3000 seconds later and shows no date.
        const QDateTime begin = QDateTime::fromSecsSinceEpoch(kNow);
        auto card = makeCard<JK_NewClassScheduleCollectionViewItem>(&clock, l);
        QCOMPARE(card->bottomTimeLabel->text(),
                 QStringLiteral("%1-%2").arg(begin.toString(QStringLiteral("MM-dd HH:mm")),
                                             begin.addSecs(3000).toString(QStringLiteral("HH:mm"))));
    }

    // A click disables the button until "EnterEnable"; the callback gets the lesson shown.
    void enterButton() {
        Clock clock;
        auto card = makeCard<JK_NewClassScheduleCollectionViewItem>(&clock, lesson(1, kNow - 60, kNow));
        QString entered;
        card->setEnterClick([&entered](const Lesson& l) { entered = l.name(); });
        // The event goes straight to the button and is handled before the next line, so the
        // callback and the disabled state can be checked without waiting.
        QTest::mouseClick(card->enterLabel, Qt::LeftButton);
        QCOMPARE(entered, QStringLiteral("第13课 我的家"));
        QVERIFY(!card->ClickBtn()->isEnabled());
        // The notification is delivered within this call; the button must be enabled again when it
        // returns.
        NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("EnterEnable"));
        QVERIFY(card->ClickBtn()->isEnabled());
    }

    // The real timer ticks once a second on its own.
    void timerTicks() {
        Clock clock;
        // 1000 seconds left shows as 999, which is 16:39.
        clock.now = kBegin - 1000;
        auto card = makeCard<JK_NewClassScheduleCollectionViewItem>(&clock, lesson(0, kBegin, clock.now));
        QTRY_COMPARE_WITH_TIMEOUT(card->timeLabel->text(), QStringLiteral("16:39"), 3000);
        // The test's clock moves only here, so real ticks before this line repeat 16:39 and the
        // next one gives 16:38. This shows that the text follows the clock and is not a counter
        // lowered on each tick.
        clock.now += 1;
        QTRY_COMPARE_WITH_TIMEOUT(card->timeLabel->text(), QStringLiteral("16:38"), 3000);
    }
};

QTEST_MAIN(TestLessonCards)
#include "tst_lessoncards.moc"
