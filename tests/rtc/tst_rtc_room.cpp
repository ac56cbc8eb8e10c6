// Two engines in one room of the room server (Janus behind the sandbox's gateway): entering, members,
// availability, pictures, voice levels, sound and its volumes, network quality, the screen share,
// the codec choice, key frame requests, leaving; refused and unreachable entries with back-off; Janus going
// away under a client, stopping to answer, and coming back.
#include "RtcEventRecorder.h"
#include "cloud/rtc/JanusRtcEngine.h"
#include "cloud/rtc/RtcVideoView.h"
#include "cloud/rtc/devices/RtcLocalCapture.h"
#include "cloud/rtc/devices/RtcScreenShare.h"
#include "cloud/rtc/receive/JanusSubscriber.h"
#include "cloud/rtc/receive/RtcRemoteAudio.h"
#include "cloud/rtc/receive/RtcRemoteVideo.h"
#include "cloud/rtc/send/JanusPublisher.h"
#include "cloud/rtc/signalling/JanusConnection.h"
#include "support/RtcTestRoomServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QWidget>
#include <gst/video/video.h>
#include <memory>
#include <mutex>
#include <signal.h>

namespace {

struct Client {
    std::unique_ptr<JanusRtcEngine> engine;
    std::unique_ptr<RtcEventRecorder> events;
};

// Every engine of this process logs into the same folder (the static log goes to the newest).
QByteArray allLogs(const QString& folder) {
    QByteArray text;
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.xlog")}, QDir::Files)) {
        QFile f(file.filePath());
        if (f.open(QIODevice::ReadOnly)) {
            text += f.readAll();
        }
    }
    return text;
}

// A server that speaks just enough of Janus' API to let an engine in, and then says what it is told.
class FakeJanus : public QObject {
public:
    FakeJanus() : server(QStringLiteral("fake janus"), QWebSocketServer::NonSecureMode) {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QWebSocketServer::newConnection, this, [this] {
            peer = server.nextPendingConnection();
            peer->setParent(&server); // goes with the server at the end of the test
            connect(peer, &QWebSocket::textMessageReceived, this, &FakeJanus::onRequest);
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())); }
    void send(const QJsonObject& message) {
        peer->sendTextMessage(QJsonDocument(message).toJson(QJsonDocument::Compact));
    }
    static QJsonObject event(qint64 sender, const QJsonObject& data, const QJsonObject& jsep = {}) {
        QJsonObject e{{"janus", "event"}, {"sender", sender}, {"plugindata", QJsonObject{{"data", data}}}};
        if (!jsep.isEmpty()) {
            e.insert("jsep", jsep);
        }
        return e;
    }
    static QJsonArray camera() {
        return {QJsonObject{{"type", "video"}, {"mindex", 0}, {"mid", "0"}, {"description", "camera"}}};
    }

    QWebSocketServer server;
    QWebSocket* peer = nullptr;
    qint64 nextHandle = 10;
    QList<qint64> handles;
    // The "leave" requests, unanswered until the test answers them: handle and transaction.
    QList<QPair<qint64, QString>> leaves;

    void answerLeave(int index) {
        QJsonObject reply = event(leaves.at(index).first, {{"videoroom", "event"}, {"leaving", "ok"}});
        reply.insert("transaction", leaves.at(index).second);
        send(reply);
    }

private:
    void onRequest(const QString& text) {
        const QJsonObject r = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString kind = r.value("janus").toString();
        const QString tx = r.value("transaction").toString();
        if (kind == "create" || kind == "attach") {
            const qint64 id = kind == "create" ? 1 : nextHandle++;
            if (kind == "attach") {
                handles.append(id);
            }
            send({{"janus", "success"}, {"transaction", tx}, {"data", QJsonObject{{"id", id}}}});
            return;
        }
        const QJsonObject body = r.value("body").toObject();
        const qint64 handle = r.value("handle_id").toInteger();
        if (kind != "message" || body.value("request").toString() != "join") {
            send({{"janus", "ack"}, {"transaction", tx}});
            if (kind == "message" && body.value("request").toString() == "leave") {
                leaves.append({handle, tx});
            }
            return;
        }
        QJsonObject reply;
        if (body.value("ptype").toString() == "publisher") {
            const QJsonArray publishers{QJsonObject{{"id", "known"}, {"streams", camera()}}};
            reply = event(handle, {{"videoroom", "joined"}, {"room", 4242}, {"publishers", publishers}});
        } else {
            // The subscription: an offer that is no SDP.
            const QJsonArray streams{QJsonObject{
                {"mid", "0"}, {"type", "video"}, {"feed_id", "known"}, {"feed_mid", "0"}, {"active", true}}};
            reply = event(handle, {{"videoroom", "attached"}, {"streams", streams}},
                          {{"type", "offer"}, {"sdp", "v=0\r\nthis is no SDP"}});
        }
        reply.insert("transaction", tx);
        send(reply);
    }
};

bool isDarkBlue(const QColor& c) {
    return c.red() < 80 && c.green() < 80 && c.blue() > 80;
}

} // namespace

