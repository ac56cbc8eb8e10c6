// End to end: a live class against the sandbox, Prosody and the scripted teacher. The student signs
// in through the sign-in view, presses the enter button of the lesson in progress, passes the
// pre-class check and sees the teacher's picture; the teacher (dolmesk-teacher, steered line by
// line) goes through every layout and the other commands, shares its screen, asks for the student's
// screen and the student's state and devices, chats and draws; the student raises a hand and chats
// back; the teacher removes the student, the home window comes back with the notice, and the engine's
// log file reaches the sandbox's object store. The student enters again and the application quits in
// the class: the teacher sees the student go.
#include "SandboxClassFixture.h"
#include "SandboxProcess.h"
#include "TeacherProcess.h"
#include "chat/JK_ChatViewController.h"
#include "chat/JK_ChatWindowController.h"
#include "chat/JK_LiveChatWiring.h"
#include "classroom/JK_AlertWindowController.h"
#include "classroom/JK_LiveWindowController.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveOwnShare.h"
#include "classroom/LiveRemoteShare.h"
#include "classroom/LiveWindowView.h"
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/SceneBoard.h"
#include "cloud/rtc/RtcEngine.h"
#include "cloud/rtc/RtcVideoView.h"
#include "core/AppDelegate.h"
#include "core/BaseWindow.h"
#include "core/MaskView.h"
#include "core/Singleton.h"
#include "devicecheck/JK_LiveDeviceTestWindowController.h"
#include "home/JK_HomeWindowController.h"
#include "schedule/ElidedLabel.h"
#include "schedule/JK_ClassEntryRoad.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "schedule/JK_NewClassScheduleCollectionViewItem.h"
#include "schedule/SectionedItemList.h"
#include "signin/JK_LoginViewController.h"
#include "stage/JK_StudentCameraView.h"
#include "stage/JK_TRTCView.h"
#include "whiteboard/JK_BoardView.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

constexpr int kWait = SandboxClassFixture::kWait;

} // namespace

class TestClassroomEnd2End : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aLessonFromEnterToRemoval();
    void aQuitDuringTheClass();

private:
    void teach(const QString& line) { m_class.teach(line); }
    QString takeTeacherLine(const QString& prefix) { return m_class.takeTeacherLine(prefix); }
    JK_TRTCView* stage() const;
    JK_StudentCameraView* tileOf(const QString& id) const;
    QStringList chatTexts() const;

    SandboxClassFixture m_class;
    QPointer<JK_LiveWindowController> m_live;
    QPointer<JK_HomeWindowController> m_home;
    QString m_teacherId;
    QString m_student;
    bool m_removed = false;
};

void TestClassroomEnd2End::initTestCase() {
    QString skip;
    m_class.start(&skip);
    if (!skip.isEmpty()) {
        QSKIP(qPrintable(skip));
    }
    m_teacherId = m_class.teacherId();
    m_student = m_class.student();
}

void TestClassroomEnd2End::cleanupTestCase() {
    m_class.stop();
}

JK_TRTCView* TestClassroomEnd2End::stage() const {
    return m_live && m_live->TRTCCustomView() ? qobject_cast<JK_TRTCView*>(m_live->TRTCCustomView()->view())
                                              : nullptr;
}

JK_StudentCameraView* TestClassroomEnd2End::tileOf(const QString& id) const {
    if (JK_TRTCView* s = stage()) {
        for (JK_StudentCameraView* tile : s->StudentCameraArray()) {
            if (tile->model().studentID() == id) {
                return tile;
            }
        }
    }
    return nullptr;
}

QStringList TestClassroomEnd2End::chatTexts() const {
    QStringList texts;
    JK_LiveChatWiring* chat = m_live ? m_live->chat() : nullptr;
    JK_ChatViewController* panel = nullptr;
    if (chat) {
        panel = chat->chatVC();
        if (!panel && chat->chatWindowController()) {
            panel = chat->chatWindowController()->chatVC();
        }
    }
    if (panel) {
        for (const auto& message : panel->historyMessageArray()) {
            texts << message->text;
        }
    }
    return texts;
}

