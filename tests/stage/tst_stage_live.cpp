// A student's stage and a teacher's engine in one room of the room relay: the teacher's picture
// shows in the tile the seat table gives, the microphone mark and the voice bar follow the teacher,
// and the teacher's leaving starts the absence countdown.
//
// For a voice level above 0 the teacher speaks through a sine-wave microphone loaded into the test
// run's sound server (and unloaded at the end); without a sound server only silence is checked.
#include "cloud/rtc/LocalRtcEngine.h"
#include "cloud/rtc/RtcVideoView.h"
#include "core/Singleton.h"
#include "platform/UserDefaults.h"
#include "rtc/RtcTestRelay.h"
#include "stage/JK_StudentCameraView.h"
#include "stage/JK_TRTCView.h"
#include "support/LocalHttpServer.h"

#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// A sine-wave microphone in the sound server, unloaded when it goes.
class SineMicrophone {
public:
    SineMicrophone() {
        m_name = QStringLiteral("stage_test_sine_%1").arg(QCoreApplication::applicationPid());
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                     QStringLiteral("source_name=") + m_name, QStringLiteral("frequency=440")});
        if (pactl.waitForFinished(5000) && pactl.exitCode() == 0) {
            m_module = QString::fromLatin1(pactl.readAllStandardOutput()).trimmed();
        }
    }
    ~SineMicrophone() {
        if (!m_module.isEmpty()) {
            QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), m_module});
        }
    }
    bool loaded() const { return !m_module.isEmpty(); }
    QString name() const { return m_name; }

private:
    QString m_name;
    QString m_module;
};

} // namespace

class TestStageLive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void studentSeesAndHearsTheTeacher();

private:
    QTemporaryDir m_dir;
    LocalHttpServer m_api;
    std::unique_ptr<RtcTestRelay> m_relay;
};

void TestStageLive::initTestCase() {
    qputenv("DOLMESK_RTC_TEST_CAMERA", "1");
    qputenv("DOLMESK_SETTINGS_FILE", m_dir.filePath(QStringLiteral("settings.ini")).toUtf8());
    m_api.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::json(R"({"code":200,"data":null,"msg":"成功"})");
    });
    QVERIFY(m_api.listen());
    qputenv("DOLMESK_API_BASE", (m_api.baseUrl() + QStringLiteral("/api")).toUtf8());
    m_relay = std::make_unique<RtcTestRelay>(RtcTestRelay::sandboxBuilt() ? RtcTestRelay::Sandbox
                                                                          : RtcTestRelay::InProcess);
    QString error;
    QVERIFY2(m_relay->start(&error), qPrintable(error));
    qputenv("DOLMESK_RTC_RELAY", m_relay->url().toString().toUtf8());
}

void TestStageLive::cleanupTestCase() {
    RtcEngine::destroySharedInstance();
    QTest::qWait(50);
    m_relay.reset();
}

void TestStageLive::studentSeesAndHearsTheTeacher() {
    const QString student = m_relay->userId(0);
    const QString teacherId = m_relay->userId(1);
    Singleton::defaultSingleton()->setStudentID(student);
    UserDefaults::setValue(QStringLiteral("ownerAccount"), teacherId);

    // The teacher: camera and microphone on, in the room first.
    SineMicrophone sine;
    QWidget teacherPreview;
    LocalRtcEngine teacher;
    teacher.setRelay(m_relay->url());
    if (sine.loaded()) {
        teacher.devices().makeDeviceCurrent(rtc::Microphone, sine.name());
    }
    teacher.startCameraCapture(&teacherPreview);
    teacher.startMicrophoneCapture(rtc::AudioQualityDefault);
    teacher.joinRoom(m_relay->params(1), rtc::kSceneVideoCall);
    QTRY_VERIFY_WITH_TIMEOUT(teacher.isInRoom(), 10000);

    // The student's class window with its stage.
    QWidget window;
    window.setWindowTitle(QStringLiteral("课堂"));
    window.resize(1280, 720);
    auto* stage = new JK_TRTCView(QRect(0, 25, 1280, 695), 1, &window);
    auto self = std::make_shared<JKHomeCourseStudentListModel>();
    self->setStudentID(student);
    self->setName(QStringLiteral("王小明"));
    stage->setStudentListArray({self});
    QList<bool> teacherReports;
    stage->setTeacherLeaveBlock([&teacherReports](bool left) { teacherReports.append(left); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto model = std::make_shared<JK_LiveModel>();
    const rtc::RoomParams params = m_relay->params(0);
    model->setUserID(student);
    model->setUserSig(params.userSig);
    model->setSdkAppId(QString::number(params.appId));
    model->setRoomID(params.roomId);
    model->setOwnerAccount(teacherId);
    model->setTeacherName(QStringLiteral("李老师"));
    model->setLayoutMode(1);
    model->setMainSpeakerId(teacherId);
    model->setSubjectClassID(QStringLiteral("300201"));
    model->setClassStudentType(1);
    stage->setModel(model);

    // Seated by the seat table: the teacher in the main tile, the own camera beside it.
    QTRY_VERIFY_WITH_TIMEOUT(stage->teacherInRoom(), 10000);
    QTRY_COMPARE(stage->StudentCameraArray().at(1)->model().studentID(), student);
    JK_StudentCameraView* main = stage->StudentCameraArray().at(0);
    QCOMPARE(main->model().studentID(), teacherId);
    QTRY_VERIFY(main->findChild<RtcVideoView*>());
    RtcVideoView* picture = main->findChild<RtcVideoView*>();
    QTRY_VERIFY_WITH_TIMEOUT(picture->picturesShown() >= 3, 10000);
    QCOMPARE(picture->picture().size(), QSize(480, 270));
    QCOMPARE(picture->geometry(), main->rect());
    QVERIFY(stage->StudentCameraArray().at(1)->findChild<RtcVideoView*>());
    QTRY_VERIFY(!teacherReports.isEmpty());
    QVERIFY(!teacherReports.contains(true));

    // The microphone mark and the voice bar follow the teacher.
    QTRY_VERIFY_WITH_TIMEOUT(!main->isCloseMic(), 5000);
    QVERIFY(main->microPhoneVolum()->isVisible());
    if (sine.loaded()) {
        QTRY_VERIFY_WITH_TIMEOUT(main->volum() > 10, 10000);
        QTRY_VERIFY(main->microPhoneVolum()->width() > 0);
        qInfo("the teacher's voice level reached %u", main->volum());
    } else {
        qInfo("no sound server: the teacher's level is not checked");
    }
    teacher.setOwnAudioMuted(true);
    QTRY_VERIFY_WITH_TIMEOUT(main->isCloseMic(), 5000);
    QVERIFY(!main->microPhoneVolum()->isVisible());
    teacher.setOwnAudioMuted(false);
    QTRY_VERIFY_WITH_TIMEOUT(!main->isCloseMic(), 5000);

    // The teacher goes: the countdown starts, the main tile shows the empty teacher's seat.
    teacher.leaveRoom();
    QTRY_VERIFY_WITH_TIMEOUT(stage->timer(), 10000);
    QVERIFY(stage->timer()->isActive());
    QCOMPARE(stage->time(), 180);
    QVERIFY(!stage->teacherInRoom());
    QCOMPARE(teacherReports.last(), true);
    QVERIFY(!main->isPlayStudentCamera());
    QVERIFY(main->teacherMaskView()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(stage->time() < 180, 3000);

    RtcEngine::sharedInstance()->setEventListener(nullptr);
    RtcEngine::sharedInstance()->leaveRoom();
}

QTEST_MAIN(TestStageLive)
#include "tst_stage_live.moc"
