#include "cloud/rtc/send/RtcSendControl.h"

#include <algorithm>
#include <cmath>

RtcSendControl::RtcSendControl(int minKbps, int maxKbps) : m_min(minKbps), m_max(maxKbps), m_kbps(maxKbps) {
    setRange(minKbps, maxKbps);
}

void RtcSendControl::setRange(int minKbps, int maxKbps) {
    m_max = std::max(1, maxKbps);
    m_min = std::clamp(minKbps, 1, m_max);
    m_kbps = std::clamp(m_kbps, double(m_min), double(m_max));
}

int RtcSendControl::next(const Report& report) {
    int leastRtt = -1;
    if (report.rttMs >= 0) {
        m_rtts.append(report.rttMs);
        while (m_rtts.size() > kRoundTripWindow) {
            m_rtts.removeFirst();
        }
        leastRtt = *std::min_element(m_rtts.cbegin(), m_rtts.cend());
    }
    const double loss = report.lossPercent;
    if (loss > kHeavyLossPercent) {
        m_kbps *= 1 - loss / 200;
    } else if (leastRtt >= 0 && report.rttMs > leastRtt + std::max(kQueueMs, leastRtt)) {
        m_kbps *= 0.85;
    } else if (loss >= 0 && loss < kSmallLossPercent) {
        m_kbps *= 1 + kRisePercent / 100;
    }
    const double ceiling = report.rembKbps > 0 ? std::min(m_max, report.rembKbps) : m_max;
    m_kbps = std::clamp(m_kbps, double(std::min<double>(m_min, ceiling)), ceiling);

    if (report.soundLossPercent >= 0) {
        // Up at once, down by a tenth a report.
        m_soundLoss = std::max(report.soundLossPercent, m_soundLoss * 0.9);
    }
    return bitrateKbps();
}

int RtcSendControl::expectedSoundLoss() const {
    return std::clamp(int(std::ceil(m_soundLoss)), 0, 100);
}
