// The cameras' temporal layers: what the encoder labels each picture (a key frame is in the base
// layer wherever it falls), how the offer announces the layered camera to the server, how the
// queueing delay is read from packets, which layer a subscription takes from it, and which losses
// leave pictures out instead of waiting for a key frame.
#include "cloud/rtc/receive/RtcBaseGaps.h"
#include "cloud/rtc/receive/RtcLayerChoice.h"
#include "cloud/rtc/receive/RtcLayerSkip.h"
#include "cloud/rtc/receive/RtcQueueDelay.h"
#include "cloud/rtc/send/RtcCameraLayers.h"
#include "sandbox/janus/NetImpairLink.h"
#include "sandbox/janus/NetImpairSettings.h"

#include <QTest>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/rtp/gstrtpbuffer.h>
#include <gst/video/video.h>
#include <map>

namespace {

constexpr qint64 kMs = 1000;

// Ten pictures of two packets each in the encoder's period of layers 0,2,1,2 (or without layers), a
// key frame first and at keyAt.
QList<RtcLayerSkip::Packet> layeredStream(int keyAt, bool layered) {
    const int layerOf[] = {0, 2, 1, 2};
    const bool syncOf[] = {false, true, true, false};
    QList<RtcLayerSkip::Packet> packets;
    int base = 0;
    for (int picture = 0; picture < 10; ++picture) {
        const bool key = picture == 0 || picture == keyAt;
        base += layerOf[picture % 4] == 0 || key ? 1 : 0;
        for (int part = 0; part < 2; ++part) {
            RtcLayerSkip::Packet p;
            p.seq = quint16(2 * picture + part);
            p.rtpTime = quint32(6000 * picture);
            p.start = part == 0;
            p.marker = part == 1;
            p.key = key && p.start;
            if (layered) {
                p.layer = key ? 0 : layerOf[picture % 4];
                p.sync = key || syncOf[picture % 4];
                p.baseIndex = base;
            }
            p.pictureId = picture;
            packets.append(p);
        }
    }
    return packets;
}

} // namespace

class TestRtcLayers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gst_init(nullptr, nullptr); }
    void picturesAreLabelledByLayer();
    void offerAnnouncesTheCameraAsSimulcast_data();
    void offerAnnouncesTheCameraAsSimulcast();
    void queueingDelayIsTheRiseOfTheFloor();
    void aQueueHoldsEveryStream();
    void receivedRatesAreSplitByKind();
    void layerChoice_data();
    void layerChoice();
    void layerChoiceOverAPath_data();
    void layerChoiceOverAPath();
    void lossesInLayers_data();
    void lossesInLayers();
    void missingLayers_data();
    void missingLayers();
};

