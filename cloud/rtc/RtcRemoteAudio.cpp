/*
 * Plays each remote user's sound through an audio sink of that user's own. handleSound() opens the
 * sink on the first sound, converts the samples to the sink's format and writes them. A player
 * that failed to open, or stopped with an error, is not tried again until the device changes or
 * the user is forgotten. The volume is the product of the user, overall and device settings, and
 * open sinks get it anew when one of them changes. close() gives up a running sink but leaves the
 * player's entry in m_players.
 */
#include "cloud/rtc/RtcRemoteAudio.h"

#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/RtcPcm.h"

#include <QAudioSink>

RtcRemoteAudio::RtcRemoteAudio(QObject* parent) : QObject(parent) {
}

RtcRemoteAudio::~RtcRemoteAudio() {
    forgetAll();
}

void RtcRemoteAudio::setOutputDevice(const QAudioDevice& device) {
    if (device == m_device) {
        return;
    }
    m_device = device;
    for (auto it = m_players.begin(); it != m_players.end(); ++it) {
        close(*it);
        // The failure belonged to the old device, so the new one gets a fresh try.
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
    // Setting the overall volume to its present value brings the new factor to the open sinks.
    setOverallVolume(m_overall);
}

void RtcRemoteAudio::setUserVolume(const QString& user, int volume) {
    // Kept for users without a player too, and past forgetUser(), so open() starts a later sink at
    // this volume.
    m_userVolumes.insert(user, qBound(0, volume, 100));
    const auto it = m_players.find(user);
    if (it != m_players.end() && it->sink) {
        it->sink->setVolume(effectiveVolume(user));
    }
}

double RtcRemoteAudio::effectiveVolume(const QString& user) const {
    // The percentages multiply: user 50, overall 80 and device 100 give 0.4. A user without a
    // setting counts as 100.
    return m_userVolumes.value(user, 100) / 100.0 * m_overall / 100.0 * m_deviceVolume / 100.0;
}

qint64 RtcRemoteAudio::bytesReceived(const QString& user) const {
    return m_players.value(user).received;
}

bool RtcRemoteAudio::isPlaying(const QString& user) const {
    return m_players.contains(user) && m_players.value(user).sink;
}

double RtcRemoteAudio::playerVolume(const QString& user) const {
    const QAudioSink* sink = m_players.value(user).sink;
    return sink ? sink->volume() : 0.0;
}

void RtcRemoteAudio::handleSound(const QString& user, const QByteArray& pcm) {
    // This creates the entry for a new user; bytes are counted even when the sound cannot be
    // played.
    Player& player = m_players[user];
    player.received += pcm.size();
    if (!player.sink && !player.failed) {
        open(user, player);
    }
    if (!player.output) {
        return;
    }
    const QByteArray out = RtcPcm::fromWire(pcm, player.format);
    // Sound that does not fit is dropped whole, so the delay stays bounded; the player's first
    // drop alone is logged.
    if (player.sink->bytesFree() < out.size()) {
        if (player.dropped++ == 0) {
            RtcLogFiles::warning(
                QStringLiteral("sound: the output of %1 is behind; sound dropped").arg(user));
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
    // bytesForDuration() takes microseconds, hence the factor 1000.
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
    connect(sink, &QAudioSink::stateChanged, this, [this, user, sink](QAudio::State state) {
        if (state != QAudio::StoppedState || sink->error() == QAudio::NoError) {
            return;
        }
        RtcLogFiles::warning(
            QStringLiteral("sound: output of %1 stopped with error %2").arg(user).arg(sink->error()));
        const auto it = m_players.find(user);
        // The entry may be gone or hold a newer sink by now, and that one must not be closed for
        // this one's error.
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
    if (QAudioSink* sink = player.sink) {
        player.sink = nullptr;
        player.output = nullptr;
        // Disconnected before stop(), so that a deliberate stop does not reach the error handler
        // set in open().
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
