// The jitter buffers of a receiving connection (RtcJitterControl) on a real rtpbin: a video buffer
// asks for a missing packet several times before the server's answer comes, so it measures no round
// trip itself; the control measures it from the first request to the retransmission and sets the
// buffers' wait by it, the whole of it while a layered camera misses a base packet. And the waits for a
// network's round trip and jitter (RtcRepairTimes underneath).
#include "cloud/rtc/receive/RtcJitterControl.h"
#include "cloud/rtc/receive/RtcRepairTimes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTest>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/rtp/gstrtpbuffer.h>

#include <algorithm>
#include <mutex>

namespace {

constexpr quint32 kSsrc = 0x5eed;
constexpr int kSpacingMs = 20;

GstBuffer* rtpPacket(guint16 seqnum, bool retransmission = false) {
    GstBuffer* buffer = gst_rtp_buffer_new_allocate(100, 0, 0);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    gst_rtp_buffer_map(buffer, GST_MAP_WRITE, &rtp);
    gst_rtp_buffer_set_ssrc(&rtp, kSsrc);
    gst_rtp_buffer_set_seq(&rtp, seqnum);
    gst_rtp_buffer_set_timestamp(&rtp, guint32(seqnum) * 90 * kSpacingMs);
    gst_rtp_buffer_set_payload_type(&rtp, 96);
    gst_rtp_buffer_set_marker(&rtp, TRUE);
    gst_rtp_buffer_unmap(&rtp);
    if (retransmission) {
        GST_BUFFER_FLAG_SET(buffer, GST_RTP_BUFFER_FLAG_RETRANSMISSION);
    }
    return buffer;
}

// A packet of a VP8 camera in temporal layers (its descriptor with picture ID, base picture count
// and layer): pictures of two packets each in the encoder's period of layers 0,2,1,2, the first a
// key frame.
GstBuffer* layeredPacket(guint16 seqnum, int keyPicture = 0) {
    const int picture = seqnum / 2;
    const bool start = seqnum % 2 == 0;
    const int layerOf[] = {0, 2, 1, 2};
    const int layer = layerOf[picture % 4];
    const guint8 payload[] = {guint8(0x80 | (start ? 0x10 : 0)),
                              0xe0, // X, S; I, L, T
                              guint8(0x80 | (picture >> 8)),
                              guint8(picture),                                       // 15-bit picture ID
                              guint8(picture / 4 + 1),                               // base pictures so far
                              guint8(layer << 6 | (layer == 1 ? 0x20 : 0)),          // TID, Y
                              guint8(picture == keyPicture || !start ? 0x00 : 0x01), // key frame or not
                              0,
                              0,
                              0};
    GstBuffer* buffer = gst_rtp_buffer_new_allocate(sizeof(payload), 0, 0);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    gst_rtp_buffer_map(buffer, GST_MAP_WRITE, &rtp);
    gst_rtp_buffer_set_ssrc(&rtp, kSsrc);
    gst_rtp_buffer_set_seq(&rtp, seqnum);
    gst_rtp_buffer_set_timestamp(&rtp, guint32(picture) * 6000);
    gst_rtp_buffer_set_payload_type(&rtp, 96);
    gst_rtp_buffer_set_marker(&rtp, !start);
    memcpy(gst_rtp_buffer_get_payload(&rtp), payload, sizeof(payload));
    gst_rtp_buffer_unmap(&rtp);
    return buffer;
}

// A live source of packets into an rtpbin named as webrtcbin names its own, its output discarded
// after the sequence numbers that came out are noted.
struct Receiving {
    GstElement* pipeline = nullptr;
    GstElement* rtpbin = nullptr;
    GstElement* source = nullptr;
    GstPad* rtpIn = nullptr;
    std::mutex mutex;
    QHash<quint16, qint64> out; // sequence number -> when it came out (ms, monotonic)

