// How the engine judges its connection from what it measures: quality codes of a round trip and a
// loss, the camera's bitrate and the sound's FEC following what the server reports, and the figures
// read from two reports of the connections' statistics (deltas per stream and per member, never
// negative after a restart).
#include "cloud/rtc/JanusStatistics.h"
#include "cloud/rtc/RtcQuality.h"
#include "cloud/rtc/RtcTypes.h"
#include "cloud/rtc/send/RtcSendControl.h"

#include <QTest>

namespace {

QVariantMap stat(const char* kind, qint64 ssrc, QVariantMap fields) {
    fields.insert(QStringLiteral("stat"), QString::fromLatin1(kind));
    fields.insert(QStringLiteral("ssrc"), ssrc);
    return fields;
}

// A jitter buffer's figures (JanusSubscriber::jitterStatistics).
QVariantMap buffer(qint64 ssrc, qint64 lost, qint64 repaired) {
    return {{QStringLiteral("ssrc"), ssrc},
            {QStringLiteral("num-lost"), lost},
            {QStringLiteral("rtx-success-count"), repaired}};
}

} // namespace

class TestRtcQuality : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void qualityOfRoundTripAndLoss_data();
    void qualityOfRoundTripAndLoss();
    void cameraBitrateFollowsTheReports_data();
    void cameraBitrateFollowsTheReports();
    void soundFecFollowsTheLoss();
    void figuresOfTwoReports();
};

void TestRtcQuality::qualityOfRoundTripAndLoss_data() {
    QTest::addColumn<int>("rtt");
    QTest::addColumn<double>("loss");
    QTest::addColumn<int>("quality");
    QTest::newRow("nothing known") << -1 << -1.0 << int(rtc::QualityUnknown);
    QTest::newRow("loopback") << 1 << 0.0 << int(rtc::QualityExcellent);
    QTest::newRow("round trip alone") << 120 << -1.0 << int(rtc::QualityPoor);
    QTest::newRow("loss alone") << -1 << 5.0 << int(rtc::QualityPoor);
    QTest::newRow("fast but lossy") << 10 << 20.0 << int(rtc::QualityVeryBad);
    QTest::newRow("slow, no loss") << 450 << 0.0 << int(rtc::QualityVeryBad);
    QTest::newRow("edges: 50 ms, 1 %") << 50 << 1.0 << int(rtc::QualityGood);
    QTest::newRow("edges: 199 ms, 7.9 %") << 199 << 7.9 << int(rtc::QualityPoor);
    QTest::newRow("edges: 200 ms, 8 %") << 200 << 8.0 << int(rtc::QualityBad);
}

void TestRtcQuality::qualityOfRoundTripAndLoss() {
    QFETCH(int, rtt);
    QFETCH(double, loss);
    QFETCH(int, quality);
    QCOMPARE(RtcQuality::of(rtt, loss), quality);
}

// Reports in turn ("loss/round trip/REMB", -1 unknown) and the camera's bitrate after each, within
// 200..250 kbit/s.
void TestRtcQuality::cameraBitrateFollowsTheReports_data() {
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QList<int>>("bitrates");
    QTest::newRow("heavy loss: down by half the loss, not under the floor")
        << QStringList{"20/-1/-1", "50/-1/-1", "50/-1/-1"} << QList<int>{225, 200, 200};
    QTest::newRow("clean: up a twentieth a report, not over the ceiling")
        << QStringList{"20/-1/-1", "0/-1/-1", "1/-1/-1", "0/-1/-1"} << QList<int>{225, 236, 248, 250};
    QTest::newRow("some loss or none known: kept")
        << QStringList{"20/-1/-1", "5/-1/-1", "10/-1/-1", "-1/-1/-1"} << QList<int>{225, 225, 225, 225};
    QTest::newRow("a growing round trip: a queue, down")
        << QStringList{"0/20/-1", "0/25/-1", "0/150/-1", "0/30/-1"} << QList<int>{250, 250, 213, 223};
    QTest::newRow("the server's REMB is a ceiling, even under the floor")
        << QStringList{"0/-1/230", "0/-1/150", "0/-1/2000"} << QList<int>{230, 150, 200};
}

void TestRtcQuality::cameraBitrateFollowsTheReports() {
    QFETCH(QStringList, reports);
    QFETCH(QList<int>, bitrates);
    RtcSendControl control(200, 250);
    QList<int> got;
    for (const QString& r : reports) {
        const QStringList v = r.split(QLatin1Char('/'));
        RtcSendControl::Report report;
        report.lossPercent = v.at(0).toDouble();
        report.rttMs = v.at(1).toInt();
        report.rembKbps = v.at(2).toInt();
        got.append(control.next(report));
    }
    QCOMPARE(got, bitrates);
}