class TestRtcRoom : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void membersEnterPublishAndLeave();
    void levelsAndQualityAreReported();
    void soundIsPlayedAtTheChosenVolumes();
    void blockedVideoIsNotReceived();
    void encoderSettingsApplyToWhatIsSent();
    void codecChoiceIsSent();
    void keyFrameRequestsForAllHeadersReachTheSender();
    void screenShareIsTheSubStream();
    void joinUnderAnotherUsersIdIsRefused();
    void refusalIsReportedWithBackOff_data();
    void refusalIsReportedWithBackOff();
    void unreachableServerIsRetriedThenFails();
    void janusStoppedUnderAClient();
    void janusBackSoonIsReentered();
    void aLinkThatComesUpLateIsWaitedFor();
    void aDownlinkTooSlowForEveryPictureGetsFewer();
    void frozenJanusIsNoticed_data();
    void frozenJanusIsNoticed();
    void badServerInputIsDropped();
    void leavingIsReportedOnceTheServerHeardIt();

private:
    // The room server of this test with a Janus of its own (which the test stops and starts), its
    // network impaired as DOLMESK_IMPAIR says when impairment is given.
    // down: what only the server's sending is impaired with.
    void useOwnJanus(const QByteArray& impairment = {}, const QByteArray& down = {});
    Client makeClient();
    void enter(Client& client, int index);
    // A publishes its camera (preview in previewA), both enter, B shows A's pictures in tile.
    RtcVideoView* showCameraOfA(QWidget& previewA, QWidget& tile);

    std::unique_ptr<RtcTestRoomServer> m_server;
    qsizetype m_attemptsLoggedBefore = 0;
    Client a;
    Client b;
};

void TestRtcRoom::initTestCase() {
    qputenv("DOLMESK_RTC_TEST_CAMERA", "1");
}

Client TestRtcRoom::makeClient() {
    Client client{std::make_unique<JanusRtcEngine>(), std::make_unique<RtcEventRecorder>()};
    client.engine->setServer(m_server->url());
    client.engine->setRetryBaseMs(100);
    client.engine->setEventListener(client.events.get());
    return client;
}

void TestRtcRoom::enter(Client& client, int index) {
    client.engine->joinRoom(m_server->params(index), rtc::kSceneVideoCall);
    QTRY_COMPARE_WITH_TIMEOUT(client.events->enterResults.size(), 1, 10000);
    QVERIFY(client.events->enterResults.constFirst() >= 1);
}

RtcVideoView* TestRtcRoom::showCameraOfA(QWidget& previewA, QWidget& tile) {
    a.engine->startCameraCapture(&previewA);
    enter(a, 0);
    enter(b, 1);
    b.engine->attachRemoteVideo(m_server->userId(0), rtc::CameraStream, &tile);
    RtcVideoView* view = tile.findChild<RtcVideoView*>();
    if (view && !QTest::qWaitFor([view] { return view->picturesShown() >= 3; }, 15000)) {
        return nullptr;
    }
    return view;
}

void TestRtcRoom::init() {
    m_server = std::make_unique<RtcTestRoomServer>(
        RtcTestRoomServer::sandboxBuilt() ? RtcTestRoomServer::Sandbox : RtcTestRoomServer::InProcess);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    a = makeClient();
    b = makeClient();
    m_attemptsLoggedBefore = allLogs(a.engine->logDirectory()).count("entry attempt");
}

void TestRtcRoom::cleanup() {
    a = {};
    b = {};
    m_server.reset();
}

void TestRtcRoom::membersEnterPublishAndLeave() {
    QWidget previewA;
    a.engine->startCameraCapture(&previewA);
    a.engine->startMicrophoneCapture(rtc::AudioQualityDefault);
    enter(a, 0);
    enter(b, 1);
    const QString userA = m_server->userId(0);
    const QString userB = m_server->userId(1);
    // B finds A there with camera and microphone; A sees B come in.
    QTRY_VERIFY_WITH_TIMEOUT(b.events->has("userEntered " + userA), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(b.events->has("camera " + userA + " on"), 10000);
    QTRY_VERIFY(b.events->has("microphone " + userA + " on"));
    QTRY_VERIFY(a.events->has("userEntered " + userB));
    QVERIFY(b.events->events.indexOf("userEntered " + userA) <
            b.events->events.indexOf("camera " + userA + " on"));

    // A's pictures reach the tile B attaches.
    QWidget tile;
    tile.resize(320, 180);
    tile.show();
    b.engine->attachRemoteVideo(userA, rtc::CameraStream, &tile);
    b.engine->setRemoteVideoFitMode(userA, rtc::CameraStream, rtc::FillCrop);
    RtcVideoView* view = tile.findChild<RtcVideoView*>();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->picturesShown() >= 3, 15000);
    QCOMPARE(view->picture().size(), QSize(480, 270));
    QTRY_COMPARE(b.events->count("firstFrame " + userA + " 1 480x270"), 1);
    // Moved to another tile and back: the same view, idempotent.
    QWidget other;
    b.engine->updateRemoteVideo(userA, rtc::CameraStream, &other);
    QCOMPARE(other.findChild<RtcVideoView*>(), view);
    b.engine->updateRemoteVideo(userA, rtc::CameraStream, &other);
    b.engine->updateRemoteVideo(userA, rtc::CameraStream, &tile);
    QCOMPARE(tile.findChild<RtcVideoView*>(), view);

    // Availability follows A's switches, and a camera back on counts a first picture again.
    a.engine->setOwnVideoMuted(true);
    QTRY_VERIFY(b.events->has("camera " + userA + " off"));
    QTest::qWait(300);
    const int shown = view->picturesShown();
    QTest::qWait(500);
    QCOMPARE(view->picturesShown(), shown);
    a.engine->setOwnVideoMuted(false);
    QTRY_VERIFY(b.events->count("camera " + userA + " on") == 2);
    QTRY_COMPARE_WITH_TIMEOUT(b.events->count("firstFrame " + userA + " 1 480x270"), 2, 20000);
    QTRY_VERIFY(view->picturesShown() > shown + 2);
    a.engine->setOwnAudioMuted(true);
    QTRY_VERIFY(b.events->has("microphone " + userA + " off"));
    QVERIFY(!b.events->has("camera " + userA + " off") ||
            b.events->events.lastIndexOf("camera " + userA + " off") <
                b.events->events.lastIndexOf("camera " + userA + " on"));

    b.engine->detachRemoteVideo(userA, rtc::CameraStream);
    QVERIFY(!tile.findChild<RtcVideoView*>());

    a.engine->leaveRoom();
    QTRY_VERIFY(a.events->has("left 0"));
    QTRY_VERIFY2(b.events->has(QStringLiteral("userLeft %1 0").arg(userA)),
                 qPrintable(b.events->events.join(", ")));
    QVERIFY(!a.engine->isInRoom());
    QVERIFY(b.engine->isInRoom());
}