// Ten pictures with a key frame asked for at the third: the pictures keep their place in the period
// 0,2,1,2, and the key frame is in the base layer wherever it falls.
void TestRtcLayers::picturesAreLabelledByLayer() {
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "videotestsrc num-buffers=10 ! video/x-raw,width=160,height=90,framerate=15/1 ! "
        "vp8enc name=enc deadline=1 cpu-used=8 end-usage=cbr lag-in-frames=0 keyframe-max-dist=1000 "
        "error-resilient=default+partitions ! rtpvp8pay picture-id-mode=15-bit mtu=60000 ! "
        "appsink name=sink sync=false",
        &error);
    QVERIFY2(pipeline && !error, error ? error->message : "");
    GstElement* enc = gst_bin_get_by_name(GST_BIN(pipeline), "enc");
    RtcCameraLayers::configure(enc, 250);
    // The third picture is made a key frame.
    GstPad* sink = gst_element_get_static_pad(enc, "sink");
    int frames = 0;
    gst_pad_add_probe(
        sink, GST_PAD_PROBE_TYPE_BUFFER,
        +[](GstPad* pad, GstPadProbeInfo*, gpointer count) -> GstPadProbeReturn {
            if (++*static_cast<int*>(count) == 3) {
                GstElement* self = gst_pad_get_parent_element(pad);
                gst_element_send_event(
                    self, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
                gst_object_unref(self);
            }
            return GST_PAD_PROBE_OK;
        },
        &frames, nullptr);
    gst_object_unref(sink);
    gst_object_unref(enc);
    GstElement* appsink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    QList<int> layers;
    QList<bool> keys;
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(appsink))) {
        RtcLayerSkip::Packet packet;
        QVERIFY(RtcLayerSkip::parse(gst_sample_get_buffer(sample), &packet));
        if (packet.start) {
            layers.append(packet.layer);
            keys.append(packet.key);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(appsink);
    gst_object_unref(pipeline);
    QCOMPARE(layers.size(), 10);
    const int period[] = {0, 2, 1, 2};
    int keysOffPeriod = 0;
    for (int i = 0; i < layers.size(); ++i) {
        QCOMPARE(layers.at(i), keys.at(i) ? 0 : period[i % 4]);
        keysOffPeriod += keys.at(i) && i % 4 != 0 ? 1 : 0;
    }
    QVERIFY(keys.first());
    QCOMPARE(keysOffPeriod, 1);
}

void TestRtcLayers::offerAnnouncesTheCameraAsSimulcast_data() {
    QTest::addColumn<int>("mline");
    QTest::addColumn<quint32>("ssrc");
    QTest::addColumn<bool>("announced");
    QTest::newRow("the camera's line") << 1 << 2222u << true;
    QTest::newRow("its SSRC on another line") << 0 << 2222u << false;
    QTest::newRow("an SSRC the offer lacks") << 1 << 3333u << false;
}

void TestRtcLayers::offerAnnouncesTheCameraAsSimulcast() {
    QFETCH(int, mline);
    QFETCH(quint32, ssrc);
    QFETCH(bool, announced);
    const QString offer = QStringLiteral("v=0\r\n"
                                         "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
                                         "a=mid:audio0\r\n"
                                         "a=ssrc:1111 cname:user@host\r\n"
                                         "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\n"
                                         "a=mid:video1\r\n"
                                         "a=ssrc-group:FID 2222 2223\r\n"
                                         "a=ssrc:2222 msid:user@host video1\r\n"
                                         "a=ssrc:2222 cname:user@host\r\n"
                                         "a=ssrc:2223 cname:user@host\r\n");
    const QString sdp = RtcCameraLayers::announce(offer, mline, ssrc, 9999);
    if (!announced) {
        QCOMPARE(sdp, offer);
        return;
    }
    const QStringList lines = sdp.split(QStringLiteral("\r\n"));
    const qsizetype group = lines.indexOf(QStringLiteral("a=ssrc-group:SIM 2222 9999"));
    QVERIFY(group > lines.indexOf(QStringLiteral("m=video 9 UDP/TLS/RTP/SAVPF 96 97")));
    QVERIFY(lines.contains(QStringLiteral("a=ssrc:9999 cname:user@host")));
    QCOMPARE(lines.size(), offer.split(QStringLiteral("\r\n")).size() + 2);
}

// One stream of 20-ms packets: a steady path reads as no queue, loss and jitter below the floor's
// window as none either, and a path that holds every packet longer and longer as what it held a
// second ago.
void TestRtcLayers::queueingDelayIsTheRiseOfTheFloor() {
    RtcQueueDelay delay;
    QCOMPARE(delay.queueMs(0), -1);
    qint64 now = 1'000'000 * kMs;
    quint32 rtp = 0xfffff000; // wraps on the way
    auto send = [&](int count, auto extraMs) {
        for (int i = 0; i < count; ++i) {
            now += 20 * kMs;
            rtp += 960;
            delay.packet(7, rtp, 48000, now + extraMs(i) * kMs, 100);
        }
    };
    send(250, [](int) { return 30; }); // 5 s at a fixed 30 ms
    QCOMPARE(delay.queueMs(now), 0);
    // Every other packet 60 ms late and some lost: the floor of each window stays.
    send(250, [](int i) { return i % 2 ? 90 : 30; });
    QCOMPARE(delay.queueMs(now), 0);
    // A queue: each packet 2 ms longer than the one before, for two seconds.
    send(100, [](int i) { return 30 + 2 * i; });
    QVERIFY2(delay.queueMs(now) >= 90 && delay.queueMs(now) <= 110, QByteArray::number(delay.queueMs(now)));
    // Silent for two seconds: left out, and measured anew when it comes back.
    QCOMPARE(delay.queueMs(now + 2000 * kMs), -1);
    now += 2000 * kMs;
    send(20, [](int) { return 400; });
    QCOMPARE(delay.queueMs(now), 0);
}

// One member's sound (20-ms packets) and video (a picture of three packets every 60 ms): its video
// held up on its own (the sender took 300 ms over a picture, or a picture came only as repairs) is
// no queue on the link; both held longer and longer is.
void TestRtcLayers::aQueueHoldsEveryStream() {
    RtcQueueDelay delay;
    qint64 now = 1'000'000 * kMs;
    quint32 soundRtp = 0;
    quint32 videoRtp = 0;
    qint64 nextPictureMs = 0;
    auto send = [&](int ms, auto soundExtraMs, auto videoExtraMs) {
        for (int t = 0; t < ms; t += 20) {
            now += 20 * kMs;
            soundRtp += 960;
            delay.packet(1, soundRtp, 48000, now + soundExtraMs(t) * kMs, 100);
            nextPictureMs -= 20;
            if (nextPictureMs <= 0) {
                nextPictureMs += 60;
                videoRtp += 5400;
                for (int p = 0; p < 3; ++p) {
                    delay.packet(2, videoRtp, 90000, now + videoExtraMs(t) * kMs, 1000);
                }
            }
        }
    };
    const auto steady = [](int) { return 30; };
    send(5000, steady, steady);
    QCOMPARE(delay.queueMs(now), 0);
    send(400, steady, [](int) { return 330; });
    QCOMPARE(delay.queueMs(now), 0);
    send(1000, steady, steady);
    QCOMPARE(delay.queueMs(now), 0);
    const auto growing = [](int t) { return 30 + t / 10; };
    send(2000, growing, growing);
    QVERIFY2(delay.queueMs(now) >= 90 && delay.queueMs(now) <= 110, QByteArray::number(delay.queueMs(now)));
}

void TestRtcLayers::receivedRatesAreSplitByKind() {
    RtcQueueDelay delay;
    delay.setClockRates({{1, 90000}, {2, 48000}});
    const qint64 start = 5'000'000 * kMs;
    for (int i = 0; i < 100; ++i) { // 2 s: 50 packets a second of each
        delay.packet(1, quint32(i * 1800), 0, start + i * 20 * kMs, 1000);
        delay.packet(2, quint32(i * 960), 0, start + i * 20 * kMs, 100);
        delay.packet(3, quint32(i * 960), 0, start + i * 20 * kMs, 100); // no rate known: not counted
    }
    int video = 0;
    int other = 0;
    delay.receivedKbps(start + 99 * 20 * kMs, &video, &other);
    QCOMPARE(video, 400);
    QCOMPARE(other, 40);
}

// Steps of (ms since the start, queueing delay ms, video kbit/s, other kbit/s) and the layer after
// each.
void TestRtcLayers::layerChoice_data() {
    QTest::addColumn<QList<QList<int>>>("steps");
    QTest::addColumn<QList<int>>("layers");
    using Steps = QList<QList<int>>;
    QTest::newRow("a clear path keeps every layer")
        << Steps{{0, 5, 500, 300}, {60000, 30, 500, 300}} << QList<int>{2, 2};
    QTest::newRow("jitter under the mark is not a queue")
        << Steps{{0, 110, 500, 300}, {1000, 60, 500, 300}, {2000, 110, 500, 300}} << QList<int>{2, 2, 2};
    QTest::newRow("nothing measured changes nothing") << Steps{{0, -1, 0, 0}} << QList<int>{2};
    // One high reading, or a second of them, is no queue; one that stands is.
    QTest::newRow("a queue must stand")
        << Steps{{0, 300, 500, 300},    {1000, 20, 500, 300},  {2000, 150, 500, 300},
                 {3000, 150, 500, 300}, {3400, 150, 500, 300}, {3600, 150, 500, 300}}
        << QList<int>{2, 2, 2, 2, 2, 0};
    // Down once the queue stood; what the link carried (30 + 200 kbit/s) leaves room for the middle
    // layer (30 * 35 / 10 + 60 = 165), not for the top (105 * 100 / 35 + 60 = 360).
    QTest::newRow("down, then up a layer at a time where it fits")
        << Steps{{0, 150, 170, 60},  {1500, 150, 170, 60}, {2500, 20, 30, 60},  {4400, 20, 30, 60},
                 {4500, 20, 30, 60}, {6500, 20, 105, 60},  {30000, 20, 105, 60}}
        << QList<int>{2, 0, 0, 0, 1, 1, 1};
    // The same path after what the link carried is a minute old: the top layer is tried again.
    QTest::newRow("a capacity a minute old is tried again") << Steps{{0, 150, 170, 60},
                                                                     {1500, 150, 170, 60},
                                                                     {2500, 20, 30, 60},
                                                                     {4500, 20, 30, 60},
                                                                     {62000, 20, 105, 60}}
                                                            << QList<int>{2, 0, 0, 1, 2};
    // Without a known capacity: a layer that brings the queue back waits twice as long next time.
    QTest::newRow("a failed layer waits twice as long")
        << Steps{{0, 150, 0, 0},    {1500, 150, 0, 0}, {1500, 30, 0, 0}, {3500, 30, 0, 0}, {4000, 150, 0, 0},
                 {5500, 150, 0, 0}, {5500, 30, 0, 0},  {7500, 30, 0, 0}, {9500, 30, 0, 0}}
        << QList<int>{2, 0, 0, 1, 1, 0, 0, 0, 1};
}

void TestRtcLayers::layerChoice() {
    QFETCH(QList<QList<int>>, steps);
    QFETCH(QList<int>, layers);
    RtcLayerChoice choice;
    QList<int> got;
    for (const QList<int>& step : steps) {
        RtcLayerChoice::Sample sample;
        sample.queueMs = step[1];
        sample.videoKbps = step[2];
        sample.otherKbps = step[3];
        got.append(choice.next(step[0], sample));
    }
    QCOMPARE(got, layers);
}

// A member's voice (a packet every 20 ms) and camera (15 pictures a second in the layers' order, two
// packets each, about 250 kbit/s) over the benchmarks' network (the sender's link to the server and
// the server's to this side, each as given), read as the subscription reads it (every 100 ms) for a
// minute; the server leaves out what the layer chosen leaves out. A long path whose delay wanders,
// with or without loss, keeps every layer; a link narrower than the camera steps down within a few
// seconds.
void TestRtcLayers::layerChoiceOverAPath_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("downlink");
    QTest::addColumn<int>("stepsDownWithinMs"); // -1: never
    for (const int seed : {1, 2, 3, 4, 5}) {
        QTest::addRow("150 +/- 50 ms, seed %d", seed)
            << QStringLiteral("delay=150,jitter=50,seed=%1").arg(seed) << QString() << -1;
    }
    QTest::newRow("3 % loss, 150 +/- 50 ms") << "loss=3,delay=150,jitter=50,seed=7" << QString() << -1;
    QTest::newRow("5 % loss, 120 +/- 40 ms") << "loss=5,delay=120,jitter=40,seed=8" << QString() << -1;
    QTest::newRow("80 +/- 30 ms") << "delay=80,jitter=30,seed=9" << QString() << -1;
    QTest::newRow("150 kbit/s down") << "seed=10"
                                     << "rate=150" << 4000;
    QTest::newRow("150 kbit/s down on a long path") << "delay=150,jitter=50,seed=11"
                                                    << "rate=150" << 6000;
}

