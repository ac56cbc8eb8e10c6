#pragma once

#include "cloud/rtc/receive/RtcLayerSkip.h"

#include <QHash>

// Which packets of a camera in temporal layers are missing as its packets arrive (before the jitter
// buffer puts them in order), and whether any of them is of the base layer. Every later picture
// refers to a base picture, so a lost base packet costs a key frame and is worth waiting for as long
// as a repair may take; a picture of an upper layer is only left out (RtcLayerSkip), which the eye
// minds less than a picture that stands still while a slow repair comes.
// A missing packet's layer is read from the packets either side of the gap: when they are of one
// picture, that picture's; else the rest of the picture before, the start of the one after and whole
// pictures between, of which the count of base pictures (TL0PICIDX) tells whether one was a base
// picture. A gap whose layers cannot be told (a stream without layers, a descriptor without them)
// counts as base.
// Fed on the stream's streaming thread, one packet at a time as it arrives.
class RtcBaseGaps {
public:
    // A jump wider than this is the stream starting over, not a loss.
    static constexpr int kMaxGap = 256;
    // A missing packet is forgotten after this: longer than any video buffer waits for one (ms).
    static constexpr int kForgetMs = 1500;

    // A packet arrived at nowMs.
    void arrived(const RtcLayerSkip::Packet& packet, qint64 nowMs);
    // Whether a packet of the base layer (or of a layer not known) is missing at nowMs.
    bool baseMissing(qint64 nowMs);
    // Whether packets missing between two that arrived (before.seq < after.seq) may be of the base
    // layer.
    static bool baseBetween(const RtcLayerSkip::Packet& before, const RtcLayerSkip::Packet& after);

private:
    bool m_haveLast = false;
    RtcLayerSkip::Packet m_last;          // the highest sequence number so far
    QHash<quint16, qint64> m_missingBase; // when each gap showed
};
