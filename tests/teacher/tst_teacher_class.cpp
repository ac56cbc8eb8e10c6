// The scripted teacher in a class, seen from a student: Prosody (scripts/test's), the sandbox and
// dolmesk-teacher run as processes; the student is this test, with the cloud layers of the client
// (the messaging client, the audio/video engine, the board). Every classroom command reaches the
// student from the class's owner account with its JSON, the student's answers come back as the
// teacher's lines, the teacher's picture, tone and screen reach the student's engine, its chat and
// board reach the student's chat group and board, bad input is reported and passed over, and the
// teacher leaves cleanly on SIGTERM and at the end of a script.

#include "SandboxFixture.h"
#include "TeacherProcess.h"

#include "RtcEventRecorder.h"
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/SceneBoard.h"
#include "cloud/im/ImMessageListener.h"
#include "cloud/im/XmppImClient.h"
#include "cloud/rtc/JanusRtcEngine.h"
#include "cloud/rtc/RtcEngine.h"
#include "cloud/rtc/RtcVideoView.h"
#include "cloud/rtc/receive/RtcRemoteAudio.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

namespace {

// The student's messages, but for the board's operations.
class MessageRecorder : public ImMessageListener {
public:
    // Keeps direct messages, which have no group, and those of every group but boardGroup. While
    // boardGroup is still empty nothing is dropped.
    void onNewMessage(const ImMessage& message) override {
        if (message.groupId.isEmpty() || message.groupId != boardGroup) {
            messages.append(message);
        }
    }
    // Set by initTestCase from the room reply, before this listener is registered, so that no
    // board operation lands among the messages the tests count.
    QString boardGroup;
    // Grows until takeMessages empties it; the tests compare its size with exact counts.
    QList<ImMessage> messages;
};

// Malformed text gives an empty object rather than an error, so a typo in an expected value shows
// up as a failed comparison in its row.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The value of "KEY value" on a line of the sandbox's output.
QString field(const QStringList& lines, const QString& prefix, int index) {
    // The first line with the prefix wins, and words are counted from 0 between single spaces: in
    // "TEACHER 7 t_1 pw", index 2 is "t_1" and index 3 is "pw". No matching line, or too few
    // words, gives an empty string.
    for (const QString& line : lines) {
        if (line.startsWith(prefix)) {
            return line.section(QLatin1Char(' '), index, index);
        }
    }
    return QString();
}

} // namespace

// The tests share one class, one logged-in student and one interactive teacher, and Qt Test runs
// the slots in the order they are declared. That order matters: leavesOnTermAndAtTheEndOfItsScript
// ends the shared teacher, so a test that writes to m_teacherProcess has to be declared before it.
class TestTeacherClass : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyCommandReachesTheStudent_data();
    void everyCommandReachesTheStudent();
    void studentAnswersBecomeLines_data();
    void studentAnswersBecomeLines();
    void pictureToneAndScreenReachTheStudent();
    void chatAndBoardReachTheStudent();
    void badInputIsReportedAndPassedOver();
    void leavesOnTermAndAtTheEndOfItsScript();
    void unreadableScriptEndsAtOnce();

private:
    std::unique_ptr<TeacherProcess> startTeacher(const QStringList& extra);
    QList<ImMessage> takeMessages();

    // Holds the sandbox process, whose output names the lesson and the teacher's login, and the
    // client that posts the student's requests.
    SandboxFixture m_run;
    QString m_lesson;
    QString m_teacher;
    QString m_password;
    // The reply to entering the lesson. The student's id, signature, room number and group ids are
    // all read from it, so it must be filled before any login or join.
    QJsonObject m_room;
    QString m_student;
    std::unique_ptr<XmppImClient> m_im;
    MessageRecorder m_messages;
    // The engine is given a plain pointer to this recorder, so cleanupTestCase destroys the engine
    // while the recorder still exists.
    std::unique_ptr<RtcEventRecorder> m_events;
    // The interactive teacher that the tests write their commands to; the script tests start
    // teachers of their own instead.
    std::unique_ptr<TeacherProcess> m_teacherProcess;
    // Holds the script files the tests write, and is removed with its contents when the test
    // object goes.
    QTemporaryDir m_files;
};

