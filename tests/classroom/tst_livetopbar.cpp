/*
 * Drives a live class window through its top bar and checks what the bar shows, what goes to the
 * teacher and the local server, and how the settings window follows along. Each test opens its own
 * window through LiveClassFixture, acts by clicks, commands and the fixture's seams, then reads
 * the widgets and live->state() back. Effects that come within the call are checked at once; those
 * that need a timer or a reply are waited for with the QTRY macros, which keep the event loop
 * running. Clock tests set the server's time or reply before opening the window, because the clock
 * starts from it.
 */
#include "LiveClassFixture.h"
#include "chat/JK_LiveChatWiring.h"
#include "classroom/LiveClassClock.h"
#include "classroom/LiveLayoutGeometry.h"
#include "classroom/LiveWindowView.h"
#include "core/ChildWindows.h"
#include "core/EMRToast.h"
#include "devicecheck/JK_LiveSetViewController.h"
#include "devicecheck/JK_LiveSetWindowController.h"
#include "support/AccessibleTree.h"

#include <QEnterEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestLiveTopBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aPressRaisesTheHandOnce();
    void theBusyPeriodAndTheRules();
    void tooltips_data();
    void tooltips();
    void keepOnTop();
    void settingsWindowOpensClosesAndStopsItsTests();
    void theClassClock();
    void theOverrunClock();
    void aServerTimeBeyondEveryInteger();
    void noServerTimeNoClock();
    void captionsAreReadAsTheyShow();
};

namespace {

// The shown element of the window that says it is `what` (its description).
QAccessibleInterface* describedAs(QWidget* window, const QString& what) {
    QAccessibleInterface* found = nullptr;
    for (QAccessibleInterface* element : AccessibleTree::elements(window)) {
        if (AccessibleTree::isShown(element) && element->text(QAccessible::Description) == what) {
            // A second match gives null, as no match does, so a description has to be unique among
            // the shown elements to be found.
            if (found) {
                return nullptr;
            }
            found = element;
        }
    }
    return found;
}

} // namespace

// The teacher's arrival brings the count of sent messages to two, the baseline here; one accepted
// press makes it three, and it has to stay there to the end.
void TestLiveTopBar::aPressRaisesTheHandOnce() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    f.seams->teacherLeave(false);
    QTRY_COMPARE(f.sentToTeacher().size(), 2);
    QPushButton* hand = live->views()->handBtn;
    QVERIFY(hand->isEnabled());
    hand->click();
    QCOMPARE(hand->text(), QStringLiteral("举手中"));
    QVERIFY(!hand->isEnabled());
    QCOMPARE(hand->property("tint").value<QColor>(), QColor("#FEF23D"));
    hand->click(); // disabled: nothing
    QTRY_COMPARE(f.sentToTeacher().size(), 3);
    QCOMPARE(f.sentToTeacher().last(), (QJsonObject{{"type", "raiseHands"}, {"state", "3"}}));
    // Other requests reach the same server, so the list is searched. The body is compared as
    // parsed JSON, which leaves the order of its keys open; both values are strings.
    QTRY_VERIFY(std::any_of(f.server.requests().cbegin(), f.server.requests().cend(), [](const auto& r) {
        return r.path == "/api/student/handsRaised" &&
               QJsonDocument::fromJson(r.body).object() ==
                   QJsonObject{{"classTimetableId", "300101"}, {"handsRaisedCount", "1"}};
    }));
    // Nothing is pressed here: caption, enabled state and tint come back by themselves when the
    // busy period ends.
    QTRY_COMPARE(hand->text(), QStringLiteral("举手"));
    QVERIFY(hand->isEnabled());
    QCOMPARE(hand->property("tint").value<QColor>(), QColor(Qt::white));
    // Counted after the busy period, so that a request sent late by the second click would show up
    // too.
    int requests = 0;
    for (const auto& r : f.server.requests()) {
        requests += r.path == "/api/student/handsRaised";
    }
    QCOMPARE(requests, 1);
    QCOMPARE(f.sentToTeacher().size(), 3);
}