void TestRtcLayers::layerChoiceOverAPath() {
    QFETCH(QString, network);
    QFETCH(QString, downlink);
    QFETCH(int, stepsDownWithinMs);
    NetImpairSettings up;
    NetImpairSettings down;
    std::string error;
    QVERIFY(up.apply(network.toStdString(), &error));
    QVERIFY(down.apply(network.toStdString(), &error));
    QVERIFY(down.apply(downlink.toStdString(), &error));
    NetImpairLink sender(up, 1);
    NetImpairLink receiver(down, 2);
    RtcQueueDelay delay;
    RtcLayerChoice choice;
    const qint64 start = 1'000'000 * kMs;
    struct Packet {
        quint32 ssrc;
        quint32 rtp;
        int clockRate;
        int bytes;
    };
    std::multimap<qint64, Packet> arriving; // by arrival (us)
    auto send = [&](qint64 atUs, const Packet& packet) {
        const NetImpairLink::Verdict in = sender.admit(1, 1, std::size_t(packet.bytes), atUs * 1000);
        if (in.lost) {
            return;
        }
        const NetImpairLink::Verdict out =
            receiver.admit(2, 1, std::size_t(packet.bytes), std::max<int64_t>(in.dueNs, atUs * 1000));
        if (!out.lost) {
            arriving.emplace(out.dueNs / 1000, packet);
        }
    };
    qint64 steppedDownAtMs = -1;
    int picture = 0;
    for (qint64 t = 0; t < 60000; t += 20) {
        const qint64 nowUs = start + t * kMs;
        send(nowUs, {1, quint32(t * 48), 48000, 100});
        if (t * 15 / 1000 != (t - 20) * 15 / 1000) { // 15 a second, in step with the voice
            constexpr int kLayerOf[] = {0, 2, 1, 2};
            const int layer = kLayerOf[picture % 4];
            if (layer <= choice.layer()) {
                for (int part = 0; part < 2; ++part) {
                    send(nowUs, {2, quint32(t * 90), 90000, 1000});
                }
            }
            ++picture;
        }
        while (!arriving.empty() && arriving.begin()->first <= nowUs) {
            const Packet& p = arriving.begin()->second;
            delay.packet(p.ssrc, p.rtp, p.clockRate, arriving.begin()->first, p.bytes);
            arriving.erase(arriving.begin());
        }
        if (t % 100 == 0) {
            RtcLayerChoice::Sample sample;
            sample.queueMs = delay.queueMs(nowUs);
            delay.receivedKbps(nowUs, &sample.videoKbps, &sample.otherKbps);
            if (choice.next(nowUs / kMs, sample) < RtcCameraLayers::kLayers - 1 && steppedDownAtMs < 0) {
                steppedDownAtMs = t;
            }
        }
    }
    if (stepsDownWithinMs < 0) {
        QVERIFY2(steppedDownAtMs < 0,
                 qPrintable(QStringLiteral("stepped down at %1 ms").arg(steppedDownAtMs)));
    } else {
        QVERIFY2(steppedDownAtMs >= 0 && steppedDownAtMs <= stepsDownWithinMs,
                 qPrintable(QStringLiteral("stepped down at %1 ms").arg(steppedDownAtMs)));
    }
}

