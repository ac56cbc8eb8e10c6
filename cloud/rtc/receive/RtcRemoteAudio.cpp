/*
 * Plays each member's sound through an output of its own, opened when the first sound comes. Sound
 * goes from handleSound into the member's hold; what the hold lets go passes through the fade in
 * play, then through write, which converts it to the output's format and cuts it to the room left.
 * Two timers do the work that no arriving sound sets off: releaseIdle empties holds, fadeStopped
 * writes the fading tails. handleSound starts them, and each stops itself once no member needs it.
 * A player whose output failed stays in the table, silent, until the device changes or the member
 * is forgotten.
 */
#include "cloud/rtc/receive/RtcRemoteAudio.h"

#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/RtcPcm.h"
#include "cloud/rtc/receive/RtcPlayout.h"

#include <QAudioSink>

RtcRemoteAudio::RtcRemoteAudio(QObject* parent) : QObject(parent) {
    // Looking five times within the idle time notices stopped sound at most about a fifth of that
    // time late.
    m_idle.setInterval(int(RtcSoundHold::kIdleMs / 5));
    connect(&m_idle, &QTimer::timeout, this, &RtcRemoteAudio::releaseIdle);
    m_fade.setInterval(RtcSoundFade::kStopMs / 3);
    connect(&m_fade, &QTimer::timeout, this, &RtcRemoteAudio::fadeStopped);
}

RtcRemoteAudio::~RtcRemoteAudio() {
    forgetAll();
}

void RtcRemoteAudio::setOutputDevice(const QAudioDevice& device) {
    if (device == m_device) {
        return;
    }
    m_device = device;
    // Clearing failed gives members the old device refused another try. With a null device open
    // sets it again, and handleSound then only counts the bytes.
    for (auto it = m_players.begin(); it != m_players.end(); ++it) {
        close(*it);
        it->failed = false;
        open(it.key(), *it);
    }
}

void RtcRemoteAudio::setOverallVolume(int volume) {
    m_overall = qBound(0, volume, 100);
    for (auto it = m_players.begin(); it != m_players.end(); ++it) {
        if (it->sink) {
            it->sink->setVolume(effectiveVolume(it.key()));
        }
    }
}

void RtcRemoteAudio::setDeviceVolume(int volume) {
    m_deviceVolume = qBound(0, volume, 100);
    // The overall volume itself does not change; the call is made for its loop, which gives every
    // running sink its new product.
    setOverallVolume(m_overall);
}

void RtcRemoteAudio::setUserVolume(const QString& user, int volume) {
    // Kept apart from the players, so a volume set before the member's first sound is there when
    // open asks for it.
    m_userVolumes.insert(user, qBound(0, volume, 100));
    const auto it = m_players.find(user);
    if (it != m_players.end() && it->sink) {
        it->sink->setVolume(effectiveVolume(user));
    }
}

double RtcRemoteAudio::effectiveVolume(const QString& user) const {
    // A member without a set volume counts as 100. Member 50, overall 80 and device 50 give 0.5 *
    // 0.8 * 0.5 = 0.2.
    return m_userVolumes.value(user, 100) / 100.0 * m_overall / 100.0 * m_deviceVolume / 100.0;
}

qint64 RtcRemoteAudio::bytesReceived(const QString& user) const {
    return m_players.value(user).received;
}

bool RtcRemoteAudio::isPlaying(const QString& user) const {
    return m_players.contains(user) && m_players.value(user).sink;
}

int RtcRemoteAudio::heldMs(const QString& user) const {
    const auto it = m_players.constFind(user);
    return it == m_players.constEnd() ? 0 : it->hold.heldMs();
}

double RtcRemoteAudio::playerVolume(const QString& user) const {
    const QAudioSink* sink = m_players.value(user).sink;
    return sink ? sink->volume() : 0.0;
}

void RtcRemoteAudio::handleSound(const QString& user, const QByteArray& pcm, int holdMs) {
    Player& player = m_players[user];
    player.received += pcm.size();
    // Without the check of failed, a refused output would be opened and logged again with every
    // piece of sound.
    if (!player.sink && !player.failed) {
        open(user, player);
    }
    if (!player.output) {
        return;
    }
    play(user, player, player.hold.push(pcm, holdMs, RtcPlayout::monotonicMs()));
    if (!player.hold.isEmpty() && !m_idle.isActive()) {
        m_idle.start();
    }
    if (!m_fade.isActive()) {
        m_fade.start();
    }
}

void RtcRemoteAudio::fadeStopped() {
    const qint64 now = RtcPlayout::monotonicMs();
    bool playing = false;
    for (auto it = m_players.begin(); it != m_players.end(); ++it) {
        // What a hold keeps goes out first (releaseIdle), then the tail.
        if (it->output && it->hold.isEmpty()) {
            const QByteArray tail = it->fade.tail(now);
            if (!tail.isEmpty()) {
                write(it.key(), *it, tail);
            }
        }
        playing = playing || it->fade.playing();
    }
    // The timer must outlast the last tail, so it stops only when no fade is playing; the next
    // sound starts it again.
    if (!playing) {
        m_fade.stop();
    }
}

