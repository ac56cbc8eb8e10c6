// Two engines in one room through the room relay: entering, members, availability, voice levels,
// sound and its volumes, network quality, pictures, screen share, leaving; refused and unreachable entries
// with back-off; the relay going away under a client; bad input from a relay.
#include "RtcEventRecorder.h"
#include "RtcTestRelay.h"
#include "cloud/rtc/LocalRtcEngine.h"
#include "cloud/rtc/RtcFrameEncoder.h"
#include "cloud/rtc/RtcLocalCapture.h"
#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/RtcRelayProtocol.h"
#include "cloud/rtc/RtcRemoteAudio.h"
#include "cloud/rtc/RtcRemoteVideo.h"
#include "cloud/rtc/RtcScreenShare.h"
#include "cloud/rtc/RtcVideoView.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QWidget>
#include <memory>

namespace {

struct Client {
    std::unique_ptr<LocalRtcEngine> engine;
    std::unique_ptr<RtcEventRecorder> events;
};

QByteArray jpegOf(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 50);
    return data;
}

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

bool isDarkBlue(const QColor& c) {
    return c.red() < 70 && c.green() < 70 && c.blue() > 90;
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
    void screenShareIsTheSubStream();
    void wrongSignatureIsRefusedWithBackOff();
    void unreachableRelayIsRetriedThenFails();
    void relayStoppedUnderAClient();
    void relayBackSoonIsReentered();
    void badRelayInputIsDropped();

private:
    Client makeClient();
    void enter(Client& client, int index);
    // A publishes its camera (preview in previewA), both enter, B shows A's pictures in tile.
    RtcVideoView* showCameraOfA(QWidget& previewA, QWidget& tile);

    std::unique_ptr<RtcTestRelay> m_relay;
    qsizetype m_attemptsLoggedBefore = 0;
    qsizetype m_droppedLoggedBefore = 0;
    Client a;
    Client b;
};

void TestRtcRoom::initTestCase() {
    qputenv("DOLMESK_RTC_TEST_CAMERA", "1");
}

Client TestRtcRoom::makeClient() {
    Client client{std::make_unique<LocalRtcEngine>(), std::make_unique<RtcEventRecorder>()};
    client.engine->setRelay(m_relay->url());
    client.engine->setRetryBaseMs(100);
    client.engine->setEventListener(client.events.get());
    return client;
}

void TestRtcRoom::enter(Client& client, int index) {
    client.engine->joinRoom(m_relay->params(index), rtc::kSceneVideoCall);
    QTRY_COMPARE(client.events->enterResults.size(), 1);
    QVERIFY(client.events->enterResults.constFirst() >= 1);
}

RtcVideoView* TestRtcRoom::showCameraOfA(QWidget& previewA, QWidget& tile) {
    a.engine->startCameraCapture(&previewA);
    enter(a, 0);
    enter(b, 1);
    b.engine->attachRemoteVideo(m_relay->userId(0), rtc::CameraStream, &tile);
    RtcVideoView* view = tile.findChild<RtcVideoView*>();
    if (view && !QTest::qWaitFor([view] { return view->picturesShown() >= 2; })) {
        return nullptr;
    }
    return view;
}

void TestRtcRoom::init() {
    m_relay = std::make_unique<RtcTestRelay>(RtcTestRelay::sandboxBuilt() ? RtcTestRelay::Sandbox
                                                                          : RtcTestRelay::InProcess);
    QString error;
    QVERIFY2(m_relay->start(&error), qPrintable(error));
    a = makeClient();
    b = makeClient();
    const QByteArray logs = allLogs(a.engine->logDirectory());
    m_attemptsLoggedBefore = logs.count("entry attempt");
    m_droppedLoggedBefore = logs.count("dropped");
}

void TestRtcRoom::cleanup() {
    a = {};
    b = {};
    m_relay.reset();
}