// The caption follows the busy period alone, while the enabled state also depends on the
// permission and on the teacher being there. The three cases share one window, so each waits for
// "举手" before the next one starts.
void TestLiveTopBar::theBusyPeriodAndTheRules() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    f.seams->teacherLeave(false);
    QPushButton* hand = live->views()->handBtn;

    // Permission given again during the busy period: enabled at once, still "举手中".
    hand->click();
    f.command("handsPermisssion", "1");
    QVERIFY(hand->isEnabled());
    QCOMPARE(hand->text(), QStringLiteral("举手中"));
    QTRY_COMPARE(hand->text(), QStringLiteral("举手"));

    // The teacher leaves during the busy period: disabled now and after it.
    hand->click();
    // The button is already disabled by the click; what matters is that the end of the busy period
    // does not enable it again while the teacher is away.
    f.seams->teacherLeave(true);
    QVERIFY(!hand->isEnabled());
    QTRY_COMPARE(hand->text(), QStringLiteral("举手"));
    QVERIFY(!hand->isEnabled());

    // Hand raising withdrawn during the busy period: stays disabled.
    f.seams->teacherLeave(false);
    hand->click();
    f.command("handsPermisssion", "0");
    QTRY_COMPARE(hand->text(), QStringLiteral("举手"));
    QVERIFY(!hand->isEnabled());
}

void TestLiveTopBar::tooltips_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("leftOfPointer");
    const QStringList texts{"举手", "聊天", "窗口置顶", "最小化", "窗口缩放", "设置", "退出课堂"};
    // The row number is also the index into topButtons(), so the texts have to stand in the order
    // of the buttons.
    for (int i = 0; i < texts.size(); ++i) {
        // The tip is 80 wide. An offset of 30 lets it reach 50 to the right of the pointer; for
        // the last button, "退出课堂", the offset of 80 makes it end at the pointer.
        QTest::newRow(qPrintable(texts[i])) << i << texts[i] << (i == 6 ? 80 : 30);
    }
}

void TestLiveTopBar::tooltips() {
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, leftOfPointer);
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    live->maxsizeClilck();
    QPushButton* button = live->views()->topButtons().at(index);
    const QPointF local(5, 5);
    const QPointF global = button->mapToGlobal(local);
    // The enter event is made by hand, so the test does not depend on where the real pointer is.
    QEnterEvent enter(local, local, global);
    QCoreApplication::sendEvent(button, &enter);
    QLabel* tip = live->views()->textLabel();
    QTRY_COMPARE(tip->text(), text);
    QVERIFY(tip->isVisible());
    // The tip is placed in backView's coordinates. With a button at (100, 10) there, the pointer
    // is at (105, 15) and the tip at (75, 35), or at (25, 35) for the last button.
    const QPoint pointer = button->mapTo(live->views()->backView, local.toPoint());
    QCOMPARE(tip->geometry(), QRect(pointer.x() - leftOfPointer, pointer.y() + 20, 80, 20));
    QEvent leave(QEvent::Leave);
    // sendEvent returns after the event is handled, so the tip has to be hidden by now, without a
    // wait.
    QCoreApplication::sendEvent(button, &leave);
    QVERIFY(!tip->isVisible());
}