void TestTeacherClass::initTestCase() {
    const QString config = qEnvironmentVariable("DOLMESK_PROSODY_CONFIG");
    // An unset, zero or non-numeric port counts as no server. A skip in initTestCase skips every
    // test of the class, not just this function.
    if (config.isEmpty() || qEnvironmentVariableIntValue("DOLMESK_PROSODY_PORT") == 0) {
        QSKIP("no Prosody here: run through scripts/test");
    }
    const QString failure =
        m_run.start({QStringLiteral("--prosody-config"), config, QStringLiteral("--prosody-domain"),
                     qEnvironmentVariable("DOLMESK_PROSODY_DOMAIN", QStringLiteral("localhost"))});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The wait comes before the copy of the lines below: the lesson, teacher and room server lines
    // are looked up in that copy, so whatever is printed after it would not be found.
    QVERIFY2(!m_run.sandbox->takeLine(QStringLiteral("IM READY "), 60000).isEmpty(),
             qPrintable(m_run.sandbox->lines().join(QLatin1Char('\n'))));
    const QStringList lines = m_run.sandbox->lines();
    m_lesson = field(lines, QStringLiteral("NOW "), 1);
    QVERIFY2(!m_lesson.isEmpty(), "no lesson in progress");
    // Words 2 and 3 of the line for this lesson are the account and its password. The lesson id is
    // part of the prefix, with a space after it, so that lesson 30 does not pick up the line of
    // lesson 300.
    m_teacher = field(lines, QStringLiteral("TEACHER %1 ").arg(m_lesson), 2);
    m_password = field(lines, QStringLiteral("TEACHER %1 ").arg(m_lesson), 3);
    QVERIFY(!m_password.isEmpty());
    const QString rtc = field(lines, QStringLiteral("RTC "), 1);
    if (rtc.isEmpty()) {
        QSKIP("no audio/video room server here (no Janus): run through scripts/test");
    }
    // The teacher takes the room server from its environment, as the student's engine here does.
    qputenv("DOLMESK_RTC_SERVER", QStringLiteral("ws://127.0.0.1:%1").arg(rtc).toUtf8());
    // The environment has to be complete before startTeacher copies it for the child and before
    // the engine of this process is first asked for below.
    qputenv("DOLMESK_RTC_LOOPBACK_ONLY", "1");

    // The student enters the lesson as the client does: the room reply names the teacher.
    const auto room = m_run.client->post(
        QStringLiteral("/student/comeInClassTimetableRoom"),
        {{"classTimetableId", m_lesson}, {"deviceType", "Mac"}, {"clientVersion", "1.0.0"}});
    QCOMPARE(room.code, 200);
    m_room = room.object();
    QCOMPARE(m_room.value(QLatin1String("ownerAccount")).toString(), m_teacher);
    m_student = m_room.value(QLatin1String("stuId")).toString();
    m_messages.boardGroup = m_room.value(QLatin1String("groupId")).toString();

    m_im = std::make_unique<XmppImClient>();
    // Registered before the login so that a message delivered right after it is recorded too.
    m_im->addMessageListener(&m_messages);
    m_im->initialise(m_room.value(QLatin1String("sdkAppId")).toString().toInt(), ImConfig{});
    bool loggedIn = false;
    m_im->login(
        m_student, m_room.value(QLatin1String("userSig")).toString(), [&] { loggedIn = true; },
        [](int code, const QString& text) { qWarning() << "student login failed" << code << text; });
    // The login answers through a callback, which can run only while the event loop turns; this
    // macro keeps it turning until the flag is set or 15 seconds have passed.
    QTRY_VERIFY_WITH_TIMEOUT(loggedIn, 15000);
    bool joined = false;
    m_im->joinGroup(
        m_room.value(QLatin1String("chatGroupId")).toString(), QString(), [&] { joined = true; },
        [](int code, const QString&) { qWarning() << "chat join failed" << code; });
    QTRY_VERIFY_WITH_TIMEOUT(joined, 15000);

    // The student is logged in and in the chat group before the teacher starts, and the teacher is
    // READY before the student enters the room. The teacher is thus there to see the student come
    // in, which the "IN" line at the end checks.
    m_teacherProcess = startTeacher({QStringLiteral("--interactive")});
    QVERIFY2(!m_teacherProcess->takeLine(QStringLiteral("READY "), 30000).isEmpty(),
             qPrintable(m_teacherProcess->output()));

    // The student in the room, publishing nothing, and announced with its device report.
    m_events = std::make_unique<RtcEventRecorder>();
    RtcEngine* engine = RtcEngine::sharedInstance();
    // Set before joinRoom, since the "entered" event waited for below would otherwise have no
    // recorder to go to.
    engine->setEventListener(m_events.get());
    // The tone check in pictureToneAndScreenReachTheStudent reads the teacher's level from the
    // recorder, so it depends on these reports being on.
    engine->setVoiceLevelReportInterval(200);
    rtc::RoomParams params;
    params.appId = m_room.value(QLatin1String("sdkAppId")).toString().toInt();
    params.userId = m_student;
    params.roomId = m_room.value(QLatin1String("roomId")).toInt();
    params.userSig = m_room.value(QLatin1String("userSig")).toString();
    engine->joinRoom(params, rtc::kSceneVideoCall);
    QTRY_VERIFY_WITH_TIMEOUT(m_events->has(QStringLiteral("entered")), 15000);
    QVERIFY2(!m_teacherProcess->takeLine(QStringLiteral("IN %1").arg(m_student)).isEmpty(),
             qPrintable(m_teacherProcess->output()));
}