    qint64 outAt(quint16 seq) {
        std::lock_guard<std::mutex> lock(mutex);
        return out.value(seq, -1);
    }

    bool make() {
        pipeline = gst_pipeline_new("receiving");
        rtpbin = gst_element_factory_make("rtpbin", "rtpbin");
        source = gst_element_factory_make("appsrc", "source");
        if (!rtpbin || !source) {
            return false;
        }
        GstCaps* caps = gst_caps_from_string(
            "application/x-rtp,media=video,clock-rate=90000,encoding-name=VP8,payload=96");
        g_object_set(source, "caps", caps, "is-live", TRUE, "do-timestamp", TRUE, "format", GST_FORMAT_TIME,
                     nullptr);
        gst_caps_unref(caps);
        gst_bin_add_many(GST_BIN(pipeline), source, rtpbin, nullptr);
        g_signal_connect(rtpbin, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                             if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
                                 return;
                             }
                             gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &Receiving::noteOut, self,
                                               nullptr);
                             GstElement* sink = gst_element_factory_make("fakesink", nullptr);
                             g_object_set(sink, "async", FALSE, "sync", FALSE, nullptr);
                             GstElement* bin = static_cast<Receiving*>(self)->pipeline;
                             gst_bin_add(GST_BIN(bin), sink);
                             gst_element_sync_state_with_parent(sink);
                             GstPad* input = gst_element_get_static_pad(sink, "sink");
                             gst_pad_link(pad, input);
                             gst_object_unref(input);
                         }),
                         this);
        rtpIn = gst_element_request_pad_simple(rtpbin, "recv_rtp_sink_0");
        GstPad* sourceOut = gst_element_get_static_pad(source, "src");
        const bool linked = gst_pad_link(sourceOut, rtpIn) == GST_PAD_LINK_OK;
        gst_object_unref(sourceOut);
        return linked;
    }
    void push(GstBuffer* packet) { gst_app_src_push_buffer(GST_APP_SRC(source), packet); }
    static GstPadProbeReturn noteOut(GstPad*, GstPadProbeInfo* info, gpointer self) {
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        if (gst_rtp_buffer_map(GST_PAD_PROBE_INFO_BUFFER(info), GST_MAP_READ, &rtp)) {
            auto* receiving = static_cast<Receiving*>(self);
            std::lock_guard<std::mutex> lock(receiving->mutex);
            receiving->out.insert(gst_rtp_buffer_get_seq(&rtp), g_get_monotonic_time() / 1000);
            gst_rtp_buffer_unmap(&rtp);
        }
        return GST_PAD_PROBE_OK;
    }
    ~Receiving() {
        if (rtpIn) {
            gst_element_release_request_pad(rtpbin, rtpIn);
            gst_object_unref(rtpIn);
        }
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }
};

} // namespace

class TestRtcJitter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gst_init(nullptr, nullptr); }
    void roundTripFromTheServersAnswers();
    void lossesShowBehindTheBuffers();
    void layeredCameraWaitsLongForBaseOnly();
    void aCameraWithoutLayersWaitsLonger();
    void aKeyFrameEndsTheWait();
    void aKeyFrameKeepsTheRepairsBeforeIt();
    void repairTimes();
    void laterRoundsToldApart_data();
    void laterRoundsToldApart();
    void waitsForANetwork_data();
    void waitsForANetwork();
};

