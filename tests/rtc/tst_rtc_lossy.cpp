// Two engines in a room over a lossy network (a Janus of its own with loss each way, made by the
// impairment preload): B's subscription asks for what it misses and gets it retransmitted, video
// and the sound lost on the way from the server alike, A's sound carries in-band FEC for the loss
// the server reports, the key frames B asks for when a picture is lost reach A's encoder, and the
// delay caption B's class would show is red.
// (How well the pictures hold up on such a network is measured by bench/rtc-class.)
#include "RtcEventRecorder.h"
#include "RtcImpairedRoom.h"
#include "cloud/rtc/JanusRtcEngine.h"
#include "cloud/rtc/receive/JanusSubscriber.h"
#include "cloud/rtc/receive/RtcJitterControl.h"
#include "cloud/rtc/receive/RtcLayerSkip.h"
#include "cloud/rtc/send/JanusPublisher.h"
#include "stage/JK_StageRoomEvents.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <gst/rtp/gstrtpbuffer.h>
#include <gst/video/video.h>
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

// Drops the key frame requests a video's decoding sends towards the connection (which sends them
// as RTCP) while *drop is set; installed once per pad.
void dropRequestsWhenAsked(GstPad* input, const std::shared_ptr<std::atomic<bool>>& drop) {
    if (g_object_get_data(G_OBJECT(input), "test-drop-requests")) {
        return;
    }
    g_object_set_data(G_OBJECT(input), "test-drop-requests", GINT_TO_POINTER(1));
    gst_pad_add_probe(
        input, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            const auto* flag = static_cast<std::shared_ptr<std::atomic<bool>>*>(data);
            return flag->get()->load() && gst_video_event_is_force_key_unit(GST_PAD_PROBE_INFO_EVENT(info))
                       ? GST_PAD_PROBE_DROP
                       : GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<std::atomic<bool>>(drop),
        [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<bool>>*>(data); });
}