void TestRtcRoom::membersEnterPublishAndLeave() {
    QWidget previewA;
    a.engine->startCameraCapture(&previewA);
    a.engine->startMicrophoneCapture(rtc::AudioQualityDefault);
    enter(a, 0);
    enter(b, 1);
    const QString userA = m_relay->userId(0);
    const QString userB = m_relay->userId(1);
    // B finds A there with camera and microphone; A sees B come in.
    QTRY_VERIFY(b.events->has("userEntered " + userA));
    QTRY_VERIFY(b.events->has("camera " + userA + " on"));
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
    QTRY_VERIFY(view->picturesShown() >= 3);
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
    const int shown = view->picturesShown();
    QTest::qWait(300);
    QVERIFY(view->picturesShown() <= shown + 1);
    a.engine->setOwnVideoMuted(false);
    QTRY_VERIFY(b.events->count("camera " + userA + " on") == 2);
    QTRY_COMPARE(b.events->count("firstFrame " + userA + " 1 480x270"), 2);
    a.engine->setOwnAudioMuted(true);
    QTRY_VERIFY(b.events->has("microphone " + userA + " off"));

    b.engine->detachRemoteVideo(userA, rtc::CameraStream);
    QVERIFY(!tile.findChild<RtcVideoView*>());

    a.engine->leaveRoom();
    QTRY_VERIFY(a.events->has("left 0"));
    QTRY_VERIFY(b.events->has(QStringLiteral("userLeft %1 0").arg(userA)));
    QVERIFY(!a.engine->isInRoom());
    QVERIFY(b.engine->isInRoom());
}

void TestRtcRoom::levelsAndQualityAreReported() {
    a.engine->startMicrophoneCapture(rtc::AudioQualityMusic);
    b.engine->setVoiceLevelReportInterval(200);
    enter(a, 0);
    enter(b, 1);
    const QString userA = m_relay->userId(0);
    QTRY_VERIFY(b.events->has("microphone " + userA + " on"));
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

    // Quality from the measured round trip: loopback is excellent; A's quality reaches B.
    QTRY_VERIFY_WITH_TIMEOUT(!b.events->localQualities.isEmpty(), 4000);
    const rtc::QualityInfo local = b.events->localQualities.constLast();
    QVERIFY(local.userId.isEmpty());
    QVERIFY2(local.rttMs >= 0 && local.rttMs < 50, qPrintable(QString::number(local.rttMs)));
    QCOMPARE(local.quality, int(rtc::QualityExcellent));
    QTRY_VERIFY_WITH_TIMEOUT(!b.events->remoteQualities.constLast().isEmpty(), 5000);
    QCOMPARE(b.events->remoteQualities.constLast().constFirst().userId, userA);
    QVERIFY(!b.events->statisticsReports.isEmpty());
    QVERIFY(b.events->statisticsReports.constLast().rttMs >= 0);

    b.engine->setVoiceLevelReportInterval(0);
    const int stopped = int(b.events->levelReports.size());
    QTest::qWait(500);
    QCOMPARE(b.events->levelReports.size(), stopped);
}

void TestRtcRoom::soundIsPlayedAtTheChosenVolumes() {
    const QString userA = m_relay->userId(0);
    a.engine->startMicrophoneCapture(rtc::AudioQualityDefault);
    b.engine->setOverallPlaybackVolume(80);
    b.engine->setRemoteUserVolume(userA, 50);
    enter(a, 0);
    enter(b, 1);
    RtcRemoteAudio* sound = b.engine->remoteAudio();
    QTRY_VERIFY(sound->bytesReceived(userA) >= 3200); // a tenth of a second
    QVERIFY(sound->isPlaying(userA));
    const double speaker = b.engine->devices().currentDeviceLevel(rtc::Speaker) / 100.0;
    QVERIFY(qAbs(sound->playerVolume(userA) - 0.4 * speaker) < 0.001);
    b.engine->setOverallPlaybackVolume(100);
    b.engine->setRemoteUserVolume(userA, 0);
    QVERIFY(qAbs(sound->playerVolume(userA)) < 0.001);
    b.engine->setRemoteUserVolume(userA, 100);
    QVERIFY(qAbs(sound->playerVolume(userA) - speaker) < 0.001);
    // The other way round nothing is heard: B has no microphone on.
    QVERIFY(!a.engine->remoteAudio()->isPlaying(m_relay->userId(1)));

    // Muted, A is heard no more and B's player for A goes.
    a.engine->setOwnAudioMuted(true);
    QTRY_VERIFY(b.events->has("microphone " + userA + " off"));
    QVERIFY(!sound->isPlaying(userA));
    QTest::qWait(300);
    QCOMPARE(sound->bytesReceived(userA), 0);
    a.engine->setOwnAudioMuted(false);
    QTRY_VERIFY(sound->bytesReceived(userA) > 0);
    b.engine->leaveRoom();
    QVERIFY(!sound->isPlaying(userA));
}

