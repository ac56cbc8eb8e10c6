/*
 * Plays one sound clip on a chosen output and tells the caller how it goes. start() builds a fresh
 * player and output, the player's signals lead to report(), and report() calls the callback with
 * false when playback begins and true when the clip ends or cannot be played. stop() takes both
 * down without a report; start() and the destructor go through it.
 */
#include "cloud/rtc/devices/RtcSpeakerTest.h"

#include "cloud/rtc/RtcLogFiles.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// ":/a.wav" becomes "qrc:/a.wav". A Windows path such as "C:/a.wav" parses with the scheme "c", so
// it falls through to the local file case, as a plain path does.
QUrl urlOf(const QString& soundFile) {
    if (soundFile.startsWith(QLatin1String(":/"))) {
        return QUrl(QStringLiteral("qrc") + soundFile);
    }
    const QUrl url(soundFile);
    if (url.scheme() == QLatin1String("qrc") || url.scheme() == QLatin1String("file")) {
        return url;
    }
    return QUrl::fromLocalFile(QFileInfo(soundFile).absoluteFilePath());
}

} // namespace

RtcSpeakerTest::RtcSpeakerTest(QObject* parent) : QObject(parent) {
}

RtcSpeakerTest::~RtcSpeakerTest() {
    stop();
}

void RtcSpeakerTest::start(const QString& soundFile, const QAudioDevice& output, int volume, QObject* context,
                           RtcDeviceManager::SpeakerCallback callback) {
    stop();
    m_callback = std::move(callback);
    m_context = context;
    // A QPointer is null both when no context was given and when the context has been destroyed;
    // the flag tells the two apart, and report() stays silent in the second case.
    m_hasContext = context != nullptr;
    m_volume = qBound(0, volume, 100);
    m_output = new QAudioOutput(output, this);
    m_output->setVolume(m_volume / 100.0);
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
            RtcLogFiles::info(
                QStringLiteral("loudspeaker test: %1")
                    .arg(status == QMediaPlayer::EndOfMedia ? "played" : "cannot play the clip"));
            report(true);
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        RtcLogFiles::warning(QStringLiteral("loudspeaker test: %1").arg(text));
        report(true);
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::PlayingState) {
            report(false);
        }
    });
    const QUrl url = urlOf(soundFile);
    RtcLogFiles::info(
        QStringLiteral("loudspeaker test: %1 on \"%2\"").arg(url.toString(), output.description()));
    m_player->setSource(url);
    m_player->play();
}

void RtcSpeakerTest::stop() {
    m_callback = nullptr;
    if (m_player) {
        QMediaPlayer* player = m_player;
        m_player = nullptr;
        // Disconnected first, so that stopping the player sends nothing to the lambdas of start().
        // Deletion is deferred because stop() may be called from the callback, inside one of the
        // player's own signals.
        player->disconnect(this);
        player->stop();
        player->deleteLater();
    }
    if (m_output) {
        m_output->deleteLater();
        m_output = nullptr;
    }
}

bool RtcSpeakerTest::isPlaying() const {
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void RtcSpeakerTest::setVolume(int volume) {
    m_volume = qBound(0, volume, 100);
    if (m_output) {
        m_output->setVolume(m_volume / 100.0);
    }
}

void RtcSpeakerTest::setOutput(const QAudioDevice& output) {
    if (m_output) {
        m_output->setDevice(output);
    }
}

void RtcSpeakerTest::report(bool finished) {
    if (!m_callback || (m_hasContext && !m_context)) {
        return;
    }
    // The copy keeps the callable alive if it calls start() or stop() itself. Clearing the member
    // before the call makes the end reported once, even when an error and InvalidMedia both
    // arrive.
    const auto callback = m_callback;
    if (finished) {
        m_callback = nullptr;
    }
    callback(m_volume, finished);
}
