// When the pictures of a received video stream are shown: each a steady time after its capture, the
// hold set from how late the pictures are complete as their packets come off the network (a repaired
// picture as late as its repair; none on an even stream), up at once and down slowly, started over
// for a new sender; pictures in order and never more than a few waiting.
#include "cloud/rtc/receive/RtcPictureLateness.h"
#include "cloud/rtc/receive/RtcPlayout.h"
#include "sandbox/janus/NetImpairLink.h"
#include "sandbox/janus/NetImpairSettings.h"

#include <QSignalSpy>
#include <QTest>

namespace {

constexpr qint64 kInterval = 67;                      // about 15 pictures a second
constexpr quint32 kRtpStep = quint32(kInterval) * 90; // the same at 90 kHz
constexpr quint32 kRtpStart = 4'294'000'000u;         // wraps on the way

} // namespace

class TestRtcPlayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void holdFromThePicturesLateness_data();
    void holdFromThePicturesLateness();
    void aRepairCountsForItsOwnPicture();
    void latenessStartsOverForANewSender();
    void picturesKeepTheirPace();
    void holdComesDownSlowly();
    void holdGoesUpWithoutStandingStill();
    void newSenderClockStartsOver();
    void picturesShownInOrder();
    void anOutageIsNotPlayedBack();
};

// A stream of two-packet pictures for 20 s over one of the benchmarks' networks (the sender's link to
// the server and the server's to this side); every `repairEvery`-th picture (0: none) loses its
// second packet, which comes a round trip (300 ms) after it was due. The hold is the lateness of
// all but the latest few pictures in twenty beyond the earliest, of those that count.
void TestRtcPlayout::holdFromThePicturesLateness_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("repairEvery");
    QTest::addColumn<int>("minHold");
    QTest::addColumn<int>("maxHold");
    QTest::addColumn<bool>("uncounted");
    QTest::newRow("even") << QString() << 0 << 0 << 0 << false;
    QTest::newRow("a little jitter") << "delay=20,jitter=5" << 0 << 0 << 20 << false;
    // Two links of 150 +/- 50 ms each way: the delay wanders over 200 ms at most.
    QTest::newRow("a long path whose delay wanders")
        << "delay=150,jitter=50,seed=3" << 0 << 60 << 200 << false;
    // One picture in forty repaired: fewer than one in twenty late, not worth holding every picture.
    QTest::newRow("one in forty repaired") << QString() << 40 << 0 << 5 << false;
    QTest::newRow("one in eight repaired") << QString() << 8 << 290 << 310 << false;
    QTest::newRow("one in eight repaired on a long path")
        << "delay=150,jitter=50,seed=4" << 8 << 300 << 500 << false;
    // Repairs the hold is not to wait for (upper-layer pictures repaired in a later round).
    QTest::newRow("one in eight repaired, not counted") << QString() << 8 << 0 << 5 << true;
}

void TestRtcPlayout::holdFromThePicturesLateness() {
    QFETCH(QString, network);
    QFETCH(int, repairEvery);
    QFETCH(int, minHold);
    QFETCH(int, maxHold);
    QFETCH(bool, uncounted);
    NetImpairSettings spec;
    std::string error;
    QVERIFY(spec.apply(network.toStdString(), &error));
    NetImpairLink sender(spec, 1);
    NetImpairLink receiver(spec, 2);
    const auto arrival = [&](qint64 sentMs) {
        const int64_t atServer = sender.admit(1, 1, 1000, sentMs * 1'000'000).dueNs;
        return qint64(receiver.admit(2, 1, 1000, std::max<int64_t>(atServer, sentMs * 1'000'000)).dueNs /
                      1'000'000);
    };
    RtcPictureLateness lateness;
    qint64 last = 0;
    for (int i = 0; i < 300; ++i) {
        const qint64 capture = 1'000'000 + i * kInterval;
        const quint32 rtp = kRtpStart + quint32(i) * kRtpStep;
        lateness.packet(rtp, quint16(2 * i), arrival(capture));
        const bool repaired = repairEvery > 0 && i % repairEvery == repairEvery - 1;
        last = arrival(capture) + (repaired ? 300 : 0);
        lateness.packet(rtp, quint16(2 * i + 1), last, repaired && uncounted);
    }
    const int hold = lateness.holdMs(last, 1000);
    QVERIFY2(hold >= minHold && hold <= maxHold, qPrintable(QString::number(hold)));
}

