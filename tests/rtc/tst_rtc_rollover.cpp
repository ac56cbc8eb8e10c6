// A received SRTP stream whose sender counted a rollover the receiver missed comes back
// (RtcSrtpRollover): the room server renumbers a stream from 1 and sends a late packet from before the
// first as 65535; its SRTP then encrypts the next packets with rollover count 1. A receiver that never
// decrypted that packet keeps count 0, and every later packet failed authentication: the video never
// started. Here a real SRTP encoder plays the server and a real decoder the receiver, with the sound
// of the same connection beside the video.
#include "cloud/rtc/receive/RtcSrtpRollover.h"

#include <QTest>
#include <gst/gst.h>
#include <gst/rtp/gstrtpbuffer.h>

#include <functional>

namespace {

constexpr quint32 kVideo = 0x2222;
constexpr quint32 kSound = 0x1111;
constexpr int kLast = 200;     // the video's last sequence number
constexpr int kWrapAfter = 20; // 65535 goes out after this one

GstBuffer* keyBuffer(char fill) {
    QByteArray key(30, fill); // AES-128 key and salt
    return gst_buffer_new_memdup(key.constData(), gsize(key.size()));
}

GstBuffer* rtpPacket(quint32 ssrc, guint16 seq) {
    GstBuffer* buffer = gst_rtp_buffer_new_allocate(160, 0, 0);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    gst_rtp_buffer_map(buffer, GST_MAP_WRITE, &rtp);
    gst_rtp_buffer_set_ssrc(&rtp, ssrc);
    gst_rtp_buffer_set_payload_type(&rtp, ssrc == kVideo ? 96 : 111);
    gst_rtp_buffer_set_seq(&rtp, seq);
    gst_rtp_buffer_set_timestamp(&rtp, guint32(seq) * 3000);
    memset(gst_rtp_buffer_get_payload(&rtp), seq & 0xff, 160);
    gst_rtp_buffer_unmap(&rtp);
    return buffer;
}

void startStream(GstPad* pad, const char* caps) {
    gst_pad_push_event(pad, gst_event_new_stream_start("rollover"));
    GstCaps* c = gst_caps_from_string(caps);
    gst_pad_push_event(pad, gst_event_new_caps(c));
    gst_caps_unref(c);
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    gst_pad_push_event(pad, gst_event_new_segment(&segment));
}

// An SRTP encoder (the server) and a decoder (the receiver) between test pads; the decoder's key
// provider hands out the receiver's key once `keyed` is set.
struct Link {
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* encoder = gst_element_factory_make("srtpenc", nullptr);
    GstElement* decoder = gst_element_factory_make("srtpdec", nullptr);
    GstPad* toEncoder = gst_pad_new("to-encoder", GST_PAD_SRC);
    GstPad* fromEncoder = gst_pad_new("from-encoder", GST_PAD_SINK);
    GstPad* toDecoder = gst_pad_new("to-decoder", GST_PAD_SRC);
    GstPad* fromDecoder = gst_pad_new("from-decoder", GST_PAD_SINK);
    GstBuffer* encrypted = nullptr;
    QList<std::pair<quint32, guint16>> decrypted;
    char receiverKey = 'k';
    bool keyed = true;

    Link() {
        GstBuffer* key = keyBuffer('k');
        g_object_set(encoder, "key", key, nullptr);
        gst_buffer_unref(key);
        gst_bin_add_many(GST_BIN(pipeline), encoder, decoder, nullptr);
        g_signal_connect(decoder, "request-key", G_CALLBACK(&Link::provideKey), this);
        GstPad* encoderIn = gst_element_request_pad_simple(encoder, "rtp_sink_0");
        GstPad* encoderOut = gst_element_get_static_pad(encoder, "rtp_src_0");
        GstPad* decoderIn = gst_element_get_static_pad(decoder, "rtp_sink");
        GstPad* decoderOut = gst_element_get_static_pad(decoder, "rtp_src");
        gst_pad_link(toEncoder, encoderIn);
        gst_pad_link(encoderOut, fromEncoder);
        gst_pad_link(toDecoder, decoderIn);
        gst_pad_link(decoderOut, fromDecoder);
        for (GstPad* p : {encoderIn, encoderOut, decoderIn, decoderOut}) {
            gst_object_unref(p);
        }
        gst_pad_set_element_private(fromEncoder, this);
        gst_pad_set_element_private(fromDecoder, this);
        gst_pad_set_chain_function(
            fromEncoder, +[](GstPad* pad, GstObject*, GstBuffer* buffer) {
                static_cast<Link*>(gst_pad_get_element_private(pad))->encrypted = buffer;
                return GST_FLOW_OK;
            });
        gst_pad_set_chain_function(
            fromDecoder, +[](GstPad* pad, GstObject*, GstBuffer* buffer) {
                GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
                if (gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) {
                    static_cast<Link*>(gst_pad_get_element_private(pad))
                        ->decrypted.append({gst_rtp_buffer_get_ssrc(&rtp), gst_rtp_buffer_get_seq(&rtp)});
                    gst_rtp_buffer_unmap(&rtp);
                }
                gst_buffer_unref(buffer);
                return GST_FLOW_OK;
            });
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        for (GstPad* p : {toEncoder, fromEncoder, toDecoder, fromDecoder}) {
            gst_pad_set_active(p, TRUE);
        }
        startStream(toEncoder, "application/x-rtp");
        startStream(toDecoder, "application/x-srtp");
    }
    ~Link() {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        for (GstPad* p : {toEncoder, fromEncoder, toDecoder, fromDecoder}) {
            gst_pad_set_active(p, FALSE);
            gst_object_unref(p);
        }
        gst_object_unref(pipeline);
    }