void TestTeacherClass::cleanupTestCase() {
    // The order runs from the users to what they use: the teacher and the engine go first, then
    // the messaging client, and the sandbox they all talk to is stopped last.
    m_teacherProcess.reset();
    RtcEngine::destroySharedInstance();
    // Still null when initTestCase was skipped or failed early, because this function runs even
    // then. The listener is taken off by hand since m_messages is declared after m_im and would be
    // destroyed before it.
    if (m_im) {
        m_im->removeMessageListener(&m_messages);
    }
    m_im.reset();
    m_run.stop();
}

// Returns a process that has been started but may not be ready. Callers wait for "READY "
// themselves, except where the teacher is expected to end without ever getting that far.
std::unique_ptr<TeacherProcess> TestTeacherClass::startTeacher(const QStringList& extra) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password travels in the child's environment, not among its arguments. It goes into a
    // copy, so the environment of this process stays as it was.
    environment.insert(QStringLiteral("DOLMESK_TEACHER_PASSWORD"), m_password);
    auto teacher = std::make_unique<TeacherProcess>(
        QStringList{QStringLiteral("--api"), m_run.sandbox->apiBase(), QStringLiteral("--lesson"), m_lesson,
                    QStringLiteral("--account"), m_teacher} +
            extra,
        environment);
    teacher->start();
    return teacher;
}

// Hands over what was recorded and leaves the list empty. Tests also call it just to drop
// leftovers before they count new messages.
QList<ImMessage> TestTeacherClass::takeMessages() {
    return std::exchange(m_messages.messages, {});
}

