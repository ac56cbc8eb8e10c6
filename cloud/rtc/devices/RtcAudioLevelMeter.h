#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QAudioSource>
#include <QIODevice>

// Reads a microphone and keeps its recent peak levels (0..100, a 60 dB range above silence); when
// asked, also hands on what it reads in RtcPcm's format.
//
// With DOLMESK_RTC_TEST_TONE set in the environment, a quiet test tone takes the microphone's place
// (a soft 440 Hz chime once a second, at most -24 dB): start() then succeeds whatever the device,
// also without one, and no sound device is opened.
class RtcAudioLevelMeter : public QObject {
    Q_OBJECT
public:
    static constexpr int kToneHz = 440;
    static constexpr int kToneStepMs = 20;

    explicit RtcAudioLevelMeter(QObject* parent = nullptr);
    ~RtcAudioLevelMeter() override;

    // False when the device is null or cannot be opened (never with the test tone).
    bool start(const QAudioDevice& device);
    void stop();
    bool isRunning() const { return m_source != nullptr || m_tone.isActive(); }
    QAudioDevice device() const { return m_device; }
    // Capture volume 0..100.
    void setVolume(int volume);
    // Whether captured() is emitted.
    void setDeliversSound(bool delivers) { m_deliversSound = delivers; }

    // The highest level of the last windowMs milliseconds (0 when nothing was read).
    int levelOver(int windowMs) const;

    // 0 for silence, 100 for a full-scale peak.
    static int levelOfPeak(double peak);

Q_SIGNALS:
    void failed();
    // What was read, as RtcPcm's wire format.
    void captured(const QByteArray& pcm);

private:
    // Stops the source and deletes it, at once or (inside its own signal) later.
    void release(bool later);
    void readAvailable();
    void take(const QByteArray& data);
    void toneStep();
    double peakOf(const QByteArray& data) const;

    struct Sample {
        qint64 atMs;
        int level;
    };

    QPointer<QAudioSource> m_source;
    QPointer<QIODevice> m_input;
    QAudioDevice m_device;
    QAudioFormat m_format;
    QElapsedTimer m_clock;
    QList<Sample> m_recent;
    QTimer m_tone;
    QElapsedTimer m_toneClock;
    qint64 m_toneSamples = 0; // written since the tone started
    int m_volume = 100;
    bool m_deliversSound = false;
};
