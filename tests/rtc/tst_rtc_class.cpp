// A class of seven in one room of the room server: a student and six others with their test
// pictures, two of them speaking. The student sees and hears everyone at the volumes set, sees a
// camera turned off and on, a screen share and someone leaving, and the class comes back after
// Janus was restarted. The six others do not receive each other's pictures (blocked), as a machine
// running seven clients could not decode them all.
#include "RtcEventRecorder.h"
#include "cloud/rtc/JanusRtcEngine.h"
#include "cloud/rtc/RtcVideoView.h"
#include "cloud/rtc/receive/RtcRemoteAudio.h"
#include "support/RtcTestRoomServer.h"

#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

namespace {

constexpr int kOthers = 6;
// The limit for each single wait, not for a whole test.
constexpr int kWaitMs = 30000;

// The parts live on the heap so that their addresses stay the same when a Member is moved into the
// vector; the engine has been given raw pointers to the recorder and the preview by then.
struct Member {
    std::unique_ptr<JanusRtcEngine> engine;
    std::unique_ptr<RtcEventRecorder> events;
    std::unique_ptr<QWidget> preview;
};

} // namespace

// The test functions run in the order declared and share one room, so each builds on the state the
// earlier ones left: events are counted since the start of the class, and user 5 stays gone after
// leavingIsSeen(). Reordering them or running one alone changes the expected counts.
class TestRtcClass : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void picturesAndSoundReachTheStudent();
    void cameraOffAndOnIsSeen();
    void screenShareReachesTheStudent();
    void leavingIsSeen();
    void classComesBackAfterJanusRestarts();

private:
    // Index 0 is the student and 1 to 6 are the others.
    QString user(int index) const { return m_server->userId(index); }
    // Null as long as the engine has put no view into the tile. Index 0 holds no tile and must not
    // be asked for.
    RtcVideoView* tileView(int other) const { return m_tiles[other]->findChild<RtcVideoView*>(); }
    // Every remaining other's tile shows new pictures.
    bool allTilesMove(int from, int to) const;

    std::unique_ptr<RtcTestRoomServer> m_server;
    Member m_student;
    std::vector<Member> m_others;
    QList<std::shared_ptr<QWidget>> m_tiles; // by other's index (1..6), the student's tiles
};

void TestRtcClass::initTestCase() {
    qputenv("DOLMESK_RTC_TEST_CAMERA", "1");
    m_server = std::make_unique<RtcTestRoomServer>(RtcTestRoomServer::InProcess, RtcTestRoomServer::OwnJanus);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    // All seven members are made here, so they share the server's address and the 200 ms retry
    // base, which also bears on how soon they return after the restart in the last test.
    auto make = [this] {
        Member m{std::make_unique<JanusRtcEngine>(), std::make_unique<RtcEventRecorder>(),
                 std::make_unique<QWidget>()};
        m.engine->setServer(m_server->url());
        m.engine->setRetryBaseMs(200);
        m.engine->setEventListener(m.events.get());
        return m;
    };
    m_student = make();
    m_student.engine->setVoiceLevelReportInterval(200);
    m_student.engine->setOverallPlaybackVolume(80);
    // Volumes and tiles are set before anyone is in the room, so the tests also cover settings
    // made for users who have not arrived yet.
    m_student.engine->setRemoteUserVolume(user(1), 50);
    m_student.engine->setRemoteUserVolume(user(2), 100);
    // A placeholder for the student, so that a tile's index equals the user's index.
    m_tiles.append(nullptr);
    for (int i = 1; i <= kOthers; ++i) {
        auto tile = std::make_shared<QWidget>();
        tile->resize(240, 135);
        m_student.engine->attachRemoteVideo(user(i), rtc::CameraStream, tile.get());
        m_tiles.append(tile);
    }
    m_student.engine->joinRoom(m_server->params(0), rtc::kSceneVideoCall);
    for (int i = 1; i <= kOthers; ++i) {
        Member m = make();
        // Blocks the five other camera senders before joining, including those who enter later.
        // The student is left out, as it starts no camera.
        for (int j = 1; j <= kOthers; ++j) {
            if (j != i) {
                m.engine->setRemoteVideoBlocked(user(j), rtc::CameraStream, true);
            }
        }
        m.engine->startCameraCapture(m.preview.get());
        // Only users 1 and 2 speak; the sound checks rely on user 3 never having started a
        // microphone.
        if (i <= 2) {
            m.engine->startMicrophoneCapture(rtc::AudioQualityDefault);
        }
        m.engine->joinRoom(m_server->params(i), rtc::kSceneVideoCall);
        // The vector starts at 0, so m_others[0] is user 1 and m_others[2] is user 3.
        m_others.push_back(std::move(m));
    }
    // The joins are started first and awaited together here, so the members connect side by side
    // instead of one after another.
    QTRY_VERIFY_WITH_TIMEOUT(m_student.events->enterResults.size() == 1, kWaitMs);
    for (const Member& m : m_others) {
        QTRY_VERIFY_WITH_TIMEOUT(m.events->enterResults.size() == 1, kWaitMs);
        QVERIFY(m.events->enterResults.constFirst() >= 1);
    }
}

