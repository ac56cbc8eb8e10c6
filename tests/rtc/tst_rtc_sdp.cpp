// What the engine does to the session descriptions it exchanges with the room server: only loopback
// candidates where media must keep to loopback, lines the server made inactive kept receiving (but
// never a line it turned down), NACKs asked for on sound lines, the m-lines' mids and SSRCs, and text
// that is no SDP refused.
#include "cloud/rtc/RtcGst.h"

#include <QTest>

namespace {

// Three lines for three cases: a0 is inactive but has a port, v1 already sends, and v2 has port 0,
// which in SDP marks a line as turned down. The SSRC 4000000001 lies above 2147483647, the largest
// signed 32-bit number, so it would not survive being read as an int.
const QString kOffer = QStringLiteral("v=0\r\n"
                                      "o=- 1 1 IN IP4 127.0.0.1\r\n"
                                      "s=-\r\n"
                                      "t=0 0\r\n"
                                      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
                                      "a=mid:a0\r\n"
                                      "a=inactive\r\n"
                                      "a=ssrc:4000000001 cname:x\r\n"
                                      "a=candidate:1 1 udp 2015363583 127.0.0.1 40000 typ host\r\n"
                                      "a=candidate:2 1 udp 2015363327 192.168.1.20 40001 typ host\r\n"
                                      "a=candidate:3 1 udp 1677729535 203.0.113.7 40002 typ srflx\r\n"
                                      "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
                                      "a=mid:v1\r\n"
                                      "a=sendonly\r\n"
                                      "a=ssrc:17 cname:x\r\n"
                                      "a=candidate:4 1 udp 2015363583 ::1 40003 typ host\r\n"
                                      "m=video 0 UDP/TLS/RTP/SAVPF 0\r\n"
                                      "a=mid:v2\r\n"
                                      "a=inactive\r\n");

} // namespace

class TestRtcSdp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyLoopbackCandidatesStay();
    void inactiveLinesKeepReceiving();
    void soundLinesAskForNacks();
    void midsAndSsrcsOfTheLines();
    void textThatIsNoSdpIsRefused_data();
    void textThatIsNoSdpIsRefused();
};

// Of the five candidates, the LAN address and the srflx one go, which makes the count 2. The IPv4
// and the IPv6 loopback candidates both stay, though they belong to different lines. A single
// candidate is checked without its "a=" prefix, and one cut off before its address does not count
// as loopback.
void TestRtcSdp::onlyLoopbackCandidatesStay() {
    int dropped = 0;
    const QString kept = RtcGst::keepLoopbackCandidates(kOffer, &dropped);
    QCOMPARE(dropped, 2);
    QVERIFY(kept.contains(QStringLiteral("127.0.0.1 40000")));
    QVERIFY(kept.contains(QStringLiteral("::1 40003")));
    QVERIFY(!kept.contains(QStringLiteral("192.168.1.20")));
    QVERIFY(!kept.contains(QStringLiteral("203.0.113.7")));
    QVERIFY(RtcGst::isLoopbackCandidate(QStringLiteral("candidate:1 1 udp 1 127.0.0.1 5000 typ host")));
    QVERIFY(!RtcGst::isLoopbackCandidate(QStringLiteral("candidate:1 1 udp 1 10.0.0.1 5000 typ host")));
    QVERIFY(!RtcGst::isLoopbackCandidate(QStringLiteral("candidate:1 1 udp")));
}

void TestRtcSdp::inactiveLinesKeepReceiving() {
    const QStringList lines = RtcGst::keepLinesActive(kOffer).split(QStringLiteral("\r\n"));
    // Joins a mid line with the one after it, which works because the direction directly follows
    // the mid throughout kOffer. An attribute put between the two would break the comparisons.
    const auto media = [&](const QString& mid) {
        const int at = int(lines.indexOf(QStringLiteral("a=mid:") + mid));
        return lines.mid(at, 2).join(QLatin1Char(' '));
    };
    // The description is the server's, so sendonly means that the server sends and this side
    // receives. Line a0 changes from inactive to sendonly, and v1 is left as it was.
    QCOMPARE(media(QStringLiteral("a0")), QStringLiteral("a=mid:a0 a=sendonly"));
    QCOMPARE(media(QStringLiteral("v1")), QStringLiteral("a=mid:v1 a=sendonly"));
    QCOMPARE(media(QStringLiteral("v2")), QStringLiteral("a=mid:v2 a=inactive")); // turned down
}

