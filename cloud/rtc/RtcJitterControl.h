#pragma once

#include <QHash>
#include <QList>
#include <QVariantMap>
#include <mutex>

typedef struct _GstElement GstElement;

// The jitter buffers of a receiving connection (webrtcbin's rtpbin makes one per incoming stream):
// video streams ask for retransmissions of what is missing (webrtcbin sets this from one transceiver
// for all the streams of a bundle, so it is set here per stream again), and every buffer waits for
// what is late as long as the measured network needs, within bounds:
// - video: long enough for a retransmission from the server (its round trip, measured by the
//   buffers' own retransmissions, or the connection's round trip until they have one) and for the
//   server's own second request to the sender, plus the arrival jitter;
// - sound, which is not retransmitted: the arrival jitter alone.
// Waiting costs nothing while packets come in order: a buffer hands them on at once and holds back
// only what follows a gap.
class RtcJitterControl {
public:
    static constexpr int kVideoMinMs = 200;
    static constexpr int kVideoMaxMs = 450;
    static constexpr int kSoundMinMs = 40;
    static constexpr int kSoundMaxMs = 150;

    RtcJitterControl() = default;
    ~RtcJitterControl();
    RtcJitterControl(const RtcJitterControl&) = delete;
    RtcJitterControl& operator=(const RtcJitterControl&) = delete;

    // Configures every jitter buffer the webrtcbin's rtpbin makes from now on.
    void watch(GstElement* webrtc);
    // Whether an incoming SSRC carries video (from the offer).
    void setVideoSsrcs(const QHash<quint32, bool>& video);
    // The connection's round trip when known otherwise (-1: none).
    void setRoundTripHint(int ms);
    // Measures the buffers and sets their waiting time; on the owner's thread, about once a second.
    void adapt();

    int videoLatencyMs() const;
    int soundLatencyMs() const;
    // Per stream (ssrc): the buffer's "stats" plus "latency", "retransmission" and "video".
    QList<QVariantMap> statistics();

    // The waiting time for a measured round trip and arrival jitter (ms; -1 unknown).
    static int videoLatencyFor(int rttMs, int jitterMs);
    static int soundLatencyFor(int jitterMs);

private:
    struct Buffer {
        GstElement* element = nullptr;
        quint32 ssrc = 0;
    };
    static void onNewJitterBuffer(GstElement* rtpbin, GstElement* buffer, unsigned session, unsigned ssrc,
                                  void* self);
    void configure(GstElement* buffer, quint32 ssrc);
    bool isVideo(quint32 ssrc) const;

    mutable std::mutex m_mutex;
    QList<Buffer> m_buffers;
    QHash<quint32, bool> m_video;
    int m_rttHintMs = -1;
    int m_videoLatencyMs = kVideoMinMs + 50;
    int m_soundLatencyMs = kSoundMinMs + 20;
};
