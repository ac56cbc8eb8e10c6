#pragma once

#include "cloud/rtc/receive/RtcLayerSkip.h"

#include <QHash>

// Which packets of a camera in temporal layers are missing as its packets arrive (before the jitter
// buffer puts them in order), and the lowest layer among them. Every later picture refers to a base
// picture, so a lost base packet costs a key frame and is worth waiting for as long as a repair may
// take; a picture of an upper layer is only left out (RtcLayerSkip), which the eye minds less than a
// picture that stands still while a slow repair comes; a middle-layer picture takes the top-layer
// one after it along, a top-layer picture only itself.
// A missing packet's layer is read from the packets either side of the gap: when they are of one
// picture, that picture's; else the rest of the picture before, the start of the one after and whole
// pictures between, of which the count of base pictures (TL0PICIDX) tells whether one was a base
// picture and the picture numbers how many there were: one picture between two top-layer ones is of
// the middle layer (the layers come 0, 2, 1, 2), one next to another layer's of the top, and of two
// or more the lowest may be of the middle. A gap whose layers cannot be told (a stream without
// layers, a descriptor without them) counts as base.
// Fed on the stream's streaming thread, one packet at a time as it arrives.
class RtcBaseGaps {
public:
    // A jump wider than this is the stream starting over, not a loss.
    static constexpr int kMaxGap = 256;
    // A missing packet is forgotten after this: longer than any video buffer waits for one (ms).
    static constexpr int kForgetMs = 1500;

    static constexpr int kNone = 3;

    // A packet arrived at nowMs; true when packets before it are missing that were not before (it
    // came after a gap).
    bool arrived(const RtcLayerSkip::Packet& packet, qint64 nowMs);
    // The lowest layer of the packets missing at nowMs (0 also for a layer not known; kNone: none).
    int lowestMissing(qint64 nowMs);
    bool baseMissing(qint64 nowMs) { return lowestMissing(nowMs) == 0; }
    // Forgets what is missing (a key frame came: nothing before it is of use).
    void clear() { m_missing.clear(); }
    // The lowest layer packets missing between two that arrived (before.seq < after.seq) may be of.
    static int layerBetween(const RtcLayerSkip::Packet& before, const RtcLayerSkip::Packet& after);

private:
    struct Missing {
        qint64 sinceMs; // when the gap showed
        int layer;
    };
    bool m_haveLast = false;
    RtcLayerSkip::Packet m_last; // the highest sequence number so far
    QHash<quint16, Missing> m_missing;
};