void TestRtcRoom::blockedVideoIsNotReceived() {
    QWidget previewA;
    QWidget tile;
    RtcVideoView* view = showCameraOfA(previewA, tile);
    QVERIFY(view);
    const QString userA = m_relay->userId(0);

    b.engine->setRemoteVideoBlocked(userA, rtc::CameraStream, true);
    QTest::qWait(200);
    const int blocked = view->picturesShown();
    QTest::qWait(500);
    QCOMPARE(view->picturesShown(), blocked);
    QTRY_VERIFY_WITH_TIMEOUT(!b.events->statisticsReports.isEmpty(), 4000);

    b.engine->setRemoteVideoBlocked(userA, rtc::CameraStream, false);
    QTRY_VERIFY(view->picturesShown() >= blocked + 2);
    // Statistics name the received stream with its bitrate.
    const int before = int(b.events->statisticsReports.size());
    QTRY_VERIFY_WITH_TIMEOUT(b.events->statisticsReports.size() > before, 4000);
    bool found = false;
    for (const rtc::StreamStatistics& s : b.events->statisticsReports.constLast().remote) {
        found = found || (s.userId == userA && s.streamType == rtc::CameraStream && s.videoBitrateKbps > 0);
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
    QVERIFY(isDarkBlue(view->picture().pixelColor(75, 75)));
    a.engine->setOutgoingVideoMirrored(true);
    QTRY_VERIFY(isDarkBlue(view->picture().pixelColor(480 - 75, 75)));
    QVERIFY(!isDarkBlue(view->picture().pixelColor(75, 75)));

    // The frame rate follows the encoder; the JPEG quality falls toward the bitrate.
    const int shown = view->picturesShown();
    QTest::qWait(1000);
    const int perSecond = view->picturesShown() - shown;
    QVERIFY2(perSecond >= 4 && perSecond <= 11, qPrintable(QString::number(perSecond)));
    QVERIFY(a.engine->localCapture()->encoder()->quality() < 60);
    QCOMPARE(a.engine->localCapture()->encoder()->targetBytes(), 250 * 1000 / 8 / 10);
}

void TestRtcRoom::screenShareIsTheSubStream() {
    QWidget ownWindow;
    ownWindow.setWindowTitle(QStringLiteral("ShareTestWindow"));
    ownWindow.setGeometry(100, 100, 300, 200);
    ownWindow.setAutoFillBackground(true);
    ownWindow.setPalette(QPalette(Qt::yellow));
    ownWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ownWindow));
    enter(a, 0);
    enter(b, 1);
    const QString userA = m_relay->userId(0);

    const QList<rtc::CaptureSource> sources = a.engine->listCaptureSources({300, 300}, {128, 128});
    const auto screen = std::find_if(sources.begin(), sources.end(), [](const rtc::CaptureSource& s) {
        return s.type == rtc::CaptureScreen;
    });
    QVERIFY(screen != sources.end());
    QVERIFY(!screen->thumbnail.isNull());
    QVERIFY(screen->thumbnail.width() <= 300 && screen->thumbnail.height() <= 300);
    const QString name = RtcScreenShare::windowSourceName(QStringLiteral("ShareTestWindow"));
    const auto window = std::find_if(sources.begin(), sources.end(), [&](const rtc::CaptureSource& s) {
        return s.type == rtc::CaptureWindow && s.name == name;
    });
    QVERIFY(window != sources.end());
    QCOMPARE(window->id, qint64(ownWindow.winId()));
    a.engine->excludeWindowFromCapture(window->id);

    const QRect region(0, 25, 1600, 900);
    a.engine->chooseCaptureTarget(*screen, region, true, true);
    a.engine->startScreenPublishing(nullptr, rtc::ScreenStream, rtc::ScreenEncoding{});
    // The program's own window is painted over in what is sent.
    const QImage grabbed = a.engine->screenShare()->grab();
    QCOMPARE(grabbed.size(), region.size());
    QCOMPARE(grabbed.pixelColor(250 - region.x(), 200 - region.y()), QColor(0x20, 0x20, 0x20));

    QTRY_VERIFY(b.events->has("screen " + userA + " on"));
    QWidget shareView;
    b.engine->attachRemoteVideo(userA, rtc::ScreenStream, &shareView);
    b.engine->setRemoteVideoFitMode(userA, rtc::ScreenStream, rtc::FillFit);
    QTRY_VERIFY_WITH_TIMEOUT(b.events->has("firstFrame " + userA + " 2 1280x720"), 5000);
    RtcVideoView* view = shareView.findChild<RtcVideoView*>();
    QTRY_VERIFY(view->picturesShown() >= 3);
    QCOMPARE(view->fillMode(), int(rtc::FillFit));
    const int shown = view->picturesShown();
    QTest::qWait(1000);
    QVERIFY2(view->picturesShown() - shown <= 16, qPrintable(QString::number(view->picturesShown() - shown)));

    a.engine->stopScreenPublishing();
    QTRY_VERIFY(b.events->has("screen " + userA + " off"));
}

