// Two engines in a room whose link goes out now and then, as a Wi-Fi roam does: for 3 s in every
// 12 s nothing gets through either way (a Janus of its own with the impairment preload's periodic
// outage). B's class shows the link out while it is (the network caption's figure), and when it comes
// back, A's picture and voice come back at once: the packets the outage took are not waited for.
#include "RtcImpairedRoom.h"
#include "cloud/rtc/receive/JanusSubscriber.h"
#include "cloud/rtc/receive/RtcRemoteAudio.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

constexpr qint64 kEveryMs = 12000;
constexpr qint64 kDropMs = 3000;

// The impairment's clock.
qint64 monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

class TestRtcOutage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pictureAndVoiceComeBackWithTheLink();

private:
    RtcImpairedRoom m_room;
};

void TestRtcOutage::initTestCase() {
    m_room.start("DOLMESK_IMPAIR", QStringLiteral("drop=%1/%2").arg(kDropMs).arg(kEveryMs).toLatin1());
    QVERIFY(m_room.b);
    m_room.enter(true);
}

void TestRtcOutage::cleanupTestCase() {
    m_room.leave();
}

void TestRtcOutage::pictureAndVoiceComeBackWithTheLink() {
    const QString userA = m_room.server->userId(0);
    // The next outage that leaves the pictures two seconds to come first.
    qint64 start = (monotonicMs() / kEveryMs + 1) * kEveryMs;
    if (start - monotonicMs() < 2000) {
        start += kEveryMs;
    }
    QTest::qWait(int(start - monotonicMs()));
    const auto downReports = [&] {
        return std::count_if(m_room.eventsB->localQualities.cbegin(), m_room.eventsB->localQualities.cend(),
                             [](const rtc::QualityInfo& q) { return q.quality == rtc::QualityDown; });
    };
    const qsizetype downBefore = downReports();
    QTRY_VERIFY_WITH_TIMEOUT(downReports() > downBefore, int(kDropMs));
    QTest::qWait(int(start + kDropMs - monotonicMs()));
    // The link is back.
    const qint64 back = monotonicMs();
    const qint64 soundBefore = m_room.b->remoteAudio()->bytesReceived(userA);
    qint64 pictureAt = -1;
    connect(m_room.b.get(), &JanusRtcEngine::remoteFrameShown, this,
            [&](const QString& user, int, const QImage&) {
                if (user == userA && pictureAt < 0) {
                    pictureAt = monotonicMs();
                }
            });
    QTRY_VERIFY_WITH_TIMEOUT(pictureAt >= 0 && m_room.b->remoteAudio()->bytesReceived(userA) > soundBefore,
                             5000);
    const qint64 soundAt = monotonicMs();
    disconnect(m_room.b.get(), &JanusRtcEngine::remoteFrameShown, this, nullptr);
    // Within a second, on a loaded machine too (it takes a tenth of that here).
    QVERIFY2(pictureAt - back <= 1000 && soundAt - back <= 1000,
             qPrintable(QStringLiteral("picture after %1 ms, voice within %2 ms")
                            .arg(pictureAt - back)
                            .arg(soundAt - back)));
    // Every buffer waits for a missing packet as long as it was set to: the session's own stream
    // sync shifts none of them (with the sender's next reports it shifted the sound's by most of a
    // second once the video buffer had started over after the outage).
    qint64 largest = 0;
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 3000) {
        for (const QVariantMap& buffer : m_room.b->subscriber()->jitterStatistics()) {
            largest = std::max(largest, std::abs(buffer.value(QStringLiteral("ts-offset")).toLongLong()));
        }
        QTest::qWait(100);
    }
    QCOMPARE(largest, 0);
}

QTEST_MAIN(TestRtcOutage)
#include "tst_rtc_outage.moc"
