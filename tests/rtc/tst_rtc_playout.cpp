// When the pictures of a received video stream are shown: a short hold that follows how late they
// come, so that a picture held up for a repair does not stand still long enough to be seen as a
// freeze; none on an even stream; down slowly once the losses stop; started over for a new sender;
// pictures in order and never more than a few waiting.
#include "cloud/rtc/receive/RtcPlayout.h"

#include <QSignalSpy>
#include <QTest>

namespace {

constexpr qint64 kInterval = 67; // 15 pictures a second

// A stream of `count` pictures from captureStart on, each `baseMs` late (and a little jitter); every
// `every`-th one (0: none) `lateMs` late, every `slowEvery`-th one `slowMs` late; the pictures behind a
// late one come with it. Returns the time each is shown at.
QList<qint64> play(RtcPlayout& playout, int count, qint64 captureStart, qint64 baseMs, int every = 0,
                   qint64 lateMs = 0, int slowEvery = 0, qint64 slowMs = 0) {
    QList<qint64> shown;
    qint64 heldUntil = -1;
    qint64 last = -1;
    for (int i = 0; i < count; ++i) {
        const qint64 capture = captureStart + i * kInterval;
        qint64 arrival = capture + baseMs + (i % 3);
        if (every > 0 && i % every == every - 1) {
            heldUntil = std::max(heldUntil, capture + lateMs);
        }
        if (slowEvery > 0 && i % slowEvery == slowEvery - 1) {
            heldUntil = std::max(heldUntil, capture + slowMs);
        }
        arrival = std::max(arrival, heldUntil);
        const qint64 due = std::max(playout.dueMs(capture, arrival), last); // shown in order
        shown.append(due);
        last = due;
    }
    return shown;
}

qint64 longestGap(const QList<qint64>& shown, int from = 0) {
    qint64 longest = 0;
    for (int i = from + 1; i < shown.size(); ++i) {
        longest = std::max(longest, shown.at(i) - shown.at(i - 1));
    }
    return longest;
}

} // namespace

class TestRtcPlayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void holdFollowsTheLateness_data();
    void holdFollowsTheLateness();
    void holdComesDownSlowly();
    void newSenderClockStartsOver();
    void picturesShownInOrder();
};

void TestRtcPlayout::holdFollowsTheLateness_data() {
    QTest::addColumn<int>("every");
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<int>("slowEvery");
    QTest::addColumn<int>("minHold");
    QTest::addColumn<int>("maxHold");
    QTest::addColumn<int>("maxGap");
    QTest::newRow("even stream") << 0 << 0 << 0 << 0 << 5 << 80;
    // Fewer than one picture in ten late: not worth a hold.
    QTest::newRow("one in twenty late") << 20 << 60 << 0 << 0 << 5 << 130;
    QTest::newRow("one in five 60 ms late") << 5 << 60 << 0 << 35 << 45 << 80;
    // A lossy network: one picture in four waits 250 ms for a repair, and one in a hundred 520 ms for
    // one that took the server a second fetch from the sender. Shown as they come, the picture
    // before the slow one would stand 560 ms.
    QTest::newRow("repairs, some slow")
        << 4 << 250 << 100 << RtcPlayout::kMaxHoldMs << RtcPlayout::kMaxHoldMs << 400;
}

void TestRtcPlayout::holdFollowsTheLateness() {
    QFETCH(int, every);
    QFETCH(int, lateMs);
    QFETCH(int, slowEvery);
    QFETCH(int, minHold);
    QFETCH(int, maxHold);
    QFETCH(int, maxGap);
    RtcPlayout playout;
    const QList<qint64> shown = play(playout, 600, 1000, 20, every, lateMs, slowEvery, 520);
    QVERIFY2(playout.holdMs() >= minHold && playout.holdMs() <= maxHold,
             qPrintable(QString::number(playout.holdMs())));
    // After the first seconds' measuring.
    QVERIFY2(longestGap(shown, 45) <= maxGap, qPrintable(QString::number(longestGap(shown, 45))));
    if (every == 0) {
        QCOMPARE(shown.last(), 1000 + 599 * kInterval + 20 + 599 % 3); // as it came
    }
}

void TestRtcPlayout::holdComesDownSlowly() {
    RtcPlayout playout;
    play(playout, 300, 0, 20, 4, 250);
    QCOMPARE(playout.holdMs(), RtcPlayout::kMaxHoldMs);
    // The losses stop: the hold comes down no faster than kFallPerSecondMs a second, and to nil once
    // the late pictures have left the window.
    const qint64 start = 300 * kInterval;
    int before = playout.holdMs();
    for (int i = 0; i < 15 * 15; ++i) {
        const qint64 capture = start + i * kInterval;
        playout.dueMs(capture, capture + 20);
        QVERIFY(playout.holdMs() <= before);
        QVERIFY(before - playout.holdMs() <= RtcPlayout::kFallPerSecondMs * kInterval / 1000 + 1);
        before = playout.holdMs();
    }
    QVERIFY2(playout.holdMs() <= 3, qPrintable(QString::number(playout.holdMs())));
}

void TestRtcPlayout::newSenderClockStartsOver() {
    RtcPlayout playout;
    play(playout, 150, 0, 20, 4, 250);
    QCOMPARE(playout.holdMs(), RtcPlayout::kMaxHoldMs);
    // Another sender on the line: its clock is far from the first one's.
    const qint64 now = 150 * kInterval + 20;
    QCOMPARE(playout.dueMs(now - 50'000, now), now);
    QCOMPARE(playout.holdMs(), 0);
}

void TestRtcPlayout::picturesShownInOrder() {
    RtcPlayout playout;
    QSignalSpy shown(&playout, &RtcPlayout::show);
    // Pictures held up by repairs in the last seconds: the next ones wait the hold.
    const qint64 start = RtcPlayout::monotonicMs() - 3000;
    for (int i = 0; i < 40; ++i) {
        const qint64 capture = start + i * kInterval;
        playout.dueMs(capture, capture + (i % 3 == 0 ? 300 : 20));
    }
    QCOMPARE(playout.holdMs(), RtcPlayout::kMaxHoldMs);
    for (int i = 0; i < 3 * RtcPlayout::kMaxWaiting; ++i) {
        QImage picture(4, 4, QImage::Format_RGB32);
        playout.push(picture, i, RtcPlayout::monotonicMs() - 20); // on time: each waits the hold
        QVERIFY(playout.waiting() <= RtcPlayout::kMaxWaiting);
    }
    QTRY_COMPARE(shown.count(), 3 * RtcPlayout::kMaxWaiting);
    for (int i = 0; i < shown.count(); ++i) {
        QCOMPARE(shown.at(i).at(1).toLongLong(), qint64(i));
    }
    // What waits when the stream ends is dropped.
    playout.push(QImage(4, 4, QImage::Format_RGB32), 99, RtcPlayout::monotonicMs() - 20);
    playout.clear();
    QTest::qWait(RtcPlayout::kMaxHoldMs + 50);
    QCOMPARE(shown.count(), 3 * RtcPlayout::kMaxWaiting);
}

QTEST_GUILESS_MAIN(TestRtcPlayout)
#include "tst_rtc_playout.moc"
