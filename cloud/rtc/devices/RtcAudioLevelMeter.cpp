/*
 * Turns captured or generated sound into timestamped peak levels and, on demand, blocks in the
 * wire format. start() picks the source: a QAudioSource whose readyRead drives readAvailable(), or
 * the m_tone timer driving toneStep(). Both end in take(), which fills m_recent and may emit
 * captured(). m_format describes the current source's bytes, so it has to be set before data
 * arrives.
 */
#include "cloud/rtc/devices/RtcAudioLevelMeter.h"

#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/RtcPcm.h"

#include <QAudioSource>
#include <QtMath>
#include <cmath>

namespace {

// levelOver() can look back no further than about this, however large its window.
constexpr qint64 kKeepMs = 2000;

} // namespace

RtcAudioLevelMeter::RtcAudioLevelMeter(QObject* parent) : QObject(parent) {
    m_clock.start();
    m_tone.setInterval(kToneStepMs);
    m_tone.setTimerType(Qt::PreciseTimer);
    connect(&m_tone, &QTimer::timeout, this, &RtcAudioLevelMeter::toneStep);
}

RtcAudioLevelMeter::~RtcAudioLevelMeter() {
    stop();
}

bool RtcAudioLevelMeter::start(const QAudioDevice& device) {
    stop();
    if (!qEnvironmentVariableIsEmpty("DOLMESK_RTC_TEST_TONE")) {
        m_device = device;
        m_format = RtcPcm::wireFormat();
        m_toneSamples = 0;
        m_toneClock.start();
        m_tone.start();
        RtcLogFiles::info(QStringLiteral("microphone: a test tone in place of the microphone"));
        return true;
    }
    if (device.isNull()) {
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // The preferred format can have another rate, channel count or sample type, which is why
    // peakOf() and toWire() work from m_format.
    if (!device.isFormatSupported(format)) {
        format = device.preferredFormat();
    }
    m_device = device;
    m_format = format;
    m_source = new QAudioSource(device, format, this);
    // bytesForDuration() takes microseconds, so this asks for 100 ms: 3200 bytes at 16000 Hz mono
    // Int16.
    m_source->setBufferSize(format.bytesForDuration(100 * 1000));
    m_source->setVolume(m_volume / 100.0);
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        RtcLogFiles::warning(QStringLiteral("microphone: cannot open \"%1\"").arg(device.description()));
        stop();
        return false;
    }
    connect(m_input, &QIODevice::readyRead, this, &RtcAudioLevelMeter::readAvailable);
    // Connected only after a successful start, so a device that fails to open is reported by the
    // return value and not by failed() as well.
    connect(m_source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError) {
            RtcLogFiles::warning(
                QStringLiteral("microphone: capture stopped with error %1").arg(m_source->error()));
            // Inside the source's own signal: the source goes once the signal is over.
            release(true);
            // Emitted after the release, so a slot sees isRunning() false and can call start()
            // again.
            Q_EMIT failed();
        }
    });
    RtcLogFiles::info(QStringLiteral("microphone: capturing \"%1\" at %2 Hz")
                          .arg(device.description())
                          .arg(format.sampleRate()));
    return true;
}

void RtcAudioLevelMeter::stop() {
    release(false);
}

void RtcAudioLevelMeter::release(bool later) {
    m_tone.stop();
    if (m_source) {
        QAudioSource* source = m_source;
        // The members are cleared and the signals disconnected before stop(), because stopping
        // changes the state and would otherwise re-enter the handler set up in start().
        m_source = nullptr;
        m_input = nullptr;
        source->disconnect(this);
        source->stop();
        // Deleted at once: a stopped source left to a later deletion was seen deleted twice by Qt
        // Multimedia's GStreamer back end (a crash), when the device test was closed right after it
        // started.
        if (later) {
            source->deleteLater();
        } else {
            delete source;
        }
    }
    // Without this, levelOver() would go on reporting old peaks for a while after a stop.
    m_recent.clear();
}

void RtcAudioLevelMeter::setVolume(int volume) {
    m_volume = qBound(0, volume, 100);
    if (m_source) {
        m_source->setVolume(m_volume / 100.0);
    }
}

void RtcAudioLevelMeter::readAvailable() {
    if (!m_input) {
        return;
    }
    take(m_input->readAll());
}

