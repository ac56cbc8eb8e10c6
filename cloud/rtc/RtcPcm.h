#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QList>

// Sound as the engine hands it between the devices and the media streams: 16 kHz, one channel,
// signed 16-bit little-endian samples. Converts from what a microphone delivers and into what a
// loudspeaker takes (any rate, any number of channels, 8-bit unsigned, 16- or 32-bit signed or float
// samples).
class RtcPcm {
public:
    static constexpr int kWireRate = 16000;

    static QAudioFormat wireFormat();
    // Channels are mixed down; the rate is brought to kWireRate. Empty for an unknown sample format.
    static QByteArray toWire(const QByteArray& data, const QAudioFormat& from);
    // The one channel is copied into every channel of the target. Empty for an unknown sample format.
    static QByteArray fromWire(const QByteArray& pcm, const QAudioFormat& to);
    // Samples brought from one rate to another: averaged when fewer, interpolated when more.
    static QList<float> resample(const QList<float>& samples, int fromRate, int toRate);

private:
    static QList<float> monoSamples(const QByteArray& data, const QAudioFormat& format);
};
