// The receiver reports a receiving connection sends the room server (RtcReceiverReports): the video
// blocks lead, taking turns, and the leading block's delay since the last sender report is a
// millisecond less, so that the server measures a round trip on one machine as 1 ms, not as none.
// A key frame request sent at once goes in a packet without report blocks, which the server cannot
// place: it gets the block last reported for the stream it asks about, and that block leads; before
// any report about that stream, a block that only names it. Feedback about several streams goes out
// in one packet per stream. A jitter buffer's request for a packet goes out at once, through a real
// rtpbin's RTCP source, and the session's own NACKs about that stream are left out after it.
#include "cloud/rtc/receive/RtcReceiverReports.h"

#include <QTest>
#include <gst/gst.h>
#include <vector>

namespace {

constexpr quint32 kAudio = 0x1111;
constexpr quint32 kVideo1 = 0x2222;
constexpr quint32 kVideo2 = 0x3333;

// A receiver report with one block per SSRC, each with its SSRC as LSR and the given DLSR.
GstBuffer* report(const QList<quint32>& ssrcs, quint32 dlsr) {
    const gsize size = 8 + 24 * gsize(ssrcs.size());
    guint8* data = static_cast<guint8*>(g_malloc0(size));
    data[0] = guint8(0x80 | ssrcs.size());
    data[1] = 201; // RR
    GST_WRITE_UINT16_BE(data + 2, guint16(size / 4 - 1));
    GST_WRITE_UINT32_BE(data + 4, 0xabcd);
    for (int i = 0; i < ssrcs.size(); ++i) {
        guint8* block = data + 8 + 24 * i;
        GST_WRITE_UINT32_BE(block, ssrcs.at(i));
        GST_WRITE_UINT32_BE(block + 16, ssrcs.at(i));
        GST_WRITE_UINT32_BE(block + 20, dlsr);
    }
    return gst_buffer_new_wrapped(data, size);
}

// An early packet as the session makes it: an empty receiver report, then a PLI or FIR about media.
GstBuffer* earlyRequest(quint32 media, bool fir) {
    QByteArray bytes(8, '\0');
    bytes[0] = char(0x80);
    bytes[1] = char(201); // RR, no blocks
    bytes[3] = 1;
    QByteArray request(fir ? 20 : 12, '\0');
    request[0] = char(0x80 | (fir ? 4 : 1));
    request[1] = char(206); // PSFB
    request[3] = char(request.size() / 4 - 1);
    auto* at = reinterpret_cast<guint8*>(request.data());
    GST_WRITE_UINT32_BE(at + 4, 0xabcd);
    GST_WRITE_UINT32_BE(at + (fir ? 12 : 8), media);
    bytes += request;
    return gst_buffer_new_memdup(bytes.constData(), gsize(bytes.size()));
}

// A NACK (type 205, format 1, with one lost packet) or PLI (206, 1) about media.
GstBuffer* feedback(quint32 media, int type, int format) {
    const gsize size = type == 205 ? 16 : 12;
    guint8* data = static_cast<guint8*>(g_malloc0(size));
    data[0] = guint8(0x80 | format);
    data[1] = guint8(type);
    GST_WRITE_UINT16_BE(data + 2, guint16(size / 4 - 1));
    GST_WRITE_UINT32_BE(data + 4, 0xabcd);
    GST_WRITE_UINT32_BE(data + 8, media);
    if (type == 205) {
        GST_WRITE_UINT16_BE(data + 12, 1000);
    }
    return gst_buffer_new_wrapped(data, size);
}

// A 24-byte report block about ssrc with the given LSR and DLSR.
QByteArray blockAbout(quint32 ssrc, quint32 lsr, quint32 dlsr) {
    QByteArray block(24, '\0');
    auto* at = reinterpret_cast<guint8*>(block.data());
    GST_WRITE_UINT32_BE(at, ssrc);
    GST_WRITE_UINT32_BE(at + 16, lsr);
    GST_WRITE_UINT32_BE(at + 20, dlsr);
    return block;
}

struct Block {
    quint32 ssrc;
    quint32 lsr;
    quint32 dlsr;
};

QList<Block> blocks(GstBuffer* buffer) {
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_READ);
    QList<Block> list;
    for (gsize at = 8; at + 24 <= map.size; at += 24) {
        list.append({GST_READ_UINT32_BE(map.data + at), GST_READ_UINT32_BE(map.data + at + 16),
                     GST_READ_UINT32_BE(map.data + at + 20)});
    }
    gst_buffer_unmap(buffer, &map);
    return list;
}

} // namespace

class TestRtcReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { gst_init(nullptr, nullptr); }
    void videoLeadsInTurn();
    void leadingDelayIsAMillisecondLess();
    void aReportWithoutVideoStaysAsItIs();
    void theStreamAKeyFrameRequestIsAbout_data();
    void theStreamAKeyFrameRequestIsAbout();
    void anEarlyRequestGetsTheStreamsBlock();
    void theRequestedStreamLeads();
    void aRequestBeforeAnyReportNamesItsStream();
    void feedbackAboutEachStreamGoesAlone();
    void aRequestGoesOutAtOnce();
};

void TestRtcReports::videoLeadsInTurn() {
    for (unsigned rotation : {0u, 1u}) {
        GstBuffer* buffer = report({kAudio, kVideo1, kVideo2}, 1000);
        QVERIFY(RtcReceiverReports::reorder(buffer, {kVideo1, kVideo2}, rotation));
        const QList<Block> b = blocks(buffer);
        QCOMPARE(b.size(), 3);
        QCOMPARE(b.at(0).ssrc, rotation == 0 ? kVideo1 : kVideo2);
        QCOMPARE(b.at(1).ssrc, rotation == 0 ? kVideo2 : kVideo1);
        QCOMPARE(b.at(2).ssrc, kAudio);
        for (const Block& block : b) {
            QCOMPARE(block.lsr, block.ssrc); // each block moved whole
        }
        gst_buffer_unref(buffer);
    }
}

// 66/65536 s is a little over a millisecond; a delay shorter than that is left as it is.
void TestRtcReports::leadingDelayIsAMillisecondLess() {
    GstBuffer* buffer = report({kAudio, kVideo1}, 1000);
    QVERIFY(RtcReceiverReports::reorder(buffer, {kVideo1}, 0));
    QList<Block> b = blocks(buffer);
    QCOMPARE(b.at(0).ssrc, kVideo1);
    QCOMPARE(b.at(0).dlsr, 1000u - 66u);
    QCOMPARE(b.at(1).dlsr, 1000u);
    gst_buffer_unref(buffer);

    buffer = report({kVideo1}, 40);
    QVERIFY(RtcReceiverReports::reorder(buffer, {kVideo1}, 0));
    QCOMPARE(blocks(buffer).at(0).dlsr, 40u);
    gst_buffer_unref(buffer);
}

void TestRtcReports::aReportWithoutVideoStaysAsItIs() {
    GstBuffer* buffer = report({kAudio}, 1000);
    QVERIFY(!RtcReceiverReports::reorder(buffer, {kVideo1}, 0));
    QCOMPARE(blocks(buffer).at(0).dlsr, 1000u);
    gst_buffer_unref(buffer);
}

void TestRtcReports::theStreamAKeyFrameRequestIsAbout_data() {
    QTest::addColumn<quint32>("media");
    QTest::addColumn<bool>("fir");
    QTest::addColumn<quint32>("subject");
    QTest::newRow("PLI about a video") << kVideo2 << false << kVideo2;
    QTest::newRow("FIR about a video") << kVideo1 << true << kVideo1;
    QTest::newRow("PLI about the sound") << kAudio << false << 0u;
}

void TestRtcReports::theStreamAKeyFrameRequestIsAbout() {
    QFETCH(quint32, media);
    QFETCH(bool, fir);
    QFETCH(quint32, subject);
    GstBuffer* buffer = earlyRequest(media, fir);
    QCOMPARE(RtcReceiverReports::keyFrameRequestSubject(buffer, {kVideo1, kVideo2}), subject);
    gst_buffer_unref(buffer);
    buffer = report({kVideo1, kVideo2}, 1000); // a report without a request
    QCOMPARE(RtcReceiverReports::keyFrameRequestSubject(buffer, {kVideo1, kVideo2}), 0u);
    gst_buffer_unref(buffer);
}