void TestRtcQuality::soundFecFollowsTheLoss() {
    RtcSendControl control(200, 250);
    QCOMPARE(control.expectedSoundLoss(), 0);
    RtcSendControl::Report report;
    report.soundLossPercent = 6.2; // up at once, in whole percent
    control.next(report);
    QCOMPARE(control.expectedSoundLoss(), 7);
    report.soundLossPercent = 0; // down slowly
    control.next(report);
    QCOMPARE(control.expectedSoundLoss(), 6);
    for (int i = 0; i < 30; ++i) {
        control.next(report);
    }
    QCOMPARE(control.expectedSoundLoss(), 1);
    report.soundLossPercent = -1; // unknown: kept
    control.next(report);
    QCOMPARE(control.expectedSoundLoss(), 1);
}

void TestRtcQuality::figuresOfTwoReports() {
    JanusStatistics figures;
    const auto streamOf = [](qint64 ssrc) { return ssrc == 11 ? 1 : ssrc == 12 ? 2 : -1; };
    const auto feedOf = [](qint64 ssrc) {
        return ssrc == 21 ? QStringLiteral("amy") : QStringLiteral("bob");
    };
    figures.setPublisherStats(
        {stat("outbound-rtp", 11, {{"bytes-sent", 1000}}),
         stat("remote-inbound-rtp", 11, {{"round-trip-time", 0.004}, {"fraction-lost", 0.0}})});
    figures.setSubscriberStats({stat("inbound-rtp", 21, {{"packets-received", 100}, {"packets-lost", 0}}),
                                stat("inbound-rtp", 22, {{"packets-received", 100}, {"packets-lost", 0}})});
    figures.setSubscriberBuffers({buffer(21, 0, 0), buffer(22, 0, 0)});
    figures.countPicture(1);
    JanusStatistics::Figures f = figures.take(streamOf, feedOf);
    QCOMPARE(f.rttMs, 4);
    QCOMPARE(f.bytesSent.value(1), 1000);
    QCOMPARE(f.picturesSent.value(1), 1);
    QCOMPARE(f.cameraLoss, 0.0);

    // A second report: deltas only; bob lost 10 of 50; a counter that went back (a new connection)
    // counts nothing, not less than nothing. The losses are the buffers': webrtcbin gives both
    // streams the counts of the buffer it made last (bob's).
    figures.setPublisherStats({stat("outbound-rtp", 11, {{"bytes-sent", 400}}),
                               stat("remote-inbound-rtp", 11, {{"fraction-lost", 0.25}})});
    figures.setSubscriberStats({stat("inbound-rtp", 21, {{"packets-received", 150}, {"packets-lost", 10}}),
                                stat("inbound-rtp", 22, {{"packets-received", 140}, {"packets-lost", 10}})});
    figures.setSubscriberBuffers({buffer(21, 0, 0), buffer(22, 10, 0)});
    f = figures.take(streamOf, feedOf);
    QCOMPARE(f.rttMs, -1);
    QCOMPARE(f.bytesSent.value(1), 0);
    QCOMPARE(f.picturesSent.value(1), 0);
    QCOMPARE(f.cameraLoss, 25.0);
    QCOMPARE(f.memberLoss.value(QStringLiteral("amy")), 0.0);
    QCOMPARE(f.memberLoss.value(QStringLiteral("bob")), 20.0);
    QCOMPARE(f.receiveLoss, 10.0);

    // A third: amy's 60 new packets came in, 6 of them only as retransmissions; the network lost
    // those 6 all the same.
    figures.setSubscriberStats(
        {stat("inbound-rtp", 21, {{"packets-received", 210}, {"packets-lost", 10}, {"packets-repaired", 0}}),
         stat("inbound-rtp", 22,
              {{"packets-received", 140}, {"packets-lost", 10}, {"packets-repaired", 0}})});
    figures.setSubscriberBuffers({buffer(21, 0, 6), buffer(22, 10, 0)});
    f = figures.take(streamOf, feedOf);
    QCOMPARE(f.memberLoss.value(QStringLiteral("amy")), 10.0);
    QCOMPARE(f.receiveLoss, 10.0);
}

QTEST_APPLESS_MAIN(TestRtcQuality)
#include "tst_rtc_quality.moc"
