// Two engines in a room over a lossy network (a Janus of its own with loss each way, made by the
// impairment preload): B's subscription asks for what it misses and gets it retransmitted, every
// video jitter buffer of it waits for retransmissions and no sound one does, A's sound carries
// in-band FEC for the loss the server reports, the key frames B asks for when a picture is lost reach
// A's encoder, and the delay caption B's class would show is red.
// (How well the pictures hold up on such a network is measured by bench/rtc-class.)
#include "RtcEventRecorder.h"
#include "cloud/rtc/JanusPublisher.h"
#include "cloud/rtc/JanusRtcEngine.h"
#include "cloud/rtc/JanusSubscriber.h"
#include "cloud/rtc/RtcLayerSkip.h"
#include "cloud/rtc/RtcVideoView.h"
#include "stage/JK_StageRoomEvents.h"
#include "support/RtcTestRoomServer.h"

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <gst/rtp/gstrtpbuffer.h>
#include <memory>

namespace {

bool isVideo(GstPad* pad) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const bool video = s && g_strcmp0(gst_structure_get_string(s, "media"), "video") == 0;
    if (caps) {
        gst_caps_unref(caps);
    }
    return video;
}

// B's recorder taps the subscription as soon as it is made (on entering), before any stream comes:
// it counts the retransmissions, and leaves out the next base-layer video packet whenever the test
// asks for it.
class TappingRecorder : public RtcEventRecorder {
public:
    JanusRtcEngine* engine = nullptr;
    std::shared_ptr<std::atomic<int>> retransmitted = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> baseLosses = std::make_shared<std::atomic<int>>(0);
    void roomEntered(int result) override {
        RtcEventRecorder::roomEntered(result);
        if (JanusSubscriber* subscriber = engine->subscriber()) {
            subscriber->setPacketTap(
                [count = retransmitted, losses = baseLosses](const QString&, GstPad* input, GstBuffer* rtp) {
                    if (GST_BUFFER_FLAG_IS_SET(rtp, GST_RTP_BUFFER_FLAG_RETRANSMISSION)) {
                        count->fetch_add(1);
                    }
                    RtcLayerSkip::Packet packet;
                    if (losses->load() > 0 && isVideo(input) && RtcLayerSkip::parse(rtp, &packet) &&
                        packet.layer == 0) {
                        losses->fetch_sub(1);
                        return false;
                    }
                    return true;
                });
        }
    }
};

} // namespace

class TestRtcLossy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void missingVideoIsRetransmitted();
    void onlyVideoWaitsForRetransmissions();
    void soundCarriesFecForTheReportedLoss();
    void keyFrameRequestsReachTheSender();
    void theDelayCaptionIsRed();

private:
    std::unique_ptr<RtcTestRoomServer> m_server;
    std::unique_ptr<JanusRtcEngine> m_a;
    std::unique_ptr<JanusRtcEngine> m_b;
    RtcEventRecorder m_eventsA;
    TappingRecorder m_eventsB;
    QWidget m_previewA;
    QWidget m_tile;
};

void TestRtcLossy::initTestCase() {
    qputenv("DOLMESK_RTC_TEST_CAMERA", "1");
    qputenv("DOLMESK_IMPAIR", "loss=12,seed=11");
    m_server = std::make_unique<RtcTestRoomServer>(RtcTestRoomServer::InProcess, RtcTestRoomServer::OwnJanus);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    qunsetenv("DOLMESK_IMPAIR");
    m_a = std::make_unique<JanusRtcEngine>();
    m_b = std::make_unique<JanusRtcEngine>();
    m_eventsB.engine = m_b.get();
    using Member = std::pair<JanusRtcEngine*, RtcEventRecorder*>;
    for (auto [engine, events] : {Member{m_a.get(), &m_eventsA}, Member{m_b.get(), &m_eventsB}}) {
        engine->setServer(m_server->url());
        engine->setEventListener(events);
    }
    m_b->joinRoom(m_server->params(1), rtc::kSceneVideoCall);
    QTRY_COMPARE_WITH_TIMEOUT(m_eventsB.enterResults.size(), 1, 20000);
    m_a->startCameraCapture(&m_previewA);
    m_a->startMicrophoneCapture(rtc::AudioQualityDefault);
    m_a->joinRoom(m_server->params(0), rtc::kSceneVideoCall);
    QTRY_COMPARE_WITH_TIMEOUT(m_eventsA.enterResults.size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_eventsB.has("camera " + m_server->userId(0) + " on"), 20000);
    m_tile.resize(320, 180);
    m_tile.show();
    m_b->attachRemoteVideo(m_server->userId(0), rtc::CameraStream, &m_tile);
    RtcVideoView* view = m_tile.findChild<RtcVideoView*>();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->picturesShown() >= 3, 30000);
}

