#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QVariantMap>
#include <functional>
#include <mutex>

#include "cloud/rtc/receive/RtcBaseGaps.h"
#include "cloud/rtc/receive/RtcPictureLateness.h"
#include "cloud/rtc/receive/RtcRepairTimes.h"

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstPadProbeInfo GstPadProbeInfo;

// The jitter buffers of a receiving connection (webrtcbin's rtpbin makes one per incoming stream):
// every stream asks for retransmissions of what is missing (webrtcbin sets this from one transceiver
// for all the streams of a bundle, and for video ones only, so it is set here per stream), and every
// buffer waits for what is late as long as the measured network needs, within bounds:
// - video: as long as the slow repairs measured here took (RtcRepairTimes), and at least long enough
//   for the server's second attempt to fetch from the sender what it lost on the way in (it asks
//   again about 170 ms after its first request, and the sender's answer takes the sender's round trip,
//   taken as ours) and for a retransmission lost on the way here to be sent again (the server resends
//   a packet at most once in 200 ms; for a camera without layers, lost twice), plus the arrival jitter; on a
//   long path (a round trip of 300 ms) that is most of a second, hence the bound kVideoMaxMs, and it comes
//   down again with the round trip. The round trip is measured here too, from the server's answers to the
//   buffers' requests (the buffers measure one only for a packet asked for once, and they ask more often than
//   that), else the buffers' own, else the connection's until there is one;
// - sound: the arrival jitter, and while it loses packets a round trip more (kSoundRepairMs). The
//   server has only what it received: a sound packet lost on the way from its sender stays lost
//   (its in-band FEC in the next packet stands in for it), one lost on the way here comes again.
// The jitter is the sound's: video packets the server fetched again from the sender come a round
// trip late and the video buffers count that as jitter (a repaired sound packet comes only a
// round trip to the server late, and few do). A buffer asks for a packet once a gap shows it
// missing (not merely because the next one is late; a gap is a loss far more often than packets
// overtaking one another, so it asks at once, within kAskMaxMs), and again every third of a round
// trip, so that a lost request costs little, but at most kAskAgainMaxMs apart: a retransmission lost
// on the way here is sent again only for the first request that reaches the server after its resend
// gap, and spaced by a third of a long path's round trip (100 ms and more) that request came up to as
// much after it. Each request goes out as it is made (setOnRequest), not with the session's next
// report.
// Waiting costs nothing while packets come in order: a buffer hands them on at once and holds back
// only what follows a gap.
// A camera in temporal layers waits that long only while a packet of its base layer is missing
// (RtcBaseGaps): a picture of an upper layer is left out instead where its repair would stall the
// picture long enough to be seen as a freeze: beyond the hold its pictures are shown after
// (RtcPlayout, setPictureHolds) and kTopStandMs more for one of the top layer, kMiddleStandMs for one
// of the middle layer (which takes the top-layer picture after it along when it is left out). Such a
// picture repaired only in a later round (laterRound) does not count towards the hold either: were it
// to, on a near path the hold would go up to the server's resend gap, and the buffer wait for it.
// When a key frame comes while packets before it are still missing, the decoder starts again from
// the key frame: the buffer gives up at once what the key frame's first packet shows missing right
// before it, and waits for what went missing earlier no longer than for an upper layer's packet (its
// repair may be on its way, and the buffer hands the key frame on behind it).
// Every stream is taken from its first packet on (no probation, see watch()).
class RtcJitterControl {
public:
    static constexpr int kVideoMinMs = 200;
    static constexpr int kVideoMaxMs = 1000;
    // Until a round trip is known: long enough for a repair over a slow network, where a shorter
    // wait would give up every repair, and then learn no round trip from them.
    static constexpr int kVideoStartMs = 400;
    static constexpr int kSoundMinMs = 40;
    static constexpr int kSoundMaxMs = 150;
    // A sound buffer that lost packets waits for their repair, where that fits within kSoundMaxMs:
    // the next packet shows the gap (20 ms), a request lost on the way is made again, and the server
    // answers from its store (ms, beyond the round trip). It goes on waiting until it lost
    // none for kSoundLossMemoryMs, so that the sound's delay does not go up and down with each loss.
    static constexpr int kSoundRepairMs = 75;
    static constexpr int kSoundLossMemoryMs = 30000;
    // How much later than the hold an upper-layer picture is waited for. The browsers' statistics
    // count a gap as a freeze from max(3 x mean, mean + 150 ms), the gap itself in the mean (at 15
    // pictures a second about 220 ms): a picture left out of the top layer makes a gap of two
    // intervals, one of the middle layer a gap of three (it takes the top picture after it along),
    // neither a freeze while the base picture after it comes in its turn. So a middle-layer picture
    // is waited for until shortly before that base picture is due (two intervals after it; the
    // buffer gives a packet up some 30 ms after the picture's turn): waited for 140 ms, a repair
    // that never came held the base picture after it late enough to make the gap a freeze.
    static constexpr int kTopStandMs = 20;
    static constexpr int kMiddleStandMs = 80;
    // How long a video buffer waits after a packet was due before it first asks for it, and at
    // least between two requests.
    static constexpr int kAskMinMs = 5;
    static constexpr int kAskMaxMs = 30;
    static constexpr int kAskAgainMinMs = 40;
    // At most between two requests: a picture's interval at 15 pictures a second.
    static constexpr int kAskAgainMaxMs = 70;
    // The server's second request to the sender for a packet it missed, after its first (ms).
    static constexpr int kServerRetryMs = 250;
    // A stream without a packet for this long was cut off (the link was out): what the outage took is
    // not waited for (kResumeWaitMs) for kResumeMs after its packets come again.
    static constexpr int kOutageMs = 500;
    static constexpr int kResumeMs = 150;
    static constexpr int kResumeWaitMs = 1;
    // The server sends a packet again at most once in this time, whatever is asked (ms).
    static constexpr int kServerResendGapMs = 200;
    // Retransmissions of one packet lost on the way here in a row that a video buffer waits out: one
    // for a camera in layers, two for one without them (a browser's), where every packet given up
    // on stops the picture until the next key frame; at 10 % loss each way one request or its answer
    // in five is lost.
    static constexpr int kLostResends = 1;
    static constexpr int kLostResendsWithoutLayers = 2;
    // A packet at a picture's end is known to be missing only when the next picture's first comes:
    // up to a picture's interval (15 pictures a second) after it was due (ms).
    static constexpr int kNoticeMs = 70;
    // A repair that took this much longer after its first request than a first-round one can came in
    // a later round (laterRound): the server sends a packet again no sooner than kServerResendGapMs
    // after it last did, and asks its sender again 155 ms after its first request.
    static constexpr int kLaterRoundMs = 120;

