#include "schedule/SBPlayer.h"

#include "platform/MediaDeviceGuard.h"
#include "platform/PlaybackRedirectGuard.h"
#include "schedule/SBPlayerView.h"
#include "schedule/SBPlayerWatch.h"

#include <QAudioOutput>
#include <QDebug>
#include <QEvent>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWidget>
#include <utility>

SBPlayer::SBPlayer(const QUrl& url, QWidget* superView, QObject* parent)
    : QObject(parent), m_url(url), m_superView(superView) {
    MediaDeviceGuard::install();      // before Qt's first media object
    PlaybackRedirectGuard::install(); // the checked address is the one played
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);
    if (m_superView) {
        m_playerView = new SBPlayerView(m_player, m_superView);
        m_playerView->setGeometry(m_superView->rect());
        m_playerView->show();
        m_superView->installEventFilter(this);
    }
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &SBPlayer::mediaStatusChanged);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &SBPlayer::playbackStateChanged);
    connect(m_player, &QMediaPlayer::bufferProgressChanged, this, [this](float progress) {
        m_rate = progress;
        qDebug().noquote() << QStringLiteral("缓存进度-------:%1").arg(m_rate, 0, 'f', 6);
        emit bufferReport(m_rate);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        // The pipeline gives up on the whole stream when the GUI thread did not start its picture
        // in time, again and again (a slow machine's GUI thread kept busy): no fault of the
        // recording, which is opened again where it was, as one that stalls is.
        if (m_watch && m_watch->wasBlockedWithin(kBusyErrorMs) && m_reopensInARow < kMaxReopens) {
            qDebug() << "recording failed while the GUI thread was busy:" << text;
            m_reopenAfterError = true; // the invalid media that follows is not the recording's
            const qint64 at = m_player->position();
            QTimer::singleShot(0, this, [this, at] {
                m_reopenAfterError = false;
                reopen(at);
            });
            return;
        }
        m_status = Failed;
        qDebug() << "recording failed:" << text;
        emit failed(text);
    });
    connect(m_player, &QMediaPlayer::metaDataChanged, this, [this] {
        const QMediaMetaData data = m_player->metaData();
        for (QMediaMetaData::Key key : data.keys()) {
            const QString name = QMediaMetaData::metaDataKeyToString(key);
            const QVariant value = data.value(key);
            qDebug().noquote() << name + QStringLiteral("---") + value.toString();
            if (!name.isEmpty() && value.isValid()) {
                m_assetDictionary.insert(name, value);
                emit assetValue(value, name);
            }
        }
    });
    m_watch =
        new SBPlayerWatch(m_player, m_playerView ? m_playerView->videoWidget()->videoSink() : nullptr, this);
    connect(m_watch, &SBPlayerWatch::stalled, this, [this](qint64 positionMs) {
        qDebug().noquote() << QStringLiteral("recording stalled at %1 ms").arg(positionMs);
        reopen(positionMs);
    });
    connect(m_watch, &SBPlayerWatch::pictureMissing, this, [this](qint64 positionMs) {
        qDebug().noquote() << QStringLiteral("recording without a picture at %1 ms").arg(positionMs);
        reopen(positionMs);
    });
    connect(m_watch, &SBPlayerWatch::endMissed, this, &SBPlayer::endMissed);
    if (m_playerView) {
        // A picture after opening again: the recording is back.
        connect(m_playerView->videoWidget()->videoSink(), &QVideoSink::videoFrameChanged, this,
                [this](const QVideoFrame& frame) {
                    if (frame.isValid()) {
                        m_reopensInARow = 0;
                    }
                });
    }
    m_player->setSource(m_url);
}

int SBPlayer::shownFrames() const {
    return m_watch ? m_watch->frames() : 0;
}

void SBPlayer::reportEnd() {
    if (m_endReported) {
        return;
    }
    m_endReported = true;
    emit playedToEnd();
}