void TestRtcLossy::cleanupTestCase() {
    m_a.reset();
    m_b.reset();
    m_server.reset();
}

// Packets the network lost reach B again as retransmissions (RTX from the server) that B asked for:
// the video jitter buffer counts those that came in time.
void TestRtcLossy::missingVideoIsRetransmitted() {
    const auto repaired = [this] {
        qint64 count = 0;
        for (const QVariantMap& b : m_b->subscriber()->jitterStatistics()) {
            count += b.value(QStringLiteral("video")).toBool()
                         ? b.value(QStringLiteral("rtx-success-count")).toLongLong()
                         : 0;
        }
        return count;
    };
    const bool reached = QTest::qWaitFor([&] { return repaired() >= 10; }, 60000);
    QVERIFY2(
        reached,
        qPrintable(
            QStringLiteral("repaired %1 (tapped %2)").arg(repaired()).arg(m_eventsB.retransmitted->load())));
    qint64 nacks = 0;
    bool collected = false;
    m_b->subscriber()->collectStats([&](const QList<QVariantMap>& stats) {
        for (const QVariantMap& s : stats) {
            nacks += s.value(QStringLiteral("nack-count")).toLongLong();
        }
        collected = true;
    });
    QTRY_VERIFY(collected);
    QVERIFY(nacks > 0);
}

void TestRtcLossy::onlyVideoWaitsForRetransmissions() {
    const QList<QVariantMap> buffers = m_b->subscriber()->jitterStatistics();
    int video = 0;
    int sound = 0;
    for (const QVariantMap& b : buffers) {
        const bool isVideo = b.value(QStringLiteral("video")).toBool();
        video += isVideo ? 1 : 0;
        sound += isVideo ? 0 : 1;
        QCOMPARE(b.value(QStringLiteral("retransmission")).toBool(), isVideo);
        QVERIFY(b.value(QStringLiteral("latency")).toInt() > 0);
    }
    QCOMPARE(video, 1);
    QCOMPARE(sound, 1);
}

// The server's receiver reports A's loss; A's sound is encoded with FEC for it.
void TestRtcLossy::soundCarriesFecForTheReportedLoss() {
    QTRY_VERIFY_WITH_TIMEOUT(m_a->publisher() && m_a->publisher()->soundFecLoss() >= 5, 30000);
}

// A picture that cannot be repaired makes B ask for a key frame; each request that passes B's gate
// reaches A's camera encoder through the lossy server (beyond the ones the server itself asks for
// when a stream is published or subscribed to). Every two seconds a base-layer packet is lost for
// good (left out after B's jitter buffer), as at this loss it is now and then, but not often enough
// to wait for: an upper-layer picture that cannot be repaired is only left out.
void TestRtcLossy::keyFrameRequestsReachTheSender() {
    const int before = m_a->publisher()->keyFrameRequestsReceived(JanusPublisher::Camera);
    QTimer losses;
    connect(&losses, &QTimer::timeout, this, [this] { m_eventsB.baseLosses->store(1); });
    losses.start(2000);
    const bool reached = QTest::qWaitFor(
        [&] { return m_a->publisher()->keyFrameRequestsReceived(JanusPublisher::Camera) >= before + 3; },
        90000);
    QVERIFY2(reached, qPrintable(QStringLiteral("A's encoder was asked %1 times, %2 before waiting")
                                     .arg(m_a->publisher()->keyFrameRequestsReceived(JanusPublisher::Camera))
                                     .arg(before)));
}

// Loss makes B's network bad whatever its round trip: the figure its class shows is over 300 (red).
void TestRtcLossy::theDelayCaptionIsRed() {
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_eventsB.localQualities.isEmpty() &&
            m_eventsB.localQualities.constLast().quality >= rtc::QualityBad &&
            JK_StageRoomEvents::delayFigure(m_eventsB.localQualities.constLast()).toInt() > 300,
        60000);
}

QTEST_MAIN(TestRtcLossy)
#include "tst_rtc_lossy.moc"