// What webrtcbin answers to the server's offer: NACK feedback for video only. Every Opus payload of
// a sound line gets it once, after the line's own attributes; nothing else changes.
void TestRtcSdp::soundLinesAskForNacks() {
    const QString answer = QStringLiteral("v=0\r\n"
                                          "m=audio 9 UDP/TLS/RTP/SAVPF 111 112 0\r\n"
                                          "a=mid:0\r\n"
                                          "a=rtpmap:111 OPUS/48000/2\r\n"
                                          "a=rtpmap:112 opus/48000/2\r\n"
                                          "a=rtcp-fb:112 nack\r\n"
                                          "a=rtpmap:0 PCMU/8000\r\n"
                                          "a=rtcp-fb:111 transport-cc\r\n"
                                          "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
                                          "a=mid:1\r\n"
                                          "a=rtpmap:96 VP8/90000\r\n"
                                          "a=rtcp-fb:96 nack pli\r\n"
                                          "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
                                          "a=mid:2\r\n"
                                          "a=rtpmap:111 OPUS/48000/2\r\n");
    // The first addition lands behind transport-cc, the end of its section and not next to the
    // rtpmap, and the second at the end of the text. The replaced string occurs once in the
    // answer, so the expected text gains exactly two lines.
    QCOMPARE(RtcGst::withSoundNacks(answer),
             QString(answer)
                 .replace(QStringLiteral("a=rtcp-fb:111 transport-cc\r\n"),
                          QStringLiteral("a=rtcp-fb:111 transport-cc\r\na=rtcp-fb:111 nack\r\n"))
                 .append(QStringLiteral("a=rtcp-fb:111 nack\r\n")));
    // A second pass finds each NACK in place and adds nothing, and a text without media lines
    // comes back unchanged.
    const QString asked = RtcGst::withSoundNacks(answer);
    QCOMPARE(RtcGst::withSoundNacks(asked), asked);
    QCOMPARE(RtcGst::withSoundNacks(QStringLiteral("v=0\r\n")), QStringLiteral("v=0\r\n"));
}

// The mids come in the order of the lines. Each SSRC maps to the index of its line, counted from
// 0, so 17 in the second line gives 1. The third line has no SSRC and adds no entry, hence the
// size of 2.
void TestRtcSdp::midsAndSsrcsOfTheLines() {
    QCOMPARE(RtcGst::mids(kOffer), QStringList({"a0", "v1", "v2"}));
    const QHash<qint64, int> ssrcs = RtcGst::ssrcLines(kOffer);
    QCOMPARE(ssrcs.size(), 2);
    QCOMPARE(ssrcs.value(4000000001), 0);
    QCOMPARE(ssrcs.value(17), 1);
}

void TestRtcSdp::textThatIsNoSdpIsRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("words") << QStringLiteral("this is no SDP");
    // Well-formed session lines alone are not enough: without a media line the text is refused as
    // well.
    QTest::newRow("no media") << QStringLiteral("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n");
}

void TestRtcSdp::textThatIsNoSdpIsRefused() {
    QFETCH(QString, text);
    // GStreamer has to be up before descriptions are parsed.
    QVERIFY(RtcGst::initialise());
    GstWebRTCSessionDescription* description = RtcGst::parseSdp(text, GST_WEBRTC_SDP_TYPE_OFFER);
    QVERIFY(!description);
    // A valid offer is parsed in every row too, so a parser that refused everything would not
    // pass. The mid found in the text written back shows that the media lines survive the round
    // trip. The description belongs to the caller, who frees it.
    GstWebRTCSessionDescription* offer = RtcGst::parseSdp(kOffer, GST_WEBRTC_SDP_TYPE_OFFER);
    QVERIFY(offer);
    QVERIFY(RtcGst::sdpText(offer).contains(QStringLiteral("a=mid:v1")));
    gst_webrtc_session_description_free(offer);
}

QTEST_GUILESS_MAIN(TestRtcSdp)
#include "tst_rtc_sdp.moc"