// Measured as the packets come off the network, not as the jitter buffer lets them go: a picture
// held back behind another one's slow repair was complete in time, and a repair that comes after
// the pictures behind it counts for its own picture. A picture is complete when the first copy of
// its last packet came: one the server sent again (a second request crossed the repair on a long
// path, 200 ms later) leaves it as it was.
void TestRtcPlayout::aRepairCountsForItsOwnPicture() {
    RtcPictureLateness lateness;
    qint64 now = 5000;
    for (int i = 0; i < 200; ++i) {
        now = 5000 + i * kInterval;
        lateness.packet(kRtpStart + quint32(i) * kRtpStep, quint16(2 * i), now + 20);
        // Every fifth picture's second packet comes 400 ms late, after the next pictures, and again
        // 200 ms after that.
        if (i % 5 == 4 && i >= 10) {
            lateness.packet(kRtpStart + quint32(i - 6) * kRtpStep, quint16(2 * (i - 6) + 1), now + 20);
        }
        if (i % 5 == 2 && i >= 10) {
            lateness.packet(kRtpStart + quint32(i - 9) * kRtpStep, quint16(2 * (i - 9) + 1), now + 20);
        }
    }
    const int hold = lateness.holdMs(now + 20, 1000);
    QVERIFY2(hold >= 395 && hold <= 405, qPrintable(QString::number(hold)));
    // Repairs that came after the jitter buffer gave them up (the link was out for three seconds)
    // could not be shown and do not count, nor do they start the measuring over.
    for (int i = 150; i < 190; ++i) {
        lateness.packet(kRtpStart + quint32(i) * kRtpStep, quint16(2 * i + 1), now + 3000);
    }
    QCOMPARE(lateness.holdMs(now + 3000, 1000), hold);
    // Nothing for longer than the window: nothing to hold for.
    QCOMPARE(lateness.holdMs(now + RtcPictureLateness::kWindowMs + 100, 1000), 0);
    // Nor when the only picture since is one not to count (repaired in a later round).
    const qint64 later = now + RtcPictureLateness::kWindowMs + 200;
    lateness.packet(kRtpStart + 300 * kRtpStep, 600, later, true);
    QCOMPARE(lateness.holdMs(later, 1000), 0);
}

void TestRtcPlayout::latenessStartsOverForANewSender() {
    RtcPictureLateness lateness;
    for (int i = 0; i < 100; ++i) {
        lateness.packet(quint32(i) * kRtpStep, quint16(i), 1000 + i * kInterval + (i % 4 == 0 ? 250 : 0));
    }
    QVERIFY(lateness.holdMs(1000 + 100 * kInterval, 1000) >= 240);
    // Another sender on the line: its clock is far from the first one's.
    for (int i = 0; i < 10; ++i) {
        lateness.packet(123'456'789u + quint32(i) * kRtpStep, quint16(i), 1000 + (100 + i) * kInterval);
    }
    QCOMPARE(lateness.holdMs(1000 + 110 * kInterval, 1000), 0);
}