void TestRtcClass::cleanupTestCase() {
    // The engines go before the tiles they draw into, and the server goes last.
    m_others.clear();
    m_student = {};
    m_tiles.clear();
    m_server.reset();
}

// Notes how many pictures each tile has shown, then waits until every tile in the range is at
// least 3 further: one that stood at 40 must reach 43. Both ends are included, and a tile without
// a view starts from 0 but cannot pass until it has one.
bool TestRtcClass::allTilesMove(int from, int to) const {
    QList<int> before;
    for (int i = from; i <= to; ++i) {
        before.append(tileView(i) ? tileView(i)->picturesShown() : 0);
    }
    return QTest::qWaitFor(
        [&] {
            for (int i = from; i <= to; ++i) {
                // The baseline list starts at 0 whatever the range, hence i - from: for tile 6
                // alone it is entry 0.
                if (!tileView(i) || tileView(i)->picturesShown() < before.at(i - from) + 3) {
                    return false;
                }
            }
            return true;
        },
        kWaitMs);
}

void TestRtcClass::picturesAndSoundReachTheStudent() {
    for (int i = 1; i <= kOthers; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(m_student.events->has("userEntered " + user(i)), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_student.events->has("firstFrame " + user(i) + " 1 480x270"), kWaitMs);
    }
    QVERIFY(allTilesMove(1, kOthers));
    QCOMPARE(tileView(1)->picture().size(), QSize(480, 270));
    // The two who speak are heard at their own volume times the overall one; the others are not.
    RtcRemoteAudio* sound = m_student.engine->remoteAudio();
    // The loudspeaker's level is a factor as well. User 1 has 50% of the overall 80%, which is
    // 0.4, and user 2 has 100% of it, which is 0.8, each multiplied by this fraction.
    const double speaker = m_student.engine->devices().currentDeviceLevel(rtc::Speaker) / 100.0;
    QTRY_VERIFY_WITH_TIMEOUT(sound->bytesReceived(user(1)) > 3200 && sound->bytesReceived(user(2)) > 3200,
                             kWaitMs);
    QVERIFY(qAbs(sound->playerVolume(user(1)) - 0.4 * speaker) < 0.001);
    QVERIFY(qAbs(sound->playerVolume(user(2)) - 0.8 * speaker) < 0.001);
    QVERIFY(!sound->isPlaying(user(3)));
    QTRY_VERIFY(m_student.events->lastLevelOf(user(1)) >= 0);
    // -1 means user 3 appeared in no voice report at all, not that a low level was reported.
    QCOMPARE(m_student.events->lastLevelOf(user(3)), -1);
    // The others hear each other and see only their own preview.
    QTRY_VERIFY_WITH_TIMEOUT(m_others[0].engine->remoteAudio()->bytesReceived(user(2)) > 0, kWaitMs);
    // m_others[2] is user 3, who blocked user 1's camera before joining.
    QVERIFY(!m_others[2].events->has("firstFrame " + user(1) + " 1 480x270"));
}

void TestRtcClass::cameraOffAndOnIsSeen() {
    m_others[2].engine->setOwnVideoMuted(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_student.events->has("camera " + user(3) + " off"), kWaitMs);
    // Pictures already on their way may still be shown after the "off" event, so the count is
    // taken only after a pause; from then on it must stand still for 600 ms.
    QTest::qWait(300);
    const int shown = tileView(3)->picturesShown();
    QTest::qWait(600);
    QCOMPARE(tileView(3)->picturesShown(), shown);
    m_others[2].engine->setOwnVideoMuted(false);
    // The first "on" came when user 3 joined, so has() would pass at once; only a count of 2
    // proves the camera came back. The first frame is counted the same way.
    QTRY_VERIFY_WITH_TIMEOUT(m_student.events->count("camera " + user(3) + " on") == 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_student.events->count("firstFrame " + user(3) + " 1 480x270") == 2, kWaitMs);
    QVERIFY(allTilesMove(1, kOthers));
}