void TestRtcJitter::roundTripFromTheServersAnswers() {
    Receiving receiving;
    QVERIFY(receiving.make());
    {
        RtcJitterControl control;
        control.watch(receiving.pipeline);
        control.setVideoSsrcs({{kSsrc, true}});
        gst_element_set_state(receiving.pipeline, GST_STATE_PLAYING);
        // Packets 30 and 60 are lost on the way and come again as the server's answers, 300 ms after
        // they were due (a long path); the rest on time.
        constexpr int kLateBy = 300 / kSpacingMs;
        for (guint16 seq = 0; seq < 90; ++seq) {
            if (seq != 30 && seq != 60) {
                receiving.push(rtpPacket(seq));
            }
            if (seq == 30 + kLateBy || seq == 60 + kLateBy) {
                receiving.push(rtpPacket(seq - kLateBy, true));
            }
            QTest::qWait(kSpacingMs);
        }
        control.adapt();
        const QList<QVariantMap> buffers = control.statistics();
        QCOMPARE(buffers.size(), 1);
        QVERIFY2(buffers.first().value(QStringLiteral("rtx-count")).toLongLong() > 2,
                 "the buffer asked for each packet more than once");
        QCOMPARE(buffers.first().value(QStringLiteral("rtx-success-count")).toLongLong(), 2);
        const int rtt = control.roundTripMs();
        QVERIFY2(rtt >= 200 && rtt <= 400, qPrintable(QStringLiteral("round trip %1 ms").arg(rtt)));
        const int jitter = int(buffers.first().value(QStringLiteral("avg-jitter")).toLongLong() / 1000000);
        QCOMPARE(control.videoLatencyMs(), RtcJitterControl::videoLatencyFor(rtt, jitter));
        QVERIFY(control.videoLatencyMs() != RtcJitterControl::kVideoStartMs);
        gst_element_set_state(receiving.pipeline, GST_STATE_NULL);
    }
}

// No stream carries FEC, yet the rtpbin puts the FEC decoder the webrtcbin gives it behind each
// buffer, and the webrtcbin leaves some of them numbering the packets afresh (those of streams it did
// not match to their transceivers at once): the packets come out with the sequence numbers they came
// with, so that a packet the buffer gave up leaves its gap for the layers' loss handling to see.
void TestRtcJitter::lossesShowBehindTheBuffers() {
    Receiving receiving;
    QVERIFY(receiving.make());
    g_signal_connect(receiving.rtpbin, "request-fec-decoder",
                     G_CALLBACK(+[](GstElement*, guint, gpointer) -> GstElement* {
                         return gst_element_factory_make("rtpulpfecdec", nullptr);
                     }),
                     nullptr);
    {
        RtcJitterControl control;
        control.watch(receiving.pipeline);
        control.setVideoSsrcs({{kSsrc, true}});
        gst_element_set_state(receiving.pipeline, GST_STATE_PLAYING);
        for (guint16 seq = 0; seq < 30; ++seq) {
            if (seq != 10) { // lost for good
                receiving.push(rtpPacket(seq));
            }
            QTest::qWait(kSpacingMs);
        }
        QTRY_VERIFY(receiving.outAt(29) >= 0);
        for (guint16 seq = 0; seq < 30; ++seq) {
            QVERIFY2((receiving.outAt(seq) >= 0) == (seq != 10), qPrintable(QString::number(seq)));
        }
        gst_element_set_state(receiving.pipeline, GST_STATE_NULL);
    }
}

// A camera without layers (a browser's) loses its picture until the next key frame with every packet
// given up on: its buffer waits out one more lost retransmission (the server's resend gap) than a
// layered camera's does for its base layer.
void TestRtcJitter::aCameraWithoutLayersWaitsLonger() {
    Receiving receiving;
    QVERIFY(receiving.make());
    {
        RtcJitterControl control;
        control.watch(receiving.pipeline);
        control.setVideoSsrcs({{kSsrc, true}});
        control.setRoundTripHint(20);
        control.adapt();
        const int layered = control.videoLatencyMs();
        const int plain =
            RtcJitterControl::videoLatencyFor(20, 0, -1, RtcJitterControl::kLostResendsWithoutLayers);
        QCOMPARE(layered, RtcJitterControl::videoLatencyFor(20, 0));
        QCOMPARE(plain, layered + RtcJitterControl::kServerResendGapMs);
        gst_element_set_state(receiving.pipeline, GST_STATE_PLAYING);
        const auto latency = [&control] {
            const QList<QVariantMap> buffers = control.statistics();
            return buffers.isEmpty() ? -1 : buffers.first().value(QStringLiteral("latency")).toInt();
        };
        for (guint16 seq = 0; seq < 6; ++seq) {
            receiving.push(rtpPacket(seq));
        }
        receiving.push(rtpPacket(7)); // 6 is missing
        QTRY_COMPARE(latency(), plain);
        gst_element_set_state(receiving.pipeline, GST_STATE_NULL);
    }
}

