#pragma once

#include "cloud/rtc/receive/RtcKeyFrameGate.h"
#include "cloud/rtc/receive/RtcLayerSkip.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

typedef struct _GstAppSink GstAppSink;
typedef struct _GstBuffer GstBuffer;
typedef struct _GstElement GstElement;
typedef struct _GstEvent GstEvent;
typedef struct _GstPad GstPad;
typedef struct _GstPadProbeInfo GstPadProbeInfo;

// The decoding of one stream a receiving connection hands on (after its jitter buffer): depayloader,
// decoder and an application sink in a bin of the connection's pipeline, with what watches its
// packets on the way in:
// - a picture's time is its capture time on the sender's clock, as its RTP time tells: the jitter
//   buffer's own timestamps follow the packets' arrival, and a picture the buffer held for a repair,
//   or a burst of them let go at once, got times that were no use for showing them in their turn
//   (some alike, some none); the depayloader and decoder carry a packet's time on to its picture;
// - a camera in layers has its losses dealt with here (RtcLayerSkip), so the jitter buffer's notices
//   of packets given up on do not reach the depayloader and decoder, which would wait for a key
//   frame after each;
// - key frames asked for by the depayloader (a packet given up on) or the decoder (a picture it
//   cannot decode) go to the sender only as often as the stream's gate lets them (keyFrames()), and
//   none for kSwallowRequestsMs after an upper-layer picture was left out (nothing passed on refers
//   to it). Every request leaves as a PLI: the session sends a request for all headers (the
//   depayloaders ask that way) as a FIR, and the room server passes on a subscriber's PLI but not
//   its FIR, so such a request never reached the sender and the picture stayed frozen until the
//   server's own periodic request, some ten seconds later. Each request that passes the gate here
//   also goes to the owner (Hooks::keyFrameThroughServer), which asks the server too.
// Decoded pictures are 32-bit QImages, sound 16 kHz mono (RtcPcm's format). The hooks are called on
// streaming threads; the branch lives until its pipeline stopped.
class RtcDecodeBranch {
public:
    // After a camera in layers left out an upper-layer picture: the depayloader asks for a key frame
    // when it sees the gap, and the decoder when it decodes the next picture, some pictures later.
    static constexpr int kSwallowRequestsMs = 300;

    // Called with every RTP packet on its way in; a packet it returns false for is left out, as one
    // lost for good (the media benchmarks and tests).
    using PacketTap = std::function<bool(const QString& mid, GstPad* input, GstBuffer* rtp)>;
    struct Hooks {
        // captureMs: the picture's capture time on the stream's clock (-1: not known).
        std::function<void(const QString& mid, const QImage& image, qint64 bytes, qint64 captureMs)> picture;
        std::function<void(const QString& mid, const QByteArray& pcm)> sound;
        std::function<void(const QString& mid)> keyFrameThroughServer;
        const PacketTap* tap = nullptr; // not owned; none when null
    };

    // Builds the branch of a stream (its media and encoding as the pad's caps name them) into the
    // pipeline and links the pad to it; null where nothing could be built (logged). A stream this side
    // does not decode goes to a fake sink.
    static std::unique_ptr<RtcDecodeBranch> make(GstElement* pipeline, GstPad* pad, const QString& mid,
                                                 const QString& media, const QString& encoding, Hooks hooks);
    ~RtcDecodeBranch();
    RtcDecodeBranch(const RtcDecodeBranch&) = delete;
    RtcDecodeBranch& operator=(const RtcDecodeBranch&) = delete;

    const QString& mid() const { return m_mid; }
    bool isVideo() const { return m_video; }
    GstPad* input() const { return m_input; }
    qint64 addedMs() const { return m_addedMs; }
    // When the last picture or sound came out (ms since the epoch; 0: none yet).
    qint64 lastOutputMs() const { return m_lastOutputMs.load(); }
    RtcKeyFrameGate& keyFrames() { return m_keyFrames; }
    // The owner's own spacing of its requests (on its thread).
    qint64 nextKeyFrameMs = 0;

    // Asks the sender for a key frame as RTCP, without the gate (the caller passed it).
    void askForKeyFrame();

private:
    RtcDecodeBranch() = default;
    // An upstream key frame request the session sends as a PLI, marked as having passed the gate.
    static GstEvent* pictureLossRequest(unsigned count);
    static int onPacketTime(GstPad* pad, GstPadProbeInfo* info, void* self);
    static int onBytes(GstPad* pad, GstPadProbeInfo* info, void* self);
    static int onTappedPacket(GstPad* pad, GstPadProbeInfo* info, void* self);
    static int onUpstreamEvent(GstPad* pad, GstPadProbeInfo* info, void* self);
    static int onLayeredPacket(GstPad* pad, GstPadProbeInfo* info, void* self);
    static int onVideoSample(GstAppSink* sink, void* self);
    static int onAudioSample(GstAppSink* sink, void* self);

    QString m_mid;
    bool m_video = false;
    GstPad* m_input = nullptr;
    Hooks m_hooks;
    qint64 m_addedMs = 0;
    std::atomic<qint64> m_bytes{0};
    std::atomic<qint64> m_lastOutputMs{0};
    RtcKeyFrameGate m_keyFrames;
    RtcLayerSkip m_layers; // on the streaming thread
    std::atomic<qint64> m_swallowRequestsUntilMs{0};
    // The RTP time of the stream's packets, unwrapped (on the streaming thread).
    bool m_timed = false;
    quint32 m_lastRtpTime = 0;
    qint64 m_rtpTicks = 0;
};
