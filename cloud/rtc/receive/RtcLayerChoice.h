#pragma once

#include "cloud/rtc/send/RtcCameraLayers.h"

#include <QtGlobal>

// Which temporal layers of the cameras a subscription receives. It steps down to the base layer only
// on evidence that the link gets more than it carries: a queue on the way (RtcQueueDelay: the least
// delay of a whole second standing kCongestedMs over the path's least) held for kCongestedForMs. A
// long path whose delay wanders, loss and one high reading are no such evidence (loss alone is no
// sign of a full link here: a full link queues before it drops, and on a lossy one what the
// receiver leaves out of its own accord, upper-layer pictures whose repairs come too late, would
// read as loss the repairs do not cover). Once the evidence
// has been gone for kFirstWaitMs it takes one layer more, and again. One layer at a time upwards: a
// top-layer picture may refer to a middle-layer one, which is only there once the middle layer is.
// What the link carried while a queue stood is what it can carry: a layer is not taken while what
// it would bring (the cameras' share of it, RtcCameraLayers) exceeds that, until kCapacityKeptMs
// have passed. A layer that brought the queue back within kHeldMs is tried again only after twice
// the wait before (at most kMaxWaitMs); one held that long is good again.
class RtcLayerChoice {
public:
    static constexpr int kCongestedMs = 120;
    static constexpr int kClearMs = 40;
    static constexpr int kCongestedForMs = 1500;
    static constexpr int kFirstWaitMs = 2000;
    static constexpr int kMaxWaitMs = 64000;
    static constexpr int kHeldMs = 20000;
    static constexpr int kCapacityKeptMs = 60000;
    static constexpr int kHeadroomPercent = 90;
    static constexpr int kLevels = RtcCameraLayers::kLayers;

    struct Sample {
        int queueMs = -1; // -1: nothing measured
        int videoKbps = 0;
        int otherKbps = 0;
    };
    RtcLayerChoice();
    // A measurement at nowMs; the layer to receive from now on.
    int next(qint64 nowMs, const Sample& sample);
    int layer() const { return m_layer; }
    // What the link carried while it queued (kbit/s; 0: not known).
    int capacityKbps() const { return m_capacityKbps; }

private:
    bool fits(qint64 nowMs, const Sample& sample) const;
    void stepDown(qint64 nowMs);

    int m_layer = kLevels - 1;
    int m_waitMs[kLevels]; // before each layer is taken again
    qint64 m_clearSinceMs = -1;
    qint64 m_queueSinceMs = -1;
    qint64 m_raisedAtMs = -1;
    bool m_queueing = false;
    int m_capacityKbps = 0;
    qint64 m_capacityAtMs = -1;
};