// A camera in layers: its buffer waits the network's whole wait only while a packet of the base
// layer is missing, and for a missing upper-layer picture no longer than keeps the picture from
// freezing: its pictures' hold and a little more. Set as the packet that shows the gap arrives,
// before the buffer takes it.
void TestRtcJitter::layeredCameraWaitsLongForBaseOnly() {
    Receiving receiving;
    QVERIFY(receiving.make());
    {
        RtcJitterControl control;
        control.watch(receiving.pipeline);
        control.setVideoSsrcs({{kSsrc, true}});
        control.setRoundTripHint(200);
        control.setPictureHolds({{kSsrc, 150}});
        control.adapt();
        const int full = control.videoLatencyMs();
        const int top = RtcJitterControl::upperLayerLatencyFor(full, 150, 2);
        const int middle = RtcJitterControl::upperLayerLatencyFor(full, 150, 1);
        QCOMPARE(top, 150 + RtcJitterControl::kTopStandMs);
        QCOMPARE(middle, 150 + RtcJitterControl::kMiddleStandMs);
        QVERIFY2(std::max(top, middle) < full,
                 qPrintable(QStringLiteral("%1, %2 against %3").arg(top).arg(middle).arg(full)));
        QCOMPARE(RtcJitterControl::upperLayerLatencyFor(full, 900, 2), full);
        gst_element_set_state(receiving.pipeline, GST_STATE_PLAYING);
        const auto latency = [&control] {
            const QList<QVariantMap> buffers = control.statistics();
            return buffers.isEmpty() ? -1 : buffers.first().value(QStringLiteral("latency")).toInt();
        };
        // Pictures of two packets in the layers 0,2,1,2.
        const auto send = [&receiving](int from, int to) {
            for (int seq = from; seq <= to; ++seq) {
                receiving.push(layeredPacket(quint16(seq)));
            }
        };
        send(0, 5);
        QTRY_COMPARE(latency(), top);
        send(7, 11); // the first packet of a top picture (3) is missing
        QTest::qWait(50);
        QCOMPARE(latency(), top);
        send(13, 15); // and that of a middle picture (6)
        QTRY_COMPARE(latency(), middle);
        send(18, 19); // and the second base picture (8)
        QTRY_COMPARE(latency(), full);
        send(16, 17); // repaired
        QTRY_COMPARE(latency(), middle);
        send(12, 12);
        QTRY_COMPARE(latency(), top);
        send(6, 6);
        control.adapt();
        QCOMPARE(latency(), top);
        gst_element_set_state(receiving.pipeline, GST_STATE_NULL);
    }
}

// A key frame comes right after a gap while a base picture before it is still waited for: the buffer
// gives up what the gap shows missing at once (for the key frame's first packet), then waits as
// before for what goes missing after it.
void TestRtcJitter::aKeyFrameEndsTheWait() {
    Receiving receiving;
    QVERIFY(receiving.make());
    {
        RtcJitterControl control;
        control.watch(receiving.pipeline);
        control.setVideoSsrcs({{kSsrc, true}});
        control.setRoundTripHint(200);
        control.adapt();
        const int full = control.videoLatencyMs();
        const int top = RtcJitterControl::upperLayerLatencyFor(full, 0, 2);
        gst_element_set_state(receiving.pipeline, GST_STATE_PLAYING);
        const auto latency = [&control] {
            const QList<QVariantMap> buffers = control.statistics();
            return buffers.isEmpty() ? -1 : buffers.first().value(QStringLiteral("latency")).toInt();
        };
        for (int seq = 0; seq <= 15; ++seq) {
            receiving.push(layeredPacket(quint16(seq), 12));
        }
        receiving.push(layeredPacket(18, 12)); // the second base picture (8) is missing
        QTRY_COMPARE(latency(), full);
        receiving.push(layeredPacket(24, 12)); // a key frame (12)
        QTRY_COMPARE(latency(), RtcJitterControl::kResumeWaitMs);
        receiving.push(layeredPacket(25, 12));
        QTRY_COMPARE(latency(), top);
        gst_element_set_state(receiving.pipeline, GST_STATE_NULL);
    }
}