// Each row pairs a typed line with the whole JSON object the student must receive, so a missing or
// an extra key fails the row. The rows take the student under test to be 100231; 100304 stands for
// a classmate.
void TestTeacherClass::everyCommandReachesTheStudent_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QJsonObject>("expected");
    QTest::newRow("layout") << "layout 4" << json(R"({"type":"layoutMode","state":"4"})");
    QTest::newRow("main speaker") << "speaker 100231" << json(R"({"type":"mainSpeakerId","state":"100231"})");
    QTest::newRow("drawing") << "paint 1" << json(R"({"type":"studehandle","state":"1"})");
    QTest::newRow("microphone") << "mic 100231 0" << json(R"({"type":"mic","state":"0","userId":"100231"})");
    // A message about a classmate still reaches this student, since the volume to change is the
    // one at which this student hears 100304.
    QTest::newRow("a classmate's volume")
        << "volume 100304 30" << json(R"({"type":"volumeMike","state":"30","userId":"100304"})");
    QTest::newRow("loudspeaker") << "loudspeaker 60" << json(R"({"type":"volumeSpeaker","state":"60"})");
    QTest::newRow("camera") << "camera 100231 0"
                            << json(R"({"type":"camera","state":"0","userId":"100231"})");
    QTest::newRow("cup") << "cup 100231" << json(R"({"type":"cup","userId":"100231"})");
    // Without an id the line still has to bring this student exactly one message, and it names the
    // student.
    QTest::newRow("a cup for every student") << "cup" << json(R"({"type":"cup","userId":"100231"})");
    QTest::newRow("fast mode") << "fast 1" << json(R"({"type":"speedModel","state":"1"})");
    // The spelling of "handsPermisssion" is matched letter by letter, as are "studehandle" and
    // "getSstudentsDevice" in other rows. Tidying one up here makes the comparison fail.
    QTest::newRow("hand raising") << "hands 1" << json(R"({"type":"handsPermisssion","state":"1"})");
    QTest::newRow("removal") << "remove 100231"
                             << json(R"({"type":"removeClassroom","state":"1","userId":"100231"})");
    QTest::newRow("share request") << "share request"
                                   << json(R"({"type":"students_share","modules":"startSharingRequest"})");
    // The id on the line does not appear in the JSON; the same holds for "query 100231" below.
    QTest::newRow("share end") << "share end 100231"
                               << json(R"({"type":"students_share","modules":"endSharingRequest"})");
    QTest::newRow("every share ends")
        << "share close" << json(R"({"type":"students_share","modules":"wholeSharingEnd"})");
    QTest::newRow("follow") << "follow 1"
                            << json(R"({"type":"students_share","modules":"view_follow","state":"1"})");
    QTest::newRow("sharing classmate")
        << "share student 100304"
        << json(R"({"type":"students_share","modules":"shareStudentId","data":{"id":"100304"}})");
    QTest::newRow("device query") << "device"
                                  << json(R"({"type":"students_share","modules":"getSstudentsDevice"})");
    QTest::newRow("state query") << "query 100231"
                                 << json(R"({"type":"students_share","modules":"query_student_state"})");
    QTest::newRow("teacher's share") << "teachershare yes"
                                     << json(R"({"type":"teacher_share","state":"yes"})");
    // The "to" prefix changes who receives the command, not its content: the JSON has the same
    // form as for a plain "layout 1".
    QTest::newRow("to one student") << "to 100231 layout 1" << json(R"({"type":"layoutMode","state":"1"})");
}

void TestTeacherClass::everyCommandReachesTheStudent() {
    QFETCH(QString, line);
    QFETCH(QJsonObject, expected);
    // Drops anything left from an earlier row or test, so that the count of one below concerns
    // this command alone.
    takeMessages();
    m_teacherProcess->write(line);
    QTRY_VERIFY2_WITH_TIMEOUT(!m_messages.messages.isEmpty(), qPrintable(m_teacherProcess->output()), 10000);
    const QList<ImMessage> received = takeMessages();
    QCOMPARE(received.size(), 1);
    const ImMessage& message = received.first();
    QCOMPARE(message.elementType, ImElementType::Custom);
    // No group id means that the command came as a direct message and not through the chat or
    // board group.
    QVERIFY(message.groupId.isEmpty());
    QCOMPARE(message.peerId, m_teacher);
    QCOMPARE(QJsonDocument::fromJson(message.customData).object(), expected);
    // The space after the id keeps a longer id with the same beginning from matching. Taking the
    // line also moves the cursor on, so the next row can't match this row's "SENT" again.
    QVERIFY(!m_teacherProcess->takeLine(QStringLiteral("SENT %1 ").arg(m_student)).isEmpty());
}

