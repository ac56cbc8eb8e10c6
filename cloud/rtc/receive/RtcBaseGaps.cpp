#include "cloud/rtc/receive/RtcBaseGaps.h"

bool RtcBaseGaps::baseBetween(const RtcLayerSkip::Packet& before, const RtcLayerSkip::Packet& after) {
    if (before.layer < 0 || after.layer < 0) {
        return true;
    }
    if (before.rtpTime == after.rtpTime) {
        return before.layer == 0;
    }
    if ((!before.marker && before.layer == 0) || (!after.start && after.layer == 0)) {
        return true;
    }
    if (before.baseIndex < 0 || after.baseIndex < 0) {
        return true;
    }
    // A base picture names itself in the count, an upper one the base picture before it.
    return ((after.baseIndex - before.baseIndex) & 0xff) > (after.layer == 0 ? 1 : 0);
}

void RtcBaseGaps::arrived(const RtcLayerSkip::Packet& packet, qint64 nowMs) {
    if (!m_haveLast) {
        m_haveLast = true;
        m_last = packet;
        return;
    }
    const int ahead = qint16(packet.seq - m_last.seq);
    if (ahead <= 0 && ahead >= -kMaxGap) {
        m_missingBase.remove(packet.seq); // late, or repaired
        return;
    }
    if (ahead > kMaxGap || ahead < -kMaxGap) {
        m_missingBase.clear();
    } else if (ahead > 1 && baseBetween(m_last, packet)) {
        for (quint16 seq = m_last.seq + 1; seq != packet.seq; ++seq) {
            m_missingBase.insert(seq, nowMs);
        }
    }
    m_last = packet;
}

bool RtcBaseGaps::baseMissing(qint64 nowMs) {
    m_missingBase.removeIf([nowMs](const auto& it) { return nowMs - it.value() > kForgetMs; });
    return !m_missingBase.isEmpty();
}
