/*
 * Matches pictures and sound packets to the outages given to setOutages(), which comes first
 * because it discards what was gathered before. Sound is settled as each packet arrives, while
 * pictures are kept until pictureBackMs() is asked, since their median delay needs them all.
 */
#include "RtcOutageFigures.h"

#include <algorithm>
#include <climits>

void RtcOutageFigures::setOutages(const QList<QPair<qint64, qint64>>& outages) {
    m_outages = outages;
    m_pictures.clear();
    m_sound = QList<int>(outages.size(), -1);
}

void RtcOutageFigures::picture(qint64 shownMs, qint64 capturedMs) {
    if (!m_outages.isEmpty()) {
        m_pictures.append({shownMs, capturedMs});
    }
}

void RtcOutageFigures::sound(qint64 arrivedMs) {
    for (qsizetype i = 0; i < m_outages.size(); ++i) {
        const qint64 nextStart = i + 1 < m_outages.size() ? m_outages.at(i + 1).first : LLONG_MAX;
        // Only the first packet between this return and the next outage counts: with a return at
        // 1300, one at 1340 gives 40 and later ones change nothing.
        if (m_sound.at(i) < 0 && arrivedMs >= m_outages.at(i).second && arrivedMs < nextStart) {
            m_sound[i] = int(arrivedMs - m_outages.at(i).second);
        }
    }
}

QList<int> RtcOutageFigures::pictureBackMs() const {
    QList<qint64> delays;
    for (const auto& [shown, captured] : m_pictures) {
        delays.append(shown - captured);
    }
    std::sort(delays.begin(), delays.end());
    // With a median of 120 ms, a picture delayed by up to 320 ms is live.
    const qint64 live = delays.isEmpty() ? 0 : delays.at(delays.size() / 2) + kLiveMs;
    QList<int> back(m_outages.size(), -1);
    for (qsizetype i = 0; i < m_outages.size(); ++i) {
        const qint64 nextStart = i + 1 < m_outages.size() ? m_outages.at(i + 1).first : LLONG_MAX;
        for (const auto& [shown, captured] : m_pictures) {
            if (shown >= m_outages.at(i).second && shown < nextStart && shown - captured <= live) {
                back[i] = int(shown - m_outages.at(i).second);
                break;
            }
        }
    }
    return back;
}

QList<int> RtcOutageFigures::soundBackMs() const {
    return m_sound;
}
