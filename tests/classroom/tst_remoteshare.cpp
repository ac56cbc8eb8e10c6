/*
 * Opens a class window through LiveClassFixture and checks how a remote screen share changes it.
 * Share events go in through f.seams->share and the teacher's commands through f.command; the
 * results are read from the class state, the widgets and the recorded stage and engine calls. A
 * start is partly delayed, so its views and engine calls are awaited with the QTRY macros, whereas
 * a stop is checked at once.
 */
#include "LiveClassFixture.h"
#include "chat/JK_LiveChatWiring.h"
#include "classroom/LiveLayoutChange.h"
#include "classroom/LiveRemoteShare.h"
#include "classroom/LiveWindowView.h"
#include "core/Singleton.h"
#include "platform/NotificationCenter.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestRemoteShare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theTeachersShare_data();
    void theTeachersShare();
    void aClassmatesShareFollowsTheTeacher();
    void aClassmateNamedShareIsAClassmate();
    void aStopRightAfterTheStartCancelsIt();
    void theTeacherSharesTheWholeScreen();
    void theTeachersShareInLayout4HidesTheChatPanel();
    void wholeSharingEndHidesTheShare();
    void nothingCoversTheBoardAfterAShare_data();
    void nothingCoversTheBoardAfterAShare();
    void theShareFollowsTheWindowsSize_data();
    void theShareFollowsTheWindowsSize();
};

namespace {

// What is on top in the middle of the board, when it is not the board itself.
QWidget* coverOfTheBoard(JK_LiveWindowController& live) {
    QWidget* board = live.boardView()->view();
    QWidget* window = live.window();
    // childAt finds the deepest visible child at a point in window coordinates, so the board's
    // centre is mapped first, and a hidden share view is not reported.
    QWidget* top = window->childAt(board->mapTo(window, board->rect().center()));
    // A widget inside the board still counts as the board. With no child at that point, top is
    // null and so is the answer.
    return top == board || board->isAncestorOf(top) ? nullptr : top;
}

} // namespace

// The same teacher shares under two ids: the plain one is expected on stream 2, the one with the
// share_ prefix on stream 1.
void TestRemoteShare::theTeachersShare_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("stream");
    QTest::newRow("the teacher's sub stream") << "t_50012" << 2;
    QTest::newRow("the teacher's screen user") << "share_t_50012" << 1;
}

void TestRemoteShare::theTeachersShare() {
    QFETCH(QString, id);
    QFETCH(int, stream);
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    live->maxsizeClilck();
    // The class opens in layout 2, so asking for 4 here makes the restored layout distinguishable
    // from both the opening one and the share's own layout 3.
    f.command("layoutMode", "4");
    f.command("mainSpeakerId", "t_50012");
    LiveRemoteShare* share = live->remoteShare();
    QWidget* view = live->views()->screenShareView();
    f.seams->clear();

    f.seams->share(true, id);
    QVERIFY(live->state().isScreenShare);
    QCOMPARE(live->state().shareUserId, id);
    QVERIFY(!live->state().isShareStudent);
    QTRY_VERIFY(share->screenShareNoticeView());
    QTRY_VERIFY(f.engineCalls().contains(QStringLiteral("attachRemoteVideo %1 %2").arg(id).arg(stream)));
    QVERIFY(f.engineCalls().contains(QStringLiteral("setRemoteVideoFitMode %1 %2 1").arg(id).arg(stream)));
    // Layout 3 meanwhile, without touching what the teacher asked for last.
    QCOMPARE(live->state().type, qint64(3));
    QCOMPARE(live->state().lastType, qint64(4));
    QCOMPARE(live->state().lastLayoutModel.state(), QStringLiteral("4"));
    QVERIFY(view->isVisible());
    QCOMPARE(view->parentWidget(), live->views()->backView);
    QVERIFY(share->screenShareNoticeView()->isVisible());
    QVERIFY(!share->shareTitleLabel()->isVisible());
    // Over the board (1280 x 576 under the stage strip, in the class area).
    QCOMPARE(view->geometry(), QRect(0, 25 + 119, 1280, 576));
    // The label is polled because it must be caught while it shows exactly one second.
    QTRY_COMPARE(share->shareTimeLable()->text(), QStringLiteral("00:00:01"));

    f.seams->clear();
    f.seams->share(false, id);
    // From here nothing is awaited: the stop must have removed the timer and the labels and put
    // layout 4 back before share() returns.
    QVERIFY(!live->state().isScreenShare);
    QVERIFY(!share->screenShareTimer());
    QCOMPARE(live->state().type, qint64(4));
    QVERIFY(f.seams->has("stage setImModel mainSpeakerId t_50012"));
    QVERIFY(f.seams->has("stage setNStudentId"));
    QVERIFY(f.engineCalls().contains(QStringLiteral("detachRemoteVideo %1 %2").arg(id).arg(stream)));
    QVERIFY(!share->screenShareNoticeView());
    QVERIFY(!share->shareTitleLabel());
    QVERIFY(view->parentWidget() != live->views()->backView);
}