void TestTeacherClass::studentAnswersBecomeLines_data() {
    QTest::addColumn<bool>("toChat");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("expected");
    // QJsonObject keeps its keys sorted, so the report comes out as device, id, name, state
    // although the payload starts with the id.
    QTest::newRow("device report")
        << false
        << QByteArray(
               R"({"type":"students_share","modules":"studentsDevice","data":{"id":"100231","name":"王小明","device":"Mac学生客户端","state":"yes"}})")
        << R"(REPORT 100231 {"device":"Mac学生客户端","id":"100231","name":"王小明","state":"yes"})";
    // The line tells only who answered: the "yes" of the payload is not repeated, and the raised
    // hand below loses its state in the same way.
    QTest::newRow("state reply")
        << false << QByteArray(R"({"type":"students_share","modules":"query_student_state","state":"yes"})")
        << "STATE 100231";
    QTest::newRow("raised hand") << false << QByteArray(R"({"type":"raiseHands","state":"3"})")
                                 << "HAND 100231";
    QTest::newRow("share accepted")
        << false
        << QByteArray(
               R"({"type":"students_share","modules":"startSharingRequest","state":"yes","support":"yes"})")
        << "SHARE 100231 yes";
    QTest::newRow("share refused")
        << false
        << QByteArray(
               R"({"type":"students_share","modules":"startSharingRequest","state":"no","support":"yes"})")
        << "SHARE 100231 no";
    QTest::newRow("chat") << true << QByteArray("老师好，我准备好了") << "CHAT 100231 老师好，我准备好了";
}

void TestTeacherClass::studentAnswersBecomeLines() {
    QFETCH(bool, toChat);
    QFETCH(QByteArray, payload);
    QFETCH(QString, expected);
    if (toChat) {
        m_im->sendGroupTextMessage(
            QString::fromUtf8(payload), m_room.value(QLatin1String("chatGroupId")).toString(),
            ImPriority::Default, [] {}, [](int code, const QString&) { qWarning() << code; });
    } else {
        // Pretty-printed, as the student client writes it.
        m_im->sendPeerCustomMessage(
            QJsonDocument::fromJson(payload).toJson(QJsonDocument::Indented), m_teacher, [] {},
            [](int code, const QString&) { qWarning() << code; });
    }
    // Waits for the first two words only, "SHARE 100231" for "SHARE 100231 yes". A wrong answer
    // such as "SHARE 100231 no" is then caught by the comparison, with both lines shown, instead
    // of running into the timeout.
    const QString line = m_teacherProcess->takeLine(expected.section(QLatin1Char(' '), 0, 1));
    QCOMPARE(line, expected);
}

