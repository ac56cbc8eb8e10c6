// Two engines in a room whose server loses what it sends in long bursts (a Janus of its own with
// the impairment preload on the way out only): the packets B misses are asked for together, and
// the server sends their retransmissions at once, last first. They are taken from the first one on:
// B's video jitter buffer gets its repairs within seconds of the first pictures.
#include "RtcImpairedRoom.h"

#include <QTest>

class TestRtcBursty : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void repairsComeFromTheStart();

private:
    RtcImpairedRoom m_room;
};

void TestRtcBursty::initTestCase() {
    m_room.start("DOLMESK_IMPAIR_DOWN", "loss=10,burst=8,seed=5");
    QVERIFY(m_room.b);
    m_room.enter(false);
}

void TestRtcBursty::cleanupTestCase() {
    m_room.leave();
}

// About two bursts a second reach B's video: within 15 s, five of the packets asked for have come in
// time (a burst takes pictures of the upper layers too, whose repairs are not waited for beyond
// their turn to be shown).
void TestRtcBursty::repairsComeFromTheStart() {
    const QString repaired = QStringLiteral("rtx-success-count");
    const bool reached = QTest::qWaitFor([&] { return m_room.videoFigure(repaired) >= 5; }, 15000);
    QVERIFY2(reached, qPrintable(QStringLiteral("repaired %1 of %2 asked for, %3 lost")
                                     .arg(m_room.videoFigure(repaired))
                                     .arg(m_room.videoFigure(QStringLiteral("rtx-count")))
                                     .arg(m_room.videoFigure(QStringLiteral("num-lost")))));
}

QTEST_MAIN(TestRtcBursty)
#include "tst_rtc_bursty.moc"
