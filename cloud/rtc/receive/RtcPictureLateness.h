#pragma once

#include <QVarLengthArray>
#include <QtGlobal>
#include <deque>

// How late the pictures of one received video stream are complete, as their packets come off the
// network (before the jitter buffer puts them in order): a picture is complete when its last packet
// came, a repaired one when its repair came, and its lateness is that arrival against its RTP time.
// The hold its pictures are shown after (RtcPlayout) is the lateness within which kQuantilePercent
// of the pictures of the last kWindowMs were complete, beyond the earliest of them: where pictures
// come evenly it is next to nil; where the delay wanders or repairs take a round trip, long enough
// that a picture repaired in the usual time is shown in its turn. Measured here and not as decoded
// pictures come out: a picture the jitter buffer holds back behind a slow repair of another is late
// only because the buffer waits, and a hold that followed that would make the buffer wait longer.
// Packets of one stream, on its streaming thread (the owner locks).
class RtcPictureLateness {
public:
    static constexpr qint64 kWindowMs = 10000;
    static constexpr int kQuantilePercent = 95;
    // A jump in lateness as large as this is the stream starting over (a new sender's clock), not
    // the network: what was measured before is forgotten.
    static constexpr qint64 kRestartMs = 3000;
    // The packets of one picture told apart from copies at most: a sender's picture of more (a
    // stream of packets under one RTP time) costs no more to follow, its later packets all count.
    static constexpr int kMaxPacketsKnown = 256;

    // The packet seq of the picture with RTP time rtpTime (90 kHz) came at nowMs (monotonic). A
    // packet that came before (the server sent it again as a request for it crossed its repair, or
    // it was only slow and its repair came as well) leaves the picture as it was: it was complete.
    // A picture one of whose packets is `uncounted` does not count towards the hold.
    void packet(quint32 rtpTime, quint16 seq, qint64 nowMs, bool uncounted = false);
    // The hold for the pictures of the window (ms; 0 when none came). A picture complete later than
    // boundMs beyond the earliest came too late to be shown at all (the jitter buffer gave it up: the
    // repair of a packet lost in an outage of the link, say) and does not count.
    int holdMs(qint64 nowMs, int boundMs);
    void clear();

private:
    struct Picture {
        qint64 rtpMs;   // its RTP time, unwrapped, in ms
        qint64 firstMs; // when its first packet came
        qint64 lateMs;  // arrival of its last packet minus its RTP time
        bool uncounted;
        QVarLengthArray<quint16, 8> seqs;
    };

    std::deque<Picture> m_pictures; // in the order their first packets came
    bool m_started = false;
    quint32 m_lastRtp = 0;
    qint64 m_rtpTicks = 0;
};