void TestTeacherClass::pictureToneAndScreenReachTheStudent() {
    RtcEngine* engine = RtcEngine::sharedInstance();
    // The recorder has kept its events since the student joined, so this also holds when the
    // camera came on during an earlier test.
    QTRY_VERIFY_WITH_TIMEOUT(m_events->has(QStringLiteral("camera %1 on").arg(m_teacher)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_events->has(QStringLiteral("microphone %1 on").arg(m_teacher)), 10000);
    QWidget cameraTile;
    cameraTile.resize(480, 270);
    engine->attachRemoteVideo(m_teacher, rtc::CameraStream, &cameraTile);
    auto* camera = cameraTile.findChild<RtcVideoView*>();
    QVERIFY(camera);
    // One picture could be a still; three in a row show that the stream goes on.
    QTRY_VERIFY_WITH_TIMEOUT(camera->picturesShown() >= 3, 10000); // it moves
    // The number after the account tells the streams apart in the recorder's text: 1 for the
    // camera here, 2 for the screen below.
    QVERIFY(m_events->has(QStringLiteral("firstFrame %1 1 480x270").arg(m_teacher)));
    // The tone: the teacher's voice level, heard the whole time, and its sound.
    QTRY_VERIFY_WITH_TIMEOUT(m_events->lastLevelOf(m_teacher) > 0, 10000);
    // The count of received bytes is reached through the concrete engine type, so the test
    // requires that the shared engine is the Janus one.
    auto* janus = dynamic_cast<JanusRtcEngine*>(engine);
    QVERIFY(janus);
    QTRY_VERIFY_WITH_TIMEOUT(janus->remoteAudio()->bytesReceived(m_teacher) > 16000, 10000);

    m_teacherProcess->write(QStringLiteral("share start"));
    QTRY_VERIFY_WITH_TIMEOUT(m_events->has(QStringLiteral("screen %1 on").arg(m_teacher)), 10000);
    QWidget shareView;
    shareView.resize(640, 360);
    engine->attachRemoteVideo(m_teacher, rtc::ScreenStream, &shareView);
    auto* screen = shareView.findChild<RtcVideoView*>();
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->picture().isNull(), 10000);
    QVERIFY(m_events->has(QStringLiteral("firstFrame %1 2 1280x720").arg(m_teacher)));
    // Two different pictures: the screen has its green title band and its red first card, the
    // camera its dark caption band.
    const auto near = [](const QColor& c, const QColor& expected) {
        // Video coding shifts colours a little, so each channel may be off by up to 39. For the
        // title's red of 0x2E, which is 46, a value of 85 passes and 86 fails.
        return qAbs(c.red() - expected.red()) < 40 && qAbs(c.green() - expected.green()) < 40 &&
               qAbs(c.blue() - expected.blue()) < 40;
    };
    // Coordinates are those of the 1280x720 picture, not of the 640x360 widget: this point lies
    // near the top right corner, inside the title band.
    const QColor title = screen->picture().pixelColor(1270, 6);
    QVERIFY2(near(title, QColor(0x2E, 0x7D, 0x5B)), qPrintable(title.name()));
    const QColor card = screen->picture().pixelColor(220, 260);
    QVERIFY2(near(card, QColor(0xE5, 0x39, 0x35)), qPrintable(card.name()));
    // In the 480x270 camera picture this is near the bottom left corner. value() is the largest of
    // the three channels, so a result below 130 means that none of them is bright.
    const QColor cameraBand = camera->picture().pixelColor(5, 266);
    QVERIFY2(cameraBand.value() < 130, qPrintable(cameraBand.name()));

    m_teacherProcess->write(QStringLiteral("share stop"));
    QTRY_VERIFY_WITH_TIMEOUT(m_events->has(QStringLiteral("screen %1 off").arg(m_teacher)), 10000);
    // Both views are local widgets, so the engine has to let go of them before they are destroyed
    // at the end of this function.
    engine->detachRemoteVideo(m_teacher, rtc::ScreenStream);
    engine->detachRemoteVideo(m_teacher, rtc::CameraStream);
}