void TestRtcRoom::wrongSignatureIsRefusedWithBackOff() {
    // Entered again at once after each failure, as a caller might: the engine spaces the tries.
    a.engine->joinRoom(m_relay->wrongParams(0), rtc::kSceneVideoCall);
    for (int i = 1; i <= 3; ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(a.events->enterResults.size(), i, 5000);
        QCOMPARE(a.events->enterResults.constLast(), int(rtc::EnterRefused));
        if (i < 3) {
            a.engine->joinRoom(m_relay->wrongParams(0), rtc::kSceneVideoCall);
        }
    }
    const QList<qint64>& t = a.events->enterResultTimes;
    QVERIFY2(t.at(1) - t.at(0) >= 90, qPrintable(QString::number(t.at(1) - t.at(0))));
    QVERIFY2(t.at(2) - t.at(1) >= 190, qPrintable(QString::number(t.at(2) - t.at(1))));
    // A right signature afterwards enters (after its back-off) and clears the count.
    a.engine->joinRoom(m_relay->params(0), rtc::kSceneVideoCall);
    QTRY_COMPARE(a.events->enterResults.size(), 4);
    QVERIFY(a.events->enterResults.constLast() >= 1);
}

void TestRtcRoom::unreachableRelayIsRetriedThenFails() {
    m_relay->stop();
    QElapsedTimer clock;
    clock.start();
    a.engine->joinRoom(m_relay->params(0), rtc::kSceneVideoCall);
    QTRY_COMPARE_WITH_TIMEOUT(a.events->enterResults.size(), 1, 10000);
    QCOMPARE(a.events->enterResults.constFirst(), int(rtc::EnterUnreachable));
    // Four attempts, 100 + 200 + 400 ms apart.
    QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
    const QByteArray logs = allLogs(a.engine->logDirectory());
    QCOMPARE(logs.count("entry attempt") - m_attemptsLoggedBefore, 3);
    QTest::qWait(500);
    QCOMPARE(a.events->enterResults.size(), 1);
}

void TestRtcRoom::relayStoppedUnderAClient() {
    enter(a, 0);
    enter(b, 1);
    const QString userB = m_relay->userId(1);
    QTRY_VERIFY(a.events->has("userEntered " + userB));

    m_relay->stop();
    QTRY_VERIFY(a.events->has("warning " + QString::number(rtc::WarningRelayReconnecting)));
    QTRY_VERIFY(a.events->has(QStringLiteral("userLeft %1 %2").arg(userB).arg(rtc::LeftDropped)));
    QCOMPARE(a.events->localQualities.constLast().quality, int(rtc::QualityDown));
    // Re-entering is tried with back-off; when it keeps failing, an error and the room is left.
    QTRY_VERIFY_WITH_TIMEOUT(a.events->has("left " + QString::number(rtc::LeftConnectionLost)), 15000);
    QVERIFY(a.events->errors.contains(rtc::ErrorRelayLost));
    QVERIFY(!a.engine->isInRoom());
    QCOMPARE(a.events->enterResults.size(), 1);
}