// One button toggles both ways, and four things have to change together: the state, the window
// flag, the image name and a toast.
void TestLiveTopBar::keepOnTop() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    QPushButton* top = live->views()->topBtn;
    top->click();
    QVERIFY(live->state().isFloating);
    QVERIFY(live->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(top->property("imageName").toString(), QStringLiteral("已置顶"));
    QVERIFY(top->isChecked());
    QStringList toasts;
    // The window may hold several toasts at once, so the texts are collected and searched instead
    // of expecting a single one.
    for (EMRToast* t : live->window()->findChildren<EMRToast*>()) {
        toasts << t->contentLabel()->text();
    }
    QVERIFY(toasts.contains(QStringLiteral("窗口已经置顶")));
    top->click();
    QVERIFY(!live->state().isFloating);
    QVERIFY(!live->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(top->property("imageName").toString(), QStringLiteral("置顶"));
    toasts.clear();
    for (EMRToast* t : live->window()->findChildren<EMRToast*>()) {
        toasts << t->contentLabel()->text();
    }
    QVERIFY(toasts.contains(QStringLiteral("窗口已取消置顶")));
}

void TestLiveTopBar::settingsWindowOpensClosesAndStopsItsTests() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    live->maxsizeClilck();
    QWidget* window = live->window();
    // Another child window goes; the open floating chat stays.
    live->messageClick();
    QWidget* floating = live->chat()->chatWindowController()->window();
    QVERIFY(ChildWindows::isAttached(window, floating));
    // A plain child that is not the chat: opening the settings detaches it, while the floating
    // chat stays attached.
    auto* other = new QWidget;
    ChildWindows::attach(window, other);

    live->views()->setBtn->click();
    QVERIFY(!live->state().isSetHidden);
    JK_LiveSetWindowController* settingsWC = live->setWindowController();
    QVERIFY(settingsWC);
    // A QPointer turns null if the window is destroyed, so the later checks cannot read a dangling
    // pointer.
    QPointer<QWidget> settings = settingsWC->window();
    QVERIFY(ChildWindows::isAttached(window, settings));
    QVERIFY(ChildWindows::isAttached(window, floating));
    QVERIFY(!ChildWindows::isAttached(window, other));
    // Its right edge on the background's right edge.
    const QPointF origin = LiveLayoutGeometry::settingsWindowOrigin(
        window->geometry(), live->state().windowWidth, live->state().isWidthMax,
        live->views()->backgroundImageView->x(), settings->size());
    QCOMPARE(settings->pos(), origin.toPoint());
    // Checks the right edge again without the geometry helper. QRect::right() is the last column
    // inside, so 1 is added: x 0 and width 1280 give 1279, and the edge is 1280.
    QCOMPARE(settings->pos().x() + settings->width(),
             window->geometry().x() + live->views()->backgroundImageView->geometry().right() + 1);

    // The live window moves: the settings window moves along.
    window->move(window->pos() + QPoint(40, 30));
    // Called directly, so the check does not have to wait for a move event to arrive.
    live->changed1();
    QCOMPARE(settings->pos(), origin.toPoint() + QPoint(40, 30));

    // Its page is built one turn after the window loads; its microphone test runs while it is shown.
    QTRY_VERIFY(settingsWC->setVC() && settingsWC->setVC()->manager());
    live->views()->setBtn->click();
    QVERIFY(live->state().isSetHidden);
    QVERIFY(!ChildWindows::isAttached(window, settings));
    QVERIFY(!settings->isVisible());
    QVERIFY(!settingsWC->setVC()->manager());

    live->views()->setBtn->click();
    QVERIFY(!live->state().isSetHidden);
    // Hiding keeps the controller, and the second opening shows the same one again.
    QCOMPARE(live->setWindowController(), settingsWC);
    QTRY_VERIFY(settingsWC->setVC()->manager());
    // The settings window closes itself: the live window learns it, the tests stop too.
    settingsWC->setVC()->doneBtn()->click();
    QVERIFY(live->state().isSetHidden);
    QVERIFY(!settings->isVisible());
    QVERIFY(!ChildWindows::isAttached(window, settings));
    QVERIFY(!settingsWC->setVC()->manager());
    // One press is enough to open it again. Had the state still said "shown" after the window
    // closed itself, this press would have hidden it instead.
    live->views()->setBtn->click();
    QVERIFY(!live->state().isSetHidden);
    QVERIFY(settings->isVisible());
    delete other;
}

void TestLiveTopBar::theClassClock() {
    LiveClassFixture f;
    JK_LiveModelPtr model = LiveClassFixture::classModel(2);
    // 90.5 s before the start.
    f.serverTime = 1718416800000 - 90500;
    auto live = f.open(model, false);
    // The timer exists once the server's time has come, so the state is read after this wait.
    QTRY_VERIFY(live->classClock()->timer());
    // Negative before the start, and cut towards zero: -90500 ms gives -90 s, not -91.
    QCOMPARE(live->state().liveTimeSeconds, qint64(-90));
    QCOMPARE(live->state().enterClassTime, f.serverTime);
    // The first tick takes -90 to -89, and 89 s is 1 minute 29. This text lasts about a second,
    // long enough for the polling to see it.
    QTRY_COMPARE_WITH_TIMEOUT(live->views()->timeBtn->text(), QStringLiteral("即将开课：01:29"), 3000);
    QCOMPARE(live->views()->timeBtn->property("titleColour").value<QColor>(), QColor("#FF8D31"));
    QCOMPARE(live->views()->classNameLabel->text(), QStringLiteral("阅读拓展班"));
    QCOMPARE(live->views()->IDBtn->text(), QStringLiteral("8801/100231"));
    // The share strip repeats the class name and the clock as rich text. The "pre" style keeps the
    // four spaces between them, which would otherwise collapse into one.
    QCOMPARE(live->views()->shareSelfTitleLabel->text(),
             QStringLiteral("<span style=\"white-space:pre\">阅读拓展班    <span style=\"color:#ff8d31\">"
                            "即将开课：01:29</span></span>"));
}

