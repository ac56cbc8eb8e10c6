// Two engines in a room over a long path, as a student far from the media server has: 150 +/- 50 ms
// each way, the delay wandering, and 3 % of the packets lost each way (a Janus of its own with the
// impairment preload). B's tile shows A's camera at its pace: every layer (the wandering delay is no
// queue), the repairs in time, and the pictures held so that one repaired a round trip late does not
// stand the picture before it still, nor is a burst of them after a repair thinned out.
#include "RtcImpairedRoom.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// Gaps between shown pictures that the browsers' WebRTC statistics count as freezes: longer than
// three times the mean of the last 30 gaps and than that mean and 150 ms.
int freezesByTheBrowsersRule(const QList<qint64>& shownMs) {
    QList<qint64> window;
    qint64 sum = 0;
    int freezes = 0;
    for (qsizetype i = 1; i < shownMs.size(); ++i) {
        const qint64 gap = shownMs.at(i) - shownMs.at(i - 1);
        window.append(gap);
        sum += gap;
        if (window.size() > 30) {
            sum -= window.takeFirst();
        }
        const qint64 mean = sum / window.size();
        freezes += window.size() >= 5 && gap >= std::max(3 * mean, mean + 150) ? 1 : 0;
    }
    return freezes;
}

} // namespace

class TestRtcLongPath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void picturesComeAtTheirPace();

private:
    RtcImpairedRoom m_room;
};

void TestRtcLongPath::initTestCase() {
    m_room.start("DOLMESK_IMPAIR", "loss=3,delay=150,jitter=50,seed=5");
    QVERIFY(m_room.b);
    m_room.enter(false);
}

void TestRtcLongPath::cleanupTestCase() {
    m_room.leave();
}

void TestRtcLongPath::picturesComeAtTheirPace() {
    // The round trip and the pictures' lateness are measured first.
    QTest::qWait(10000);
    const QString userA = m_room.server->userId(0);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> shown;
    connect(m_room.b.get(), &JanusRtcEngine::remoteFrameShown, this,
            [&](const QString& user, int stream, const QImage&) {
                if (user == userA && stream == rtc::CameraStream) {
                    shown.append(clock.elapsed());
                }
            });
    constexpr int kSeconds = 15;
    QTest::qWait(kSeconds * 1000);
    disconnect(m_room.b.get(), &JanusRtcEngine::remoteFrameShown, this, nullptr);
    const double fps = shown.size() / double(kSeconds);
    const int freezes = freezesByTheBrowsersRule(shown);
    qInfo("%.1f pictures a second, %d freezes", fps, freezes);
    // A's camera sends 15 a second, a few of which are left out where a repair of an upper layer
    // came too late (13.3-13.6 a second beside a busy loop on most cores); a freeze or two is the
    // loss of a base picture both repairs of which were lost.
    QVERIFY2(fps >= 13 && freezes <= 4,
             qPrintable(QStringLiteral("%1 pictures a second, %2 freezes").arg(fps).arg(freezes)));
}

QTEST_MAIN(TestRtcLongPath)
#include "tst_rtc_longpath.moc"
