#pragma once

#include <QHash>
#include <QList>
#include <QtGlobal>
#include <mutex>

// How long missing video packets take to come after they were first asked for. A buffer asks for a
// packet again and again until it comes, and measures a round trip itself only for a packet that
// came after a single request. Here every packet that comes after it was asked for is a sample of
// the repair time: a retransmission from the server (the round trip is the lower quartile of those:
// an answer to a later request, after the first was lost, is a longer one), or the packet itself,
// late, once the server had fetched it again from the sender. The buffers wait about as long as the
// slow repairs take.
// Safe to call from any thread.
class RtcRepairTimes {
public:
    // Requests remembered longer than this are forgotten (sequence numbers wrap).
    static constexpr int kForgetMs = 3000;
    static constexpr int kSamples = 16;
    static constexpr int kRepairSamples = 40;
    static constexpr int kFewest = 5;

    // A request for a packet of stream ssrc made at nowMs.
    void asked(quint32 ssrc, quint16 seqnum, qint64 nowMs);
    // A packet came at nowMs (a retransmission from the server, or not); how long after it was first
    // asked for (ms; -1: it was not).
    int came(quint32 ssrc, quint16 seqnum, qint64 nowMs, bool retransmission);
    // From the recent samples (-1: none yet).
    int roundTripMs() const;
    // The time within which nine in ten recent repairs came (-1: fewer than kFewest samples).
    int slowRepairMs() const;

private:
    void forgetOld(qint64 nowMs);

    mutable std::mutex m_mutex;
    QHash<quint64, qint64> m_firstAskedMs;
    qint64 m_forgotAtMs = 0;
    QList<int> m_samples; // round trips, the most recent last
    QList<int> m_repairs; // repair times, the most recent last
};
