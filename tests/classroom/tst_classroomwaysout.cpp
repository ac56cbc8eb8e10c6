// End to end: every way out of a live class against the sandbox, Prosody, Janus and the scripted
// teacher. One class per way out: the student enters the lesson in progress, the teacher sees the
// student in the room and in the class's chat and board groups; then the way out is taken for real,
// and the teacher sees the student leave the room and both groups at once, the engine's camera
// and microphone (and the sound server's recording of this process) stop, and a window of the
// program is on screen: the home window, or the sign-in view when the service ended the session.
#include "SandboxClassFixture.h"
#include "SandboxClient.h"
#include "SandboxProcess.h"
#include "TeacherProcess.h"
#include "classroom/JK_AlertWindowController.h"
#include "classroom/JK_LiveWindowController.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveWindowView.h"
#include "cloud/im/XmppImClient.h"
#include "cloud/rtc/JanusRtcEngine.h"
#include "cloud/rtc/devices/RtcLocalCapture.h"
#include "home/JK_HomeWindowController.h"
#include "schedule/JK_ClassEntryRoad.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "signin/JK_LoginViewController.h"
#include "stage/JK_TRTCView.h"
#include "support/WindowManager.h"

#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

constexpr int kWait = SandboxClassFixture::kWait;
// The teacher sees a student who leaves go at once, not after the server's time-out (tens of
// seconds, or never while this process keeps its connections). Each delay is printed: about
// 0.1-1.1 s on an 8-core machine; the bound leaves room for a loaded machine.
constexpr qint64 kSeenWithinMs = 5000;

// The sound server's recordings (source outputs) of this process; -1 when it cannot be asked.
int recordingsOfThisProcess() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")});
    if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0) {
        return -1;
    }
    const QString mine =
        QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid());
    return int(QString::fromUtf8(pactl.readAllStandardOutput()).count(mine));
}

} // namespace

class TestClassroomWaysOut : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyWayOutEndsTheClassForTheTeacher_data();
    void everyWayOutEndsTheClassForTheTeacher();

private:
    // Signed in with the home window in front, no notice of an earlier class over it.
    void toTheHome();
    // The class is entered; the teacher sees the student in the room and in both groups, and the
    // student's camera and microphone are on.
    void enterAndBeSeen();
    // The way out; *from is when it was taken (the teacher's clock).
    void takeTheWayOut(const QString& way, qint64* from);
    // The teacher's line with this prefix since `mark`, within kSeenWithinMs of `from`.
    void seenInTime(qsizetype mark, const QString& prefix, qint64 from);
    JK_TRTCView* stage() const;

    SandboxClassFixture m_class;
    QPointer<RtcLocalCapture> m_capture;
};

void TestClassroomWaysOut::initTestCase() {
    QString skip;
    m_class.start(&skip);
    if (!skip.isEmpty()) {
        QSKIP(qPrintable(skip));
    }
}

void TestClassroomWaysOut::cleanupTestCase() {
    m_class.stop();
}

JK_TRTCView* TestClassroomWaysOut::stage() const {
    JK_LiveWindowController* live = m_class.live();
    return live && live->TRTCCustomView() ? qobject_cast<JK_TRTCView*>(live->TRTCCustomView()->view())
                                          : nullptr;
}

void TestClassroomWaysOut::toTheHome() {
    if (!m_class.home() || !m_class.home()->window()->isVisible()) {
        m_class.signIn();
        return;
    }
    auto* page = qobject_cast<JK_MyScheduleViewController*>(m_class.home()->myScheduleVC());
    QVERIFY(page);
    if (JK_AlertWindowController* notice = page->classEntry()->alertWC();
        notice && notice->isWindowLoaded() && notice->window()->isVisible()) {
        QTest::mouseClick(notice->sureBtn(), Qt::LeftButton);
    }
}

