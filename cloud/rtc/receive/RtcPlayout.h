#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>
#include <deque>
#include <limits>

// The pictures of one received video stream, shown a steady time after their capture instead of each
// as soon as it is decoded. On a lossy network a picture the jitter buffer held for a repair comes
// late and those behind it come with it at once: shown as they come, the picture stands still for
// the repair's time and then jumps; on a path whose delay wanders they come unevenly. Each picture
// is shown the hold after the earliest the pictures of the last kWindowMs came (each one's arrival
// against its capture time). The hold is set from how late the pictures are complete as they come
// off the network (RtcPictureLateness); it goes up at once and comes down slowly (kFallPerSecondMs),
// so that the motion never visibly speeds up, and never beyond kMaxHoldMs. Where the hold goes up
// (or the earliest picture of the window leaves it), the pictures take a few intervals to get there:
// each is due at most kStillMs after the one before it, or its interval where that is longer (shown
// at once that much later, the picture would stand still for the whole rise, which the browsers
// count as a freeze from about 220 ms at 15 pictures a second). Where pictures come
// evenly (no loss, little jitter) it is next to nil. The member's voice is held as long as its
// camera's pictures (RtcSoundHold), so that the lips stay with the voice. A picture later than the
// hold is shown as it comes, unless it is long behind its turn and a newer one comes right behind it
// (the pictures of an outage of the link, come all at once when it is back): those are not shown.
// On the owner's thread.
class RtcPlayout : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kWindowMs = 10000;
    static constexpr int kMaxHoldMs = 800;
    static constexpr int kFallPerSecondMs = 40;
    static constexpr qint64 kStillMs = 170;
    // A jump in lateness as large as this is the stream starting over (a new sender's clock), not
    // the network: what was measured before is forgotten.
    static constexpr qint64 kRestartMs = 3000;
    // Pictures waiting at most: beyond that the oldest is shown at once.
    static constexpr int kMaxWaiting = 24;
    // A picture due this long before it came waits kGatherMs, and is not shown if a newer one
    // follows within that time, sooner than half their capture interval (see push()).
    static constexpr qint64 kBehindMs = 500;
    static constexpr qint64 kGatherMs = 30;

    explicit RtcPlayout(QObject* parent = nullptr);

    // A decoded picture whose capture time on the stream's clock (any origin, ms) is captureMs.
    void push(const QImage& image, qint64 bytes, qint64 captureMs);
    // The timing alone: when a picture captured at captureMs that arrived at nowMs (ms, on a
    // monotonic clock of any origin) is to be shown, never before nowMs; measures it as push() does.
    qint64 dueMs(qint64 captureMs, qint64 nowMs);
    // The hold the pictures are to have from now on (RtcPictureLateness::holdMs).
    void setHoldTarget(int ms) { m_targetMs = ms; }
    int holdMs() const { return m_holdMs; }
    // How late the pictures of the window came beyond the earliest (percentiles), for the log.
    QString describe() const;
    int waiting() const { return int(m_waiting.size()); }
    // Drops the pictures waiting and what was measured (the stream ended or changed hands).
    void clear();

    static qint64 monotonicMs();

Q_SIGNALS:
    void show(const QImage& image, qint64 bytes);

private:
    struct Sample {
        qint64 atMs;
        qint64 lateMs; // arrival minus capture
    };
    struct Waiting {
        QImage image;
        qint64 bytes;
        qint64 dueMs;
        qint64 captureMs;
        qint64 cameMs;
        bool behind;
    };
    void showDue();
    void arm();

    std::deque<Sample> m_samples;
    QList<Waiting> m_waiting;
    QTimer m_timer;
    int m_holdMs = 0;
    int m_targetMs = 0;
    qint64 m_holdSetMs = -1;
    static constexpr qint64 kNoOffset = std::numeric_limits<qint64>::min();
    qint64 m_offsetMs = kNoOffset; // of the last picture's due time from its capture
    qint64 m_captureMs = 0;        // the last picture's capture
    qint64 m_behindMs = 0;         // how long before it came the last picture was due
};