void TestTeacherClass::chatAndBoardReachTheStudent() {
    const QString chat = m_room.value(QLatin1String("chatGroupId")).toString();
    takeMessages();
    m_teacherProcess->write(QStringLiteral("say 请打开课本第十页"));
    m_teacherProcess->write(QStringLiteral("picture"));
    // The text and the picture may arrive in either order, so the test waits for both before it
    // looks at them.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.messages.size(), 2, 20000);
    QList<ImMessage> received = takeMessages();
    if (received[0].elementType == ImElementType::Image) { // the picture went up first
        received.swapItemsAt(0, 1);
    }
    for (const ImMessage& message : received) {
        QCOMPARE(message.groupId, chat);
        QCOMPARE(message.sender, m_teacher);
    }
    QCOMPARE(received[0].elementType, ImElementType::Text);
    QCOMPARE(received[0].text, QStringLiteral("请打开课本第十页"));
    QCOMPARE(received[1].elementType, ImElementType::Image);
    // The type check just above returns from the test on failure, so the image is looked up only
    // in a message that is an image.
    QVERIFY(received[1].image(ImImage::Kind::Original)->url.startsWith(QLatin1String("http")));

    // The student's board replays what the teacher did so far (its lesson file), then follows it.
    BoardAuth auth;
    auth.appId = m_room.value(QLatin1String("sdkAppId")).toString().toInt();
    auth.userId = m_student;
    auth.userSig = m_room.value(QLatin1String("userSig")).toString();
    BoardInit init;
    init.members.teachers = {m_teacher}; // the class's teacher, as the room reply names it
    SceneBoard board(m_im.get(), nullptr, auth, quint32(m_room.value(QLatin1String("roomId")).toInt()), init);
    // The page and its element count below are meaningful only once the replay is complete; taken
    // earlier, "before" would miss elements that are still on their way.
    QTRY_VERIFY_WITH_TIMEOUT(board.isHistorySynced(), 15000);
    QCOMPARE(board.currentFileId(), QStringLiteral("lesson"));
    const int page = board.pageInfo(QStringLiteral("lesson")).pageIndex;
    const BoardPage* drawnOn = board.document()->findPage(QStringLiteral("lesson"), page);
    QVERIFY(drawnOn);
    const int before = drawnOn->size();

    m_teacherProcess->write(QStringLiteral("draw"));
    // The bare "draw" ends by turning to another page, so the changed index tells that the drawing
    // before it has arrived as well. drawnOn still points to the page that was drawn on.
    QTRY_VERIFY_WITH_TIMEOUT(board.pageInfo(QStringLiteral("lesson")).pageIndex != page, 15000);
    // One stroke, one shape and one text are added: a page that had 2 elements now has 5.
    QCOMPARE(drawnOn->size(), before + 3);
    QList<int> kinds;
    QString text;
    for (const BoardElement& element : drawnOn->elements()) {
        kinds.append(int(element.kind));
        text += element.text;
    }
    QVERIFY(kinds.contains(BoardElement::Stroke));
    QVERIFY(kinds.contains(BoardElement::Rectangle));
    QVERIFY(kinds.contains(BoardElement::Text));
    QVERIFY2(!text.isEmpty(), qPrintable(m_teacherProcess->output()));
    board.shutdown();
}

void TestTeacherClass::badInputIsReportedAndPassedOver() {
    // The lines fail for different reasons: an unknown word, a student who is not in class, a
    // number out of range, a missing argument, and a wait, which a script may use but which is
    // refused when typed.
    for (const char* bad : {"lay 2", "mic 999999 0", "layout 9", "share", "wait HAND"}) {
        m_teacherProcess->write(QString::fromLatin1(bad));
        const QString line = m_teacherProcess->takeLine(QStringLiteral("ERROR "));
        // The refused line is quoted in the error, as in: ERROR input "lay 2": and then the
        // reason. This ties each error to its own input.
        QVERIFY2(line.startsWith(QStringLiteral("ERROR input \"%1\": ").arg(QString::fromLatin1(bad))),
                 qPrintable(line));
    }
    takeMessages();
    // A good command after the refused ones shows that the teacher still reads its input.
    m_teacherProcess->write(QStringLiteral("layout 2"));
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.messages.size(), 1, 10000);
}

