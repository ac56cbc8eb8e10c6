/*
 * Samples the player on a timer and adds up the time in which nothing moved or no picture came.
 * The sink's callback only counts frames; tick compares that count and the position with the
 * previous tick's and emits a signal once a sum reaches its limit. reset drops the sums and the
 * baseline but keeps the frames counted since opening, so reopened media needs restart instead.
 */
#include "schedule/SBPlayerWatch.h"

#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

SBPlayerWatch::SBPlayerWatch(QMediaPlayer* player, QVideoSink* sink, QObject* parent)
    : QObject(parent), m_player(player), m_timer(new QTimer(this)), m_watchesPicture(sink != nullptr) {
    if (sink) {
        connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            if (frame.isValid()) {
                ++m_frames;
                ++m_framesSinceOpen;
            }
        });
    }
    m_clock.start();
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &SBPlayerWatch::tick);
    m_timer->start();
}

void SBPlayerWatch::restart() {
    m_framesSinceOpen = 0;
    reset();
}

void SBPlayerWatch::reset() {
    m_stillMs = 0;
    m_noPictureMs = 0;
    // Marks that there is no baseline: the next judged tick only records the position and adds no
    // time.
    m_lastPosition = -1;
    m_lastFrames = m_frames;
}

bool SBPlayerWatch::wasBlockedWithin(qint64 withinMs) const {
    const qint64 now = m_clock.elapsed();
    // The first half catches a block still going on, which tick has not yet seen: last tick at
    // 5000, asked at 6200, gives 1200. The second half covers a block that has ended.
    return now - m_lastTick >= kPipelineWaitMs || (m_lastBlockEnd >= 0 && now - m_lastBlockEnd <= withinMs);
}

void SBPlayerWatch::tick() {
    const qint64 now = m_clock.elapsed();
    const qint64 step = now - m_lastTick;
    m_lastTick = now;
    // Noted before the player is looked at, so blocks count while it is paused or loading too.
    if (step >= kPipelineWaitMs) {
        m_lastBlockEnd = now;
    }
    if (!m_player) {
        return;
    }
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (m_player->playbackState() != QMediaPlayer::PlayingState ||
        (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferedMedia)) {
        reset();
        return;
    }
    // A tick that came late had the GUI thread busy in between: that time tells nothing.
    const bool free = step <= 3 * kTickMs;
    const qint64 position = m_player->position();
    const bool moved = position != m_lastPosition || m_frames != m_lastFrames;
    const bool first = m_lastPosition < 0;
    m_lastPosition = position;
    m_lastFrames = m_frames;
    if (first) {
        return;
    }
    // Movement clears the sum even on a late tick; a late tick without movement leaves it as it
    // is.
    if (moved) {
        m_stillMs = 0;
    } else if (free) {
        m_stillMs += step;
    }
    if (m_watchesPicture && m_player->hasVideo() && m_framesSinceOpen == 0 && free) {
        m_noPictureMs += step;
    }
    if (m_stillMs >= kStillMs) {
        // Reset comes before the signal, so another report needs a full new wait. With a duration
        // of 60000, position 59800 counts as the end and 59700 as a stall; an unknown duration of
        // 0 is reported as a stall.
        const qint64 duration = m_player->duration();
        reset();
        if (duration > 0 && position >= duration - kEndToleranceMs) {
            emit endMissed();
        } else {
            emit stalled(position);
        }
        return;
    }
    if (m_noPictureMs >= kNoPictureMs) {
        reset();
        emit pictureMissing(position);
    }
}