void TestRtcRoom::levelsAndQualityAreReported() {
    a.engine->startMicrophoneCapture(rtc::AudioQualityMusic);
    b.engine->setVoiceLevelReportInterval(200);
    enter(a, 0);
    enter(b, 1);
    const QString userA = m_server->userId(0);
    QTRY_VERIFY_WITH_TIMEOUT(b.events->has("microphone " + userA + " on"), 10000);
    const int reports = int(b.events->levelReports.size());
    QTest::qWait(1000);
    const int perSecond = int(b.events->levelReports.size()) - reports;
    QVERIFY2(perSecond >= 3 && perSecond <= 6, qPrintable(QString::number(perSecond)));
    // Every report has the own entry (empty id) and one for A, all within 0..100.
    const QList<rtc::VoiceLevel> last = b.events->levelReports.constLast();
    QCOMPARE(last.constFirst().userId, QString());
    QVERIFY(b.events->lastLevelOf(userA) >= 0 && b.events->lastLevelOf(userA) <= 100);
    for (const rtc::VoiceLevel& level : last) {
        QVERIFY(level.volume >= 0 && level.volume <= 100);
    }

    // Quality from the measured round trip and loss: loopback is excellent; what B receives of A
    // is judged per member; the statistics carry the round trip.
    QTRY_VERIFY_WITH_TIMEOUT(!b.events->localQualities.isEmpty(), 5000);
    const rtc::QualityInfo local = b.events->localQualities.constLast();
    QVERIFY(local.userId.isEmpty());
    QVERIFY2(local.rttMs >= 0 && local.rttMs < 50, qPrintable(QString::number(local.rttMs)));
    QCOMPARE(local.quality, int(rtc::QualityExcellent));
    QTRY_VERIFY_WITH_TIMEOUT(!b.events->remoteQualities.constLast().isEmpty(), 8000);
    QCOMPARE(b.events->remoteQualities.constLast().constFirst().userId, userA);
    QCOMPARE(b.events->remoteQualities.constLast().constFirst().quality, int(rtc::QualityExcellent));
    QTRY_VERIFY_WITH_TIMEOUT(!a.events->statisticsReports.isEmpty(), 5000);
    QVERIFY(a.events->statisticsReports.constLast().rttMs >= 0);

    b.engine->setVoiceLevelReportInterval(0);
    const int stopped = int(b.events->levelReports.size());
    QTest::qWait(500);
    QCOMPARE(b.events->levelReports.size(), stopped);
}

void TestRtcRoom::soundIsPlayedAtTheChosenVolumes() {
    const QString userA = m_server->userId(0);
    a.engine->startMicrophoneCapture(rtc::AudioQualityDefault);
    b.engine->setOverallPlaybackVolume(80);
    b.engine->setRemoteUserVolume(userA, 50);
    enter(a, 0);
    enter(b, 1);
    RtcRemoteAudio* sound = b.engine->remoteAudio();
    QTRY_VERIFY_WITH_TIMEOUT(sound->bytesReceived(userA) >= 3200, 10000); // a tenth of a second
    QVERIFY(sound->isPlaying(userA));
    const double speaker = b.engine->devices().currentDeviceLevel(rtc::Speaker) / 100.0;
    QVERIFY(qAbs(sound->playerVolume(userA) - 0.4 * speaker) < 0.001);
    b.engine->setOverallPlaybackVolume(100);
    b.engine->setRemoteUserVolume(userA, 0);
    QVERIFY(qAbs(sound->playerVolume(userA)) < 0.001);
    b.engine->setRemoteUserVolume(userA, 100);
    QVERIFY(qAbs(sound->playerVolume(userA) - speaker) < 0.001);
    // The other way round nothing is heard: B has no microphone on.
    QVERIFY(!a.engine->remoteAudio()->isPlaying(m_server->userId(1)));

    // Muted, A is heard no more and B's player for A goes.
    a.engine->setOwnAudioMuted(true);
    QTRY_VERIFY(b.events->has("microphone " + userA + " off"));
    QVERIFY(!sound->isPlaying(userA));
    QTest::qWait(300);
    QCOMPARE(sound->bytesReceived(userA), 0);
    a.engine->setOwnAudioMuted(false);
    QTRY_VERIFY_WITH_TIMEOUT(sound->bytesReceived(userA) > 0, 10000);
    b.engine->leaveRoom();
    QVERIFY(!sound->isPlaying(userA));
}

