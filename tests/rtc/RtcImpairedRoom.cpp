/*
 * Builds a room with packet impairment in stages that must run in order: start() brings up the
 * server and both engines, enter() joins them and returns once B has shown pictures, and leave()
 * takes everything down. A failed check only returns from the method it is in, so the caller has
 * to look at b to learn whether start() got through.
 */
#include "RtcImpairedRoom.h"

#include "cloud/rtc/RtcVideoView.h"
#include "cloud/rtc/receive/JanusSubscriber.h"

#include <QTest>

void RtcImpairedRoom::start(const QByteArray& variable, const QByteArray& impairment,
                            RtcEventRecorder* recorderB) {
    eventsB = recorderB ? recorderB : &m_plainEventsB;
    qputenv("DOLMESK_RTC_TEST_CAMERA", "1");
    // The variable is in the environment only while the server starts, and it is removed before
    // the result is checked, so a failed start does not leave it behind.
    qputenv(variable.constData(), impairment);
    server = std::make_unique<RtcTestRoomServer>(RtcTestRoomServer::InProcess, RtcTestRoomServer::OwnJanus);
    QString error;
    const bool started = server->start(&error);
    qunsetenv(variable.constData());
    QVERIFY2(started, qPrintable(error));
    a = std::make_unique<JanusRtcEngine>();
    b = std::make_unique<JanusRtcEngine>();
    using Member = std::pair<JanusRtcEngine*, RtcEventRecorder*>;
    for (auto [engine, events] : {Member{a.get(), &eventsA}, Member{b.get(), eventsB}}) {
        engine->setServer(server->url());
        engine->setEventListener(events);
    }
}

void RtcImpairedRoom::enter(bool microphone) {
    b->joinRoom(server->params(1), rtc::kSceneVideoCall);
    QTRY_COMPARE_WITH_TIMEOUT(eventsB->enterResults.size(), 1, 20000);
    a->startCameraCapture(&m_previewA);
    if (microphone) {
        a->startMicrophoneCapture(rtc::AudioQualityDefault);
    }
    a->joinRoom(server->params(0), rtc::kSceneVideoCall);
    QTRY_COMPARE_WITH_TIMEOUT(eventsA.enterResults.size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(eventsB->has("camera " + server->userId(0) + " on"), 20000);
    m_tile.resize(320, 180);
    m_tile.show();
    b->attachRemoteVideo(server->userId(0), rtc::CameraStream, &m_tile);
    // The view is looked up as a child of the tile, so attachRemoteVideo() must have put it there
    // by now.
    RtcVideoView* view = m_tile.findChild<RtcVideoView*>();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->picturesShown() >= 3, 30000);
}

void RtcImpairedRoom::leave() {
    a.reset();
    b.reset();
    server.reset();
}

qint64 RtcImpairedRoom::videoFigure(const QString& name) const {
    qint64 sum = 0;
    // Needs b, so it cannot be called after leave(). Buffers not marked as video add 0, and so
    // does a figure the map lacks.
    for (const QVariantMap& buffer : b->subscriber()->jitterStatistics()) {
        sum += buffer.value(QStringLiteral("video")).toBool() ? buffer.value(name).toLongLong() : 0;
    }
    return sum;
}
