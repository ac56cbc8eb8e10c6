/*
 * Keeps a table of the sequence numbers skipped in one stream, each with the time its gap showed
 * and the lowest layer it may be of. arrived() fills it at a gap and strikes out numbers that turn
 * up after all. lowestMissing() first drops what is too old, then takes the minimum of the rest.
 */
#include "cloud/rtc/receive/RtcBaseGaps.h"

#include <algorithm>

int RtcBaseGaps::layerBetween(const RtcLayerSkip::Packet& before, const RtcLayerSkip::Packet& after) {
    if (before.layer < 0 || after.layer < 0) {
        return 0;
    }
    if (before.rtpTime == after.rtpTime) {
        return before.layer;
    }
    int layer = kNone;
    if (!before.marker) {
        layer = std::min(layer, before.layer); // the rest of the picture before
    }
    if (!after.start) {
        layer = std::min(layer, after.layer); // the start of the picture after
    }
    if (layer == 0 || before.baseIndex < 0 || after.baseIndex < 0) {
        return 0;
    }
    // A base picture names itself in the count, an upper one the base picture before it.
    if (((after.baseIndex - before.baseIndex) & 0xff) > (after.layer == 0 ? 1 : 0)) {
        return 0;
    }
    // Pictures lost whole; 2 stands for several when a number is not known. Picture 1 after 32767
    // gives 2 - 1 = 1.
    const int whole =
        before.pictureId < 0 || after.pictureId < 0 ? 2 : ((after.pictureId - before.pictureId) & 0x7fff) - 1;
    if (whole == 1) {
        layer = std::min(layer, before.layer == 2 && after.layer == 2 ? 1 : 2);
    } else if (whole > 1) {
        layer = std::min(layer, 1);
    }
    return layer;
}

bool RtcBaseGaps::arrived(const RtcLayerSkip::Packet& packet, qint64 nowMs) {
    if (!m_haveLast) {
        m_haveLast = true;
        m_last = packet;
        return false;
    }
    // Read as signed 16 bits, the difference holds across the wrap: after 65535, packet 1 is 2
    // ahead and the loop below enters 0.
    const int ahead = qint16(packet.seq - m_last.seq);
    if (ahead <= 0 && ahead >= -kMaxGap) {
        m_missing.remove(packet.seq); // late, or repaired
        return false;
    }
    bool gap = false;
    if (ahead > kMaxGap || ahead < -kMaxGap) {
        m_missing.clear();
    } else if (ahead > 1) {
        const int layer = layerBetween(m_last, packet);
        for (quint16 seq = m_last.seq + 1; seq != packet.seq; ++seq) {
            m_missing.insert(seq, {nowMs, layer});
        }
        gap = true;
    }
    m_last = packet;
    return gap;
}

int RtcBaseGaps::lowestMissing(qint64 nowMs) {
    m_missing.removeIf([nowMs](const auto& it) { return nowMs - it.value().sinceMs > kForgetMs; });
    int lowest = kNone;
    for (const Missing& m : std::as_const(m_missing)) {
        lowest = std::min(lowest, m.layer);
    }
    return lowest;
}
