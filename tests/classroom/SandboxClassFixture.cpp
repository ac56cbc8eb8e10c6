/*
 * Runs a whole lesson for a test: start() brings up the sandbox and a scripted teacher process and
 * points this program's environment at them, signIn() and enterTheLesson() drive the student's
 * windows through fields and clicks, and stop() takes everything down. They have to run in that
 * order, since each uses what an earlier one stored: the lesson id, the home window. Ids, password
 * and port are read from lines the sandbox prints. The checks are Qt Test macros, which return
 * only from the method they stand in, so a caller must look for a failure before it goes on.
 */
#include "SandboxClassFixture.h"

#include "MemorySecretStore.h"
#include "SandboxProcess.h"
#include "TeacherProcess.h"
#include "classroom/JK_LiveWindowController.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveWindowView.h"
#include "cloud/rtc/RtcEngine.h"
#include "core/BaseWindow.h"
#include "core/MaskView.h"
#include "devicecheck/JK_LiveDeviceTestWindowController.h"
#include "home/JK_HomeWindowController.h"
#include "schedule/ElidedLabel.h"
#include "schedule/JK_ClassEntryRoad.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "schedule/JK_NewClassScheduleCollectionViewItem.h"
#include "schedule/SectionedItemList.h"
#include "signin/JK_LoginViewController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

SandboxClassFixture::SandboxClassFixture() = default;

SandboxClassFixture::~SandboxClassFixture() {
    // After a test that called stop() itself this is the second run, when the pointers it deletes
    // and resets are already null.
    stop();
}

