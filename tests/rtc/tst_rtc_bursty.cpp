// Two engines in a room whose server loses what it sends in long bursts (a Janus of its own with
// the impairment preload on the way out only): the packets B misses are asked for together, and
// the server sends their retransmissions at once, last first. They are taken from the first one on:
// B's video jitter buffer gets its repairs within seconds of the first picture.
#include "RtcEventRecorder.h"
#include "cloud/rtc/JanusRtcEngine.h"
#include "cloud/rtc/JanusSubscriber.h"
#include "cloud/rtc/RtcVideoView.h"
#include "support/RtcTestRoomServer.h"

#include <QTest>
#include <QWidget>
#include <memory>

class TestRtcBursty : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void repairsComeFromTheStart();

private:
    qint64 videoFigure(const QString& name) const;

    std::unique_ptr<RtcTestRoomServer> m_server;
    std::unique_ptr<JanusRtcEngine> m_a;
    std::unique_ptr<JanusRtcEngine> m_b;
    RtcEventRecorder m_eventsA;
    RtcEventRecorder m_eventsB;
    QWidget m_previewA;
    QWidget m_tile;
};

void TestRtcBursty::initTestCase() {
    qputenv("DOLMESK_RTC_TEST_CAMERA", "1");
    qputenv("DOLMESK_IMPAIR_DOWN", "loss=10,burst=8,seed=5");
    m_server = std::make_unique<RtcTestRoomServer>(RtcTestRoomServer::InProcess, RtcTestRoomServer::OwnJanus);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    qunsetenv("DOLMESK_IMPAIR_DOWN");
    m_a = std::make_unique<JanusRtcEngine>();
    m_b = std::make_unique<JanusRtcEngine>();
    using Member = std::pair<JanusRtcEngine*, RtcEventRecorder*>;
    for (auto [engine, events] : {Member{m_a.get(), &m_eventsA}, Member{m_b.get(), &m_eventsB}}) {
        engine->setServer(m_server->url());
        engine->setEventListener(events);
    }
    m_a->startCameraCapture(&m_previewA);
    m_a->joinRoom(m_server->params(0), rtc::kSceneVideoCall);
    QTRY_COMPARE_WITH_TIMEOUT(m_eventsA.enterResults.size(), 1, 20000);
    m_b->joinRoom(m_server->params(1), rtc::kSceneVideoCall);
    QTRY_COMPARE_WITH_TIMEOUT(m_eventsB.enterResults.size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_eventsB.has("camera " + m_server->userId(0) + " on"), 20000);
    m_tile.resize(320, 180);
    m_tile.show();
    m_b->attachRemoteVideo(m_server->userId(0), rtc::CameraStream, &m_tile);
    RtcVideoView* view = m_tile.findChild<RtcVideoView*>();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->picturesShown() >= 1, 30000);
}

void TestRtcBursty::cleanupTestCase() {
    m_a.reset();
    m_b.reset();
    m_server.reset();
}

qint64 TestRtcBursty::videoFigure(const QString& name) const {
    qint64 sum = 0;
    for (const QVariantMap& b : m_b->subscriber()->jitterStatistics()) {
        sum += b.value(QStringLiteral("video")).toBool() ? b.value(name).toLongLong() : 0;
    }
    return sum;
}

// About two bursts a second reach B's video: within 15 s of its first picture, ten of the packets
// asked for have come in time.
void TestRtcBursty::repairsComeFromTheStart() {
    const QString repaired = QStringLiteral("rtx-success-count");
    const bool reached = QTest::qWaitFor([&] { return videoFigure(repaired) >= 10; }, 15000);
    QVERIFY2(reached, qPrintable(QStringLiteral("repaired %1 of %2 asked for, %3 lost")
                                     .arg(videoFigure(repaired))
                                     .arg(videoFigure(QStringLiteral("rtx-count")))
                                     .arg(videoFigure(QStringLiteral("num-lost")))));
}

QTEST_MAIN(TestRtcBursty)
#include "tst_rtc_bursty.moc"