void TestTeacherClass::leavesOnTermAndAtTheEndOfItsScript() {
    m_teacherProcess->terminate();
    QVERIFY(!m_teacherProcess->takeLine(QStringLiteral("LEFT")).isEmpty());
    QCOMPARE(m_teacherProcess->waitForExit(), 0);
    // The next teacher uses the same account, so the room must have seen this one leave before the
    // other enters.
    QTRY_VERIFY_WITH_TIMEOUT(m_events->has(QStringLiteral("userLeft %1 0").arg(m_teacher)), 10000);

    // Another teacher takes over with a script: bad steps are named and passed over, a wait holds
    // the steps after it until the student raises a hand, and the end of the script ends the class.
    const QString script = m_files.filePath(QStringLiteral("script.json"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Steps are numbered from 1. Steps 1 to 4 are refused: a plain string instead of an object, an
    // unknown command, a delay that is no number, and a student who is not in class. Step 5 waits
    // up to 60 seconds for a hand, and step 6 speaks 0.2 seconds after it.
    file.write(R"({"steps": [
        "layout 2",
        {"do": "lay 2"},
        {"after": "soon", "do": "say 早"},
        {"do": "cup 424242"},
        {"do": "wait HAND 60"},
        {"after": 0.2, "do": "say 请讲"}
    ]})");
    file.close();
    // The first teacher left events with the same account in them; kept, they would satisfy the
    // waits for "userEntered" and "userLeft" below at once.
    m_events->events.clear();
    takeMessages();
    auto teacher = startTeacher({QStringLiteral("--script"), script});
    QVERIFY2(!teacher->takeLine(QStringLiteral("READY "), 30000).isEmpty(), qPrintable(teacher->output()));
    QTRY_VERIFY_WITH_TIMEOUT(m_events->has(QStringLiteral("userEntered %1").arg(m_teacher)), 10000);
    for (int step = 1; step <= 4; ++step) {
        const QString line = teacher->takeLine(QStringLiteral("ERROR step %1").arg(step));
        QVERIFY2(!line.isEmpty(), qPrintable(teacher->output()));
    }
    // All four errors are out, yet nothing has been said: step 5 is holding back step 6.
    QVERIFY(!teacher->lines().join(QLatin1Char('\n')).contains(QLatin1String("SAID")));
    m_im->sendPeerCustomMessage(R"({"type":"raiseHands","state":"3"})", m_teacher, [] {},
                                [](int code, const QString&) { qWarning() << code; });
    QVERIFY(!teacher->takeLine(QStringLiteral("HAND %1").arg(m_student)).isEmpty());
    // The last step may still be under way when the script is done; the teacher leaves once it
    // went out.
    QVERIFY(!teacher->takeLine(QStringLiteral("LEFT")).isEmpty());
    // "DONE" and "SAID" may come in either order, so they are looked up among all lines and not
    // with takeLine, which would pass over one while looking for the other.
    QVERIFY(teacher->lines().contains(QStringLiteral("DONE")));
    QVERIFY(teacher->lines().contains(QStringLiteral("SAID 请讲")));
    QCOMPARE(teacher->waitForExit(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_events->has(QStringLiteral("userLeft %1 0").arg(m_teacher)), 10000);
    // Exactly one message in the whole run: none of the four refused steps sent the student
    // anything.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.messages.size(), 1, 10000);
    QCOMPARE(m_messages.messages.first().text, QStringLiteral("请讲"));
}

void TestTeacherClass::unreadableScriptEndsAtOnce() {
    const QString script = m_files.filePath(QStringLiteral("broken.json"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The text breaks off after the first step, so even the valid "layout 2" must not make the
    // script readable.
    file.write(R"({"steps": [{"do": "layout 2"},)");
    file.close();
    auto teacher = startTeacher({QStringLiteral("--script"), script});
    // Exit code 2 sets this end apart from a normal leave, which gives 0, and from a crash or a
    // timeout, which waitForExit reports as -1.
    QCOMPARE(teacher->waitForExit(), 2);
    // value(0) gives an empty string when nothing was printed, so the check then fails with the
    // output shown.
    QVERIFY2(teacher->lines().value(0).startsWith(QLatin1String("ERROR script: ")),
             qPrintable(teacher->output()));
}

QTEST_MAIN(TestTeacherClass)
#include "tst_teacher_class.moc"