// B's recorder taps the subscription as soon as it is made (on entering), before any stream comes:
// it counts the retransmissions, leaves out the next base-layer video packet whenever the test
// asks for it, and loses B's key frame requests over RTCP while the test asks for that.
class TappingRecorder : public RtcEventRecorder {
public:
    JanusRtcEngine* engine = nullptr;
    std::shared_ptr<std::atomic<int>> retransmitted = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> baseLosses = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> dropRequests = std::make_shared<std::atomic<bool>>(false);
    void roomEntered(int result) override {
        RtcEventRecorder::roomEntered(result);
        if (JanusSubscriber* subscriber = engine->subscriber()) {
            subscriber->setPacketTap([count = retransmitted, losses = baseLosses,
                                      drop = dropRequests](const QString&, GstPad* input, GstBuffer* rtp) {
                if (isVideo(input)) {
                    dropRequestsWhenAsked(input, drop);
                }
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
    void soundLostOnTheWayHereIsRepaired();
    void soundCarriesFecForTheReportedLoss();
    void keyFrameRequestsReachTheSender();
    void keyFrameRequestsGoThroughTheServerToo();
    void theDelayCaptionIsRed();

private:
    RtcImpairedRoom m_room;
    TappingRecorder m_eventsB;
};

void TestRtcLossy::initTestCase() {
    m_room.start("DOLMESK_IMPAIR", "loss=12,seed=11", &m_eventsB);
    QVERIFY(m_room.b);
    m_eventsB.engine = m_room.b.get();
    m_room.enter(true);
}

void TestRtcLossy::cleanupTestCase() {
    m_room.leave();
}

// Packets the network lost reach B again as retransmissions (RTX from the server) that B asked for:
// the video jitter buffer counts those that came in time.
void TestRtcLossy::missingVideoIsRetransmitted() {
    const auto repaired = [this] { return m_room.videoFigure(QStringLiteral("rtx-success-count")); };
    const bool reached = QTest::qWaitFor([&] { return repaired() >= 10; }, 60000);
    QVERIFY2(
        reached,
        qPrintable(
            QStringLiteral("repaired %1 (tapped %2)").arg(repaired()).arg(m_eventsB.retransmitted->load())));
    qint64 nacks = 0;
    bool collected = false;
    m_room.b->subscriber()->collectStats([&](const QList<QVariantMap>& stats) {
        for (const QVariantMap& s : stats) {
            nacks += s.value(QStringLiteral("nack-count")).toLongLong();
        }
        collected = true;
    });
    QTRY_VERIFY(collected);
    QVERIFY(nacks > 0);
}

// The server keeps the sound it relays for retransmission too, so what is lost on the way from the
// server to B comes again; what A's link lost on the way in the server never had. With 12 % lost
// each way, 22.6 % of A's sound would not reach B's decoder without repairs (10.6 % of it lost on
// B's link), 15-16 % with them (a repair lost on the way is not sent again within the sound's
// wait: the server resends a packet at most once in 200 ms). B's sound buffer waits for its
// repairs, as it loses packets.
void TestRtcLossy::soundLostOnTheWayHereIsRepaired() {
    qint64 lost = 0;
    qint64 pushed = 0;
    int soundLatency = 0;
    int video = 0;
    int sound = 0;
    bool allAsk = true;
    const auto measure = [&] {
        lost = pushed = soundLatency = video = sound = 0;
        allAsk = true;
        for (const QVariantMap& b : m_room.b->subscriber()->jitterStatistics()) {
            allAsk = allAsk && b.value(QStringLiteral("retransmission")).toBool();
            if (b.value(QStringLiteral("video")).toBool()) {
                ++video;
                continue;
            }
            ++sound;
            lost += b.value(QStringLiteral("num-lost")).toLongLong();
            pushed += b.value(QStringLiteral("num-pushed")).toLongLong();
            soundLatency = b.value(QStringLiteral("latency")).toInt();
        }
        return soundLatency >= RtcJitterControl::kSoundRepairMs;
    };
    // Counted from the time the buffer waits for repairs: what came before (the round trip not yet
    // known) is no measure of them.
    QTRY_VERIFY_WITH_TIMEOUT(measure(), 30000);
    const qint64 lostBefore = lost;
    const qint64 pushedBefore = pushed;
    QTRY_VERIFY_WITH_TIMEOUT(measure() && lost + pushed - lostBefore - pushedBefore >= 1000, 40000);
    QCOMPARE(video, 1);
    QCOMPARE(sound, 1);
    QVERIFY(allAsk);
    const qint64 counted = lost + pushed - lostBefore - pushedBefore;
    const double lostPercent = 100.0 * double(lost - lostBefore) / double(counted);
    const QString figures = QStringLiteral("%1 % of %2 lost, the buffer waits %3 ms")
                                .arg(lostPercent, 0, 'f', 1)
                                .arg(counted)
                                .arg(soundLatency);
    qInfo("sound: %s", qPrintable(figures));
    // Far less than without repairs (a bound with room for a busy machine's slower repairs).
    QVERIFY2(lostPercent < 19.5, qPrintable(figures));
}

// The server's receiver reports A's loss; A's sound is encoded with FEC for it.
void TestRtcLossy::soundCarriesFecForTheReportedLoss() {
    QTRY_VERIFY_WITH_TIMEOUT(m_room.a->publisher() && m_room.a->publisher()->soundFecLoss() >= 5, 30000);
}

// A picture that cannot be repaired makes B ask for a key frame; each request that passes B's gate
// reaches A's camera encoder through the lossy server (beyond the ones the server itself asks for
// when a stream is published or subscribed to). Every two seconds a base-layer packet is lost for
// good (left out after B's jitter buffer), as at this loss it is now and then, but not often enough
// to wait for: an upper-layer picture that cannot be repaired is only left out.
void TestRtcLossy::keyFrameRequestsReachTheSender() {
    const int before = m_room.a->publisher()->keyFrameRequestsReceived(JanusPublisher::Camera);
    QTimer losses;
    connect(&losses, &QTimer::timeout, this, [this] { m_eventsB.baseLosses->store(1); });
    losses.start(2000);
    const bool reached = QTest::qWaitFor(
        [&] { return m_room.a->publisher()->keyFrameRequestsReceived(JanusPublisher::Camera) >= before + 3; },
        90000);
    QVERIFY2(reached,
             qPrintable(QStringLiteral("A's encoder was asked %1 times, %2 before waiting")
                            .arg(m_room.a->publisher()->keyFrameRequestsReceived(JanusPublisher::Camera))
                            .arg(before)));
}

// A request sent as RTCP crosses the lossy network twice (to the server, on to A), and is lost
// about one time in four here; each one B's gate lets pass goes through the server over the
// signalling connection too. With every RTCP request of B's lost, A is still asked within a second
// of each lost base packet, not seconds later when a request of the server's own comes. (The median
// of three losses: the server's own request to A crosses the lossy network once.)
void TestRtcLossy::keyFrameRequestsGoThroughTheServerToo() {
    const auto asked = [this] {
        return m_room.a->publisher()->keyFrameRequestsReceived(JanusPublisher::Camera);
    };
    m_eventsB.dropRequests->store(true);
    QList<qint64> waits;
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(3000); // the last key frame came, and B's gate lets the next request pass
        const int before = asked();
        QElapsedTimer clock;
        clock.start();
        m_eventsB.baseLosses->store(1);
        QVERIFY(QTest::qWaitFor([&] { return asked() > before; }, 15000));
        waits.append(clock.elapsed());
    }
    m_eventsB.dropRequests->store(false);
    std::sort(waits.begin(), waits.end());
    QVERIFY2(waits.at(1) < RtcJitterControl::kVideoMaxMs + 1000,
             qPrintable(QStringLiteral("A was asked %1, %2 and %3 ms after the losses")
                            .arg(waits.at(0))
                            .arg(waits.at(1))
                            .arg(waits.at(2))));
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
