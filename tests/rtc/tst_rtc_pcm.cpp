// Sound conversion into and out of the engine's own format: rates, channel counts and sample formats
// of real devices, and formats that cannot be read.
#include "cloud/rtc/RtcPcm.h"

#include <QTest>
#include <QtEndian>
#include <cstring>

namespace {

// Checks sound conversion by level rather than by bytes: a buffer of known constant levels is
// built in a device's format, turned into the wire's 16-bit mono, and turned back. The helpers
// here write and read samples as values in -1..1, so one expected number serves all the sample
// formats. Resampling is also tried alone, on a ramp, since a constant level can't show samples
// out of order.
QAudioFormat formatOf(int rate, int channels, QAudioFormat::SampleFormat sampleFormat) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sampleFormat);
    return format;
}

// One sample of the given format as a value in -1..1.
double sampleAt(const QByteArray& data, const QAudioFormat& format, qsizetype index) {
    // The index counts single samples, not frames: in stereo, index 3 is the second channel of the
    // second frame.
    const char* at = data.constData() + index * format.bytesPerSample();
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        // Unsigned 8-bit sound rests at 128, so a byte of 160 reads as 0.25.
        return (quint8(*at) - 128) / 128.0;
    case QAudioFormat::Int16: {
        qint16 v;
        // Copied out because a byte pointer need not be aligned for the wider type.
        memcpy(&v, at, sizeof v);
        return v / 32768.0;
    }
    case QAudioFormat::Int32: {
        qint32 v;
        memcpy(&v, at, sizeof v);
        return v / 2147483648.0;
    }
    case QAudioFormat::Float: {
        float v;
        memcpy(&v, at, sizeof v);
        return v;
    }
    default:
        return 0;
    }
}

// frames of the format, channel c holding value + c * spread.
QByteArray constant(const QAudioFormat& format, int frames, double value, double spread) {
    // Left unfilled because the loops below write every sample of the four formats handled.
    QByteArray data(frames * format.bytesPerFrame(), Qt::Uninitialized);
    char* at = data.data();
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < format.channelCount(); ++c) {
            const double v = value + c * spread;
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8:
                *at = char(quint8(qRound(v * 127 + 128)));
                break;
            case QAudioFormat::Int16: {
                // Scaled by 32767 so that 1.0 still fits. 0.25 gives 8191.75, rounded to 8192,
                // which reads back as exactly 0.25.
                const qint16 s = qint16(qRound(v * 32767));
                memcpy(at, &s, sizeof s);
                break;
            }
            case QAudioFormat::Int32: {
                const qint32 s = qint32(qRound64(v * 2147483647.0));
                memcpy(at, &s, sizeof s);
                break;
            }
            case QAudioFormat::Float: {
                const float s = float(v);
                memcpy(at, &s, sizeof s);
                break;
            }
            default:
                break;
            }
            // One sample on, not one frame, which interleaves the channels.
            at += format.bytesPerSample();
        }
    }
    return data;
}

} // namespace

class TestRtcPcm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void convertsDeviceFormats_data();
    void convertsDeviceFormats();
    void unreadableFormatsGiveNothing();
    void resamplingKeepsTheShape();
};

// Each row is 10 ms of sound, such as 441 frames at 44100 Hz, so each must come to 160 samples at
// 16000 Hz whatever the device's rate.
void TestRtcPcm::convertsDeviceFormats_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("sampleFormat");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("wireSamples");
    QTest::newRow("the wire format itself") << 16000 << 1 << int(QAudioFormat::Int16) << 160 << 160;
    QTest::newRow("48 kHz stereo float") << 48000 << 2 << int(QAudioFormat::Float) << 480 << 160;
    QTest::newRow("44.1 kHz mono 16-bit") << 44100 << 1 << int(QAudioFormat::Int16) << 441 << 160;
    QTest::newRow("8 kHz mono 8-bit") << 8000 << 1 << int(QAudioFormat::UInt8) << 80 << 160;
    QTest::newRow("96 kHz six channels 32-bit") << 96000 << 6 << int(QAudioFormat::Int32) << 960 << 160;
}