// The block goes into the empty report whole, the request after it is kept, and the block's delay
// since the sender report has grown by the time since it was reported (1 s = 65536); a block of a
// stream without a sender report yet (LSR 0) keeps its delay of none.
void TestRtcReports::anEarlyRequestGetsTheStreamsBlock() {
    GstBuffer* buffer = earlyRequest(kVideo2, false);
    const QByteArray block = RtcReceiverReports::aged(blockAbout(kVideo2, 77, 1000), 1000000);
    buffer = RtcReceiverReports::withBlock(buffer, block);
    QCOMPARE(gst_buffer_get_size(buffer), gsize(8 + 24 + 12));
    const QList<Block> b = blocks(buffer);
    QCOMPARE(b.at(0).ssrc, kVideo2);
    QCOMPARE(b.at(0).lsr, 77u);
    QCOMPARE(b.at(0).dlsr, 1000u + 65536u);
    GstMapInfo map;
    QVERIFY(gst_buffer_map(buffer, &map, GST_MAP_READ));
    QCOMPARE(map.data[0] & 0x1f, 1);               // one block
    QCOMPARE(GST_READ_UINT16_BE(map.data + 2), 7); // 32 bytes in words, less one
    QCOMPARE(map.data[32 + 1], guint8(206));       // the request follows
    gst_buffer_unmap(buffer, &map);
    QCOMPARE(RtcReceiverReports::keyFrameRequestSubject(buffer, {kVideo2}), kVideo2);
    // A report that has blocks is left as it is.
    GstBuffer* full = report({kVideo1}, 1000);
    GstBuffer* same = RtcReceiverReports::withBlock(full, block);
    QCOMPARE(same, full);
    QCOMPARE(blocks(same).size(), 1);
    gst_buffer_unref(same);
    gst_buffer_unref(buffer);
    QCOMPARE(RtcReceiverReports::aged(blockAbout(kVideo1, 0, 0), 1000000), blockAbout(kVideo1, 0, 0));
}

// With several publishers, a report carrying a request leads with the block of the stream asked
// about, whoever's turn it is, so that the server sends the request to its sender.
void TestRtcReports::theRequestedStreamLeads() {
    for (unsigned rotation : {0u, 1u}) {
        GstBuffer* buffer = report({kAudio, kVideo1, kVideo2}, 1000);
        QVERIFY(RtcReceiverReports::reorder(buffer, {kVideo1, kVideo2}, rotation, kVideo1));
        QCOMPARE(blocks(buffer).at(0).ssrc, kVideo1);
        gst_buffer_unref(buffer);
    }
}

// A stream's first key frame requests go before the session has reported on it: the request still
// names its stream in a block (reporting nothing), and once a report came, the reported block.
void TestRtcReports::aRequestBeforeAnyReportNamesItsStream() {
    RtcReceiverReports reports;
    reports.setRepairedSsrcs({kVideo1, kVideo2});
    std::vector<GstBuffer*> extra;
    GstBuffer* early = reports.rewrite(earlyRequest(kVideo2, false), &extra);
    QList<Block> b = blocks(early);
    QCOMPARE(b.size(), 1);
    QCOMPARE(b.at(0).ssrc, kVideo2);
    QCOMPARE(b.at(0).lsr, 0u);
    QCOMPARE(RtcReceiverReports::keyFrameRequestSubject(early, {kVideo2}), kVideo2);
    gst_buffer_unref(early);

    gst_buffer_unref(reports.rewrite(report({kAudio, kVideo2}, 1000), &extra));
    GstBuffer* later = reports.rewrite(earlyRequest(kVideo2, true), &extra);
    b = blocks(later);
    QCOMPARE(b.at(0).ssrc, kVideo2);
    QCOMPARE(b.at(0).lsr, kVideo2);
    gst_buffer_unref(later);
    QVERIFY(extra.empty());
}