// Pictures that come unevenly are shown at their capture's pace, the hold after the earliest; one
// later than that is shown as it comes.
void TestRtcPlayout::picturesKeepTheirPace() {
    RtcPlayout playout;
    playout.setHoldTarget(200);
    QList<qint64> shown;
    for (int i = 0; i < 100; ++i) {
        const qint64 capture = 10'000 + i * kInterval;
        const qint64 arrival = capture + 100 + (i * 37) % 150 + (i == 80 ? 400 : 0);
        shown.append(playout.dueMs(capture, arrival));
    }
    QCOMPARE(playout.holdMs(), 200);
    for (int i = 1; i < 80; ++i) {
        QCOMPARE(shown.at(i) - shown.at(i - 1), kInterval);
    }
    QCOMPARE(shown.at(80), 10'000 + 80 * kInterval + 100 + (80 * 37) % 150 + 400); // as it came
    QCOMPARE(shown.at(81), 10'000 + 81 * kInterval + 100 + 200);
}

void TestRtcPlayout::holdComesDownSlowly() {
    RtcPlayout playout;
    playout.setHoldTarget(500);
    qint64 capture = 0;
    for (int i = 0; i < 30; ++i, capture += kInterval) {
        playout.dueMs(capture, capture + 20);
    }
    QCOMPARE(playout.holdMs(), 500);
    // The path improves: the hold comes down no faster than kFallPerSecondMs a second; a new rise
    // is taken at once.
    playout.setHoldTarget(0);
    int before = playout.holdMs();
    for (int i = 0; i < 15 * 15; ++i, capture += kInterval) {
        playout.dueMs(capture, capture + 20);
        QVERIFY(playout.holdMs() <= before);
        QVERIFY(before - playout.holdMs() <= RtcPlayout::kFallPerSecondMs * kInterval / 1000 + 1);
        before = playout.holdMs();
    }
    QVERIFY2(playout.holdMs() <= 3, qPrintable(QString::number(playout.holdMs())));
    playout.setHoldTarget(300);
    playout.dueMs(capture, capture + 20);
    QCOMPARE(playout.holdMs(), 300);
    playout.setHoldTarget(RtcPlayout::kMaxHoldMs + 500);
    playout.dueMs(capture + kInterval, capture + kInterval + 20);
    QCOMPARE(playout.holdMs(), RtcPlayout::kMaxHoldMs);
}

// The hold goes up from nothing to 400 ms (the first repairs came): the pictures get there within a
// few intervals, none due more than kStillMs after the one before it (or its interval, where every
// other picture was left out).
void TestRtcPlayout::holdGoesUpWithoutStandingStill() {
    for (const int stride : {1, 2}) {
        RtcPlayout playout;
        QList<qint64> shown;
        for (int i = 0; i < 60; i += stride) {
            const qint64 capture = 10'000 + i * kInterval;
            playout.setHoldTarget(i < 30 ? 0 : 400);
            shown.append(playout.dueMs(capture, capture + 20));
        }
        for (int i = 1; i < shown.size(); ++i) {
            const qint64 still = shown.at(i) - shown.at(i - 1);
            QVERIFY2(still <= std::max(RtcPlayout::kStillMs, stride * kInterval),
                     qPrintable(QStringLiteral("picture %1 stood still %2 ms").arg(i).arg(still)));
        }
        QCOMPARE(playout.holdMs(), 400);
        QCOMPARE(shown.last(), 10'000 + (60 - stride) * kInterval + 20 + 400);
    }
}

void TestRtcPlayout::newSenderClockStartsOver() {
    RtcPlayout playout;
    playout.setHoldTarget(250);
    for (int i = 0; i < 150; ++i) {
        playout.dueMs(i * kInterval, i * kInterval + 20);
    }
    QCOMPARE(playout.holdMs(), 250);
    // Another sender on the line: its clock is far from the first one's; shown as it comes until
    // the hold is set for it.
    playout.setHoldTarget(0);
    const qint64 now = 150 * kInterval + 20;
    QCOMPARE(playout.dueMs(now - 50'000, now), now);
    QCOMPARE(playout.holdMs(), 0);
}

void TestRtcPlayout::picturesShownInOrder() {
    RtcPlayout playout;
    QSignalSpy shown(&playout, &RtcPlayout::show);
    playout.setHoldTarget(RtcPlayout::kMaxHoldMs);
    const qint64 start = RtcPlayout::monotonicMs() - 3000;
    for (int i = 0; i < 40; ++i) {
        const qint64 capture = start + i * kInterval;
        playout.dueMs(capture, capture + 20);
    }
    QCOMPARE(playout.holdMs(), RtcPlayout::kMaxHoldMs);
    for (int i = 0; i < 2 * RtcPlayout::kMaxWaiting; ++i) {
        QImage picture(4, 4, QImage::Format_RGB32);
        playout.push(picture, i, RtcPlayout::monotonicMs() - 20); // on time: each waits the hold
        QVERIFY(playout.waiting() <= RtcPlayout::kMaxWaiting);
    }
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2 * RtcPlayout::kMaxWaiting, 5000);
    for (int i = 0; i < shown.count(); ++i) {
        QCOMPARE(shown.at(i).at(1).toLongLong(), qint64(i));
    }
    // What waits when the stream ends is dropped.
    playout.push(QImage(4, 4, QImage::Format_RGB32), 99, RtcPlayout::monotonicMs() - 20);
    playout.clear();
    QTest::qWait(RtcPlayout::kMaxHoldMs + 50);
    QCOMPARE(shown.count(), 2 * RtcPlayout::kMaxWaiting);
}

// After an outage of the link (3.3 s, longer than a new sender's clock is told apart by) the pictures
// taken during it come all at once, repaired, with the live ones right behind them: only those no more than
// half a second behind their turn are shown. Pictures that keep coming that late at their own pace are all
// shown.
void TestRtcPlayout::anOutageIsNotPlayedBack() {
    RtcPlayout playout;
    QSignalSpy shown(&playout, &RtcPlayout::show);
    const qint64 start = RtcPlayout::monotonicMs() - 6000;
    for (int i = 0; i < 40; ++i) {
        playout.dueMs(start + i * kInterval, start + i * kInterval + 20);
    }
    const QImage picture(4, 4, QImage::Format_RGB32);
    const qint64 back = RtcPlayout::monotonicMs();
    const qint64 taken = back - 3300;
    for (int i = 0; i < 49; ++i) {
        playout.push(picture, taken + i * kInterval, taken + i * kInterval);
    }
    playout.push(picture, back - 20, back - 20);
    QTRY_COMPARE_WITH_TIMEOUT(playout.waiting(), 0, 2000);
    QVERIFY(shown.count() >= 2);
    for (const QList<QVariant>& arguments : std::as_const(shown)) {
        QVERIFY2(back - arguments.at(1).toLongLong() <= RtcPlayout::kBehindMs + 100,
                 qPrintable(QString::number(back - arguments.at(1).toLongLong())));
    }
    QCOMPARE(shown.last().at(1).toLongLong(), back - 20);

    shown.clear();
    for (int i = 0; i < 8; ++i) {
        const qint64 now = RtcPlayout::monotonicMs();
        playout.push(picture, i, now - 1500);
        QTest::qWait(int(kInterval));
    }
    QTRY_COMPARE(shown.count(), 8);
}

QTEST_GUILESS_MAIN(TestRtcPlayout)
#include "tst_rtc_playout.moc"
