#pragma once

#include <QByteArray>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "cloud/rtc/receive/RtcSoundFade.h"
#include "cloud/rtc/receive/RtcSoundHold.h"

class QAudioSink;
class QIODevice;

// The other members' sound: one player per member on the chosen loudspeaker, at the member's own
// volume times the overall playback volume times the loudspeaker's level. Sound that would queue
// beyond kMaxQueuedMs is dropped, so a stalled output never builds up delay. Each member's sound is
// held as long as the engine says its pictures are held (RtcSoundHold), so that the voice stays
// with the lips. A member's sound that stops coming fades out, and fades in when it comes again
// (RtcSoundFade).
class RtcRemoteAudio : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxQueuedMs = 300;

    explicit RtcRemoteAudio(QObject* parent = nullptr);
    ~RtcRemoteAudio() override;

    // Players made so far move to the new device (a null device: nothing is played).
    void setOutputDevice(const QAudioDevice& device);
    // Volumes 0..100.
    void setOverallVolume(int volume);
    void setDeviceVolume(int volume);
    void setUserVolume(const QString& user, int volume);

    // Sound of the member in RtcPcm's format, to be held about holdMs (its pictures' hold).
    void handleSound(const QString& user, const QByteArray& pcm, int holdMs = 0);
    // The member's player goes (its volume stays for when it comes back).
    void forgetUser(const QString& user);
    void forgetAll();

    // Read back: the volume a member is played at (0..1), the bytes of sound received from it, and
    // whether a player for it runs.
    double effectiveVolume(const QString& user) const;
    qint64 bytesReceived(const QString& user) const;
    bool isPlaying(const QString& user) const;
    // How long the member's sound is held now (ms).
    int heldMs(const QString& user) const;
    double playerVolume(const QString& user) const;

private:
    struct Player {
        QPointer<QAudioSink> sink;
        QPointer<QIODevice> output;
        QAudioFormat format;
        qint64 received = 0;
        qint64 dropped = 0;
        bool failed = false;
        RtcSoundHold hold;
        RtcSoundFade fade;
    };

    void open(const QString& user, Player& player);
    void close(Player& player);
    void play(const QString& user, Player& player, const QByteArray& pcm);
    // Writes to the member's output what fits.
    void write(const QString& user, Player& player, const QByteArray& pcm);
    // Lets out what is held for members whose sound stopped coming.
    void releaseIdle();
    // Fades out the sound of members whose sound stopped coming.
    void fadeStopped();

    QAudioDevice m_device;
    QHash<QString, Player> m_players;
    QHash<QString, int> m_userVolumes;
    int m_overall = 100;
    int m_deviceVolume = 100;
    QTimer m_idle;
    QTimer m_fade;
};