// The session puts the feedback about every stream into one packet; the server would read only the
// first NACK and take it, and the key frame request, for the stream of the leading block. Each
// stream's feedback goes in a packet of its own that leads with its block.
void TestRtcReports::feedbackAboutEachStreamGoesAlone() {
    RtcReceiverReports reports;
    reports.setRepairedSsrcs({kVideo1, kVideo2});
    std::vector<GstBuffer*> extra;
    gst_buffer_unref(reports.rewrite(report({kAudio, kVideo1, kVideo2}, 1000), &extra));
    QVERIFY(extra.empty());

    GstBuffer* compound = report({kAudio, kVideo1, kVideo2}, 1000);
    compound = gst_buffer_append(compound, feedback(kVideo2, 205, 1));
    compound = gst_buffer_append(compound, feedback(kVideo1, 205, 1));
    compound = gst_buffer_append(compound, feedback(kVideo1, 206, 1));
    GstBuffer* sent = reports.rewrite(compound, &extra);
    QCOMPARE(blocks(sent).at(0).ssrc, kVideo2);
    QCOMPARE(RtcReceiverReports::feedbackSubjects(sent, {kVideo1, kVideo2}), QList<quint32>{kVideo2});
    QCOMPARE(gst_buffer_get_size(sent), gsize(8 + 3 * 24 + 16));
    QVERIFY(!RtcReceiverReports::madeHere(sent));
    gst_buffer_unref(sent);

    QCOMPARE(extra.size(), size_t(1));
    GstBuffer* own = extra.front();
    QVERIFY(RtcReceiverReports::madeHere(own));
    QCOMPARE(gst_buffer_get_size(own), gsize(8 + 24 + 16 + 12));
    const QList<Block> b = blocks(own);
    QCOMPARE(b.at(0).ssrc, kVideo1);
    QCOMPARE(b.at(0).lsr, kVideo1);
    QCOMPARE(RtcReceiverReports::feedbackSubjects(own, {kVideo1, kVideo2}), QList<quint32>{kVideo1});
    QCOMPARE(RtcReceiverReports::keyFrameRequestSubject(own, {kVideo1, kVideo2}), kVideo1);
    gst_buffer_unref(own);
}

