#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QMediaPlayer;
class QTimer;
class QVideoSink;

// Whether a playing recording still moves. The media pipeline hands every picture to the GUI
// thread and waits for it a little; on a slow machine (a GUI thread kept busy for a second or more
// while a recording opens) the picture can fail to start for good, the recording can stall before
// its end, or reach its end without ending. The watch judges only from time during which the GUI
// thread was free (a blocked GUI thread stops the pictures by itself) and only while the player is
// playing with its media loaded (buffering is the network's, not this).
class SBPlayerWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    // Free time without the position or the picture moving.
    static constexpr int kStillMs = 1500;
    // Free time playing without any picture since the media was (re)opened.
    static constexpr int kNoPictureMs = 2000;
    // How near the end the position counts as the end.
    static constexpr int kEndToleranceMs = 250;
    // How long the media pipeline waits for the GUI thread to start the picture before it gives up
    // on it (and, when it cannot try again, on the whole stream).
    static constexpr int kPipelineWaitMs = 1000;

    // `sink` (may be null: no picture to watch) is where the player's pictures arrive.
    SBPlayerWatch(QMediaPlayer* player, QVideoSink* sink, QObject* parent = nullptr);

    // The media was opened again: counting starts from nothing.
    void restart();
    // Pictures shown since the media was last (re)opened.
    int framesSinceOpen() const { return m_framesSinceOpen; }
    // Pictures shown in all.
    int frames() const { return m_frames; }
    // Whether the GUI thread was kept from the pipeline for kPipelineWaitMs or more within the last
    // `withinMs` (or is now, as this is asked).
    bool wasBlockedWithin(qint64 withinMs) const;

signals:
    // Playing, but nothing moves before the end.
    void stalled(qint64 positionMs);
    // Playing at its end, and the end does not come.
    void endMissed();
    // The position moves, but no picture arrived since the media was opened.
    void pictureMissing(qint64 positionMs);

private:
    void tick();
    void reset();

    QPointer<QMediaPlayer> m_player;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_lastBlockEnd = -1; // the tick that came after the last block of kPipelineWaitMs or more
    qint64 m_lastPosition = -1;
    int m_lastFrames = 0;
    int m_frames = 0;
    int m_framesSinceOpen = 0;
    qint64 m_stillMs = 0;
    qint64 m_noPictureMs = 0;
    bool m_watchesPicture = false;
};