    RtcJitterControl() = default;
    ~RtcJitterControl();
    RtcJitterControl(const RtcJitterControl&) = delete;
    RtcJitterControl& operator=(const RtcJitterControl&) = delete;

    // Configures every jitter buffer the webrtcbin's rtpbin makes from now on, and every RTP session:
    // a session passes a new stream's packets on only once two came in sequence ("probation"); the
    // server sends the retransmissions it is asked for at once in reverse order, so under bursty loss
    // the stream of retransmissions could stay on probation for seconds, every repair thrown away.
    // And every FEC decoder behind the buffers passes the packets on as they are (none carries FEC).
    void watch(GstElement* webrtc);
    // Whether an incoming SSRC carries video (from the offer).
    void setVideoSsrcs(const QHash<quint32, bool>& video);
    // The connection's round trip when known otherwise (-1: none).
    void setRoundTripHint(int ms);
    // How long the pictures of each video SSRC are held before they are shown (RtcPlayout; ms).
    void setPictureHolds(const QHash<quint32, int>& holds);
    // The hold each video SSRC's pictures are to have, from how late they are complete as their
    // packets come (RtcPictureLateness).
    QHash<quint32, int> pictureHoldTargets();
    // Called with each request of a buffer for a missing packet (RTP session, SSRC, sequence number),
    // on the buffer's thread: the session itself would send it only with its next report.
    void setOnRequest(std::function<void(unsigned, quint32, quint16)> onRequest) {
        m_onRequest = std::move(onRequest);
    }
    // Measures the buffers and sets their waiting time; on the owner's thread, about once a second.
    void adapt();

