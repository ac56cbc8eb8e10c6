#pragma once

#include <QHash>
#include <deque>
#include <mutex>

typedef struct _GstElement GstElement;

// How long the packets of a receiving connection wait in a queue on their way here, read from
// their arrival against their RTP time: for each stream, the least of (arrival - RTP time) over
// the last kFloorWindowMs against the least over the last half minute. A link that gets more than
// it can carry queues everything for longer and longer; loss and jitter alone do not: the floor of a
// whole second is its least delayed packet, and a path whose delay wanders (a long route, home
// Wi-Fi) comes back near its least within a second. Nor does one stream held up on its own (a
// sender's encoder that took long over a picture, or a picture that came only as repairs): the
// figure is the lower median over the streams, so that with one member's sound and video both must
// be held.
// Safe to feed from the streaming threads.
class RtcQueueDelay {
public:
    static constexpr int kFloorWindowMs = 1000;
    static constexpr int kBaseBucketMs = 5000;
    static constexpr int kBaseBuckets = 6;
    // A stream whose delay jumps by more than this (its sender changed, its clock jumped) starts
    // its measurement again.
    static constexpr int kImplausibleMs = 2000;
    // Streams without a packet for this long are left out, and measured anew when they come back.
    static constexpr int kSilentMs = 1000;

    RtcQueueDelay() = default;
    RtcQueueDelay(const RtcQueueDelay&) = delete;
    RtcQueueDelay& operator=(const RtcQueueDelay&) = delete;

    // Measures every stream the webrtcbin receives from now on.
    void watch(GstElement* webrtc);
    // The RTP clock rate of incoming SSRCs.
    void setClockRates(const QHash<quint32, int>& rates);
    // One packet of a stream: its RTP time (at the clock rate; 0: the rate set for the SSRC), its
    // arrival (monotonic, us) and size (bytes).
    void packet(quint32 ssrc, quint32 rtpTime, int clockRate, qint64 arrivalUs, int bytes = 0);
    // The lower median over the streams heard lately of their queueing delay (ms); -1 when none is.
    int queueMs(qint64 nowUs);
    // What came in over the last kRateWindowMs: video (90 kHz streams) and the rest (kbit/s).
    static constexpr int kRateWindowMs = 1000;
    void receivedKbps(qint64 nowUs, int* videoKbps, int* otherKbps);

private:
    struct Stream {
        int clockRate = 0;
        quint32 lastRtp = 0;
        qint64 extendedRtp = 0;
        std::deque<std::pair<qint64, qint64>> recent; // (arrival, delay) of the floor window, us
        qint64 bucketStartUs = 0;
        qint64 bucketMin[kBaseBuckets];
        int bucket = 0;
        qint64 lastArrivalUs = 0;
    };
    static void onNewJitterBuffer(GstElement* rtpbin, GstElement* buffer, unsigned session, unsigned ssrc,
                                  void* self);
    void restart(Stream& s, quint32 rtpTime, int clockRate, qint64 arrivalUs);
    static qint64 baseOf(const Stream& s);

    std::mutex m_mutex;
    QHash<quint32, Stream> m_streams;
    QHash<quint32, int> m_clockRates;
    std::deque<std::pair<qint64, int>> m_arrivals; // (arrival us, bytes; negative: not video)
};
