/*
 * Delays one member's sound in a byte queue whose length push() steers towards a target, while
 * takeIdle() empties it once push() is no longer called.
 */
#include "cloud/rtc/receive/RtcSoundHold.h"

#include "cloud/rtc/RtcPcm.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kBytesPerSample = 2;

} // namespace

int RtcSoundHold::bytesFor(int ms) {
    // Whole samples are counted before bytes, so the result is even and splits no sample.
    return int(qint64(std::max(0, ms)) * RtcPcm::kWireRate / 1000) * kBytesPerSample;
}

int RtcSoundHold::heldMs() const {
    return int(qint64(m_held.size()) / kBytesPerSample * 1000 / RtcPcm::kWireRate);
}

double RtcSoundHold::rms(const QByteArray& pcm) {
    const qsizetype samples = pcm.size() / kBytesPerSample;
    if (samples == 0) {
        return 0.0;
    }
    double sum = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        const double v = qFromLittleEndian<qint16>(pcm.constData() + i * kBytesPerSample);
        sum += v * v;
    }
    return std::sqrt(sum / double(samples));
}

bool RtcSoundHold::isQuiet(const QByteArray& pcm) {
    const double level = rms(pcm);
    // A louder chunk raises the level at once, a softer one lets it decay. At a speech level of
    // 4000, chunks below 500 are quiet.
    m_speechRms = std::max(level, m_speechRms * kSpeechFall);
    return level < kQuietRms || level * kQuietShare < m_speechRms;
}

QByteArray RtcSoundHold::push(const QByteArray& pcm, int targetMs, qint64 nowMs) {
    m_lastMs = nowMs;
    const QByteArray chunk = pcm.left(pcm.size() - pcm.size() % kBytesPerSample);
    if (chunk.isEmpty()) {
        return {};
    }
    const qsizetype target = bytesFor(targetMs);
    const qsizetype half = chunk.size() / 2;
    const bool quiet = isQuiet(chunk);
    // The half-chunk margins keep the hold from swinging: with 640-byte chunks and a target of
    // 1600, it grows below 1280 and shrinks above 1920.
    if (quiet && m_held.size() + half < target) {
        m_held.append(chunk); // played twice: the hold grows by a chunk
        m_held.append(chunk);
    } else if (quiet && m_held.size() - half > target && m_held.size() >= chunk.size()) {
        // left out: the hold shrinks by a chunk
    } else {
        m_held.append(chunk);
    }
    // A chunk is left out only if a full one is held, so as much goes out as came in.
    const qsizetype out = std::min(chunk.size(), m_held.size());
    QByteArray now = m_held.left(out);
    m_held.remove(0, out);
    return now;
}

QByteArray RtcSoundHold::takeIdle(qint64 nowMs) {
    if (m_held.isEmpty() || nowMs - m_lastMs < kIdleMs) {
        return {};
    }
    QByteArray all = m_held;
    m_held.clear();
    return all;
}

void RtcSoundHold::clear() {
    m_held.clear();
    m_speechRms = 0;
    m_lastMs = 0;
}