// The session sends a NACK with its next regular report, or early only where no early packet went
// out since that report: on a nearby link up to a report interval (about 100 ms) after the buffer
// asked, most of the time a repair took. The request goes out as it is made, in a packet of its own
// that leads with the stream's block; the session's later NACKs about the stream are left out, and
// a packet of its that had nothing else is not sent.
void TestRtcReports::aRequestGoesOutAtOnce() {
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* rtpbin = gst_element_factory_make("rtpbin", "rtpbin");
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    QVERIFY(rtpbin && sink);
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(bin), rtpbin, sink, nullptr);
    RtcReceiverReports reports;
    reports.watch(bin);
    reports.setRepairedSsrcs({kVideo1, kVideo2});
    QVERIFY(!reports.requestNow(0, kVideo1, 1)); // no session yet
    GstPad* rtcp = gst_element_request_pad_simple(rtpbin, "send_rtcp_src_0");
    QVERIFY(rtcp);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    QCOMPARE(gst_pad_link(rtcp, sinkPad), GST_PAD_LINK_OK);
    std::vector<QByteArray> own;
    gst_pad_add_probe(
        sinkPad, GST_PAD_PROBE_TYPE_BUFFER,
        +[](GstPad*, GstPadProbeInfo* info, gpointer list) -> GstPadProbeReturn {
            GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            if (RtcReceiverReports::madeHere(buffer)) {
                GstMapInfo map;
                gst_buffer_map(buffer, &map, GST_MAP_READ);
                static_cast<std::vector<QByteArray>*>(list)->emplace_back(
                    reinterpret_cast<const char*>(map.data), qsizetype(map.size));
                gst_buffer_unmap(buffer, &map);
            }
            return GST_PAD_PROBE_OK;
        },
        &own, nullptr);
    QCOMPARE(gst_element_set_state(bin, GST_STATE_PLAYING), GST_STATE_CHANGE_SUCCESS);

    QVERIFY(!reports.requestNow(0, kAudio, 7));  // not a repaired stream
    QVERIFY(!reports.requestNow(1, kVideo1, 7)); // no such session
    QVERIFY(own.empty());
    // Before the request went out this way, the session's NACK is the only one: it stays.
    bool drop = true;
    std::vector<GstBuffer*> extra;
    GstBuffer* alone = earlyRequest(kVideo1, false);
    gst_buffer_resize(alone, 0, 8);
    alone = gst_buffer_append(alone, feedback(kVideo1, 205, 1));
    GstBuffer* kept = reports.rewrite(alone, &extra, &drop);
    QVERIFY(!drop);
    QCOMPARE(RtcReceiverReports::feedbackSubjects(kept, {kVideo1}), QList<quint32>{kVideo1});
    gst_buffer_unref(kept);

    QVERIFY(!reports.requestNow(0, kVideo1, 4321)); // before the session's own first packet
    QVERIFY(own.empty());
    gst_pad_push_event(rtcp, gst_event_new_stream_start("rtcp"));
    gst_pad_push_event(rtcp, gst_event_new_caps(gst_caps_new_empty_simple("application/x-rtcp")));
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    gst_pad_push_event(rtcp, gst_event_new_segment(&segment));
    QVERIFY(reports.requestNow(0, kVideo1, 4321));
    QCOMPARE(own.size(), size_t(1)); // sent as the request was made
    const QByteArray& packet = own.front();
    QCOMPARE(packet.size(), 8 + 24 + 16);
    const auto* data = reinterpret_cast<const guint8*>(packet.constData());
    GObject* session = nullptr;
    g_signal_emit_by_name(rtpbin, "get-internal-session", 0u, &session);
    guint sender = 0;
    g_object_get(session, "internal-ssrc", &sender, nullptr);
    g_object_unref(session);
    QCOMPARE(data[1], guint8(201));                          // a receiver report
    QCOMPARE(GST_READ_UINT32_BE(data + 4), quint32(sender)); // from the session's own SSRC
    QCOMPARE(GST_READ_UINT32_BE(data + 8), kVideo1);         // leading with the stream's block
    QCOMPARE(data[32] & 0x1f, 1);                            // then a generic NACK
    QCOMPARE(data[33], guint8(205));
    QCOMPARE(GST_READ_UINT32_BE(data + 36), quint32(sender));
    QCOMPARE(GST_READ_UINT32_BE(data + 40), kVideo1);
    QCOMPARE(GST_READ_UINT16_BE(data + 44), 4321);
    QCOMPARE(GST_READ_UINT16_BE(data + 46), 0);

    // The session's own NACK about that stream is left out; the rest of its packet stays.
    GstBuffer* compound = report({kAudio, kVideo1, kVideo2}, 1000);
    compound = gst_buffer_append(compound, feedback(kVideo1, 205, 1));
    compound = gst_buffer_append(compound, feedback(kVideo1, 206, 1));
    compound = gst_buffer_append(compound, feedback(kVideo2, 205, 1));
    drop = true;
    GstBuffer* sent = reports.rewrite(compound, &extra, &drop);
    QVERIFY(!drop);
    QCOMPARE(gst_buffer_get_size(sent), gsize(8 + 3 * 24 + 12));
    QCOMPARE(RtcReceiverReports::feedbackSubjects(sent, {kVideo1, kVideo2}), QList<quint32>{kVideo1});
    QCOMPARE(RtcReceiverReports::keyFrameRequestSubject(sent, {kVideo1, kVideo2}), kVideo1);
    gst_buffer_unref(sent);
    QCOMPARE(extra.size(), size_t(1)); // the NACK about the other stream, in a packet of its own
    QCOMPARE(RtcReceiverReports::feedbackSubjects(extra.front(), {kVideo1, kVideo2}),
             QList<quint32>{kVideo2});
    gst_buffer_unref(extra.front());
    extra.clear();
    // An early packet with nothing but that NACK is not sent.
    GstBuffer* early = earlyRequest(kVideo1, false);
    gst_buffer_resize(early, 0, 8);
    early = gst_buffer_append(early, feedback(kVideo1, 205, 1));
    drop = false;
    gst_buffer_unref(reports.rewrite(early, &extra, &drop));
    QVERIFY(drop);
    QVERIFY(extra.empty());

    gst_element_set_state(bin, GST_STATE_NULL);
    gst_object_unref(sinkPad);
    gst_element_release_request_pad(rtpbin, rtcp);
    gst_object_unref(rtcp);
    gst_object_unref(bin);
}

QTEST_GUILESS_MAIN(TestRtcReports)
#include "tst_rtc_reports.moc"