void TestClassroomWaysOut::enterAndBeSeen() {
    TeacherProcess& teacher = m_class.teacher();
    const qsizetype mark = teacher.lineCount();
    m_class.enterTheLesson();
    if (QTest::currentTestFailed()) {
        return;
    }
    const QString& student = m_class.student();
    for (const QString& line :
         {QStringLiteral("IN %1"), QStringLiteral("GROUP chat IN %1"), QStringLiteral("GROUP board IN %1")}) {
        QVERIFY2(teacher.arrivalOf(mark, line.arg(student), kWait) >= 0, qPrintable(teacher.output()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(stage() && stage()->teacherInRoom(), kWait);
    auto* engine = dynamic_cast<JanusRtcEngine*>(RtcEngine::currentInstance());
    QVERIFY(engine);
    m_capture = engine->localCapture();
    QTRY_VERIFY_WITH_TIMEOUT(m_capture->cameraStarted() && m_capture->microphoneStarted(), kWait);
    const int recordings = recordingsOfThisProcess();
    qInfo("the sound server's recordings of this process: %d", recordings);
    if (recordings >= 0) {
        QTRY_VERIFY_WITH_TIMEOUT(recordingsOfThisProcess() > 0, kWait);
    }
}

void TestClassroomWaysOut::takeTheWayOut(const QString& way, qint64* from) {
    QPointer<JK_LiveWindowController> live = m_class.live();
    TeacherProcess& teacher = m_class.teacher();
    if (way == QLatin1String("window manager")) {
        // The close of the live window's title bar (Alt+F4), confirmed in the exit confirmation.
        WindowManager::close(live->window());
        QTRY_VERIFY(live->alertWC() && live->alertWC()->isWindowLoaded() &&
                    live->alertWC()->window()->isVisible());
        QCOMPARE(live->alertWC()->title(), QStringLiteral("是否确定退出课堂?"));
        *from = teacher.now();
        QTest::mouseClick(live->alertWC()->sureBtn(), Qt::LeftButton);
    } else if (way == QLatin1String("removal")) {
        *from = teacher.now();
        teacher.write(QStringLiteral("remove %1").arg(m_class.student()));
    } else if (way == QLatin1String("signed in elsewhere")) {
        // The student's account signs in to the messaging from another place, with the class's
        // credentials: the server ends the class's session.
        auto* elsewhere = new XmppImClient(XmppServerSettings::fromEnvironment(), this);
        elsewhere->initialise(live->model()->sdkAppId().toInt(), ImConfig{});
        const auto in = std::make_shared<bool>(false);
        *from = teacher.now();
        elsewhere->login(
            live->model()->userID(), live->model()->userSig(), [in] { *in = true; },
            [](int code, const QString& description) {
                qWarning() << "the other sign-in failed:" << code << description;
            });
        QTRY_VERIFY_WITH_TIMEOUT(*in, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!live || live->leaving()->hasLeft(), kWait);
        // The other place signs out again; the client goes once that is over.
        const auto done = [elsewhere] { elsewhere->deleteLater(); };
        elsewhere->logout(done, [done](int, const QString&) { done(); });
    } else if (way == QLatin1String("countdown")) {
        // The teacher leaves the room (staying in the groups); after the stage's countdown the class
        // is left.
        stage()->setCountdownSeconds(1);
        const qsizetype mark = teacher.lineCount();
        teacher.write(QStringLiteral("room leave"));
        QVERIFY2(teacher.arrivalOf(mark, QStringLiteral("ROOM OUT"), kWait) >= 0,
                 qPrintable(teacher.output()));
        QTRY_VERIFY_WITH_TIMEOUT(!live || live->leaving()->hasLeft(), kWait);
        *from = teacher.now();
    } else if (way == QLatin1String("service ends the session")) {
        // The password is reset elsewhere (to the same one): the service ends every session of the
        // account, and the next request of the class, the raised hand, gets -1002.
        QTRY_VERIFY_WITH_TIMEOUT(live->views()->handBtn->isEnabled(), kWait);
        SandboxClient elsewhere(m_class.sandbox().baseUrl());
        const QString phone = QStringLiteral("13800138000");
        const QJsonObject number{{QStringLiteral("phone"), phone},
                                 {QStringLiteral("phoneCode"), QStringLiteral("86")}};
        QCOMPARE(elsewhere.post(QStringLiteral("/customer/info/setPwd/sendVerifyCode"), number).code, 200);
        QJsonObject reset = number;
        reset.insert(QStringLiteral("verifyCode"), m_class.sandbox().takeSmsCode(phone));
        reset.insert(QStringLiteral("password"), QStringLiteral("Abc12345"));
        reset.insert(QStringLiteral("password2"), QStringLiteral("Abc12345"));
        QCOMPARE(elsewhere.post(QStringLiteral("/customer/info/resetPwd"), reset).code, 200);
        *from = teacher.now();
        QTest::mouseClick(live->views()->handBtn, Qt::LeftButton);
    } else {
        QFAIL(qPrintable(QStringLiteral("no way out called \"%1\"").arg(way)));
    }
}

void TestClassroomWaysOut::seenInTime(qsizetype mark, const QString& prefix, qint64 from) {
    const qint64 seen = m_class.teacher().arrivalOf(mark, prefix, kWait);
    QVERIFY2(
        seen >= 0,
        qPrintable(
            QStringLiteral("the teacher never wrote \"%1\":\n%2").arg(prefix, m_class.teacher().output())));
    qInfo("%s: %lld ms after the way out", qPrintable(prefix), seen - from);
    QVERIFY2(seen - from <= kSeenWithinMs,
             qPrintable(QStringLiteral("\"%1\" came %2 ms after the way out").arg(prefix).arg(seen - from)));
}

void TestClassroomWaysOut::everyWayOutEndsTheClassForTheTeacher_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("signInShown"); // else the home window
    QTest::newRow("window manager's close") << "window manager" << false;
    QTest::newRow("removal by the teacher") << "removal" << false;
    QTest::newRow("signed in elsewhere") << "signed in elsewhere" << false;
    QTest::newRow("countdown after the teacher left") << "countdown" << false;
    QTest::newRow("-1002 from a request in class") << "service ends the session" << true;
}

void TestClassroomWaysOut::everyWayOutEndsTheClassForTheTeacher() {
    QFETCH(QString, way);
    QFETCH(bool, signInShown);
    toTheHome();
    QVERIFY(!QTest::currentTestFailed());
    enterAndBeSeen();
    QVERIFY(!QTest::currentTestFailed());
    // (The class's controller may go once its class is over.)
    QPointer<JK_LiveWindowController> live = m_class.live();
    TeacherProcess& teacher = m_class.teacher();
    const QString& student = m_class.student();

    const qsizetype mark = teacher.lineCount();
    qint64 from = -1;
    takeTheWayOut(way, &from);
    QVERIFY(!QTest::currentTestFailed());

    // The teacher sees the student leave both groups, and the room.
    QTRY_VERIFY_WITH_TIMEOUT(!live || live->leaving()->hasLeft(), kWait);
    seenInTime(mark, QStringLiteral("GROUP chat OUT %1").arg(student), from);
    seenInTime(mark, QStringLiteral("GROUP board OUT %1").arg(student), from);
    if (way == QLatin1String("countdown")) {
        // The teacher was away when the student left: back in the room, it finds the student gone.
        const qsizetype back = teacher.lineCount();
        teacher.write(QStringLiteral("room enter"));
        QVERIFY2(teacher.arrivalOf(back, QStringLiteral("ROOM IN"), kWait) >= 0,
                 qPrintable(teacher.output()));
        const QString present =
            teacher.lines().mid(back).filter(QRegularExpression(QStringLiteral("^ROOM IN"))).value(0);
        QVERIFY2(!present.split(QLatin1Char(' ')).contains(student), qPrintable(present));
    } else {
        seenInTime(mark, QStringLiteral("OUT %1").arg(student), from);
    }

    // Camera and microphone are off: the engine's capture went with the class, and the sound server
    // records nothing of this process.
    QTRY_VERIFY_WITH_TIMEOUT(!m_capture || (!m_capture->cameraStarted() && !m_capture->microphoneStarted()),
                             kWait);
    if (recordingsOfThisProcess() >= 0) {
        QTRY_COMPARE_WITH_TIMEOUT(recordingsOfThisProcess(), 0, kWait);
    }

    // A window of the program is on screen.
    QVERIFY(!live || !live->window()->isVisible());
    if (signInShown) {
        QTRY_VERIFY_WITH_TIMEOUT(m_class.main().login->view()->window()->isVisible(), kWait);
        QVERIFY(!m_class.home() || !m_class.home()->window()->isVisible());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(m_class.home() && m_class.home()->window()->isVisible(), kWait);
    }
}

QTEST_MAIN(TestClassroomWaysOut)
#include "tst_classroomwaysout.moc"
