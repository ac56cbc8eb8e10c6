// The retransmission streams of a receiving connection are paired with their streams as the offer's
// FID groups say (RtcRtxPairs), in the RTX receiver webrtcbin makes: with two members' video asking
// for the same sequence number (the server numbers every stream from 1), the second request still
// goes out and its retransmission comes back as a packet of its own stream. Left to guess, the
// receiver drops the second request and hands the retransmission to the other stream.
#include "cloud/rtc/receive/RtcRtxPairs.h"

#include <QTest>
#include <gst/gst.h>
#include <gst/rtp/gstrtpbuffer.h>

namespace {

// The first three values reappear in decimal in the SDP of fidGroups(): 0x1111 is 4369, 0x2222 is
// 8738 and 0x3333 is 13107.
constexpr quint32 kOther = 0x1111;
constexpr quint32 kOtherRtx = 0x4444;
constexpr quint32 kVideo = 0x2222;
constexpr quint32 kVideoRtx = 0x3333;
constexpr guint8 kVideoPt = 96;
constexpr guint8 kRtxPt = 97;

// The packet has no padding and no CSRCs, so the allocated payload is exactly as long as the bytes
// copied in. The header can only be written while the buffer is mapped, and each map needs its
// unmap. The caller owns the result until it is pushed.
GstBuffer* rtpPacket(quint32 ssrc, guint8 pt, guint16 seq, const QByteArray& payload, GstClockTime pts) {
    GstBuffer* buffer = gst_rtp_buffer_new_allocate(guint(payload.size()), 0, 0);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    gst_rtp_buffer_map(buffer, GST_MAP_WRITE, &rtp);
    gst_rtp_buffer_set_ssrc(&rtp, ssrc);
    gst_rtp_buffer_set_payload_type(&rtp, pt);
    gst_rtp_buffer_set_seq(&rtp, seq);
    std::copy(payload.cbegin(), payload.cend(), static_cast<char*>(gst_rtp_buffer_get_payload(&rtp)));
    gst_rtp_buffer_unmap(&rtp);
    GST_BUFFER_PTS(buffer) = pts;
    return buffer;
}

// Both fields must be plain unsigned ints, since gst_structure_get_uint() in the event function
// below fails on another type. The event travels upstream, so it has to be pushed from a sink pad.
GstEvent* request(quint32 ssrc, guint seqnum) {
    return gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM,
                                gst_structure_new("GstRTPRetransmissionRequest", "seqnum", G_TYPE_UINT,
                                                  seqnum, "ssrc", G_TYPE_UINT, ssrc, nullptr));
}

// An RTX receiver in a bin of its own added to an inner bin of "webrtc", as webrtcbin's rtpbin adds
// it, between two test pads: what it passes on and the requests it lets through are kept.
struct Receiver {
    // The bins own what is added to them, while the two pads belong to no element and are released
    // by this struct itself.
    GstElement* webrtc = gst_bin_new("webrtc");
    GstElement* rtpbin = gst_bin_new("rtpbin");
    GstElement* rtx = gst_element_factory_make("rtprtxreceive", nullptr);
    GstPad* in = gst_pad_new("in", GST_PAD_SRC);
    GstPad* out = gst_pad_new("out", GST_PAD_SINK);
    QList<std::pair<quint32, guint16>> passed; // SSRC and sequence number
    QList<quint32> requested;                  // the SSRCs of the requests let through

    // The pads keep a pointer to this object, so it must stay at one address for as long as they
    // are in use.
    explicit Receiver(RtcRtxPairs* pairs) {
        gst_bin_add(GST_BIN(webrtc), rtpbin);
        if (pairs) {
            // Watching begins before the receiver joins the tree, so its arrival happens under the
            // eyes of the pairs. The receiver already sits in its own bin when that bin is added
            // to rtpbin, two levels below "webrtc".
            pairs->watch(webrtc);
        }
        GstElement* aux = gst_bin_new(nullptr);
        gst_bin_add(GST_BIN(aux), rtx);
        // The map goes from a stream's payload type to that of its retransmissions, here 96 to 97.
        // The key is text, so it has to be changed by hand together with kVideoPt. Setting the
        // property copies the structure, which is why it is freed afterwards.
        GstStructure* ptMap =
            gst_structure_new("application/x-rtp-pt-map", "96", G_TYPE_UINT, guint(kRtxPt), nullptr);
        g_object_set(rtx, "payload-type-map", ptMap, nullptr);
        gst_structure_free(ptMap);
        gst_bin_add(GST_BIN(rtpbin), aux);
        GstPad* sink = gst_element_get_static_pad(rtx, "sink");
        GstPad* src = gst_element_get_static_pad(rtx, "src");
        gst_pad_link(in, sink);
        gst_pad_link(src, out);
        gst_object_unref(sink);
        gst_object_unref(src);
        // The callbacks are lambdas without captures, turned into plain function pointers by the
        // plus sign, so they find this object through the pad's private pointer. It has to be set
        // before anything flows.
        gst_pad_set_element_private(out, this);
        gst_pad_set_element_private(in, this);
        // Sees packets after the receiver has worked on them, so a retransmission it restored
        // shows up with the SSRC and sequence number of its stream. A chain function owns its
        // buffer and must release it, after the unmap.
        gst_pad_set_chain_function(
            out, +[](GstPad* pad, GstObject*, GstBuffer* buffer) {
                auto* self = static_cast<Receiver*>(gst_pad_get_element_private(pad));
                GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
                if (gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) {
                    self->passed.append({gst_rtp_buffer_get_ssrc(&rtp), gst_rtp_buffer_get_seq(&rtp)});
                    gst_rtp_buffer_unmap(&rtp);
                }
                gst_buffer_unref(buffer);
                return GST_FLOW_OK;
            });
        // Requests reach this pad only if the receiver forwards them, so one it drops leaves no
        // entry. Other upstream events are accepted without being recorded, and every event is
        // released here.
        gst_pad_set_event_function(
            in, +[](GstPad* pad, GstObject*, GstEvent* event) -> gboolean {
                auto* self = static_cast<Receiver*>(gst_pad_get_element_private(pad));
                guint ssrc = 0;
                if (gst_event_has_name(event, "GstRTPRetransmissionRequest") &&
                    gst_structure_get_uint(gst_event_get_structure(event), "ssrc", &ssrc)) {
                    self->requested.append(ssrc);
                }
                gst_event_unref(event);
                return TRUE;
            });
        // Pads outside an element are not activated by a state change, and an inactive pad refuses
        // data. Stream-start, caps and segment must then go in this order, ahead of the first
        // buffer.
        gst_pad_set_active(in, TRUE);
        gst_pad_set_active(out, TRUE);
        gst_element_set_state(webrtc, GST_STATE_PLAYING);
        gst_pad_push_event(in, gst_event_new_stream_start("rtp"));
        gst_pad_push_event(in, gst_event_new_caps(gst_caps_new_empty_simple("application/x-rtp")));
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_pad_push_event(in, gst_event_new_segment(&segment));
    }
    ~Receiver() {
        // Elements have to be back in the NULL state before their last reference goes. Releasing
        // the outer bin also releases the bins and the receiver inside it.
        gst_element_set_state(webrtc, GST_STATE_NULL);
        gst_object_unref(webrtc);
        gst_object_unref(in);
        gst_object_unref(out);
    }
    // Pushing hands the buffer over, even on failure. A failed comparison returns from this helper
    // only, so the test is marked as failed but runs on.
    void push(GstBuffer* buffer) { QCOMPARE(gst_pad_push(in, buffer), GST_FLOW_OK); }
    void ask(quint32 ssrc, guint seqnum) { gst_pad_push_event(out, request(ssrc, seqnum)); }
};

} // namespace