// A classmate's share starts hidden and is shown only while the teacher has follow switched on.
// The title label exists before that, with the classmate's name in it, and the layout stays at 2.
void TestRemoteShare::aClassmatesShareFollowsTheTeacher() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    LiveRemoteShare* share = live->remoteShare();
    f.seams->share(true, "100301");
    QVERIFY(live->state().isShareStudent);
    QTRY_VERIFY(share->shareTitleLabel());
    QCOMPARE(share->shareTitleLabel()->accessibleName(), QStringLiteral("正在观看陈可欣的屏幕"));
    // Not followed: hidden, no layout change, no notice.
    QVERIFY(!share->isShareViewShown());
    QVERIFY(!live->views()->screenShareView()->isVisible());
    QCOMPARE(live->state().type, qint64(2));
    QVERIFY(!share->screenShareNoticeView()->isVisible());

    f.command("students_share", "true", "view_follow");
    QVERIFY(live->state().viewFollow);
    // Follow is kept in two places, the class state and the shared Singleton, and the command must
    // set both.
    QVERIFY(Singleton::defaultSingleton()->isFollow());
    // No event has been processed since the command, so this shows that the view appears in a
    // delayed step and not directly.
    QVERIFY(!live->views()->screenShareView()->isVisible());
    QTRY_VERIFY(live->views()->screenShareView()->isVisible());
    QVERIFY(share->shareTitleLabel()->isVisible());
    QVERIFY(!share->screenShareNoticeView()->isVisible());

    f.command("students_share", "no", "view_follow");
    QTRY_VERIFY(!live->views()->screenShareView()->isVisible());
    QVERIFY(!Singleton::defaultSingleton()->isFollow());

    // A classmate's stop still re-applies the teacher's layout and main speaker.
    f.seams->clear();
    f.seams->share(false, "100301");
    QVERIFY(f.seams->has("stage setImModel layoutMode 2"));
    QVERIFY(f.seams->has("stage setImModel mainSpeakerId t_50012"));
}

// The id begins with share but is not the teacher's id behind share_, so a plain prefix test would
// wrongly choose stream 1 and layout 3. The title is checked with isVisibleTo because the view
// itself is hidden without follow, which makes isVisible false for any label inside it.
void TestRemoteShare::aClassmateNamedShareIsAClassmate() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    f.seams->share(true, "sharecat");
    QTRY_VERIFY(f.engineCalls().contains("attachRemoteVideo sharecat 2"));
    QCOMPARE(live->state().type, qint64(2));
    QVERIFY(live->state().isShareStudent);
    // No roster entry: no title.
    QVERIFY(!live->remoteShare()->shareTitleLabel()->isVisibleTo(live->views()->screenShareView()));
}

void TestRemoteShare::aStopRightAfterTheStartCancelsIt() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    f.seams->share(true, "t_50012");
    f.seams->share(false, "t_50012");
    // Waiting five times the follow-up delay gives a start that was not cancelled the time to run.
    // A fixed wait is needed, since polling for something that must not happen would succeed at
    // once.
    QTest::qWait(LiveClassFixture::shortDelays().layoutFollowUp * 5);
    QVERIFY(!f.engineCalls().contains("attachRemoteVideo t_50012 2"));
    QVERIFY(!live->remoteShare()->screenShareNoticeView());
    QVERIFY(!live->remoteShare()->screenShareTimer());
    QCOMPARE(live->state().type, qint64(2));
}

void TestRemoteShare::theTeacherSharesTheWholeScreen() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    live->maxsizeClilck();
    f.seams->share(true, "100301");
    QTRY_VERIFY(live->remoteShare()->shareTitleLabel());
    // Without teacher_share the view covers 930 of the 1280 pixels of width; "yes" widens it to
    // the full class area and leaves the height alone.
    QCOMPARE(live->views()->screenShareView()->geometry(), QRect(0, 25, 930, 695));
    f.command("teacher_share", "yes");
    QVERIFY(live->state().teacher_share);
    QCOMPARE(live->views()->screenShareView()->geometry(), QRect(0, 25, 1280, 695));
    // Only "yes" itself.
    f.command("teacher_share", "YES");
    QVERIFY(!live->state().teacher_share);
    QCOMPARE(live->views()->screenShareView()->geometry(), QRect(0, 25, 930, 695));
}

void TestRemoteShare::theTeachersShareInLayout4HidesTheChatPanel() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(4));
    QPointer<QWidget> panel = live->chatPanel();
    QVERIFY(panel && panel->isVisible());
    // A classmate's share leaves the chat where it is, on top of the share view.
    f.seams->share(true, "100301");
    QTRY_VERIFY(live->remoteShare()->shareTitleLabel());
    QVERIFY(panel->isVisible());
    const QObjectList order = live->views()->backView->children();
    // Siblings are stacked in the order of children(), so the one with the later index is on top.
    QVERIFY(order.indexOf(panel) > order.indexOf(live->views()->screenShareView()));
    f.seams->share(false, "100301");
    f.command("layoutMode", "4");
    f.seams->share(true, "t_50012");
    // The teacher's share switches to layout 3: the chat is away; back in 4 after the stop.
    QTRY_COMPARE(live->state().type, qint64(3));
    QVERIFY(panel->isHidden());
    f.seams->share(false, "t_50012");
    QCOMPARE(live->state().type, qint64(4));
    QVERIFY(panel->isVisible());
    QVERIFY(!live->chat()->isChatVCHidden());
}