void TestRtcRoom::blockedVideoIsNotReceived() {
    QWidget previewA;
    QWidget tile;
    RtcVideoView* view = showCameraOfA(previewA, tile);
    QVERIFY(view);
    const QString userA = m_server->userId(0);

    // Blocked, A's video is no longer subscribed at all.
    b.engine->setRemoteVideoBlocked(userA, rtc::CameraStream, true);
    QTRY_VERIFY(b.engine->subscriber()->subscribed().size() == 0);
    QTest::qWait(200);
    const int blocked = view->picturesShown();
    QTest::qWait(500);
    QCOMPARE(view->picturesShown(), blocked);

    b.engine->setRemoteVideoBlocked(userA, rtc::CameraStream, false);
    QTRY_VERIFY_WITH_TIMEOUT(view->picturesShown() >= blocked + 3, 10000);
    // Statistics name the received stream with its bitrate.
    const int before = int(b.events->statisticsReports.size());
    QTRY_VERIFY_WITH_TIMEOUT(b.events->statisticsReports.size() > before + 1, 6000);
    bool found = false;
    for (const rtc::StreamStatistics& s : b.events->statisticsReports.constLast().remote) {
        found = found || (s.userId == userA && s.streamType == rtc::CameraStream && s.videoBitrateKbps > 0 &&
                          s.width == 480);
    }
    QVERIFY(found);
}

void TestRtcRoom::encoderSettingsApplyToWhatIsSent() {
    QWidget previewA;
    rtc::CameraEncoding encoding;
    encoding.fps = 10;
    a.engine->setCameraEncoding(encoding);
    QWidget tile;
    RtcVideoView* view = showCameraOfA(previewA, tile);
    QVERIFY(view);
    // The test picture has a dark square near its left edge; the encoder mirror moves it right.
    QTRY_VERIFY(isDarkBlue(view->picture().pixelColor(75, 75)));
    a.engine->setOutgoingVideoMirrored(true);
    QTRY_VERIFY(isDarkBlue(view->picture().pixelColor(480 - 75, 75)));
    QVERIFY(!isDarkBlue(view->picture().pixelColor(75, 75)));

    // The frame rate follows the encoder; so does the bitrate A reports.
    const int shown = view->picturesShown();
    QTest::qWait(2000);
    const int perSecond = (view->picturesShown() - shown) / 2;
    QVERIFY2(perSecond >= 6 && perSecond <= 11, qPrintable(QString::number(perSecond)));
    QTRY_VERIFY_WITH_TIMEOUT(a.events->statisticsReports.size() >= 3, 8000);
    const rtc::StreamStatistics sent = a.events->statisticsReports.constLast().local.value(0);
    QCOMPARE(sent.streamType, int(rtc::CameraStream));
    QCOMPARE(QSize(sent.width, sent.height), QSize(480, 270));
    QVERIFY2(sent.videoBitrateKbps > 20 && sent.videoBitrateKbps < 400,
             qPrintable(QString::number(sent.videoBitrateKbps)));
}

void TestRtcRoom::codecChoiceIsSent() {
    QWidget previewA;
    a.engine->setPreferredCodec(1);
    QWidget tile;
    RtcVideoView* view = showCameraOfA(previewA, tile);
    QVERIFY(view);
    QVERIFY(allLogs(b.engine->logDirectory()).contains("decoding video H264"));
    QTRY_VERIFY(isDarkBlue(view->picture().pixelColor(75, 75)));
}

