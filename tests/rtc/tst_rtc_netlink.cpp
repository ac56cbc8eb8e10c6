// The impaired network's model of a link (sandbox/janus/NetImpairLink), packet by packet: the periodic
// outage (a Wi-Fi roam) loses everything in its windows on the monotonic clock, in both directions
// at once; the reordering jitter lets packets overtake one another within its bound while the
// wandering one keeps them in order; the settings read and refuse both.
#include "sandbox/janus/NetImpairLink.h"
#include "sandbox/janus/NetImpairSettings.h"

#include <QTest>

namespace {

constexpr int64_t kMs = 1000000;

NetImpairSettings settings(const char* text) {
    NetImpairSettings spec;
    std::string error;
    if (!spec.apply(text, &error)) {
        qFatal("%s", error.c_str());
    }
    return spec;
}

} // namespace

class TestRtcNetLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periodicOutage();
    void reordering_data();
    void reordering();
    void settingsOfTheNewKinds_data();
    void settingsOfTheNewKinds();
};

void TestRtcNetLink::periodicOutage() {
    const NetImpairSettings spec = settings("drop=3000/20000");
    NetImpairLink up(spec, 1);
    NetImpairLink down(spec, 2);
    int lost = 0;
    for (int64_t t = 0; t < 60000; t += 10) {
        const bool inWindow = t % 20000 < 3000;
        const bool upLost = up.admit(1, 1, 100, 1'000'000'000 * kMs + t * kMs).lost;
        const bool downLost = down.admit(1, 1, 100, 1'000'000'000 * kMs + t * kMs).lost;
        QCOMPARE(upLost, inWindow);
        QCOMPARE(downLost, inWindow);
        lost += upLost ? 1 : 0;
    }
    QCOMPARE(lost, 900);
    QCOMPARE(up.counts().lost, quint64(900));
}

void TestRtcNetLink::reordering_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<bool>("overtakes");
    QTest::newRow("wandering") << "delay=50,jitter=40,seed=3" << false;
    QTest::newRow("reordering") << "delay=50,reorder=40,seed=3" << true;
    QTest::newRow("both") << "delay=50,jitter=20,reorder=20,seed=3" << true;
}

// Packets every 5 ms: each comes within the delay and what the jitter may add; some overtake the one
// before them only where the jitter reorders.
void TestRtcNetLink::reordering() {
    QFETCH(QString, network);
    QFETCH(bool, overtakes);
    const NetImpairSettings spec = settings(network.toLatin1().constData());
    NetImpairLink link(spec, 1);
    int overtaken = 0;
    int64_t lastDue = 0;
    for (int64_t t = 0; t < 10000; t += 5) {
        const NetImpairLink::Verdict v = link.admit(1, 1, 100, t * kMs);
        QVERIFY(!v.lost);
        const int64_t delay = v.dueNs / kMs - t;
        QVERIFY2(delay >= spec.delayMs - spec.jitterMs - 1 &&
                     delay <= spec.delayMs + spec.jitterMs + spec.reorderMs + 1,
                 qPrintable(QString::number(delay)));
        overtaken += v.dueNs < lastDue ? 1 : 0;
        lastDue = v.dueNs;
    }
    QCOMPARE(overtaken > 100, overtakes);
}

void TestRtcNetLink::settingsOfTheNewKinds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("an outage every 20 s") << "drop=3000/20000" << true;
    QTest::newRow("no period") << "drop=3000" << false;
    QTest::newRow("longer than its period") << "drop=3000/2000" << false;
    QTest::newRow("not whole") << "drop=1.5/20000" << false;
    QTest::newRow("reordering") << "reorder=30" << true;
    QTest::newRow("reordering below nil") << "reorder=-3" << false;
}

void TestRtcNetLink::settingsOfTheNewKinds() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    NetImpairSettings spec;
    std::string error;
    QCOMPARE(spec.apply(text.toStdString(), &error), valid);
    if (!valid) {
        QVERIFY(!error.empty());
    }
}

QTEST_GUILESS_MAIN(TestRtcNetLink)
#include "tst_rtc_netlink.moc"