// The end lies 3000 s, or 50 minutes, after the start used in the test above. From that moment the
// caption changes to the overrun, counts up from zero and turns red.
void TestLiveTopBar::theOverrunClock() {
    LiveClassFixture f;
    JK_LiveModelPtr model = LiveClassFixture::classModel(2);
    f.serverTime = 1718419800000; // the scheduled end
    auto live = f.open(model, false);
    // The last digit is left open, so 00:00 to 00:09 pass however long the window takes to open.
    QTRY_VERIFY_WITH_TIMEOUT(live->views()->timeBtn->text().startsWith(QStringLiteral("拖堂时间：00:0")),
                             3000);
    QCOMPARE(live->views()->timeBtn->property("titleColour").value<QColor>(), QColor(0xFF, 0x3B, 0x30));
}

// The service's time is read as the nearest integer it can be, and the clock goes on from it.
void TestLiveTopBar::aServerTimeBeyondEveryInteger() {
    LiveClassFixture f;
    // 1e300 is a valid JSON number but far above the qint64 maximum of about 9.22e18, and
    // converting such a double directly is undefined in C++.
    f.server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::json(R"({"code":200,"data":1e300,"msg":"ok"})");
    });
    auto live = f.open(LiveClassFixture::classModel(2), false);
    QTRY_VERIFY(live->classClock()->timer());
    // The limit is a little below the qint64 maximum, which leaves room to add the time that
    // passes afterwards.
    QCOMPARE(live->state().enterClassTime, qint64(9.2e18));
    QTRY_VERIFY_WITH_TIMEOUT(live->views()->timeBtn->text().startsWith(QStringLiteral("拖堂时间：")), 3000);
}

void TestLiveTopBar::noServerTimeNoClock() {
    LiveClassFixture f;
    // The HTTP exchange itself succeeds; the failure is in the body, with code 500 and null data.
    f.server.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::json(R"({"code":500,"data":null,"msg":"无需提示"})");
    });
    auto live = f.open(LiveClassFixture::classModel(2), false);
    QTRY_VERIFY(!f.server.requests().isEmpty());
    // Longer than one second, so a clock that had started would have ticked and replaced the
    // dashes.
    QTest::qWait(1300);
    QVERIFY(!live->classClock()->timer());
    QCOMPARE(live->views()->timeBtn->text(), QStringLiteral("即将开课：--:--"));
}

// What an assistive tool reads in the top bar is what the captions show, each saying what it is.
void TestLiveTopBar::captionsAreReadAsTheyShow() {
    LiveClassFixture f;
    f.serverTime = 1718416800000 - 90500; // 90.5 s before the start
    auto live = f.open(LiveClassFixture::classModel(2));
    f.seams->teacherLeave(false);
    QWidget* window = live->window();
    // Searches the tree anew on each call, so a QTRY around it sees the element as it is at that
    // poll.
    const auto nameOf = [window](const QString& what) {
        return AccessibleTree::name(describedAs(window, what));
    };

    QTRY_COMPARE(nameOf(QStringLiteral("房间号和学生号")), QStringLiteral("8801/100231"));
    QVERIFY(AccessibleTree::find(window, QStringLiteral("8801/100231")));

    // The class clock: read as it shows, and announced as it goes on.
    QTRY_VERIFY_WITH_TIMEOUT(nameOf(QStringLiteral("上课时间")).startsWith(QStringLiteral("即将开课：01:")),
                             3000);
    const QString shown = nameOf(QStringLiteral("上课时间"));
    QTRY_VERIFY_WITH_TIMEOUT(nameOf(QStringLiteral("上课时间")) != shown, 3000);

    // The delay: a figure with its unit, an unusable network as it is said.
    f.seams->network(QStringLiteral("99"));
    QTRY_COMPARE(nameOf(QStringLiteral("网络延迟")), QStringLiteral("99ms"));
    f.seams->network(QStringLiteral("不可用"));
    QTRY_COMPARE(nameOf(QStringLiteral("网络延迟")), QStringLiteral("不可用"));

    // The hand: "举手中" while it is up, "举手" again after.
    QAccessibleInterface* hand = describedAs(window, QStringLiteral("举手"));
    QVERIFY(hand);
    QCOMPARE(AccessibleTree::name(hand), QStringLiteral("举手"));
    QTRY_VERIFY(!hand->state().disabled);    // the teacher is there
    QVERIFY(AccessibleTree::activate(hand)); // an animated click
    QTRY_COMPARE(AccessibleTree::name(describedAs(window, QStringLiteral("举手"))), QStringLiteral("举手中"));
    QTRY_COMPARE(AccessibleTree::name(describedAs(window, QStringLiteral("举手"))), QStringLiteral("举手"));
}

QTEST_MAIN(TestLiveTopBar)
#include "tst_livetopbar.moc"