void TestRemoteShare::wholeSharingEndHidesTheShare() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    f.seams->share(true, "t_50012");
    QTRY_VERIFY(live->remoteShare()->screenShareNoticeView());
    // The state is empty, so the module alone ends the share. No share(false) is sent, which means
    // the clean-up checked below comes from this command.
    f.command("students_share", "", "wholeSharingEnd");
    // The end of every share also takes the shown share's views out of the window.
    QVERIFY(!live->views()->screenShareView()->isVisible());
    QVERIFY(!live->remoteShare()->screenShareNoticeView());
    QVERIFY(!live->remoteShare()->isShareViewShown());
}

void TestRemoteShare::nothingCoversTheBoardAfterAShare_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("the teacher's share") << "t_50012";
    QTest::newRow("a followed classmate's share") << "100301";
}

void TestRemoteShare::nothingCoversTheBoardAfterAShare() {
    QFETCH(QString, id);
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    LiveRemoteShare* share = live->remoteShare();
    QWidget* view = live->views()->screenShareView();
    f.command("students_share", "true", "view_follow");
    QTRY_VERIFY(Singleton::defaultSingleton()->isFollow());
    f.seams->share(true, id);
    QTRY_VERIFY(f.engineCalls().contains(QStringLiteral("attachRemoteVideo %1 2").arg(id)));
    QTRY_VERIFY(view->isVisible());
    // This proves that the helper does notice the share; otherwise the check for no cover after
    // the stop could pass without meaning.
    QWidget* cover = coverOfTheBoard(*live);
    QVERIFY(cover == view || view->isAncestorOf(cover));
    f.seams->share(false, id);
    QVERIFY(!coverOfTheBoard(*live));

    // The teacher's follow and share commands after the end bring no empty share view back.
    f.command("students_share", "true", "view_follow");
    // isShareViewShown becomes true although no share runs and the view stays invisible, so it
    // must not be read as proof that a share is on screen. Waiting for it also makes sure the
    // delayed follow step has run before the view is checked.
    QTRY_VERIFY(share->isShareViewShown());
    QVERIFY(!view->isVisible());
    for (const QString& state : {QStringLiteral("no"), QStringLiteral("yes")}) {
        f.command("teacher_share", state);
        QCOMPARE(live->state().teacher_share, state == QLatin1String("yes"));
        QVERIFY2(!view->isVisible(), qPrintable(state));
        QVERIFY2(!coverOfTheBoard(*live), qPrintable(state));
    }

    // The next share is seen again.
    f.command("teacher_share", "no");
    f.seams->share(true, id);
    QTRY_VERIFY(view->isVisible());
    QWidget* again = coverOfTheBoard(*live);
    QVERIFY(again == view || view->isAncestorOf(again));
}

void TestRemoteShare::theShareFollowsTheWindowsSize_data() {
    QTest::addColumn<QString>("wholeScreen");
    QTest::newRow("over the board") << "no";
    QTest::newRow("over the class area") << "yes";
}

void TestRemoteShare::theShareFollowsTheWindowsSize() {
    QFETCH(QString, wholeScreen);
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    QWidget* view = live->views()->screenShareView();
    f.seams->share(true, "t_50012");
    QTRY_VERIFY(live->remoteShare()->screenShareNoticeView());
    f.command("teacher_share", wholeScreen);
    const bool whole = wholeScreen == QLatin1String("yes");
    // Computed anew at each call, since both frames depend on the current window size; a stored
    // rectangle would be out of date after the first resize.
    const auto frame = [&] {
        return (whole ? live->layoutChange()->backgroundFrame()
                      : live->layoutChange()->boardFrameInBackView())
            .toRect();
    };
    const QRect before = view->geometry();
    QCOMPARE(before, frame());
    // Larger and back (the maximise button, leaving full screen): the share covers what it covered,
    // not the old size's place with the board showing beside it.
    live->maxsizeClilck();
    // Without a real change of frame the next comparison would prove nothing.
    QVERIFY(frame() != before);
    QCOMPARE(view->geometry(), frame());
    live->maxsizeClilck();
    QCOMPARE(view->geometry(), before);
    // Dragged larger at an edge: the application tells the class window of every resize.
    live->window()->resize(live->window()->size() + QSize(200, 100));
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("changeWindow1"));
    QVERIFY(frame() != before);
    QCOMPARE(view->geometry(), frame());
}

// QTEST_MAIN creates a full QApplication, which the widgets need.
QTEST_MAIN(TestRemoteShare)
#include "tst_remoteshare.moc"
