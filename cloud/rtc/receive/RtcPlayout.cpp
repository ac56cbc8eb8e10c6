#include "cloud/rtc/receive/RtcPlayout.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

RtcPlayout::RtcPlayout(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RtcPlayout::showDue);
}

qint64 RtcPlayout::monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 RtcPlayout::dueMs(qint64 captureMs, qint64 nowMs) {
    const qint64 late = nowMs - captureMs;
    // A picture taken after the last one and come that much later is late (the link was out, and
    // the pictures of the outage come now, repaired), not of another clock.
    const qint64 jump = m_samples.empty() ? 0 : late - m_samples.back().lateMs;
    const bool stalled = jump > 0 && m_offsetMs != kNoOffset && captureMs >= m_captureMs;
    if (std::abs(jump) >= kRestartMs && !stalled) {
        m_samples.clear();
        m_holdMs = 0;
        m_holdSetMs = -1;
        m_offsetMs = kNoOffset;
    }
    m_samples.push_back({nowMs, late});
    while (m_samples.front().atMs < nowMs - kWindowMs) {
        m_samples.pop_front();
    }
    qint64 onTime = late;
    for (const Sample& s : m_samples) {
        onTime = std::min(onTime, s.lateMs);
    }
    const int wanted = std::clamp(m_targetMs, 0, kMaxHoldMs);
    if (wanted >= m_holdMs || m_holdSetMs < 0) {
        m_holdMs = wanted;
        m_holdSetMs = nowMs;
    } else {
        // Whole milliseconds at a time; the time short of the next one is carried on.
        const qint64 fall = (nowMs - m_holdSetMs) * kFallPerSecondMs / 1000;
        if (fall > 0) {
            m_holdMs = int(std::max<qint64>(wanted, m_holdMs - fall));
            m_holdSetMs = m_holdMs == wanted ? nowMs : m_holdSetMs + fall * 1000 / kFallPerSecondMs;
        }
    }
    qint64 offset = onTime + m_holdMs;
    if (m_offsetMs != kNoOffset) {
        const qint64 interval = std::max<qint64>(0, captureMs - m_captureMs);
        offset = std::min(offset, m_offsetMs + std::max<qint64>(0, kStillMs - interval));
    }
    m_offsetMs = offset;
    m_captureMs = captureMs;
    m_behindMs = nowMs - (captureMs + offset);
    return std::max(nowMs, captureMs + offset);
}

void RtcPlayout::push(const QImage& image, qint64 bytes, qint64 captureMs) {
    const qint64 now = monotonicMs();
    qint64 due = dueMs(captureMs, now);
    // A picture long behind its turn that a newer one follows at once, faster than they were taken,
    // is never shown: after an outage of the link the pictures taken during it can come all at once,
    // and shown they would play the outage back at speed before the live picture.
    while (!m_waiting.isEmpty() && m_waiting.last().behind && now - m_waiting.last().cameMs < kGatherMs &&
           2 * (now - m_waiting.last().cameMs) < captureMs - m_waiting.last().captureMs) {
        m_waiting.removeLast();
    }
    // In order: never before a picture that came before it.
    if (!m_waiting.isEmpty()) {
        due = std::max(due, m_waiting.last().dueMs);
    }
    const bool behind = m_behindMs > kBehindMs && m_waiting.isEmpty();
    if (behind) {
        due = now + kGatherMs;
    } else if (due <= now && m_waiting.isEmpty()) {
        Q_EMIT show(image, bytes);
        return;
    }
    m_waiting.append({image, bytes, due, captureMs, now, behind});
    while (m_waiting.size() > kMaxWaiting) {
        const Waiting first = m_waiting.takeFirst();
        Q_EMIT show(first.image, first.bytes);
    }
    showDue();
}

void RtcPlayout::showDue() {
    const qint64 now = monotonicMs();
    while (!m_waiting.isEmpty() && m_waiting.first().dueMs <= now) {
        const Waiting first = m_waiting.takeFirst();
        Q_EMIT show(first.image, first.bytes);
    }
    arm();
}

void RtcPlayout::arm() {
    if (m_waiting.isEmpty()) {
        m_timer.stop();
        return;
    }
    m_timer.start(int(std::max<qint64>(0, m_waiting.first().dueMs - monotonicMs())));
}

QString RtcPlayout::describe() const {
    std::vector<qint64> lateness;
    for (const Sample& s : m_samples) {
        lateness.push_back(s.lateMs);
    }
    if (lateness.empty()) {
        return QStringLiteral("-");
    }
    std::sort(lateness.begin(), lateness.end());
    QStringList parts;
    for (int p : {50, 80, 90, 95, 98, 99, 100}) {
        parts.append(QString::number(lateness[std::min(lateness.size() - 1, lateness.size() * p / 100)] -
                                     lateness.front()));
    }
    return QStringLiteral("hold %1, late %2").arg(m_holdMs).arg(parts.join(QLatin1Char('/')));
}

void RtcPlayout::clear() {
    m_waiting.clear();
    m_timer.stop();
    m_samples.clear();
    m_holdMs = 0;
    m_holdSetMs = -1;
    m_offsetMs = kNoOffset;
}