// The depayloaders ask for a key frame with all its headers; the server passes such a request on to
// the sender only in the form the decoders use. Each request B's gate lets through reaches A's
// camera encoder (no more than the server's own requests come in these few seconds).
void TestRtcRoom::keyFrameRequestsForAllHeadersReachTheSender() {
    enter(b, 1);
    // The tap runs on the streaming threads until B's subscription is gone, which is after this
    // test (the room lets it end once the server has heard that B leaves): what it writes is shared.
    struct Inputs {
        std::mutex mutex;
        QSet<GstPad*> pads;
    };
    const auto seen = std::make_shared<Inputs>();
    b.engine->subscriber()->setPacketTap([seen](const QString&, GstPad* input, GstBuffer*) {
        std::lock_guard<std::mutex> lock(seen->mutex);
        seen->pads.insert(input);
        return true;
    });
    QWidget previewA;
    QWidget tile;
    a.engine->startCameraCapture(&previewA);
    enter(a, 0);
    b.engine->attachRemoteVideo(m_server->userId(0), rtc::CameraStream, &tile);
    RtcVideoView* view = tile.findChild<RtcVideoView*>();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->picturesShown() >= 3, 15000);
    GstPad* video = nullptr;
    {
        std::lock_guard<std::mutex> lock(seen->mutex);
        for (GstPad* input : std::as_const(seen->pads)) {
            GstCaps* caps = gst_pad_get_current_caps(input);
            const char* media =
                caps ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "media") : nullptr;
            if (media && QByteArray(media) == "video") {
                video = input;
            }
            gst_clear_caps(&caps);
        }
    }
    QVERIFY(video);
    // The gate has room for a few requests again (it lets one through every 2.5 s in the long run).
    QTest::qWait(2500);
    const int before = a.engine->publisher()->keyFrameRequestsReceived(JanusPublisher::Camera);
    for (int i = 0; i < 3; ++i) {
        gst_pad_push_event(video, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
        QTest::qWait(700);
    }
    const bool reached = QTest::qWaitFor(
        [&] { return a.engine->publisher()->keyFrameRequestsReceived(JanusPublisher::Camera) >= before + 2; },
        5000);
    QVERIFY2(reached,
             qPrintable(QStringLiteral("A's encoder was asked %1 times, %2 before the requests")
                            .arg(a.engine->publisher()->keyFrameRequestsReceived(JanusPublisher::Camera))
                            .arg(before)));
}

void TestRtcRoom::screenShareIsTheSubStream() {
    QWidget ownWindow;
    ownWindow.setWindowTitle(QStringLiteral("ShareTestWindow"));
    ownWindow.setGeometry(100, 100, 300, 200);
    ownWindow.setAutoFillBackground(true);
    ownWindow.setPalette(QPalette(Qt::yellow));
    ownWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ownWindow));
    QWidget previewA;
    a.engine->startCameraCapture(&previewA);
    enter(a, 0);
    enter(b, 1);
    const QString userA = m_server->userId(0);
    QTRY_VERIFY_WITH_TIMEOUT(b.events->has("camera " + userA + " on"), 10000);

    const QList<rtc::CaptureSource> sources = a.engine->listCaptureSources({300, 300}, {128, 128});
    const auto screen = std::find_if(sources.begin(), sources.end(), [](const rtc::CaptureSource& s) {
        return s.type == rtc::CaptureScreen;
    });
    QVERIFY(screen != sources.end());
    const QString name = RtcScreenShare::windowSourceName(QStringLiteral("ShareTestWindow"));
    const auto window = std::find_if(sources.begin(), sources.end(), [&](const rtc::CaptureSource& s) {
        return s.type == rtc::CaptureWindow && s.name == name;
    });
    QVERIFY(window != sources.end());
    a.engine->excludeWindowFromCapture(window->id);
    a.engine->chooseCaptureTarget(*screen, QRect(0, 25, 1600, 900), true, true);
    a.engine->startScreenPublishing(nullptr, rtc::ScreenStream, rtc::ScreenEncoding{});

    QTRY_VERIFY_WITH_TIMEOUT(b.events->has("screen " + userA + " on"), 10000);
    QWidget shareView;
    b.engine->attachRemoteVideo(userA, rtc::ScreenStream, &shareView);
    b.engine->setRemoteVideoFitMode(userA, rtc::ScreenStream, rtc::FillFit);
    QTRY_VERIFY_WITH_TIMEOUT(b.events->has("firstFrame " + userA + " 2 1280x720"), 15000);
    RtcVideoView* view = shareView.findChild<RtcVideoView*>();
    QTRY_VERIFY(view->picturesShown() >= 3);
    QCOMPARE(view->fillMode(), int(rtc::FillFit));
    // The own window is painted over in what is sent: (250, 200) on the screen, scaled by 0.8.
    QTRY_VERIFY(view->picture().pixelColor(200, 140).red() < 80);
    // The camera goes on beside the share.
    QVERIFY2(b.events->count("camera " + userA + " off") == 0, qPrintable(b.events->events.join(", ")));

    a.engine->stopScreenPublishing();
    QTRY_VERIFY(b.events->has("screen " + userA + " off"));
    QVERIFY(b.events->count("camera " + userA + " off") == 0);
}

void TestRtcRoom::joinUnderAnotherUsersIdIsRefused() {
    // A's signature with B's user id: refused at once and not tried again.
    rtc::RoomParams stolen = m_server->params(0);
    stolen.userId = m_server->userId(1);
    QElapsedTimer clock;
    clock.start();
    a.engine->joinRoom(stolen, rtc::kSceneVideoCall);
    QTRY_COMPARE_WITH_TIMEOUT(a.events->enterResults.size(), 1, 5000);
    QCOMPARE(a.events->enterResults.constFirst(), int(rtc::EnterRefused));
    QCOMPARE(allLogs(a.engine->logDirectory()).count("entry attempt") - m_attemptsLoggedBefore, 0);
    // B, the real owner of the id, enters and finds nobody in the room.
    enter(b, 1);
    QTest::qWait(300);
    QVERIFY(!b.events->has("userEntered " + m_server->userId(1)));
    QVERIFY(!b.events->has("userEntered " + m_server->userId(0)));
}