// A key frame comes in sequence, a little late (the path's delay wanders), while a base packet before
// it is still waited for, and the repair comes soon after, within the pictures' hold: the repair is
// taken, and the key frame is handed on behind it at once, not after the buffer's whole wait.
void TestRtcJitter::aKeyFrameKeepsTheRepairsBeforeIt() {
    Receiving receiving;
    QVERIFY(receiving.make());
    {
        RtcJitterControl control;
        control.watch(receiving.pipeline);
        control.setVideoSsrcs({{kSsrc, true}});
        // A long path: pictures held 600 ms, so that the repair comes well within the hold however
        // late a loaded machine makes this test send it.
        control.setRoundTripHint(300);
        control.setPictureHolds({{kSsrc, 600}});
        control.adapt();
        const int full = control.videoLatencyMs();
        QVERIFY(full >= 600);
        gst_element_set_state(receiving.pipeline, GST_STATE_PLAYING);
        constexpr int kPictureMs = 66;
        QElapsedTimer clock;
        clock.start();
        // Pictures of two packets each at their pace; the first packet of the base picture 8 (16) is
        // lost; the key frame (12) comes 20 ms late, the repair of 16 60 ms after it.
        qint64 keyFrameIn = -1;
        qint64 repairIn = -1;
        for (int picture = 0; picture <= 20; ++picture) {
            const qint64 due = qint64(picture) * kPictureMs + (picture == 12 ? 20 : 0);
            QTest::qWait(int(std::max<qint64>(0, due - clock.elapsed())));
            for (int seq = picture * 2; seq <= picture * 2 + 1; ++seq) {
                if (seq != 16) {
                    receiving.push(layeredPacket(quint16(seq), 12));
                }
            }
            if (picture == 12) {
                keyFrameIn = g_get_monotonic_time() / 1000;
                QTest::qWait(60);
                GstBuffer* repair = layeredPacket(16, 12);
                GST_BUFFER_FLAG_SET(repair, GST_RTP_BUFFER_FLAG_RETRANSMISSION);
                receiving.push(repair);
                repairIn = g_get_monotonic_time() / 1000;
            }
        }
        QTRY_VERIFY(receiving.outAt(41) >= 0);
        QVERIFY2(receiving.outAt(16) >= 0, "the repair before the key frame was taken");
        const qint64 keyFrameOut = receiving.outAt(24);
        QVERIFY(keyFrameOut >= 0);
        QVERIFY2(keyFrameOut - repairIn < 100,
                 qPrintable(QStringLiteral("key frame out %1 ms after it came, %2 ms after the repair "
                                           "(the buffer's whole wait: %3 ms)")
                                .arg(keyFrameOut - keyFrameIn)
                                .arg(keyFrameOut - repairIn)
                                .arg(full)));
        gst_element_set_state(receiving.pipeline, GST_STATE_NULL);
    }
}