    static GstCaps* provideKey(GstElement*, guint, gpointer self) {
        auto* link = static_cast<Link*>(self);
        if (!link->keyed) {
            return nullptr;
        }
        GstBuffer* key = keyBuffer(link->receiverKey);
        GstCaps* caps = gst_caps_new_simple(
            "application/x-srtp", "srtp-key", GST_TYPE_BUFFER, key, "srtp-cipher", G_TYPE_STRING,
            "aes-128-icm", "srtp-auth", G_TYPE_STRING, "hmac-sha1-80", "srtcp-cipher", G_TYPE_STRING,
            "aes-128-icm", "srtcp-auth", G_TYPE_STRING, "hmac-sha1-80", nullptr);
        gst_buffer_unref(key);
        return caps;
    }

    // The server sends the packet; it reaches the receiver `copies` times.
    void send(quint32 ssrc, guint16 seq, int copies) {
        encrypted = nullptr;
        QCOMPARE(gst_pad_push(toEncoder, rtpPacket(ssrc, seq)), GST_FLOW_OK);
        QVERIFY(encrypted);
        for (int i = 0; i < copies; ++i) {
            gst_pad_push(toDecoder, gst_buffer_copy(encrypted));
        }
        gst_buffer_unref(encrypted);
    }

    QList<guint16> decryptedOf(quint32 ssrc) const {
        QList<guint16> seqs;
        for (const auto& [s, seq] : decrypted) {
            if (s == ssrc) {
                seqs.append(seq);
            }
        }
        return seqs;
    }
};

} // namespace

class TestRtcRollover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { gst_init(nullptr, nullptr); }

    void comesBack_data() {
        QTest::addColumn<bool>("wrapDelivered");
        QTest::addColumn<int>("keyedFrom"); // the video's first packet the receiver has a key for
        QTest::addColumn<int>("dropEvery"); // every n-th video packet after the wrap lost (0: none)
        QTest::addColumn<bool>("repeats");  // every packet after the wrap delivered twice
        QTest::addColumn<bool>("rightKey");
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("maxLost"); // of the video packets after the wrap, besides those dropped
        QTest::newRow("65535 lost") << false << 1 << 0 << false << true << 1 << RtcSrtpRollover::kFailedInRow;
        QTest::newRow("65535 before the keys")
            << true << kWrapAfter + 5 << 0 << false << true << 1 << RtcSrtpRollover::kFailedInRow + 5;
        QTest::newRow("65535 lost, lossy after")
            << false << 1 << 7 << false << true << 1 << RtcSrtpRollover::kFailedInRow;
        QTest::newRow("65535 received") << true << 1 << 0 << false << true << 0 << 0;
        QTest::newRow("lossy with repeats") << true << 1 << 3 << true << true << 0 << 0;
        // Every stream fails for good: each is tried kTries times, then left alone.
        QTest::newRow("wrong key") << true << 1 << 0 << false << false << 2 * RtcSrtpRollover::kTries
                                   << kLast;
    }
    void comesBack() {
        QFETCH(bool, wrapDelivered);
        QFETCH(int, keyedFrom);
        QFETCH(int, dropEvery);
        QFETCH(bool, repeats);
        QFETCH(bool, rightKey);
        QFETCH(int, resets);
        QFETCH(int, maxLost);
        Link link;
        link.receiverKey = rightKey ? 'k' : 'x';
        RtcSrtpRollover rollover;
        rollover.attach(link.decoder);
        int dropped = 0;
        for (int seq = 1; seq <= kLast; ++seq) {
            link.keyed = seq >= keyedFrom;
            link.send(kSound, guint16(seq), 1);
            if (seq == kWrapAfter + 1) {
                link.send(kVideo, 65535, wrapDelivered ? 1 : 0);
            }
            const bool lost = seq > kWrapAfter && dropEvery && seq % dropEvery == 0;
            dropped += lost ? 1 : 0;
            // A repeated packet is dropped as a replay the second time.
            link.send(kVideo, guint16(seq), lost ? 0 : repeats && seq > kWrapAfter ? 2 : 1);
        }
        QCOMPARE(rollover.resets(), resets);
        const QList<guint16> video = link.decryptedOf(kVideo);
        const int after = int(std::count_if(video.cbegin(), video.cend(),
                                            [](guint16 seq) { return seq > kWrapAfter && seq != 65535; }));
        QVERIFY2(kLast - kWrapAfter - dropped - after <= maxLost,
                 qPrintable(QStringLiteral("%1 video packets after the wrap decrypted").arg(after)));
        if (rightKey && dropped == 0) {
            QCOMPARE(video.last(), guint16(kLast));
        }
        // The sound of the same connection is never touched.
        QCOMPARE(link.decryptedOf(kSound).size(), rightKey ? kLast - keyedFrom + 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestRtcRollover)
#include "tst_rtc_rollover.moc"