void TestRtcClass::screenShareReachesTheStudent() {
    Member& sharer = m_others[3];
    const QList<rtc::CaptureSource> sources = sharer.engine->listCaptureSources({}, {});
    QVERIFY(!sources.isEmpty());
    // The 1600x900 region has the same 16:9 shape as the 1280x720 picture expected below: both
    // sides are scaled by 0.8.
    sharer.engine->chooseCaptureTarget(sources.constFirst(), QRect(0, 25, 1600, 900), true, true);
    sharer.engine->startScreenPublishing(nullptr, rtc::ScreenStream, rtc::ScreenEncoding{});
    QTRY_VERIFY_WITH_TIMEOUT(m_student.events->has("screen " + user(4) + " on"), kWaitMs);
    QWidget shareView;
    m_student.engine->attachRemoteVideo(user(4), rtc::ScreenStream, &shareView);
    // The 2 is the screen stream, where camera frames are reported with 1.
    QTRY_VERIFY_WITH_TIMEOUT(m_student.events->has("firstFrame " + user(4) + " 2 1280x720"), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(shareView.findChild<RtcVideoView*>()->picturesShown() >= 3, kWaitMs);
    sharer.engine->stopScreenPublishing();
    QTRY_VERIFY_WITH_TIMEOUT(m_student.events->has("screen " + user(4) + " off"), kWaitMs);
    // User 4's camera keeps running next to the share, so ending the share must not be reported as
    // the camera going off.
    QCOMPARE(m_student.events->count("camera " + user(4) + " off"), 0);
}

void TestRtcClass::leavingIsSeen() {
    m_others[4].engine->leaveRoom();
    // Reason 0 marks a departure by choice; the restart test expects LeftDropped instead.
    QTRY_VERIFY_WITH_TIMEOUT(m_student.events->has(QStringLiteral("userLeft %1 0").arg(user(5))), kWaitMs);
    QVERIFY(!m_student.events->has(QStringLiteral("userLeft %1 0").arg(user(6))));
    // Someone else leaving must not disturb the pictures of those who stay.
    QVERIFY(allTilesMove(6, 6));
}

void TestRtcClass::classComesBackAfterJanusRestarts() {
    m_server->stopJanus();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_student.events->has(QStringLiteral("userLeft %1 %2").arg(user(1)).arg(rtc::LeftDropped)), kWaitMs);
    QString error;
    QVERIFY2(m_server->startJanus(&error), qPrintable(error));
    // Everyone still in the class is back: seen, with pictures, and heard.
    for (int i : {1, 2, 3, 4, 6}) {
        // The first "userEntered" dates from the original join, so the second one is the return.
        QTRY_VERIFY_WITH_TIMEOUT(m_student.events->count("userEntered " + user(i)) == 2, kWaitMs);
    }
    // Looks only at the events from user 5's departure onwards, because the list also holds that
    // user's original entry. Someone who left by choice must not be brought back by the restart.
    QVERIFY(!m_student.events->events.mid(m_student.events->events.lastIndexOf("userLeft " + user(5) + " 0"))
                 .contains("userEntered " + user(5)));
    // User 5's tile gets no more pictures, so the range is split around it.
    QVERIFY(allTilesMove(1, 4));
    QVERIFY(allTilesMove(6, 6));
    // The byte count is taken after the return, so the further 3200 bytes can only be sound that
    // arrived since then.
    const qint64 heard = m_student.engine->remoteAudio()->bytesReceived(user(1));
    QTRY_VERIFY_WITH_TIMEOUT(m_student.engine->remoteAudio()->bytesReceived(user(1)) > heard + 3200, kWaitMs);
    // The reconnection must not be reported as another entry: one join gives one result, however
    // often the connection is rebuilt.
    QCOMPARE(m_student.events->enterResults.size(), 1);
}

QTEST_MAIN(TestRtcClass)
#include "tst_rtc_class.moc"
