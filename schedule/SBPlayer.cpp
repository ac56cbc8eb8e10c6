#include "schedule/SBPlayer.h"

#include "schedule/SBPlayerView.h"

#include <QAudioOutput>
#include <QDebug>
#include <QEvent>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QTimer>
#include <QWidget>

SBPlayer::SBPlayer(const QUrl& url, QWidget* superView, QObject* parent)
    : QObject(parent), m_url(url), m_superView(superView) {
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
    m_player->setSource(m_url);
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
    if (m_player) {
        m_player->pause();
    }
}

void SBPlayer::removeObservers() {
    if (m_playbackTimerObserver) {
        m_playbackTimerObserver->stop();
        delete m_playbackTimerObserver;
        m_playbackTimerObserver = nullptr;
    }
    if (m_player) {
        disconnect(m_player, nullptr, this, nullptr);
        m_player->stop();
    }
}

void SBPlayer::mediaStatusChanged() {
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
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
        emit playedToEnd();
        break;
    case QMediaPlayer::InvalidMedia:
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
        break;
    case QMediaPlayer::PausedState:
    case QMediaPlayer::StoppedState:
        if (m_status != Unknown) {
            m_status = Paused;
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
