/*
 * Shapes the edges of one member's sound: in() ramps up the first chunk after a stop and keeps the
 * latest chunk, from which tail() makes the ending.
 */
#include "cloud/rtc/receive/RtcSoundFade.h"

#include "cloud/rtc/RtcPcm.h"

#include <QtEndian>
#include <algorithm>

namespace {

constexpr int kBytesPerSample = 2;

qint16 sampleAt(const QByteArray& pcm, qsizetype i) {
    return qFromLittleEndian<qint16>(pcm.constData() + i * kBytesPerSample);
}

void setSample(QByteArray& pcm, qsizetype i, double value) {
    qToLittleEndian(qint16(std::clamp(value, -32768.0, 32767.0)), pcm.data() + i * kBytesPerSample);
}

} // namespace

QByteArray RtcSoundFade::in(const QByteArray& pcm, qint64 nowMs) {
    QByteArray out = pcm.left(pcm.size() - pcm.size() % kBytesPerSample);
    if (!m_playing && !out.isEmpty()) {
        // A chunk shorter than kFadeMs is ramped over its own length; 4 samples get the factors 0,
        // 1/4, 2/4 and 3/4.
        const qsizetype ramp =
            std::min<qsizetype>(out.size() / kBytesPerSample, RtcPcm::kWireRate * kFadeMs / 1000);
        for (qsizetype i = 0; i < ramp; ++i) {
            setSample(out, i, sampleAt(out, i) * double(i) / double(ramp));
        }
    }
    // An empty chunk changes no state, so it does not put off the tail.
    if (!out.isEmpty()) {
        m_playing = true;
        m_last = out;
        m_lastMs = nowMs;
    }
    return out;
}

QByteArray RtcSoundFade::tail(qint64 nowMs) {
    if (!m_playing || nowMs - m_lastMs < kStopMs) {
        return {};
    }
    m_playing = false;
    const qsizetype samples =
        std::min<qsizetype>(m_last.size() / kBytesPerSample, RtcPcm::kWireRate * kFadeMs / 1000);
    const qsizetype last = m_last.size() / kBytesPerSample - 1;
    QByteArray out(samples * kBytesPerSample, Qt::Uninitialized);
    for (qsizetype i = 0; i < samples; ++i) {
        // With 4 samples the factors are 3/4, 2/4, 1/4 and 0, so the tail ends in silence.
        setSample(out, i, sampleAt(m_last, last - i) * double(samples - 1 - i) / double(samples));
    }
    m_last.clear();
    return out;
}