void TestRtcPcm::convertsDeviceFormats() {
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, sampleFormat);
    QFETCH(int, frames);
    QFETCH(int, wireSamples);
    const QAudioFormat format = formatOf(rate, channels, QAudioFormat::SampleFormat(sampleFormat));
    // Channels hold different values; the wire carries their mean.
    const double spread = channels > 1 ? 0.1 : 0.0;
    // The mean of evenly spaced levels: stereo holds 0.25 and 0.35, giving 0.30; six channels run
    // from 0.25 to 0.75, giving 0.5, with none near clipping.
    const double mean = 0.25 + spread * (channels - 1) / 2.0;
    // One 8-bit step is 1/128, about 0.008, so rounding alone would break the tighter bound.
    const double tolerance = sampleFormat == QAudioFormat::UInt8 ? 0.01 : 0.001;

    const QByteArray wire = RtcPcm::toWire(constant(format, frames, 0.25, spread), format);
    QCOMPARE(wire.size(), wireSamples * 2);
    for (int i = 0; i < wireSamples; ++i) {
        // Read as little-endian explicitly, so the check holds on any host.
        const double v = qFromLittleEndian<qint16>(wire.constData() + 2 * i) / 32768.0;
        QVERIFY2(qAbs(v - mean) < tolerance, qPrintable(QString("sample %1: %2").arg(i).arg(v)));
    }

    // Back out to the device: every channel gets the one wire channel.
    const QByteArray out = RtcPcm::fromWire(wire, format);
    // The round trip must restore the frame count, as 441 to 160 and back to 441.
    QCOMPARE(out.size(), qsizetype(frames) * format.bytesPerFrame());
    for (qsizetype i = 0; i < out.size() / format.bytesPerSample(); ++i) {
        // The tolerance is doubled because the sound has now been converted twice.
        QVERIFY2(qAbs(sampleAt(out, format, i) - mean) < tolerance * 2, qPrintable(QString::number(i)));
    }
}

void TestRtcPcm::unreadableFormatsGiveNothing() {
    // Not empty, so an empty result below comes from the format and not from lack of input.
    const QByteArray data(400, '\x10');
    QVERIFY(RtcPcm::toWire(data, QAudioFormat()).isEmpty());
    QVERIFY(RtcPcm::fromWire(data, QAudioFormat()).isEmpty());
    QVERIFY(RtcPcm::toWire(data, formatOf(0, 1, QAudioFormat::Int16)).isEmpty());
    QVERIFY(RtcPcm::toWire(QByteArray(), RtcPcm::wireFormat()).isEmpty());
    // A half frame at the end is left out rather than read past the end.
    QCOMPARE(RtcPcm::toWire(QByteArray(5, '\0'), formatOf(16000, 2, QAudioFormat::Int16)).size(), 2);
}

void TestRtcPcm::resamplingKeepsTheShape() {
    // A ramp stays a ramp, down and up.
    QList<float> ramp;
    for (int i = 0; i < 480; ++i) {
        ramp.append(i / 480.0f);
    }
    const QList<float> down = RtcPcm::resample(ramp, 48000, 16000);
    QCOMPARE(down.size(), 160);
    for (int i = 1; i < down.size(); ++i) {
        // Strictly rising: each output step spans three input steps, so no two may be equal.
        QVERIFY(down.at(i) > down.at(i - 1));
    }
    // The first three inputs average 1/480. The bound is nearly five input steps wide, so simply
    // taking the first sample would pass too.
    QVERIFY(qAbs(down.first() - 1 / 480.0f) < 0.01f);
    const QList<float> up = RtcPcm::resample(down, 16000, 48000);
    QCOMPARE(up.size(), 480);
    for (int i = 1; i < up.size(); ++i) {
        // Equal neighbours are allowed here, as three outputs come from each input and a value may
        // be held at an end.
        QVERIFY(up.at(i) >= up.at(i - 1));
    }
    QCOMPARE(RtcPcm::resample(ramp, 16000, 16000), ramp);
}

// Needs no display, as the conversions work on plain buffers and no device is opened.
QTEST_GUILESS_MAIN(TestRtcPcm)
#include "tst_rtc_pcm.moc"
