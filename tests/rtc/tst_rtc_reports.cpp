// The receiver reports a receiving connection sends the room server (RtcReceiverReports): the video
// blocks lead, taking turns, and the leading block's delay since the last sender report is a
// millisecond less, so that the server measures a round trip on one machine as 1 ms, not as none.
#include "cloud/rtc/RtcReceiverReports.h"

#include <QTest>
#include <gst/gst.h>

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

QTEST_GUILESS_MAIN(TestRtcReports)
#include "tst_rtc_reports.moc"