class TestRtcRtxPairs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { gst_init(nullptr, nullptr); }
    void fidGroups();
    void sameNumberAskedByTwoStreams_data();
    void sameNumberAskedByTwoStreams();
};

// Only groups of two different numbers count, wherever they stand: 5 5 pairs a stream with itself,
// 7 has no partner, x is no number and SIM is another kind of group. Plain a=ssrc lines add no
// pairs.
void TestRtcRtxPairs::fidGroups() {
    const QString sdp = QStringLiteral("v=0\r\n"
                                       "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
                                       "a=ssrc:4369 cname:janus\r\n"
                                       "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\n"
                                       "a=ssrc-group:FID 8738 13107\r\n"
                                       "a=ssrc:8738 cname:janus\r\n"
                                       "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\n"
                                       "a=ssrc-group:FID 100 200\r\n"
                                       "a=ssrc-group:FID 5 5\r\n"
                                       "a=ssrc-group:FID 7\r\n"
                                       "a=ssrc-group:FID x 9\r\n"
                                       "a=ssrc-group:SIM 1 2\r\n");
    const QHash<quint32, quint32> expected{{8738u, 13107u}, {100u, 200u}};
    QCOMPARE(RtcRtxPairs::fidGroups(sdp), expected);
}

void TestRtcRtxPairs::sameNumberAskedByTwoStreams_data() {
    QTest::addColumn<bool>("paired");
    QTest::newRow("paired from the offer") << true;
    QTest::newRow("left to guess") << false;
}

void TestRtcRtxPairs::sameNumberAskedByTwoStreams() {
    QFETCH(bool, paired);
    RtcRtxPairs pairs;
    // Declared after the pairs, so it is destroyed before them. In the second row the pairs watch
    // nothing, which leaves the receiver to itself.
    Receiver receiver(paired ? &pairs : nullptr);
    pairs.setPairs({{kVideo, kVideoRtx}, {kOther, kOtherRtx}});
    // Both streams stand at 19, so 20 is the next number missing from each. The order of the
    // requests matters: the unpaired row expects the first one, from kOther, to be the one that
    // survives.
    receiver.push(rtpPacket(kOther, kVideoPt, 19, "o", GST_SECOND));
    receiver.push(rtpPacket(kVideo, kVideoPt, 19, "v", GST_SECOND));
    receiver.ask(kOther, 20);
    receiver.ask(kVideo, 20);
    // An RTX payload starts with the original sequence number in two big-endian bytes, here 0x00
    // 0x14 for 20, followed by the original payload. The packet's own number, 1, belongs to the
    // retransmission stream.
    QByteArray rtxPayload(2, '\0');
    GST_WRITE_UINT16_BE(rtxPayload.data(), 20);
    receiver.push(rtpPacket(kVideoRtx, kRtxPt, 1, rtxPayload + "v", GST_SECOND + 50 * GST_MSECOND));

    const QList<quint32> bothAsked{kOther, kVideo};
    const std::pair<quint32, guint16> repaired{kVideo, 20};
    if (paired) {
        QCOMPARE(receiver.requested, bothAsked);
        // Entries 0 and 1 are the two packets numbered 19, so the retransmission is entry 2. If
        // nothing came, value() yields the pair 0, 0 instead of reading past the end.
        QCOMPARE(receiver.passed.value(2), repaired);
    } else {
        // What webrtcbin's receiver does by itself.
        QCOMPARE(receiver.requested, QList<quint32>{kOther});
        QVERIFY(receiver.passed.value(2) != repaired);
    }
}

QTEST_GUILESS_MAIN(TestRtcRtxPairs)
#include "tst_rtc_rtxpairs.moc"