void TestRtcJitter::repairTimes() {
    RtcRepairTimes times;
    QCOMPARE(times.roundTripMs(), -1);
    times.asked(1, 7, 1000);
    times.asked(1, 7, 1060); // asked again: the first request counts
    times.asked(2, 7, 1050); // another stream's packet 7
    QCOMPARE(times.came(1, 7, 1150, true), 150);
    QCOMPARE(times.roundTripMs(), 150);
    QCOMPARE(times.came(1, 7, 1300, true), -1); // a second copy is no sample
    QCOMPARE(times.came(1, 9, 1300, true), -1); // nor a packet not asked for
    QCOMPARE(times.roundTripMs(), 150);
    // The packet itself, late, after the server fetched it again: a repair, not a round trip.
    times.came(2, 7, 1450, false);
    QCOMPARE(times.roundTripMs(), 150);
    QCOMPARE(times.slowRepairMs(), -1); // too few repairs yet
    // Answers to later requests, after a lost one, are longer: the lower quartile is the round trip;
    // the slow repairs are the ninth decile.
    for (int i = 0; i < RtcRepairTimes::kRepairSamples; ++i) {
        const quint16 seq = quint16(100 + i);
        times.asked(3, seq, 2000);
        times.came(3, seq, 2000 + (i % 10 == 0 ? 400 : 100 + i), i % 2 == 0);
    }
    QVERIFY2(times.roundTripMs() >= 100 && times.roundTripMs() < 120,
             qPrintable(QString::number(times.roundTripMs())));
    QVERIFY2(times.slowRepairMs() >= 130 && times.slowRepairMs() <= 400,
             qPrintable(QString::number(times.slowRepairMs())));
    // A request forgotten (the sequence numbers wrap) makes no sample.
    times.asked(4, 1, 3000);
    times.asked(5, 1, 3000 + RtcRepairTimes::kForgetMs + 1000);
    const int before = times.roundTripMs();
    times.came(4, 1, 3000 + RtcRepairTimes::kForgetMs + 1001, true);
    QCOMPARE(times.roundTripMs(), before);
}

// A repair is of a later round when its first answer or request was lost: the server sends a packet
// again only 200 ms after it last did, and asks its sender again 155 ms after it first did. Told apart
// on a near path; on a long one a first-round repair's wander is as long as that.
void TestRtcJitter::laterRoundsToldApart_data() {
    QTest::addColumn<int>("tookMs");
    QTest::addColumn<int>("rttMs");
    QTest::addColumn<int>("jitterMs");
    QTest::addColumn<bool>("later");
    QTest::newRow("near, first round") << 25 << 2 << 3 << false;
    QTest::newRow("near, a picture's end noticed late") << 75 << 2 << 3 << false;
    QTest::newRow("near, resent after the server's gap") << 205 << 2 << 3 << true;
    QTest::newRow("near, the sender asked again") << 170 << 5 << 5 << true;
    QTest::newRow("long, first round as the delay wanders") << 480 << 300 << 15 << false;
    QTest::newRow("long, fetched from the sender") << 650 << 300 << 15 << false;
    QTest::newRow("long, far beyond") << 900 << 300 << 15 << true;
    QTest::newRow("round trip not known") << 400 << -1 << 3 << false;
    QTest::newRow("not asked for") << -1 << 2 << 3 << false;
}

void TestRtcJitter::laterRoundsToldApart() {
    QFETCH(int, tookMs);
    QFETCH(int, rttMs);
    QFETCH(int, jitterMs);
    QFETCH(bool, later);
    QCOMPARE(RtcJitterControl::laterRound(tookMs, rttMs, jitterMs), later);
}

void TestRtcJitter::waitsForANetwork_data() {
    QTest::addColumn<int>("rttMs");
    QTest::addColumn<int>("jitterMs");
    // The sound's wait without losses, and while it loses packets (a round trip for the repair, where
    // that fits within the bound).
    QTest::addColumn<int>("soundMs");
    QTest::addColumn<int>("soundLosingMs");
    // A loopback or LAN; home broadband; 80 ms each way with the server's own second attempt; a
    // long path (150 ms each way), and a longer one.
    QTest::newRow("1 ms") << 1 << 0 << 40 << 76;
    QTest::newRow("40 ms, 5 ms jitter") << 40 << 5 << 50 << 115;
    QTest::newRow("170 ms, 11 ms jitter") << 170 << 11 << 74 << 74;
    QTest::newRow("300 ms, 25 ms jitter") << 300 << 25 << 130 << 130;
    QTest::newRow("400 ms, 40 ms jitter") << 400 << 40 << 150 << 150;
}

