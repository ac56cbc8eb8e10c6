#pragma once

#include "RtcEventRecorder.h"
#include "cloud/rtc/JanusRtcEngine.h"
#include "support/RtcTestRoomServer.h"

#include <QVariantMap>
#include <QWidget>
#include <memory>

// Two engines in a room of a Janus of its own whose packets the impairment preload loses or holds
// back: B enters first, then A with its camera (and its microphone when asked), and B shows A's
// camera in a tile. Used from a test's initTestCase: the engines are there once start() passed.
class RtcImpairedRoom {
public:
    // Starts the server and makes the engines. impairment: the environment variable of the preload
    // (DOLMESK_IMPAIR, ..._UP or ..._DOWN) and its value. eventsB: B's recorder (one that taps B's
    // subscription, say), or none for a plain one.
    void start(const QByteArray& variable, const QByteArray& impairment, RtcEventRecorder* eventsB = nullptr);
    void enter(bool microphone);
    void leave();

    // The sum of one figure of B's video jitter buffers.
    qint64 videoFigure(const QString& name) const;

    std::unique_ptr<RtcTestRoomServer> server;
    std::unique_ptr<JanusRtcEngine> a;
    std::unique_ptr<JanusRtcEngine> b;
    RtcEventRecorder eventsA;
    RtcEventRecorder* eventsB = nullptr;

private:
    RtcEventRecorder m_plainEventsB;
    QWidget m_previewA;
    QWidget m_tile;
};