void SandboxClassFixture::start(QString* skip) {
    const QString config = qEnvironmentVariable("DOLMESK_PROSODY_CONFIG");
    // The port reads as 0 when it is unset or not a number, so one comparison covers both.
    // Returning here leaves sandbox and teacher null, and sandbox() and teacher() must not be used
    // after it.
    if (config.isEmpty() || qEnvironmentVariableIntValue("DOLMESK_PROSODY_PORT") == 0) {
        *skip = QStringLiteral("no Prosody here: run through scripts/test");
        return;
    }
    m_sandbox = std::make_unique<SandboxProcess>(
        QStringList{QStringLiteral("--prosody-config"), config, QStringLiteral("--prosody-domain"),
                    qEnvironmentVariable("DOLMESK_PROSODY_DOMAIN", QStringLiteral("localhost"))});
    SandboxProcess::keepLocalClockAtNoon();
    QVERIFY2(m_sandbox->start(), qPrintable(m_sandbox->failure()));
    // The process may start well and still not become ready within a minute, so the failure text
    // is what it has printed.
    QVERIFY2(!m_sandbox->takeLine(QStringLiteral("IM READY "), 60000).isEmpty(),
             qPrintable(m_sandbox->lines().join(QLatin1Char('\n'))));
    m_lesson = m_sandbox->lineField(QStringLiteral("NOW "), 1);
    QVERIFY2(!m_lesson.isEmpty(), "no lesson in progress");
    // Fields count from the keyword at 0: in a line "TEACHER lesson id password", 2 is the id and
    // 3 the password. The lesson in the prefix keeps out the teachers of other lessons.
    m_teacherId = m_sandbox->lineField(QStringLiteral("TEACHER %1 ").arg(m_lesson), 2);
    m_password = m_sandbox->lineField(QStringLiteral("TEACHER %1 ").arg(m_lesson), 3);
    QVERIFY(!m_password.isEmpty());

    // The client: this sandbox, its audio/video room server, a settings file and engine logs of the
    // test's own, a test picture as the student's camera. The teacher takes the same room server.
    const QString rtc = m_sandbox->lineField(QStringLiteral("RTC "), 1);
    // The sandbox is already running at this skip and goes on until stop() or the destructor.
    if (rtc.isEmpty()) {
        *skip = QStringLiteral("no audio/video room server here (no Janus): run through scripts/test");
        return;
    }
    // These have to be set before signIn() makes the first view, and before the environment is
    // copied for the teacher below, which takes the room server's address from here.
    qputenv("DOLMESK_API_BASE", m_sandbox->apiBase().toUtf8());
    qputenv("DOLMESK_RTC_SERVER", QStringLiteral("ws://127.0.0.1:%1").arg(rtc).toUtf8());
    qputenv("DOLMESK_RTC_LOOPBACK_ONLY", "1");
    qputenv("DOLMESK_RTC_TEST_CAMERA", "王小明");
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    SigninTestKit::useFreshSettings(m_dir.filePath(QStringLiteral("settings.ini")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DOLMESK_TEACHER_PASSWORD"), m_password);
    // This changes the teacher's copy alone: the student's test camera stays set in this process.
    environment.remove(QStringLiteral("DOLMESK_RTC_TEST_CAMERA"));
    m_teacher = std::make_unique<TeacherProcess>(
        QStringList{QStringLiteral("--api"), m_sandbox->apiBase(), QStringLiteral("--lesson"), m_lesson,
                    QStringLiteral("--account"), m_teacherId, QStringLiteral("--interactive")},
        environment);
    m_teacher->start();
    QVERIFY2(!m_teacher->takeLine(QStringLiteral("READY "), 30000).isEmpty(),
             qPrintable(m_teacher->output()));
}

void SandboxClassFixture::stop() {
    // The client goes first, while the engine and the servers it talks to are still there, then
    // the engine, the teacher and last the sandbox. If the live window has already been deleted,
    // the QPointer is null and the delete does nothing.
    m_main = {};
    delete m_live.data();
    RtcEngine::destroySharedInstance(); // also when the class did not end
    m_teacher.reset();
    m_sandbox.reset();
}

QString SandboxClassFixture::takeTeacherLine(const QString& prefix) {
    const QString line = m_teacher->takeLine(prefix, kWait);
    if (line.isEmpty()) {
        qWarning().noquote() << m_teacher->output();
    }
    return line;
}

void SandboxClassFixture::teach(const QString& line) {
    m_teacher->write(line);
    // For student 100231 the prefix is "SENT 100231 ". The line tells that the teacher has sent,
    // not that the client has handled it, so a test still waits for the effect in the window.
    QVERIFY2(!takeTeacherLine(QStringLiteral("SENT %1 ").arg(m_student)).isEmpty(), qPrintable(line));
}

void SandboxClassFixture::signIn() {
    if (!m_main.login) {
        m_main = SigninTestKit::showLogin(std::make_shared<MemorySecretStore>());
    }
    JK_LoginViewController* login = m_main.login;
    QTRY_VERIFY(login->view()->window()->isVisible());
    // The password goes into both password fields, so signing in does not depend on which of them
    // loginAction() reads.
    login->phoneTF()->setText(QStringLiteral("13800138000"));
    login->passwordSecureTF()->setText(QStringLiteral("Abc12345"));
    login->passwordTF()->setText(QStringLiteral("Abc12345"));
    login->loginAction();
    QTRY_VERIFY_WITH_TIMEOUT(login->homeWC() && login->homeWC()->window()->isVisible(), kWait);
    m_home = login->homeWC();
}

void SandboxClassFixture::enterTheLesson() {
    QVERIFY(m_home);
    auto* page = qobject_cast<JK_MyScheduleViewController*>(m_home->myScheduleVC());
    QVERIFY(page);
    JK_NewClassScheduleCollectionViewItem* card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QWidget* item : page->collectionView->itemWidgets()) {
                // Items of another class give null here and are passed over. The name must also be
                // non-empty, because the label of an unfilled card would equal an empty name.
                auto* lesson = qobject_cast<JK_NewClassScheduleCollectionViewItem*>(item);
                // A card shows its lesson once it has filled itself in (its name is there).
                if (lesson && lesson->model().classTimetableId() == m_lesson &&
                    lesson->enterLabel->isEnabled() && !lesson->model().name().isEmpty() &&
                    lesson->classNameLabel->text() == lesson->model().name()) {
                    card = lesson;
                    return true;
                }
            }
            return false;
        }(),
        kWait);

    // The enter button: the live window in front of the hidden home window, behind the pre-class
    // check; the check's enter button enters the class.
    QTest::mouseClick(card->enterLabel, Qt::LeftButton);
    // (The live window of a class left earlier may still be there until the new one replaces it.)
    QTRY_VERIFY_WITH_TIMEOUT(
        page->classEntry()->liveVc() && !page->classEntry()->liveVc()->leaving()->hasLeft(), kWait);
    // Read again after the wait, so this is the window that has not been left. live() turns null
    // once that window is deleted.
    m_live = page->classEntry()->liveVc();
    QTRY_VERIFY(m_live->isWindowLoaded() && m_live->window()->isVisible());
    QTRY_VERIFY(!m_home->window()->isVisible());
    auto* check = qobject_cast<JK_LiveDeviceTestWindowController*>(m_live->deviceTestWC());
    QVERIFY(check);
    QTRY_VERIFY(check->enterBtn() && check->enterBtn()->isVisible());
    QTest::mouseClick(check->enterBtn(), Qt::LeftButton);
    QTRY_VERIFY(!m_live->views()->blackMaskView()->isVisible());
}
