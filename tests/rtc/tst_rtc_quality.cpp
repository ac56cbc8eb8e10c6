// How the engine judges its connection from what it measures: quality codes of a round trip and a
// loss, the camera's bitrate following the loss, and the figures read from two reports of the
// connections' statistics (deltas per stream and per member, never negative after a restart).
#include "cloud/rtc/JanusStatistics.h"
#include "cloud/rtc/RtcQuality.h"
#include "cloud/rtc/RtcTypes.h"

#include <QTest>

namespace {

QVariantMap stat(const char* kind, qint64 ssrc, QVariantMap fields) {
    fields.insert(QStringLiteral("stat"), QString::fromLatin1(kind));
    fields.insert(QStringLiteral("ssrc"), ssrc);
    return fields;
}

} // namespace

class TestRtcQuality : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void qualityOfRoundTripAndLoss_data();
    void qualityOfRoundTripAndLoss();
    void cameraBitrateFollowsTheLoss_data();
    void cameraBitrateFollowsTheLoss();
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

void TestRtcQuality::cameraBitrateFollowsTheLoss_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<double>("loss");
    QTest::addColumn<int>("next");
    QTest::newRow("heavy loss: down a sixth") << 240 << 15.0 << 200;
    QTest::newRow("heavy loss at the floor") << 200 << 50.0 << 200;
    QTest::newRow("clean: up a twentieth") << 220 << 0.0 << 231;
    QTest::newRow("clean at the ceiling") << 250 << 0.0 << 250;
    QTest::newRow("some loss: kept") << 230 << 5.0 << 230;
    QTest::newRow("loss unknown: kept") << 230 << -1.0 << 230;
}

void TestRtcQuality::cameraBitrateFollowsTheLoss() {
    QFETCH(int, current);
    QFETCH(double, loss);
    QFETCH(int, next);
    QCOMPARE(RtcQuality::nextBitrate(current, 200, 250, loss), next);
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
    figures.countPicture(1);
    JanusStatistics::Figures f = figures.take(streamOf, feedOf);
    QCOMPARE(f.rttMs, 4);
    QCOMPARE(f.bytesSent.value(1), 1000);
    QCOMPARE(f.picturesSent.value(1), 1);
    QCOMPARE(f.cameraLoss, 0.0);

    // A second report: deltas only; bob lost 10 of 50; a counter that went back (a new connection)
    // counts nothing, not less than nothing.
    figures.setPublisherStats({stat("outbound-rtp", 11, {{"bytes-sent", 400}}),
                               stat("remote-inbound-rtp", 11, {{"fraction-lost", 0.25}})});
    figures.setSubscriberStats({stat("inbound-rtp", 21, {{"packets-received", 150}, {"packets-lost", 0}}),
                                stat("inbound-rtp", 22, {{"packets-received", 140}, {"packets-lost", 10}})});
    f = figures.take(streamOf, feedOf);
    QCOMPARE(f.rttMs, -1);
    QCOMPARE(f.bytesSent.value(1), 0);
    QCOMPARE(f.picturesSent.value(1), 0);
    QCOMPARE(f.cameraLoss, 25.0);
    QCOMPARE(f.memberLoss.value(QStringLiteral("amy")), 0.0);
    QCOMPARE(f.memberLoss.value(QStringLiteral("bob")), 20.0);
    QCOMPARE(f.receiveLoss, 10.0);
}

QTEST_APPLESS_MAIN(TestRtcQuality)
#include "tst_rtc_quality.moc"
