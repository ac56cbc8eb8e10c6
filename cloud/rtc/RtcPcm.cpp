/*
 * Converts sound between a device's sample format and the wire format: one channel of 16-bit
 * little-endian samples at kWireRate. Both directions go through mono floats between -1 and 1,
 * which are resampled in between. Each call stands alone, with no state carried from one block to
 * the next, and a format that is not fully known gives an empty result.
 */
#include "cloud/rtc/RtcPcm.h"

#include <QtEndian>
#include <cmath>

namespace {

// Scales by the size of the negative range, so the lowest integer becomes exactly -1; unsigned
// bytes are centred first, so 128 is silence. memcpy is used because the bytes need not be aligned
// for the sample type.
float readSample(const char* at, QAudioFormat::SampleFormat format) {
    switch (format) {
    case QAudioFormat::UInt8:
        return (float(quint8(*at)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16: {
        qint16 v;
        memcpy(&v, at, sizeof v);
        return float(v) / 32768.0f;
    }
    case QAudioFormat::Int32: {
        qint32 v;
        memcpy(&v, at, sizeof v);
        return float(double(v) / 2147483648.0);
    }
    case QAudioFormat::Float: {
        float v;
        memcpy(&v, at, sizeof v);
        // One NaN or infinity would otherwise spread through the channel mean and the resampling
        // to its neighbours.
        return std::isfinite(v) ? v : 0.0f;
    }
    default:
        return 0.0f;
    }
}

void writeSample(char* at, QAudioFormat::SampleFormat format, float value) {
    // Values beyond full scale saturate; converted directly, they would wrap round to the opposite
    // sign.
    const float v = qBound(-1.0f, value, 1.0f);
    switch (format) {
    case QAudioFormat::UInt8:
        *at = char(quint8(qBound(0L, std::lround(v * 127.0f + 128.0f), 255L)));
        break;
    case QAudioFormat::Int16: {
        // The factor is 32767 so that 1.0 still fits; -1.0 becomes -32767.
        const qint16 s = qint16(qBound(-32768L, std::lround(v * 32767.0f), 32767L));
        memcpy(at, &s, sizeof s);
        break;
    }
    case QAudioFormat::Int32: {
        // Calculated in double, because a float cannot hold 2147483647 exactly and would round it
        // up past the range.
        const qint32 s = qint32(qBound(-2147483648.0, std::round(double(v) * 2147483647.0), 2147483647.0));
        memcpy(at, &s, sizeof s);
        break;
    }
    case QAudioFormat::Float:
        memcpy(at, &v, sizeof v);
        break;
    default:
        break;
    }
}

// Also keeps the callers from dividing by a frame size or a rate of zero.
bool known(const QAudioFormat& format) {
    return format.sampleFormat() != QAudioFormat::Unknown && format.channelCount() > 0 &&
           format.sampleRate() > 0;
}

} // namespace

QAudioFormat RtcPcm::wireFormat() {
    QAudioFormat format;
    format.setSampleRate(kWireRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QList<float> RtcPcm::monoSamples(const QByteArray& data, const QAudioFormat& format) {
    QList<float> samples;
    if (!known(format)) {
        return samples;
    }
    const int channels = format.channelCount();
    const int sampleBytes = format.bytesPerSample();
    const int frameBytes = sampleBytes * channels;
    // An incomplete frame at the end is dropped: 10 bytes of 16-bit stereo, at 4 bytes a frame,
    // give 2 frames.
    const qsizetype frames = data.size() / frameBytes;
    samples.reserve(frames);
    const char* at = data.constData();
    for (qsizetype f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            sum += readSample(at, format.sampleFormat());
            at += sampleBytes;
        }
        // The mean rather than the sum, so channels that are all at full scale do not go over it.
        samples.append(sum / float(channels));
    }
    return samples;
}

// Samples come back unchanged when the rates are equal or one of them is not positive. Otherwise
// the length follows the ratio: 480 samples from 48000 to 16000 Hz become 160, with a step of 3
// input samples for each output.
QList<float> RtcPcm::resample(const QList<float>& samples, int fromRate, int toRate) {
    if (fromRate == toRate || samples.isEmpty() || fromRate <= 0 || toRate <= 0) {
        return samples;
    }
    const qsizetype n = samples.size();
    const qsizetype count = qsizetype(std::llround(double(n) * toRate / fromRate));
    const double step = double(fromRate) / toRate;
    QList<float> out;
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const double start = i * step;
        if (step > 1.0) {
            // Fewer samples: each is the mean of the ones it stands for.
            const qsizetype first = qsizetype(start);
            // At least one sample is taken and none past the end. From 24000 to 16000 Hz the step
            // is 1.5: output 0 is the mean of samples 0 and 1, output 1 that of samples 1 and 2.
            const qsizetype last = qMin(n, qMax(first + 1, qsizetype(std::ceil(start + step))));
            double sum = 0;
            for (qsizetype k = first; k < last; ++k) {
                sum += samples.at(k);
            }
            out.append(float(sum / double(last - first)));
        } else {
            // Interpolates between two neighbours. From 16000 to 48000 Hz, output 1 lies at 1/3
            // and takes two thirds of sample 0 and one third of sample 1. At the end the last
            // sample serves as its own neighbour.
            const qsizetype index = qMin(n - 1, qsizetype(start));
            const double fraction = start - double(index);
            const float next = samples.at(qMin(n - 1, index + 1));
            out.append(float(samples.at(index) * (1.0 - fraction) + next * fraction));
        }
    }
    return out;
}

QByteArray RtcPcm::toWire(const QByteArray& data, const QAudioFormat& from) {
    if (!known(from)) {
        return {};
    }
    const QList<float> samples = resample(monoSamples(data, from), from.sampleRate(), kWireRate);
    // Two bytes for each sample; the loop below fills the whole array, so it need not be cleared
    // first.
    QByteArray out(samples.size() * 2, Qt::Uninitialized);
    char* at = out.data();
    for (const float sample : samples) {
        // The byte order is written explicitly, so the result is the same on any host.
        qToLittleEndian(qint16(qBound(-32768L, std::lround(qBound(-1.0f, sample, 1.0f) * 32767.0f), 32767L)),
                        at);
        at += 2;
    }
    return out;
}

QByteArray RtcPcm::fromWire(const QByteArray& pcm, const QAudioFormat& to) {
    if (!known(to)) {
        return {};
    }
    QList<float> samples;
    samples.reserve(pcm.size() / 2);
    // The condition needs a whole pair of bytes, so an odd byte at the end is ignored.
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        samples.append(float(qFromLittleEndian<qint16>(pcm.constData() + i)) / 32768.0f);
    }
    samples = resample(samples, kWireRate, to.sampleRate());
    const int channels = to.channelCount();
    const int sampleBytes = to.bytesPerSample();
    QByteArray out(samples.size() * channels * sampleBytes, Qt::Uninitialized);
    char* at = out.data();
    for (const float sample : samples) {
        for (int c = 0; c < channels; ++c) {
            // Each channel of the frame gets the same mono sample.
            writeSample(at, to.sampleFormat(), sample);
            at += sampleBytes;
        }
    }
    return out;
}