// Ten pictures of two packets each in the camera's period (layers 0,2,1,2; the middle and the first
// top picture sync to the base), a key frame at the first and at keyAt, with the packets lost given
// left out: what becomes of each packet that comes (P passed, G passed after a gap, D dropped,
// K dropped and a key frame asked for).
void TestRtcLayers::lossesInLayers_data() {
    QTest::addColumn<QList<int>>("lost");
    QTest::addColumn<int>("keyAt");
    QTest::addColumn<bool>("layered");
    QTest::addColumn<QString>("actions");
    QTest::newRow("a top picture lost whole") << QList<int>{2, 3} << -1 << true << "PPGPPPPPPPPPPPPPPP";
    QTest::newRow("a top picture's last packet") << QList<int>{7} << -1 << true << "PPPPPPPGPPPPPPPPPPP";
    // The top picture after it refers to it; the next base and top-sync pictures do not.
    QTest::newRow("a middle picture's first packet") << QList<int>{4} << -1 << true << "PPPPDDDGPPPPPPPPPPP";
    // Waiting for a key frame, every packet dropped asks for it again (a request may be lost).
    QTest::newRow("a base picture's last packet") << QList<int>{9} << 8 << true << "PPPPPPPPPKKKKKKGPPP";
    QTest::newRow("a base picture lost whole") << QList<int>{8, 9} << 8 << true << "PPPPPPPPKKKKKKGPPP";
    QTest::newRow("a stream without layers") << QList<int>{3} << -1 << false << "PPPPPPPPPPPPPPPPPPP";
}