// The chime: each second starts at full strength and fades to a twentieth, so the level never
// drops to silence; the capture volume scales it like a microphone's.
void RtcAudioLevelMeter::toneStep() {
    const int rate = m_format.sampleRate();
    // The amount due comes from the clock and not from counting ticks, so a late timer yields a
    // longer block and the tone does not drift.
    const qint64 due = m_toneClock.elapsed() * rate / 1000;
    if (due - m_toneSamples > rate / 2) { // the event loop stalled: the missed part is not sent late
        // At 16000 Hz a backlog above 8000 samples is skipped, leaving one 20 ms step of 320
        // samples to write.
        m_toneSamples = due - rate * kToneStepMs / 1000;
    }
    const qint64 count = due - m_toneSamples;
    if (count <= 0) {
        return;
    }
    QByteArray data(int(count * sizeof(qint16)), Qt::Uninitialized);
    auto* out = reinterpret_cast<qint16*>(data.data());
    // 0.06 of full scale is about -24.4 dB, which levelOfPeak() turns into 59 at full volume.
    const double gain = 0.06 * m_volume / 100.0;
    for (qint64 i = 0; i < count; ++i) {
        // Numbering samples from the start of the tone keeps the sine continuous across blocks.
        const qint64 n = m_toneSamples + i;
        const double inSecond = double(n % rate) / rate;
        const double wave = std::sin(2.0 * M_PI * kToneHz * double(n) / rate);
        out[i] = qint16(std::lround(32767.0 * gain * std::exp(-3.0 * inSecond) * wave));
    }
    m_toneSamples += count;
    take(data);
}

void RtcAudioLevelMeter::take(const QByteArray& data) {
    if (data.isEmpty()) {
        return;
    }
    const qint64 now = m_clock.elapsed();
    m_recent.append({now, levelOfPeak(peakOf(data))});
    // Entries are appended in time order, so the expired ones are at the front.
    while (!m_recent.isEmpty() && now - m_recent.constFirst().atMs > kKeepMs) {
        m_recent.removeFirst();
    }
    if (m_deliversSound) {
        const QByteArray pcm = RtcPcm::toWire(data, m_format);
        if (!pcm.isEmpty()) {
            Q_EMIT captured(pcm);
        }
    }
}

double RtcAudioLevelMeter::peakOf(const QByteArray& data) const {
    double peak = 0;
    // Counts the samples of all channels together, so the loudest channel sets the peak. qMax
    // avoids dividing by zero when the format has no sample size.
    const int count = data.size() / qMax(1, m_format.bytesPerSample());
    switch (m_format.sampleFormat()) {
    case QAudioFormat::Int16: {
        const auto* s = reinterpret_cast<const qint16*>(data.constData());
        for (int i = 0; i < count; ++i) {
            peak = qMax(peak, std::abs(double(s[i])) / 32768.0);
        }
        break;
    }
    case QAudioFormat::Int32: {
        const auto* s = reinterpret_cast<const qint32*>(data.constData());
        for (int i = 0; i < count; ++i) {
            // Converted to double before abs(), since the most negative qint32 has no positive
            // counterpart; here it gives exactly 1.0.
            peak = qMax(peak, std::abs(double(s[i])) / 2147483648.0);
        }
        break;
    }
    case QAudioFormat::Float: {
        const auto* s = reinterpret_cast<const float*>(data.constData());
        for (int i = 0; i < count; ++i) {
            peak = qMax(peak, std::abs(double(s[i])));
        }
        break;
    }
    case QAudioFormat::UInt8: {
        const auto* s = reinterpret_cast<const quint8*>(data.constData());
        for (int i = 0; i < count; ++i) {
            // Unsigned samples rest at 128, so the distance from there is the amplitude.
            peak = qMax(peak, std::abs(double(s[i]) - 128.0) / 128.0);
        }
        break;
    }
    default:
        break;
    }
    return peak;
}

int RtcAudioLevelMeter::levelOver(int windowMs) const {
    const qint64 now = m_clock.elapsed();
    int level = 0;
    // Walks back from the newest entry and stops at the first one outside the window.
    for (auto it = m_recent.crbegin(); it != m_recent.crend() && now - it->atMs <= windowMs; ++it) {
        level = qMax(level, it->level);
    }
    return level;
}

int RtcAudioLevelMeter::levelOfPeak(double peak) {
    // This also keeps zero away from log10().
    if (peak <= 0.001) { // below -60 dB
        return 0;
    }
    const double db = 20.0 * std::log10(qMin(peak, 1.0));
    // Maps -60..0 dB onto 0..100: a peak of 0.1 is -20 dB and gives 67, 0.5 is about -6 dB and
    // gives 90. Float samples above 1.0 were already limited to 100 by the qMin above.
    return qBound(0, int(std::lround((db + 60.0) * 100.0 / 60.0)), 100);
}
