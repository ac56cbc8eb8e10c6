// The watch over a media connection's ICE and DTLS states (RtcConnectionWatch): which states count
// as a lost connection, and the grace a "disconnected" connection gets to come back by itself.
#include "cloud/rtc/RtcConnectionWatch.h"
#include "cloud/rtc/RtcGst.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using States = QList<QPair<int, int>>; // (ICE, connection) as webrtcbin reports them

constexpr int kNew = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
constexpr int kChecking = GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING;
constexpr int kIceConnected = GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED;
constexpr int kIceCompleted = GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED;
constexpr int kIceFailed = GST_WEBRTC_ICE_CONNECTION_STATE_FAILED;
constexpr int kIceDisconnected = GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED;
constexpr int kPcNew = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
constexpr int kPcConnecting = GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING;
constexpr int kPcConnected = GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED;
constexpr int kPcDisconnected = GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED;
constexpr int kPcFailed = GST_WEBRTC_PEER_CONNECTION_STATE_FAILED;

} // namespace

class TestRtcWatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void states_data();
    void states();
    void lossIsReportedOnce();
};

// Each row feeds a fresh watch a sequence of state pairs, and the column tells when the loss must
// come. Either half of the pair can cause it, so ICE and connection failures have rows of their
// own.
void TestRtcWatch::states_data() {
    QTest::addColumn<States>("states");
    // lost: at once ("now"), after the grace ("grace"), or not at all ("no").
    QTest::addColumn<QString>("lost");
    const QPair<int, int> up{kIceConnected, kPcConnected};
    QTest::newRow("connecting") << States{{kNew, kPcNew}, {kChecking, kPcConnecting}, up} << "no";
    QTest::newRow("connected, then completed") << States{up, {kIceCompleted, kPcConnected}} << "no";
    QTest::newRow("ICE failed while connecting")
        << States{{kChecking, kPcConnecting}, {kIceFailed, kPcConnecting}} << "now";
    QTest::newRow("ICE failed") << States{up, {kIceFailed, kPcConnected}} << "now";
    QTest::newRow("DTLS failed") << States{up, {kIceConnected, kPcFailed}} << "now";
    // There was no connection to lose yet, so this state must not even start the grace.
    QTest::newRow("disconnected before it ever connected")
        << States{{kIceDisconnected, kPcNew}, {kChecking, kPcConnecting}} << "no";
    QTest::newRow("ICE disconnected, back within the grace")
        << States{up, {kIceDisconnected, kPcConnected}, up} << "no";
    QTest::newRow("connection disconnected, back within the grace")
        << States{up, {kIceConnected, kPcDisconnected}, up} << "no";
    QTest::newRow("ICE disconnected for good") << States{up, {kIceDisconnected, kPcConnected}} << "grace";
    QTest::newRow("connection disconnected for good")
        << States{up, {kIceConnected, kPcDisconnected}} << "grace";
    // The failure comes while the grace is running and must cut it short: exactly one loss, at
    // once, not a second one when the time is up.
    QTest::newRow("disconnected, then failed")
        << States{up, {kIceDisconnected, kPcDisconnected}, {kIceFailed, kPcFailed}} << "now";
}

void TestRtcWatch::states() {
    QFETCH(States, states);
    QFETCH(QString, lost);
    RtcConnectionWatch watch;
    // Short enough that a "grace" row ends well within the five seconds QTRY_COMPARE waits by
    // default.
    watch.setGraceMs(300);
    QSignalSpy spy(&watch, &RtcConnectionWatch::lost);
    for (const auto& [ice, connection] : states) {
        watch.onStates(ice, connection);
    }
    if (lost == "now") {
        // No event loop has run since the first state, so a timer cannot have caused this signal:
        // the loss has to be emitted from within onStates().
        QCOMPARE(spy.size(), 1);
    } else if (lost == "grace") {
        // Nothing is reported yet, but the wait is on. QTRY_COMPARE then runs the event loop,
        // which lets the grace end.
        QCOMPARE(spy.size(), 0);
        QVERIFY(watch.isWaiting());
        QTRY_COMPARE(spy.size(), 1);
        // The signal's first argument is a text that names the state which caused the loss.
        QVERIFY(spy.constFirst().constFirst().toString().contains("disconnected"));
    } else {
        QCOMPARE(spy.size(), 0);
        // With no wait pending, no loss can follow later, so the row need not sit out the 300 ms.
        QVERIFY(!watch.isWaiting());
        QVERIFY(!watch.hasReportedLoss());
    }
}

// A loss is final for a watch. After the grace of 100 ms has ended in one, neither a failure nor a
// return to connected followed by another disconnect may report again.
void TestRtcWatch::lossIsReportedOnce() {
    RtcConnectionWatch watch;
    watch.setGraceMs(100);
    QSignalSpy spy(&watch, &RtcConnectionWatch::lost);
    watch.onStates(kIceConnected, kPcConnected);
    watch.onStates(kIceDisconnected, kPcDisconnected);
    QTRY_COMPARE(spy.size(), 1);
    watch.onStates(kIceFailed, kPcFailed);
    watch.onStates(kIceConnected, kPcConnected);
    watch.onStates(kIceDisconnected, kPcConnected);
    // The last disconnect came after a connected state, which would start a grace in a fresh
    // watch; here it must not.
    QVERIFY(!watch.isWaiting());
    QCOMPARE(spy.size(), 1);
}

QTEST_GUILESS_MAIN(TestRtcWatch)
#include "tst_rtc_watch.moc"