void TestRtcJitter::waitsForANetwork() {
    QFETCH(int, rttMs);
    QFETCH(int, jitterMs);
    const int wait = RtcJitterControl::videoLatencyFor(rttMs, jitterMs);
    const int askAgain = RtcJitterControl::retryTimeoutFor(rttMs, jitterMs);
    const int askAfter = RtcJitterControl::retransmissionDelayFor(jitterMs);
    QVERIFY(wait >= RtcJitterControl::kVideoMinMs && wait <= RtcJitterControl::kVideoMaxMs);
    // A packet the server asks the sender for twice (about 170 ms apart; the sender's answer takes
    // its round trip), and one whose retransmission was lost on the way here and is sent again (not
    // before the server's resend gap), is waited for, as far as the bounds allow.
    const int fetchedAgain = RtcJitterControl::kServerRetryMs + rttMs;
    const int sentAgain =
        RtcJitterControl::kNoticeMs + askAfter + RtcJitterControl::kServerResendGapMs + askAgain + rttMs;
    QCOMPARE(wait,
             qMin(RtcJitterControl::kVideoMaxMs,
                  qMax(RtcJitterControl::kVideoMinMs, qMax(fetchedAgain, sentAgain) + 4 * jitterMs + 20)));
    // A lost request is made good within a round trip, and the answer to it comes before the wait
    // is over.
    QVERIFY(askAgain < rttMs || askAgain == RtcJitterControl::kAskAgainMinMs);
    // A retransmission lost on the way here comes again for the first request the server gets after
    // its resend gap: on a long path that request goes within a picture's interval of it.
    QVERIFY2(askAgain <= RtcJitterControl::kNoticeMs, qPrintable(QString::number(askAgain)));
    QVERIFY(askAfter + askAgain + rttMs + 4 * jitterMs < wait || wait == RtcJitterControl::kVideoMaxMs);
    // A camera without layers waits out one more lost retransmission, as far as the bound allows.
    QCOMPARE(
        RtcJitterControl::videoLatencyFor(rttMs, jitterMs, -1, RtcJitterControl::kLostResendsWithoutLayers),
        qMin(RtcJitterControl::kVideoMaxMs,
             qMax(RtcJitterControl::kVideoMinMs,
                  qMax(fetchedAgain, sentAgain + RtcJitterControl::kServerResendGapMs) + 4 * jitterMs + 20)));
    // Repairs measured slower than that lengthen the wait; faster ones do not shorten it.
    QCOMPARE(RtcJitterControl::videoLatencyFor(rttMs, jitterMs, 10), wait);
    QVERIFY(RtcJitterControl::videoLatencyFor(rttMs, jitterMs, wait) > wait ||
            wait == RtcJitterControl::kVideoMaxMs);
    QCOMPARE(RtcJitterControl::videoLatencyFor(-1, jitterMs), -1);
    QCOMPARE(RtcJitterControl::retryTimeoutFor(-1, jitterMs), -1);
    // On a long path that is most of a second, and no more.
    if (rttMs >= 300) {
        QVERIFY2(wait > 700 && wait <= 1000, qPrintable(QString::number(wait)));
    }
    QTEST(RtcJitterControl::soundLatencyFor(jitterMs), "soundMs");
    QTEST(RtcJitterControl::soundLatencyFor(jitterMs, rttMs), "soundLosingMs");
}

QTEST_GUILESS_MAIN(TestRtcJitter)
#include "tst_rtc_jitter.moc"
