#include "cloud/rtc/receive/RtcPictureLateness.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

void RtcPictureLateness::packet(quint32 rtpTime, quint16 seq, qint64 nowMs, bool uncounted) {
    if (!m_started) {
        m_started = true;
        m_lastRtp = rtpTime;
        m_rtpTicks = 0;
    }
    const qint64 ticks = m_rtpTicks + qint32(rtpTime - m_lastRtp);
    if (ticks > m_rtpTicks) {
        m_rtpTicks = ticks;
        m_lastRtp = rtpTime;
    }
    const qint64 rtpMs = ticks / 90;
    const qint64 late = nowMs - rtpMs;
    // A new sender's clock jumps for the pictures to come; a repair of an old picture (after an outage
    // of the link) is only late.
    const bool newer =
        m_pictures.empty() || rtpMs > m_pictures.back().rtpMs || rtpMs < m_pictures.back().rtpMs - kWindowMs;
    if (newer && !m_pictures.empty() && std::abs(late - m_pictures.back().lateMs) >= kRestartMs) {
        clear();
        packet(rtpTime, seq, nowMs, uncounted);
        return;
    }
    // A picture's packets come together, or late as repairs: looked for among the latest.
    for (auto it = m_pictures.rbegin(); it != m_pictures.rend() && it->rtpMs >= rtpMs; ++it) {
        if (it->rtpMs == rtpMs) {
            if (!it->seqs.contains(seq)) {
                if (it->seqs.size() < kMaxPacketsKnown) {
                    it->seqs.append(seq);
                }
                it->lateMs = std::max(it->lateMs, late);
                it->uncounted = it->uncounted || uncounted;
            }
            return;
        }
    }
    m_pictures.push_back({rtpMs, nowMs, late, uncounted, {seq}});
    while (m_pictures.front().firstMs < nowMs - kWindowMs) {
        m_pictures.pop_front();
    }
}

int RtcPictureLateness::holdMs(qint64 nowMs, int boundMs) {
    while (!m_pictures.empty() && m_pictures.front().firstMs < nowMs - kWindowMs) {
        m_pictures.pop_front();
    }
    if (m_pictures.empty()) {
        return 0;
    }
    qint64 earliest = m_pictures.front().lateMs;
    for (const Picture& p : m_pictures) {
        earliest = std::min(earliest, p.lateMs);
    }
    std::vector<qint64> lateness;
    lateness.reserve(m_pictures.size());
    for (const Picture& p : m_pictures) {
        if (p.lateMs - earliest <= boundMs && !p.uncounted) {
            lateness.push_back(p.lateMs);
        }
    }
    if (lateness.empty()) {
        return 0; // every picture of the window is one not to count
    }
    const auto quantile = lateness.begin() + qsizetype(lateness.size() - 1) * kQuantilePercent / 100;
    std::nth_element(lateness.begin(), quantile, lateness.end());
    const qint64 atQuantile = *quantile;
    return int(atQuantile - earliest);
}

void RtcPictureLateness::clear() {
    m_pictures.clear();
    m_started = false;
}