void SBPlayer::reopen(qint64 positionMs) {
    if (!m_player || m_reopensInARow >= kMaxReopens) {
        return;
    }
    ++m_reopensInARow;
    ++m_reopenCount;
    qDebug().noquote() << QStringLiteral("recording opened again at %1 ms").arg(positionMs);
    m_reopening = true;
    m_resumeAt = positionMs;
    m_player->setSource(QUrl());
    m_player->setSource(m_url);
    m_watch->restart();
    m_player->play();
}

void SBPlayer::endMissed() {
    if (!m_player) {
        return;
    }
    if (!m_endNudged) {
        // A seek to the end makes the pipeline deliver its end.
        m_endNudged = true;
        m_player->setPosition(m_player->duration());
        return;
    }
    // Still no end: the recording is over all the same.
    m_player->stop();
    reportEnd();
}

SBPlayer::~SBPlayer() {
    removeObservers();
}

bool SBPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_superView && event->type() == QEvent::Resize && m_playerView) {
        m_playerView->setGeometry(m_superView->rect());
    }
    return QObject::eventFilter(watched, event);
}

void SBPlayer::play() {
    if (m_player) {
        m_player->play();
    }
}

void SBPlayer::pause() {
    // Only a playing recording pauses: the player would take one that has ended or stopped back to
    // its start and read it again from the server.
    if (m_player && m_player->playbackState() == QMediaPlayer::PlayingState) {
        m_player->pause();
    }
}

void SBPlayer::removeObservers() {
    delete m_watch;
    m_watch = nullptr;
    if (m_playbackTimerObserver) {
        m_playbackTimerObserver->stop();
        delete m_playbackTimerObserver;
        m_playbackTimerObserver = nullptr;
    }
    if (m_player) {
        disconnect(m_player, nullptr, this, nullptr);
        // Closed, not stopped: a stop would seek back to the start and read the recording again
        // just before the player goes.
        m_player->setSource(QUrl());
    }
}

void SBPlayer::mediaStatusChanged() {
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        if (m_resumeAt >= 0) {
            // Opened again: on from where it was.
            m_player->setPosition(std::exchange(m_resumeAt, -1));
            m_reopening = false;
        }
        // The first load makes the player ready, also when play() was asked for before it (the
        // playback state is then already "playing").
        if (m_status != Failed && !m_playbackTimerObserver) {
            m_playbackTimerObserver = new QTimer(this);
            m_playbackTimerObserver->setInterval(1000);
            connect(m_playbackTimerObserver, &QTimer::timeout, this, &SBPlayer::tick);
            m_playbackTimerObserver->start();
            if (m_status == Unknown || m_status == Waiting) {
                m_status = ReadyToPlay;
            }
            qDebug() << "AVPlayerItemStatusReadyToPlay";
            emit readyToPlay();
        }
        qDebug() << "缓冲达到可播放";
        emit bufferDataFinished();
        break;
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
        qDebug() << "开始缓存";
        emit beginBuffering();
        break;
    case QMediaPlayer::EndOfMedia:
        reportEnd();
        break;
    case QMediaPlayer::InvalidMedia:
        if (m_reopenAfterError) {
            break;
        }
        m_status = Failed;
        qDebug() << "AVPlayerItemStatusFailed";
        break;
    default:
        break;
    }
}

void SBPlayer::playbackStateChanged() {
    if (m_status == Failed) {
        return;
    }
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        m_status = m_player->mediaStatus() == QMediaPlayer::StalledMedia ? Waiting : Playing;
        m_endReported = false;
        m_endNudged = false;
        break;
    case QMediaPlayer::PausedState:
    case QMediaPlayer::StoppedState:
        if (m_reopening) {
            break; // opened again: it plays on
        }
        if (m_status != Unknown) {
            m_status = Paused;
        }
        // Played again from its end, the player keeps reporting "end of media" without a change:
        // its stop there is the end.
        if (m_player->playbackState() == QMediaPlayer::StoppedState &&
            m_player->mediaStatus() == QMediaPlayer::EndOfMedia) {
            reportEnd();
        }
        break;
    }
}

void SBPlayer::tick() {
    if (m_player->duration() <= 0 && !m_player->isSeekable()) {
        return; // an indefinite (live) duration reports nothing
    }
    emit timeReport(m_player->position());
}