    int videoLatencyMs() const;
    // The round trip the last adapt() went by (-1: none known).
    int roundTripMs() const;
    int soundLatencyMs() const;
    // How long no packet came on any stream (ms; -1 when none came yet).
    qint64 silentMs() const;
    // The figures the last adapt() went by, for the log.
    QString describe() const;
    // Per stream (ssrc): the buffer's "stats" plus "latency", "ts-offset" (ns), "retransmission" and
    // "video".
    QList<QVariantMap> statistics();

    // The waiting time for a measured round trip, arrival jitter and time within which most repairs
    // came (ms; -1 unknown).
    static int videoLatencyFor(int rttMs, int jitterMs, int slowRepairMs = -1,
                               int lostResends = kLostResends);
    // repairRttMs: the round trip while its losses are repaired (-1: none are waited for).
    static int soundLatencyFor(int jitterMs, int repairRttMs = -1);
    // How long after a request a video buffer waits before it asks again: a third of a round trip
    // and a margin for the jitter (-1: not known, the buffer's own estimate).
    static int retryTimeoutFor(int rttMs, int jitterMs);
    static int retransmissionDelayFor(int jitterMs);
    // The wait of a layered camera's buffer while only packets of upper layers are missing, the
    // lowest of them of the given layer (1 or 2), for pictures held holdMs before they are shown.
    static int upperLayerLatencyFor(int videoLatencyMs, int holdMs, int layer);
    // Whether a packet that came tookMs after it was first asked for (-1: it was not) was repaired in
    // a later round than the first: its first retransmission or a request was lost.
    static bool laterRound(int tookMs, int rttMs, int jitterMs);

private:
    struct Probe {
        RtcJitterControl* self = nullptr;
        quint32 ssrc = 0;
        GstElement* buffer = nullptr; // not owned: the probe is on its pad
        unsigned session = 0;
        bool video = false;
    };
    struct Buffer {
        GstElement* element = nullptr;
        quint32 ssrc = 0;
        uint latencyMs = 0; // as last set here
        RtcBaseGaps gaps;
        RtcPictureLateness lateness;
        qint64 lastArrivalMs = 0;
        qint64 resumedAtMs = -1;
        bool giveUpNow = false;
        bool layered = true; // its last packet named its layer
    };
    static void onNewJitterBuffer(GstElement* rtpbin, GstElement* buffer, unsigned session, unsigned ssrc,
                                  void* self);
    void configure(GstElement* buffer, unsigned session, quint32 ssrc);
    static void onElementAdded(GstElement* webrtc, GstElement* bin, GstElement* element, void*);
    static int onRequest(GstPad* pad, GstPadProbeInfo* info, void* self);
    static int onPacket(GstPad* pad, GstPadProbeInfo* info, void* self);
    bool isVideo(quint32 ssrc) const; // under m_mutex
    bool isVideoLocked(quint32 ssrc) const;
    // The wait a buffer is to have now (under m_mutex).
    uint latencyFor(Buffer& buffer, qint64 nowMs);
    // Sets it where it differs from the last one set (under m_mutex).
    void applyLatency(Buffer& buffer, qint64 nowMs);

    std::function<void(unsigned, quint32, quint16)> m_onRequest; // set before the first buffer
    mutable std::mutex m_mutex;
    QList<Buffer> m_buffers;
    QHash<quint32, bool> m_video;
    QHash<quint32, int> m_holds;
    int m_rttHintMs = -1;
    int m_videoLatencyMs = kVideoStartMs;
    int m_plainVideoLatencyMs = kVideoStartMs; // of a camera without layers
    int m_soundLatencyMs = kSoundMinMs + 20;
    int m_askAfterMs = kAskMinMs + 10;
    int m_askAgainMs = -1;
    int m_roundTripMs = -1;
    int m_networkJitterMs = 0;
    int m_slowRepairMs = -1;
    RtcRepairTimes m_repairs;
    quint64 m_soundLost = 0;
    QElapsedTimer m_soundLossClock; // since the sound buffers last lost a packet
};