void TestRtcLayers::lossesInLayers() {
    QFETCH(QList<int>, lost);
    QFETCH(int, keyAt);
    QFETCH(bool, layered);
    QFETCH(QString, actions);
    RtcLayerSkip skip;
    QString got;
    for (const RtcLayerSkip::Packet& p : layeredStream(keyAt, layered)) {
        if (!lost.contains(p.seq)) {
            got += QLatin1Char("PGDK"[skip.next(p)]);
        }
    }
    QCOMPARE(got, actions);
    QCOMPARE(skip.layered(), layered);
}

// Which layer the packets missing as they arrive may be of, the lowest: the packets on either side
// tell (ten pictures of two packets in the layers 0,2,1,2; kNone: nothing missing).
void TestRtcLayers::missingLayers_data() {
    QTest::addColumn<QList<int>>("lost");
    QTest::addColumn<bool>("layered");
    QTest::addColumn<int>("layer");
    QTest::newRow("a top picture lost whole") << QList<int>{2, 3} << true << 2;
    QTest::newRow("a top picture's last packet") << QList<int>{7} << true << 2;
    QTest::newRow("a middle picture's first packet") << QList<int>{4} << true << 1;
    QTest::newRow("a middle picture lost whole") << QList<int>{4, 5} << true << 1;
    QTest::newRow("a middle and a top picture lost whole") << QList<int>{4, 5, 6, 7} << true << 1;
    QTest::newRow("a top picture's end and a middle one whole") << QList<int>{3, 4, 5} << true << 1;
    QTest::newRow("a base picture's last packet") << QList<int>{9} << true << 0;
    QTest::newRow("a base picture's first packet") << QList<int>{8} << true << 0;
    QTest::newRow("a base picture lost whole") << QList<int>{8, 9} << true << 0;
    QTest::newRow("a top picture and the base after it") << QList<int>{7, 8, 9} << true << 0;
    QTest::newRow("a stream without layers") << QList<int>{3} << false << 0;
}