void TestClassroomEnd2End::aLessonFromEnterToRemoval() {
    // Signed in, the schedule shows the lesson in progress.
    m_class.signIn();
    QVERIFY(!QTest::currentTestFailed());
    JK_HomeWindowController* home = m_class.home();
    m_home = home;
    m_class.enterTheLesson();
    QVERIFY(!QTest::currentTestFailed());
    m_live = m_class.live();
    auto* page = qobject_cast<JK_MyScheduleViewController*>(home->myScheduleVC());

    // In class: the teacher sees the student come in and gets its device report; the student sees
    // the teacher's moving picture in a tile, and can raise a hand.
    QVERIFY(!takeTeacherLine(QStringLiteral("IN %1").arg(m_student)).isEmpty());
    const QString report = takeTeacherLine(QStringLiteral("REPORT %1 ").arg(m_student));
    QVERIFY2(report.contains(QStringLiteral("Mac学生客户端")), qPrintable(report));
    QTRY_VERIFY_WITH_TIMEOUT(stage() && stage()->teacherInRoom(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(tileOf(m_teacherId) && tileOf(m_teacherId)->findChild<RtcVideoView*>() &&
                                 tileOf(m_teacherId)->findChild<RtcVideoView*>()->picturesShown() >= 3,
                             kWait);
    QTRY_VERIFY_WITH_TIMEOUT(m_live->views()->handBtn->isEnabled(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(m_live->views()->wifiStatusBtn->text().endsWith(QStringLiteral("ms")), kWait);

    // Every layout.
    const struct {
        const char* value;
        qint64 type;
    } layouts[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 1}};
    for (const auto& layout : layouts) {
        teach(QStringLiteral("layout %1").arg(QLatin1String(layout.value)));
        QTRY_COMPARE(m_live->state().type, layout.type);
        QCOMPARE(stage()->type(), QString::fromLatin1(layout.value).toLongLong());
        QCOMPARE(m_live->boardView()->view()->isVisible(), layout.type != 1);
        QCOMPARE(m_live->chatPanel() && m_live->chatPanel()->isVisible(), layout.type == 4);
    }
    // The main speaker, in layout 5: the student in the main tile, then the teacher again.
    teach(QStringLiteral("speaker %1").arg(m_student));
    QTRY_COMPARE(stage()->mainSpeakerUserID(), m_student);
    teach(QStringLiteral("speaker %1").arg(m_teacherId));
    QTRY_COMPARE(stage()->mainSpeakerUserID(), m_teacherId);

    // Microphone, camera and a cup for the student.
    JK_StudentCameraView* own = tileOf(m_student);
    QVERIFY(own);
    teach(QStringLiteral("mic %1 1").arg(m_student));
    QTRY_VERIFY(!own->isCloseMic());
    teach(QStringLiteral("mic %1 0").arg(m_student));
    QTRY_VERIFY(own->isCloseMic());
    teach(QStringLiteral("camera %1 0").arg(m_student));
    QTRY_COMPARE(own->model().type(), JK_EnterLiveRoomStudentModel::kCameraOff);
    teach(QStringLiteral("camera %1 1").arg(m_student));
    QTRY_COMPARE(own->model().type(), JK_EnterLiveRoomStudentModel::kVideo);
    std::shared_ptr<JKHomeCourseStudentListModel> me;
    for (const auto& entry : m_live->studentListArray()) {
        if (entry->studentID() == m_student) {
            me = entry;
        }
    }
    QVERIFY(me);
    const qint64 cups = me->cupCount();
    teach(QStringLiteral("cup %1").arg(m_student));
    QTRY_COMPARE(me->cupCount(), cups + 1);

    // Drawing and hand permission, fast mode, following a share.
    teach(QStringLiteral("layout 2"));
    QTRY_COMPARE(m_live->state().type, qint64(2));
    auto* board = qobject_cast<JK_BoardView*>(m_live->boardView()->view());
    QVERIFY(board);
    teach(QStringLiteral("paint 1"));
    QTRY_VERIFY(board->isDrawEnable());
    QVERIFY(m_live->model()->openPainting());
    teach(QStringLiteral("hands 0"));
    QTRY_VERIFY(!m_live->views()->handBtn->isEnabled());
    teach(QStringLiteral("hands 1"));
    QTRY_VERIFY(m_live->views()->handBtn->isEnabled());
    teach(QStringLiteral("fast 1"));
    QTRY_VERIFY(m_live->views()->rapidModeView->isVisible());
    QVERIFY(m_live->model()->openRapidMode());
    teach(QStringLiteral("fast 0"));
    QTRY_VERIFY(!m_live->views()->rapidModeView->isVisible());
    teach(QStringLiteral("follow 1"));
    QTRY_VERIFY(m_live->state().viewFollow);
    QVERIFY(Singleton::defaultSingleton()->isFollow());

    // The teacher's screen: layout 3 while it lasts, its picture in the share view.
    m_class.teacher().write(QStringLiteral("share start"));
    QTRY_VERIFY_WITH_TIMEOUT(m_live->state().isScreenShare, kWait);
    QTRY_COMPARE(m_live->state().type, qint64(3));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_live->views()->screenShareView()->findChild<RtcVideoView*>() &&
            !m_live->views()->screenShareView()->findChild<RtcVideoView*>()->picture().isNull(),
        kWait);
    m_class.teacher().write(QStringLiteral("share stop"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_live->state().isScreenShare, kWait);
    QTRY_COMPARE(m_live->state().type, qint64(2));

    // A share request, refused; the state and device queries, answered.
    teach(QStringLiteral("share request"));
    QTRY_VERIFY(m_live->ownShare()->isShareRequestShown());
    QTest::mouseClick(m_live->ownShare()->refuseButton(), Qt::LeftButton);
    QCOMPARE(takeTeacherLine(QStringLiteral("SHARE ")), QStringLiteral("SHARE %1 no").arg(m_student));
    QVERIFY(!m_live->ownShare()->isShareRequestShown());
    // (The answers may come before the teacher's own line about the question.)
    m_class.teacher().write(QStringLiteral("query"));
    QCOMPARE(takeTeacherLine(QStringLiteral("STATE ")), QStringLiteral("STATE %1").arg(m_student));
    m_class.teacher().write(QStringLiteral("device"));
    QVERIFY(!takeTeacherLine(QStringLiteral("REPORT %1 ").arg(m_student)).isEmpty());

    // A raised hand.
    QTest::mouseClick(m_live->views()->handBtn, Qt::LeftButton);
    QCOMPARE(takeTeacherLine(QStringLiteral("HAND ")), QStringLiteral("HAND %1").arg(m_student));
    QVERIFY(!m_live->views()->handBtn->isEnabled());

    // The chat, both ways, in the floating chat window.
    QTest::mouseClick(m_live->views()->messageBtn, Qt::LeftButton);
    QTRY_VERIFY(m_live->chat()->chatWindowController() &&
                m_live->chat()->chatWindowController()->window()->isVisible());
    m_class.teacher().write(QStringLiteral("say 请大家打开课本"));
    QTRY_VERIFY_WITH_TIMEOUT(chatTexts().contains(QStringLiteral("请大家打开课本")), kWait);
    JK_ChatViewController* chat = m_live->chat()->chatWindowController()->chatVC();
    chat->msgTextFeild()->setText(QStringLiteral("老师好"));
    QTest::mouseClick(chat->sendMessageBtn(), Qt::LeftButton);
    QCOMPARE(takeTeacherLine(QStringLiteral("CHAT %1 ").arg(m_student)),
             QStringLiteral("CHAT %1 老师好").arg(m_student));

    // A stroke of the teacher on the student's board.
    auto* whiteboard = dynamic_cast<SceneBoard*>(board->boardController());
    QVERIFY(whiteboard);
    QTRY_VERIFY_WITH_TIMEOUT(whiteboard->isHistorySynced(), kWait);
    const QString file = whiteboard->currentFileId();
    const BoardPage* drawnOn = whiteboard->document()->findPage(file, whiteboard->pageInfo(file).pageIndex);
    QVERIFY(drawnOn);
    const int before = drawnOn->size();
    m_class.teacher().write(QStringLiteral("draw stroke"));
    QTRY_COMPARE_WITH_TIMEOUT(drawnOn->size(), before + 1, kWait);
    QCOMPARE(drawnOn->elements().last().kind, BoardElement::Stroke);

    // Removed by the teacher: the class window goes, the home window comes back with the notice, and
    // the engine's log file goes to the object store.
    m_class.teacher().write(QStringLiteral("remove %1").arg(m_student));
    QTRY_VERIFY_WITH_TIMEOUT(!m_live->window()->isVisible(), kWait);
    QVERIFY(!takeTeacherLine(QStringLiteral("OUT %1").arg(m_student)).isEmpty());
    QTRY_VERIFY(home->window()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(page->classEntry()->alertWC() &&
                                 page->classEntry()->alertWC()->isWindowLoaded() &&
                                 page->classEntry()->alertWC()->window()->isVisible(),
                             kWait);
    QCOMPARE(page->classEntry()->alertWC()->title(), QStringLiteral("您已被老师移出课堂"));
    m_removed = true;
    QString stored;
    // (The sandbox's own wait for a line would stop this test's event loop, and the upload with it.)
    const bool uploaded = QTest::qWaitFor(
        [&] {
            return !(stored = m_class.sandbox().takeLine(QStringLiteral("STORED logfile/"), 0)).isEmpty();
        },
        kWait);
    QVERIFY2(uploaded, qPrintable(m_class.sandbox().lines().join(QLatin1Char('\n'))));
    QVERIFY2(stored.contains(QStringLiteral(".xlog ")), qPrintable(stored));
}

void TestClassroomEnd2End::aQuitDuringTheClass() {
    if (!m_home || !m_removed) {
        QSKIP("the first class did not get to its end");
    }
    // The removal's notice is dismissed; the same lesson is entered again.
    auto* page = qobject_cast<JK_MyScheduleViewController*>(m_home->myScheduleVC());
    if (JK_AlertWindowController* notice = page->classEntry()->alertWC();
        notice && notice->window()->isVisible()) {
        QTest::mouseClick(notice->sureBtn(), Qt::LeftButton);
    }
    m_class.enterTheLesson();
    QVERIFY(!QTest::currentTestFailed());
    m_live = m_class.live();
    QVERIFY(!takeTeacherLine(QStringLiteral("IN %1").arg(m_student)).isEmpty());

    // The application quits (as after SIGTERM, once its event loop is over): the class leaves the
    // room and logs out before the quit is over, and the teacher sees the student go.
    QElapsedTimer clock;
    clock.start();
    AppDelegate delegate;
    delegate.applicationWillTerminate();
    const qint64 farewell = clock.elapsed();
    QVERIFY(m_live->leaving()->hasLeft());
    QVERIFY(!takeTeacherLine(QStringLiteral("OUT %1").arg(m_student)).isEmpty());
    qInfo("quit: farewell over after %lld ms, the teacher saw the student go after %lld ms", farewell,
          clock.elapsed());
}

QTEST_MAIN(TestClassroomEnd2End)
#include "tst_classroomend2end.moc"
