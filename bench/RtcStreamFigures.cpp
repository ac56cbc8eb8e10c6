/*
 * Gathers the times and delays of shown pictures between start() and stop(), and works out each
 * figure from those lists when asked. The rates divide by the period's length, so they are
 * meaningful only after stop().
 */
#include "RtcStreamFigures.h"

#include <algorithm>

void RtcStreamFigures::start(qint64 nowMs) {
    m_startMs = nowMs;
    // Until stop() the period has no length, and the rates answer 0 instead of dividing by it.
    m_stopMs = nowMs;
    m_measuring = true;
    m_shown.clear();
    m_delays.clear();
}

void RtcStreamFigures::stop(qint64 nowMs) {
    m_stopMs = nowMs;
    m_measuring = false;
}

void RtcStreamFigures::picture(qint64 nowMs, int delayMs) {
    if (!m_measuring) {
        return;
    }
    m_shown.append(nowMs);
    // A picture with a negative delay still counts as shown but stays out of the percentiles.
    if (delayMs >= 0) {
        m_delays.append(delayMs);
    }
}

double RtcStreamFigures::fps() const {
    return seconds() > 0 ? m_shown.size() / seconds() : 0;
}

int RtcStreamFigures::freezes() const {
    int count = 0;
    // Starting from the period's start makes a late first picture count as a freeze; the last line
    // does the same for the time after the last picture.
    qint64 last = m_startMs;
    for (qint64 t : m_shown) {
        count += t - last > kFreezeMs ? 1 : 0;
        last = t;
    }
    return count + (m_stopMs - last > kFreezeMs ? 1 : 0);
}

double RtcStreamFigures::frozenSecondsPerMinute() const {
    qint64 frozen = 0;
    qint64 last = m_startMs;
    for (qint64 t : m_shown) {
        frozen += t - last > kFreezeMs ? t - last : 0;
        last = t;
    }
    frozen += m_stopMs - last > kFreezeMs ? m_stopMs - last : 0;
    // For example, 1200 ms frozen in a 30 s period is 2.4 s per minute.
    return seconds() > 0 ? frozen / 1000.0 * 60.0 / seconds() : 0;
}

QList<qint64> RtcStreamFigures::statsFrozenGaps() const {
    QList<qint64> frozen;
    QList<qint64> window; // the gap itself is in its mean
    qint64 sum = 0;
    // Only gaps between two pictures count here, not the period's edges as in freezes().
    for (qsizetype i = 1; i < m_shown.size(); ++i) {
        const qint64 gap = m_shown.at(i) - m_shown.at(i - 1);
        window.append(gap);
        sum += gap;
        if (window.size() > kStatsWindow) {
            sum -= window.takeFirst();
        }
        if (window.size() >= kStatsMinGaps) {
            const qint64 mean = sum / window.size();
            // For example, 29 gaps of 66 ms and then one of 600 have a mean of 83, so the limit is
            // max(249, 233) = 249 and the last gap is a freeze.
            if (gap >= std::max(3 * mean, mean + kStatsMinIncreaseMs)) {
                frozen.append(gap);
            }
        }
    }
    return frozen;
}

int RtcStreamFigures::statsFreezes() const {
    return int(statsFrozenGaps().size());
}

double RtcStreamFigures::statsFrozenSecondsPerMinute() const {
    qint64 frozen = 0;
    for (qint64 gap : statsFrozenGaps()) {
        frozen += gap;
    }
    return seconds() > 0 ? frozen / 1000.0 * 60.0 / seconds() : 0;
}

int RtcStreamFigures::delayPercentile(double p) const {
    if (m_delays.isEmpty()) {
        return -1;
    }
    QList<int> sorted = m_delays;
    std::sort(sorted.begin(), sorted.end());
    // The index is capped for p = 1; of 10 delays, p = 0.5 picks the sixth smallest.
    return sorted.at(qMin(sorted.size() - 1, qsizetype(p * double(sorted.size()))));
}