void RtcRemoteAudio::releaseIdle() {
    const qint64 now = RtcPlayout::monotonicMs();
    bool holding = false;
    for (auto it = m_players.begin(); it != m_players.end(); ++it) {
        if (it->output) {
            // Goes by way of play, so that the fade also learns of sound let out late and its tail
            // follows that sound.
            play(it.key(), *it, it->hold.takeIdle(now));
        }
        holding = holding || !it->hold.isEmpty();
    }
    if (!holding) {
        m_idle.stop();
    }
}

void RtcRemoteAudio::play(const QString& user, Player& player, const QByteArray& pcm) {
    if (pcm.isEmpty() || !player.output) {
        return;
    }
    // The fade is told here what sound came and when. Its own tail goes from fadeStopped straight
    // to write, or it would be taken for new sound.
    write(user, player, player.fade.in(pcm, RtcPlayout::monotonicMs()));
}

void RtcRemoteAudio::write(const QString& user, Player& player, const QByteArray& pcm) {
    const QByteArray out = RtcPcm::fromWire(pcm, player.format);
    // The room is compared with the converted size, as both are then bytes in the output's format.
    const qsizetype free = player.sink->bytesFree();
    if (free < out.size()) {
        // Only a player's first drop is logged. close leaves the count alone, so a change of
        // device does not bring the warning again.
        if (player.dropped++ == 0) {
            RtcLogFiles::warning(
                QStringLiteral("sound: the output of %1 is behind; sound dropped").arg(user));
        }
        // As much as fits goes (what is held is let out at once when a member's sound stops).
        const qsizetype fits = free - free % std::max(1, player.format.bytesPerFrame());
        // Whole frames only: with 1001 bytes free and 4-byte frames fits is 1000, so the next
        // write starts on a frame and the channels stay in place.
        if (fits > 0) {
            player.output->write(out.left(fits));
        }
        return;
    }
    player.output->write(out);
}

void RtcRemoteAudio::open(const QString& user, Player& player) {
    if (m_device.isNull()) {
        player.failed = true;
        return;
    }
    QAudioFormat format = RtcPcm::wireFormat();
    if (!m_device.isFormatSupported(format)) {
        format = m_device.preferredFormat();
    }
    // Not a child: a sink is stopped, then deleted from the event loop once the sound server's
    // last callbacks for it are through, never straight away from a destructor.
    auto* sink = new QAudioSink(m_device, format);
    // bytesForDuration takes microseconds: 300 ms is 300000, which at 48000 Hz with 4-byte frames
    // makes 57600 bytes. This size is what bounds the delay, since write drops whatever exceeds
    // the free room.
    sink->setBufferSize(format.bytesForDuration(qint64(kMaxQueuedMs) * 1000));
    sink->setVolume(effectiveVolume(user));
    QIODevice* output = sink->start();
    if (!output || sink->error() != QAudio::NoError) {
        RtcLogFiles::warning(
            QStringLiteral("sound: cannot play %1 on \"%2\"").arg(user, m_device.description()));
        sink->stop();
        sink->deleteLater();
        player.failed = true;
        return;
    }
    player.sink = sink;
    player.output = output;
    player.format = format;
    // The user name and sink are captured by value and the player is looked up again, because its
    // entry may be gone by the time the state changes.
    connect(sink, &QAudioSink::stateChanged, this, [this, user, sink](QAudio::State state) {
        if (state != QAudio::StoppedState || sink->error() == QAudio::NoError) {
            return;
        }
        RtcLogFiles::warning(
            QStringLiteral("sound: output of %1 stopped with error %2").arg(user).arg(sink->error()));
        const auto it = m_players.find(user);
        // A player may have a newer sink by now; only the one in use may close it.
        if (it != m_players.end() && it->sink == sink) {
            close(*it);
            it->failed = true;
        }
    });
    RtcLogFiles::info(QStringLiteral("sound: playing %1 on \"%2\" at %3 Hz")
                          .arg(user, m_device.description())
                          .arg(format.sampleRate()));
}

void RtcRemoteAudio::close(Player& player) {
    // Sound held for the old output and a fade half done must not carry over to the next one. The
    // counters and failed stay; the callers set failed.
    player.hold.clear();
    player.fade = RtcSoundFade();
    if (QAudioSink* sink = player.sink) {
        player.sink = nullptr;
        player.output = nullptr;
        // Disconnected before the stop, so that stopping on purpose does not come back as a state
        // change.
        sink->disconnect(this);
        sink->stop();
        sink->deleteLater();
    }
}

void RtcRemoteAudio::forgetUser(const QString& user) {
    const auto it = m_players.find(user);
    if (it != m_players.end()) {
        close(*it);
        m_players.erase(it);
    }
}

void RtcRemoteAudio::forgetAll() {
    for (auto it = m_players.begin(); it != m_players.end(); ++it) {
        close(*it);
    }
    m_players.clear();
}
