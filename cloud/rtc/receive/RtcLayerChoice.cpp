/*
 * Picks the highest temporal layer to receive from periodic queue readings. Each call to next()
 * first looks for a standing queue, which drops the choice to layer 0 and records the rate carried
 * meanwhile. Otherwise it counts clear time and raises the layer by one when the wait is over and
 * fits() agrees. The timestamps use -1 for "not running".
 */
#include "cloud/rtc/receive/RtcLayerChoice.h"

#include <algorithm>
#include <iterator>

RtcLayerChoice::RtcLayerChoice() {
    std::fill(std::begin(m_waitMs), std::end(m_waitMs), kFirstWaitMs);
}

void RtcLayerChoice::stepDown(qint64 nowMs) {
    const bool held = m_raisedAtMs >= 0 && nowMs - m_raisedAtMs >= kHeldMs;
    // Still indexed by the layer just given up, so this comes before m_layer is cleared: raised 5
    // s ago with a wait of 2000 ms, it next waits 4000.
    if (m_raisedAtMs >= 0 && !held) {
        m_waitMs[m_layer] = std::min(2 * m_waitMs[m_layer], kMaxWaitMs);
    }
    m_layer = 0;
    m_raisedAtMs = -1;
}

int RtcLayerChoice::next(qint64 nowMs, const Sample& sample) {
    if (sample.queueMs < 0) {
        m_queueSinceMs = -1;
        return m_layer;
    }
    const bool queue = sample.queueMs >= kCongestedMs;
    if (!queue) {
        m_queueSinceMs = -1;
    } else if (m_queueSinceMs < 0) {
        m_queueSinceMs = nowMs;
    }
    if (queue && nowMs - m_queueSinceMs >= kCongestedForMs) {
        if (m_layer > 0) {
            stepDown(nowMs);
        }
        if (!m_queueing) {
            m_queueing = true;
            m_capacityKbps = 0;
        }
        m_clearSinceMs = -1;
    }
    if (m_queueing) {
        // Begun at kCongestedMs, the state ends only at kClearMs or below, so a reading of 80 ms
        // keeps it and still adds to the capacity.
        if (sample.queueMs > kClearMs) {
            m_capacityKbps = std::max(m_capacityKbps, sample.videoKbps + sample.otherKbps);
            m_capacityAtMs = nowMs;
            return m_layer;
        }
        m_queueing = false;
    }
    if (m_raisedAtMs >= 0 && nowMs - m_raisedAtMs >= kHeldMs) {
        m_waitMs[m_layer] = kFirstWaitMs;
    }
    if (sample.queueMs > kClearMs) {
        m_clearSinceMs = -1;
        return m_layer;
    }
    if (m_clearSinceMs < 0) {
        m_clearSinceMs = nowMs;
    }
    if (m_layer < kLevels - 1 && nowMs - m_clearSinceMs >= m_waitMs[m_layer + 1] && fits(nowMs, sample)) {
        ++m_layer;
        m_raisedAtMs = nowMs;
        // Restarting the clear time makes the next layer serve its own full wait.
        m_clearSinceMs = nowMs;
    }
    return m_layer;
}

bool RtcLayerChoice::fits(qint64 nowMs, const Sample& sample) const {
    if (m_capacityKbps <= 0 || nowMs - m_capacityAtMs >= kCapacityKeptMs) {
        return true;
    }
    // Scales the present video rate by the ratio of cumulative shares; with a capacity of 1000
    // kbit/s the estimated total may reach 900.
    const int* share = RtcCameraLayers::kCumulativeSharePercent;
    const qint64 video = qint64(sample.videoKbps) * share[m_layer + 1] / share[m_layer];
    return (sample.otherKbps + video) * 100 <= qint64(m_capacityKbps) * kHeadroomPercent;
}
