/*
 * Limits requests with a token bucket and a minimum gap, both judged under one mutex.
 */
#include "cloud/rtc/receive/RtcKeyFrameGate.h"

#include <algorithm>

bool RtcKeyFrameGate::pass(qint64 nowMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_tokensAtMs >= 0) {
        // 24 a minute gives one token per 2500 ms, capped so that a long pause saves up no more
        // than kBurst.
        m_tokens = std::min<double>(kBurst, m_tokens + double(nowMs - m_tokensAtMs) * kPerMinute / 60000.0);
    }
    m_tokensAtMs = nowMs;
    // A refused request leaves m_lastMs and the tokens alone, so refusals never postpone the next
    // pass.
    if (m_tokens < 1 || (m_lastMs >= 0 && nowMs - m_lastMs < m_minGapMs)) {
        ++m_held;
        return false;
    }
    m_tokens -= 1;
    m_lastMs = nowMs;
    ++m_passed;
    return true;
}

void RtcKeyFrameGate::setMinGapMs(int ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_minGapMs = std::max(int(kMinGapMs), ms);
}

int RtcKeyFrameGate::passed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_passed;
}

int RtcKeyFrameGate::held() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}