void TestRtcRoom::refusalIsReportedWithBackOff_data() {
    QTest::addColumn<QString>("params");
    QTest::addColumn<int>("result");
    QTest::newRow("wrong signature") << "wrong" << int(rtc::EnterRefused);
    QTest::newRow("no signature") << "no signature" << int(rtc::EnterBadParams);
    QTest::newRow("no user id") << "no user" << int(rtc::EnterBadParams);
}

void TestRtcRoom::refusalIsReportedWithBackOff() {
    QFETCH(QString, params);
    QFETCH(int, result);
    rtc::RoomParams refused = params == "wrong" ? m_server->wrongParams(0) : m_server->params(0);
    if (params == "no signature") {
        refused.userSig.clear();
    } else if (params == "no user") {
        refused.userId.clear();
    }
    // Entered again at once after each failure, as a caller might: the engine spaces the tries.
    a.engine->joinRoom(refused, rtc::kSceneVideoCall);
    for (int i = 1; i <= 3; ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(a.events->enterResults.size(), i, 5000);
        QCOMPARE(a.events->enterResults.constLast(), result);
        if (i < 3) {
            a.engine->joinRoom(refused, rtc::kSceneVideoCall);
        }
    }
    const QList<qint64>& t = a.events->enterResultTimes;
    QVERIFY2(t.at(1) - t.at(0) >= 90, qPrintable(QString::number(t.at(1) - t.at(0))));
    QVERIFY2(t.at(2) - t.at(1) >= 190, qPrintable(QString::number(t.at(2) - t.at(1))));
    // A right signature afterwards enters (after its back-off) and clears the count.
    a.engine->joinRoom(m_server->params(0), rtc::kSceneVideoCall);
    QTRY_COMPARE_WITH_TIMEOUT(a.events->enterResults.size(), 4, 8000);
    QVERIFY(a.events->enterResults.constLast() >= 1);
}

void TestRtcRoom::unreachableServerIsRetriedThenFails() {
    const rtc::RoomParams params = m_server->params(0);
    m_server->stop();
    QElapsedTimer clock;
    clock.start();
    a.engine->joinRoom(params, rtc::kSceneVideoCall);
    QTRY_COMPARE_WITH_TIMEOUT(a.events->enterResults.size(), 1, 10000);
    QCOMPARE(a.events->enterResults.constFirst(), int(rtc::EnterUnreachable));
    // Four attempts, 100 + 200 + 400 ms apart.
    QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(allLogs(a.engine->logDirectory()).count("entry attempt") - m_attemptsLoggedBefore, 3);
    QTest::qWait(500);
    QCOMPARE(a.events->enterResults.size(), 1);
}

void TestRtcRoom::useOwnJanus(const QByteArray& impairment, const QByteArray& down) {
    a = {};
    b = {};
    m_server = std::make_unique<RtcTestRoomServer>(RtcTestRoomServer::InProcess, RtcTestRoomServer::OwnJanus);
    if (!impairment.isEmpty()) {
        qputenv("DOLMESK_IMPAIR", impairment);
    }
    if (!down.isEmpty()) {
        qputenv("DOLMESK_IMPAIR_DOWN", down);
    }
    QString error;
    const bool started = m_server->start(&error);
    qunsetenv("DOLMESK_IMPAIR");
    qunsetenv("DOLMESK_IMPAIR_DOWN");
    QVERIFY2(started, qPrintable(error));
    a = makeClient();
    b = makeClient();
}

void TestRtcRoom::janusStoppedUnderAClient() {
    useOwnJanus();
    QWidget previewB;
    b.engine->startCameraCapture(&previewB);
    enter(a, 0);
    enter(b, 1);
    const QString userB = m_server->userId(1);
    QTRY_VERIFY_WITH_TIMEOUT(a.events->has("camera " + userB + " on"), 10000);

    m_server->stopJanus();
    // Reported once, the members dropped, the quality down; re-entering is tried with back-off
    // and, when it keeps failing, an error and the room is left.
    QTRY_VERIFY_WITH_TIMEOUT(a.events->has("warning " + QString::number(rtc::WarningRoomReconnecting)),
                             10000);
    QTRY_VERIFY(a.events->has(QStringLiteral("userLeft %1 %2").arg(userB).arg(rtc::LeftDropped)));
    QTRY_COMPARE(a.events->localQualities.constLast().quality, int(rtc::QualityDown));
    QTRY_VERIFY_WITH_TIMEOUT(a.events->has("left " + QString::number(rtc::LeftConnectionLost)), 20000);
    QCOMPARE(a.events->count("warning " + QString::number(rtc::WarningRoomReconnecting)), 1);
    QVERIFY(a.events->errors.contains(rtc::ErrorRoomLost));
    QVERIFY(!a.engine->isInRoom());
    QCOMPARE(a.events->enterResults.size(), 1);
}

