/*
 * Times each missing packet from its first request in asked() to its arrival in came(), and keeps
 * the waits in two short histories from which the readers take quantiles.
 */
#include "cloud/rtc/receive/RtcRepairTimes.h"

#include <algorithm>

namespace {

quint64 key(quint32 ssrc, quint16 seqnum) {
    return (quint64(ssrc) << 16) | seqnum;
}

void keepLast(QList<int>& samples, int sample, int count) {
    samples.append(sample);
    if (samples.size() > count) {
        samples.removeFirst();
    }
}

int quantile(QList<int> samples, int percent) {
    std::sort(samples.begin(), samples.end());
    // 16 samples at 25 percent give index 4, the fifth smallest. The list must not be empty, which
    // both callers check.
    return samples.at(std::min<qsizetype>(samples.size() - 1, samples.size() * percent / 100));
}

} // namespace

void RtcRepairTimes::asked(quint32 ssrc, quint16 seqnum, qint64 nowMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    forgetOld(nowMs);
    // A repeated request writes back the time already stored, so the wait counts from the first
    // one.
    m_firstAskedMs.insert(key(ssrc, seqnum), m_firstAskedMs.value(key(ssrc, seqnum), nowMs));
}

int RtcRepairTimes::came(quint32 ssrc, quint16 seqnum, qint64 nowMs, bool retransmission) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_firstAskedMs.constFind(key(ssrc, seqnum));
    if (it == m_firstAskedMs.cend()) {
        return -1;
    }
    const qint64 took = nowMs - *it;
    // Erased before the range check, so a second copy of the packet returns -1 and adds no sample.
    m_firstAskedMs.erase(it);
    if (took < 0 || took > kForgetMs) {
        return -1;
    }
    keepLast(m_repairs, int(took), kRepairSamples);
    if (retransmission) {
        keepLast(m_samples, int(took), kSamples);
    }
    return int(took);
}

int RtcRepairTimes::roundTripMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_samples.isEmpty() ? -1 : quantile(m_samples, 25);
}

int RtcRepairTimes::slowRepairMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_repairs.size() < kFewest ? -1 : quantile(m_repairs, 90);
}

void RtcRepairTimes::forgetOld(qint64 nowMs) {
    // Sweeps are at least a second apart (3000 / 3), so an entry can outlive kForgetMs; came()
    // therefore checks the age itself.
    if (nowMs - m_forgotAtMs < kForgetMs / 3) {
        return;
    }
    m_forgotAtMs = nowMs;
    m_firstAskedMs.removeIf(
        [nowMs](const QHash<quint64, qint64>::iterator& it) { return nowMs - it.value() > kForgetMs; });
}
