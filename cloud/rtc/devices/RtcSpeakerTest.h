#pragma once

#include "cloud/rtc/devices/RtcDeviceManager.h"

#include <QAudioDevice>
#include <QObject>
#include <QPointer>

#include <QAudioOutput>
#include <QMediaPlayer>

// The loudspeaker test: plays a sound file once on a chosen output at a chosen volume.
class RtcSpeakerTest : public QObject {
    Q_OBJECT
public:
    explicit RtcSpeakerTest(QObject* parent = nullptr);
    ~RtcSpeakerTest() override;

    // A file path, ":/..." or "qrc:/..." (also a URL). Starts again from the beginning when it plays.
    void start(const QString& soundFile, const QAudioDevice& output, int volume, QObject* context,
               RtcDeviceManager::SpeakerCallback callback);
    void stop();
    bool isPlaying() const;
    void setVolume(int volume);
    void setOutput(const QAudioDevice& output);

private:
    void report(bool finished);

    QPointer<QMediaPlayer> m_player;
    QPointer<QAudioOutput> m_output;
    QPointer<QObject> m_context;
    bool m_hasContext = false;
    RtcDeviceManager::SpeakerCallback m_callback;
    int m_volume = 100;
};
