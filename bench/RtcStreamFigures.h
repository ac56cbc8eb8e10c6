#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The figures of one member's picture over a measured period, as the receiving student had it: the
// pictures shown (frame rate; freezes, gaps of more than kFreezeMs between shown pictures, counted
// and summed per minute; the delay from capture to tile read from each picture's stamp), the key
// frames and retransmissions asked for, the video packets lost, late and repaired (per minute), and
// what the member's camera sent. On the GUI thread.
class RtcStreamFigures {
public:
    static constexpr int kFreezeMs = 500;

    // Only pictures between start() and stop() count.
    void start(qint64 nowMs);
    void stop(qint64 nowMs);
    void picture(qint64 nowMs, int delayMs);

    int pictures() const { return int(m_shown.size()); }
    double seconds() const { return double(m_stopMs - m_startMs) / 1000.0; }
    double fps() const;
    int freezes() const;
    double frozenSecondsPerMinute() const;
    int delayPercentile(double p) const;
    // The same by the rule of the browsers' WebRTC statistics (freezeCount, totalFreezesDuration): a
    // gap between two shown pictures of at least max(3 x mean, mean + 150 ms), the mean over the
    // last 30 gaps with it (once there are 5); for a comparison with a browser's own figures.
    int statsFreezes() const;
    double statsFrozenSecondsPerMinute() const;

    // Read from the connections' statistics at the start and the end of the period.
    qint64 keyFrameRequests = 0;
    qint64 nacks = 0;
    qint64 lost = 0;      // video packets the receiver gave up on
    qint64 late = 0;      // came after it gave them up
    qint64 repaired = 0;  // retransmitted in time
    double sentKbps = -1; // what the member's camera sent
    int targetKbps = -1;  // its encoder's target at the end

private:
    static constexpr int kStatsWindow = 30;
    static constexpr int kStatsMinGaps = 5;
    static constexpr int kStatsMinIncreaseMs = 150;
    // The gaps the statistics' rule counts as freezes.
    QList<qint64> statsFrozenGaps() const;

    QList<qint64> m_shown; // when each picture was shown
    QList<int> m_delays;
    qint64 m_startMs = 0;
    qint64 m_stopMs = 0;
    bool m_measuring = false;
};