void TestRtcLayers::missingLayers() {
    QFETCH(QList<int>, lost);
    QFETCH(bool, layered);
    QFETCH(int, layer);
    const QList<RtcLayerSkip::Packet> packets = layeredStream(-1, layered);
    RtcBaseGaps gaps;
    qint64 now = 1000;
    for (const RtcLayerSkip::Packet& p : packets) {
        if (!lost.contains(p.seq)) {
            gaps.arrived(p, now += 30);
        }
    }
    QCOMPARE(gaps.lowestMissing(now), layer);
    QCOMPARE(gaps.baseMissing(now), layer == 0);
    // Repaired late, in any order: nothing missing.
    for (auto it = lost.crbegin(); it != lost.crend(); ++it) {
        gaps.arrived(packets.at(*it), now += 30);
    }
    QCOMPARE(gaps.lowestMissing(now), int(RtcBaseGaps::kNone));
    // Never repaired: forgotten once every buffer has given up on it.
    RtcBaseGaps unrepaired;
    for (const RtcLayerSkip::Packet& p : packets) {
        if (!lost.contains(p.seq)) {
            unrepaired.arrived(p, now);
        }
    }
    QCOMPARE(unrepaired.lowestMissing(now + RtcBaseGaps::kForgetMs), layer);
    QCOMPARE(unrepaired.lowestMissing(now + RtcBaseGaps::kForgetMs + 1), int(RtcBaseGaps::kNone));
}

QTEST_GUILESS_MAIN(TestRtcLayers)
#include "tst_rtc_layers.moc"