void TestRtcRoom::relayBackSoonIsReentered() {
    // A relay of this process, which can come back on the same port with the same users.
    RtcTestRelay relay(RtcTestRelay::InProcess);
    QString error;
    QVERIFY2(relay.start(&error), qPrintable(error));
    for (Client* client : {&a, &b}) {
        client->engine->setRelay(relay.url());
    }
    a.engine->joinRoom(relay.params(0), rtc::kSceneVideoCall);
    b.engine->joinRoom(relay.params(1), rtc::kSceneVideoCall);
    const QString userB = relay.userId(1);
    QTRY_VERIFY(a.events->has("userEntered " + userB));

    relay.stop();
    QTRY_VERIFY(a.events->has(QStringLiteral("userLeft %1 %2").arg(userB).arg(rtc::LeftDropped)));
    QVERIFY(relay.start(&error));
    QTRY_VERIFY_WITH_TIMEOUT(a.events->count("userEntered " + userB) == 2, 8000);
    QVERIFY(a.engine->isInRoom());
    QCOMPARE(a.events->enterResults.size(), 1); // re-entering is not a new entry result
    QVERIFY(!a.events->has("left " + QString::number(rtc::LeftConnectionLost)));
}

void TestRtcRoom::badRelayInputIsDropped() {
    // A relay that answers an entry and then sends one bad message after another.
    QWebSocketServer server(QStringLiteral("bad relay"), QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QWebSocket* peer = nullptr;
    connect(&server, &QWebSocketServer::newConnection, this, [&] {
        peer = server.nextPendingConnection();
        peer->setParent(&server); // goes with the server at the end of the test
        connect(peer, &QWebSocket::textMessageReceived, peer, [&](const QString& text) {
            if (!text.contains("\"enter\"")) {
                return;
            }
            const QJsonArray members{QJsonObject{{"user", "known"}, {"video", true}}};
            peer->sendTextMessage(
                RtcRelayProtocol::encodeControl({{"t", "entered"}, {"result", 1}, {"members", members}}));
        });
    });
    a.engine->setRelay(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())));
    QWidget tile;
    a.engine->attachRemoteVideo(QStringLiteral("known"), rtc::CameraStream, &tile);
    a.engine->joinRoom(m_relay->params(0), rtc::kSceneVideoCall);
    QTRY_VERIFY(a.events->has("camera known on"));

    auto frame = [](const QString& user, const QSize& announced, const QByteArray& jpeg) {
        RtcRelayProtocol::Frame f;
        f.userId = user;
        f.width = announced.width();
        f.height = announced.height();
        f.jpeg = jpeg;
        return RtcRelayProtocol::encodeFrame(f);
    };
    const QStringList texts{"not json",
                            "[]",
                            R"({"t":"level","user":"stranger","v":50})",
                            R"({"t":"avail","user":"stranger","video":true})",
                            R"({"t":"left","user":"stranger"})",
                            R"({"t":"level","user":"known","v":900})",
                            R"({"t":"join","user":""})",
                            R"({"t":"surprise"})",
                            QString(RtcRelayProtocol::kMaxControlBytes + 10, 'x')};
    for (const QString& text : texts) {
        peer->sendTextMessage(text);
    }
    const QList<QByteArray> binaries{frame("stranger", {480, 270}, jpegOf({480, 270})),
                                     frame("known", {100, 100}, jpegOf({480, 270})),
                                     frame("known", {480, 270}, QByteArray("not a jpeg")),
                                     frame("known", {480, 270}, jpegOf({480, 270})).left(12),
                                     QByteArray(RtcRelayProtocol::kMaxPictureBytes + 100, 'z')};
    for (const QByteArray& data : binaries) {
        peer->sendBinaryMessage(data);
    }
    peer->sendBinaryMessage(frame("known", {480, 270}, jpegOf({480, 270})));
    RtcVideoView* view = tile.findChild<RtcVideoView*>();
    QTRY_COMPARE(view->picturesShown(), 1);
    QVERIFY(a.engine->isInRoom());
    QVERIFY(!a.events->has("camera stranger on"));
    const QByteArray text = allLogs(a.engine->logDirectory());
    QVERIFY2(text.count("dropped") - m_droppedLoggedBefore >= texts.size() + 3, text.constData());
}

QTEST_MAIN(TestRtcRoom)
#include "tst_rtc_room.moc"