void TestRtcRoom::janusBackSoonIsReentered() {
    useOwnJanus();
    QWidget previewB;
    b.engine->startCameraCapture(&previewB);
    enter(a, 0);
    enter(b, 1);
    const QString userB = m_server->userId(1);
    QWidget tile;
    a.engine->attachRemoteVideo(userB, rtc::CameraStream, &tile);
    QTRY_VERIFY_WITH_TIMEOUT(a.events->count("firstFrame " + userB + " 1 480x270") == 1, 10000);

    m_server->stopJanus();
    QTRY_VERIFY_WITH_TIMEOUT(a.events->has(QStringLiteral("userLeft %1 %2").arg(userB).arg(rtc::LeftDropped)),
                             10000);
    QString error;
    QVERIFY2(m_server->startJanus(&error), qPrintable(error));
    // Both come back into the (new) room, and B's pictures reach A's tile again.
    QTRY_VERIFY_WITH_TIMEOUT(a.events->count("userEntered " + userB) == 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(a.events->count("firstFrame " + userB + " 1 480x270") == 2, 10000);
    RtcVideoView* view = tile.findChild<RtcVideoView*>();
    QVERIFY(view);
    const int shown = view->picturesShown();
    QTRY_VERIFY(view->picturesShown() > shown + 3);
    QVERIFY(a.engine->isInRoom());
    QCOMPARE(a.events->enterResults.size(), 1); // re-entering is not a new entry result
    QVERIFY(!a.events->has("left " + QString::number(rtc::LeftConnectionLost)));
}

// Every media connection's first 2.5 s are lost on the way to and from the server (a link that comes
// up late, or whose first packets are lost): the connectivity checks sent again later find the way,
// and the connections are made without either member entering the room again.
void TestRtcRoom::aLinkThatComesUpLateIsWaitedFor() {
    useOwnJanus("outage=2500");
    QWidget previewA;
    QWidget tile;
    RtcVideoView* view = showCameraOfA(previewA, tile);
    QVERIFY(view);
    QVERIFY(!a.events->warnings.contains(rtc::WarningRoomReconnecting));
    QVERIFY(!b.events->warnings.contains(rtc::WarningRoomReconnecting));
    QCOMPARE(a.events->enterResults.size(), 1);
    QCOMPARE(b.events->enterResults.size(), 1);
}

// What the server sends B goes through a link of 150 kbit/s, less than A's camera with every layer
// (about 250 kbit/s) and more than its base layer: B's subscription drops to the base layer once a
// queue builds up, and A's pictures keep coming to B's tile, a few a second.
void TestRtcRoom::aDownlinkTooSlowForEveryPictureGetsFewer() {
    useOwnJanus({}, "rate=150");
    const qsizetype before = allLogs(b.engine->logDirectory()).count("cameras at temporal layer 0");
    QWidget previewA;
    QWidget tile;
    RtcVideoView* view = showCameraOfA(previewA, tile);
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(allLogs(b.engine->logDirectory()).count("cameras at temporal layer 0") > before,
                             20000);
    QTest::qWait(2000); // the queue drains
    const int shown = view->picturesShown();
    QTest::qWait(5000);
    const int more = view->picturesShown() - shown;
    QVERIFY2(more >= 12, QByteArray::number(more)); // 3.75 a second at the base layer
}

void TestRtcRoom::frozenJanusIsNoticed_data() {
    // Without media the unanswered keep-alives alone notice it (there is no media connection).
    QTest::addColumn<bool>("media");
    QTest::addColumn<int>("keepAliveMs");
    QTest::newRow("signalling only") << false << 1000;
    QTest::newRow("with media") << true << 1000;
}

void TestRtcRoom::frozenJanusIsNoticed() {
    QFETCH(bool, media);
    QFETCH(int, keepAliveMs);
    // Janus stops answering behind open connections (the gateway still answers WebSocket pings).
    useOwnJanus();
    a.engine->setKeepAliveMs(keepAliveMs);
    b.engine->setKeepAliveMs(keepAliveMs);
    QWidget previewB;
    if (media) {
        b.engine->startCameraCapture(&previewB);
    }
    enter(a, 0);
    enter(b, 1);
    const QString userB = m_server->userId(1);
    QTRY_VERIFY_WITH_TIMEOUT(a.events->has("userEntered " + userB), 10000);
    QWidget tile;
    if (media) {
        a.engine->attachRemoteVideo(userB, rtc::CameraStream, &tile);
        QTRY_VERIFY_WITH_TIMEOUT(a.events->count("firstFrame " + userB + " 1 480x270") == 1, 10000);
    }
    QCOMPARE(a.engine->subscriber() && !a.engine->subscriber()->subscribed().isEmpty(), media);
    const qint64 janus = m_server->janusPid();
    QVERIFY(janus > 0);
    struct Resume {
        qint64 pid;
        ~Resume() { ::kill(pid_t(pid), SIGCONT); }
    } resume{janus};

    QCOMPARE(::kill(pid_t(janus), SIGSTOP), 0);
    // A lost connection: reported, the members out of reach, and the room entered again.
    QTRY_VERIFY_WITH_TIMEOUT(a.events->has("warning " + QString::number(rtc::WarningRoomReconnecting)),
                             20000);
    QVERIFY(a.events->has(QStringLiteral("userLeft %1 %2").arg(userB).arg(rtc::LeftDropped)));
    QVERIFY(!a.engine->isInRoom());

    QCOMPARE(::kill(pid_t(janus), SIGCONT), 0);
    QTRY_VERIFY_WITH_TIMEOUT(a.events->has("reentered"), 30000);
    QVERIFY(a.engine->isInRoom());
    QTRY_VERIFY_WITH_TIMEOUT(a.events->count("userEntered " + userB) == 2, 30000);
    if (media) {
        QTRY_VERIFY_WITH_TIMEOUT(a.events->count("camera " + userB + " on") == 2, 10000);
    }
    QCOMPARE(a.events->enterResults.size(), 1);
    QVERIFY(!a.events->has("left " + QString::number(rtc::LeftConnectionLost)));
}

void TestRtcRoom::badServerInputIsDropped() {
    FakeJanus janus;
    a.engine->setServer(janus.url());
    QWidget tile;
    a.engine->attachRemoteVideo(QStringLiteral("known"), rtc::CameraStream, &tile);
    a.engine->joinRoom(m_server->params(0), rtc::kSceneVideoCall);
    QTRY_VERIFY(a.events->has("camera known on"));
    QTRY_COMPARE(janus.handles.size(), 2); // the own participant and the subscription
    const qint64 room = janus.handles.at(0);
    const qint64 subscription = janus.handles.at(1);
    const qsizetype droppedBefore = allLogs(a.engine->logDirectory()).count("dropped");

    const QStringList texts{"not json", "[]", "{}", QString(JanusConnection::kMaxMessageBytes + 10, 'x')};
    for (const QString& text : texts) {
        janus.peer->sendTextMessage(text);
    }
    const QList<QJsonObject> events{
        FakeJanus::event(room, {{"videoroom", "event"}, {"publishers", "not a list"}}),
        FakeJanus::event(room, {{"videoroom", "event"},
                                {"publishers", QJsonArray{QJsonObject{{"streams", FakeJanus::camera()}}}}}),
        FakeJanus::event(room, {{"videoroom", "event"}, {"unpublished", "stranger"}}),
        FakeJanus::event(room, {{"videoroom", "event"}, {"leaving", "stranger"}}),
        FakeJanus::event(room, {{"videoroom", "event"}, {"kicked", "stranger"}}),
        FakeJanus::event(room, {{"videoroom", "event"}, {"joining", QJsonObject{}}}),
        FakeJanus::event(999, {{"videoroom", "event"}, {"leaving", "known"}}),
        FakeJanus::event(subscription, {{"videoroom", "updated"}}, {{"type", "offer"}, {"sdp", ""}}),
        FakeJanus::event(
            subscription,
            {{"videoroom", "updated"},
             {"streams", QJsonArray{QJsonObject{
                             {"mid", "0"}, {"type", "video"}, {"feed_id", "ghost"}, {"feed_mid", "0"}}}}},
            {{"type", "offer"}, {"sdp", "m=video 9 RTP/AVP 96\r\n"}})};
    for (const QJsonObject& e : events) {
        janus.send(e);
    }
    // Still in the room and listening: a member announced after all that is taken in.
    janus.send(FakeJanus::event(
        room, {{"videoroom", "event"},
               {"publishers", QJsonArray{QJsonObject{{"id", "later"}, {"streams", FakeJanus::camera()}}}}}));
    QTRY_VERIFY(a.events->has("camera later on"));
    QVERIFY(a.engine->isInRoom());
    QVERIFY(!a.events->has("userLeft known 0"));
    for (const QString& event : a.events->events) {
        QVERIFY2(!event.contains("stranger") && !event.contains("ghost"), qPrintable(event));
    }
    QCOMPARE(a.events->count("warning " + QString::number(rtc::WarningRoomReconnecting)), 0);
    const QByteArray logs = allLogs(a.engine->logDirectory());
    QVERIFY2(logs.count("dropped") - droppedBefore >= texts.size() + 8, logs.constData());
}

// The engine reports leaving once the server has heard the goodbye: a program that ends on that
// report (the scripted teacher does) leaves no member behind whom the others see drop. A server
// that does not answer holds the report up for a short while only.
void TestRtcRoom::leavingIsReportedOnceTheServerHeardIt() {
    FakeJanus janus;
    a.engine->setServer(janus.url());
    for (const bool answered : {true, false}) {
        a.events->events.clear();
        a.engine->joinRoom(m_server->params(0), rtc::kSceneVideoCall);
        QTRY_VERIFY(a.events->has("entered"));
        const qsizetype leavesBefore = janus.leaves.size();
        a.engine->leaveRoom();
        QTRY_COMPARE(janus.leaves.size(), leavesBefore + 1);
        QTest::qWait(300);
        QVERIFY2(!a.events->has("left 0"), qPrintable(a.events->events.join('\n')));
        if (answered) {
            janus.answerLeave(int(leavesBefore));
        }
        QTRY_VERIFY_WITH_TIMEOUT(a.events->has("left 0"), 5000);
        QCOMPARE(a.events->count("left 0"), 1);
        QVERIFY(!a.engine->isInRoom());
    }
}

QTEST_MAIN(TestRtcRoom)
#include "tst_rtc_room.moc"
