#pragma once

#define GST_USE_UNSTABLE_API
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

// What the engine's media classes share about GStreamer and WebRTC. GStreamer calls webrtcbin's
// signals and promise callbacks on its own threads: whatever touches signalling or Qt objects is
// handed to the object's (GUI) thread with onGui().
class RtcGst {
public:
    using PromiseFn = std::function<void(GstPromise*)>;

    // gst_init once; false when GStreamer or a needed element is missing (logged).
    static bool initialise();

    template <typename F> static void onGui(QObject* context, F&& f) {
        QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::QueuedConnection);
    }

    // A promise whose change function calls fn (on a GStreamer thread) with the replied promise.
    static GstPromise* makePromise(PromiseFn fn);

    // How often a connectivity check is sent before its candidate pair fails (libnice's
    // stun-max-retransmissions counts every sending): at 0, 0.5, 1.5, 3.5, 7.5, 15.5 and 31.5 s.
    static constexpr int kStunTransmissions = 7;

    // webrtcbin as Janus wants it: everything in one bundle (Janus bundles and multiplexes RTCP), no
    // ICE over TCP, no UPnP, connectivity checks sent kStunTransmissions times. Loopback only: host
    // candidates on 127.0.0.1 alone. STUN/TURN from the settings.
    static void configureWebrtcbin(GstElement* webrtc, guint latencyMs, bool loopbackOnly);

    // Hands webrtcbin's own ICE candidates (loopback ones alone when loopbackOnly) to trickle on the
    // context's thread, as (m-line, candidate), and the end of gathering as (-1, empty).
    using Trickle = std::function<void(int mline, const QString& candidate)>;
    static void forwardCandidates(GstElement* webrtc, QObject* context, bool loopbackOnly, Trickle trickle);
    // The connection's statistics (rtpStats), delivered on the context's thread.
    static void collectStats(GstElement* webrtc, QObject* context,
                             std::function<void(const QList<QVariantMap>&)> done);

    static QString sdpText(const GstWebRTCSessionDescription* description);
    // nullptr when the text does not parse as SDP.
    static GstWebRTCSessionDescription* parseSdp(const QString& sdp, GstWebRTCSDPType type);
    // candidate:<foundation> <component> <transport> <priority> <address> <port> typ <type> ...
    static bool isLoopbackCandidate(const QString& candidate);
    // The SDP without its a=candidate lines for other addresses than loopback (dropped: how many).
    static QString keepLoopbackCandidates(const QString& sdp, int* dropped);
    // The SDP with "a=inactive" made "a=sendonly" on every line that is not turned down (port 0).
    static QString keepLinesActive(const QString& sdp);
    // The SDP with NACK feedback for the Opus payloads of its sound lines (webrtcbin answers with
    // none where the offer has none): the room server keeps a line's packets for retransmission only
    // where the answer asks for NACKs.
    static QString withSoundNacks(const QString& sdp);
    // The "a=mid:" of each m-line, in order.
    static QStringList mids(const QString& sdp);
    // The m-line index of each "a=ssrc:" of the SDP.
    static QHash<qint64, int> ssrcLines(const QString& sdp);

    // The entries of a get-stats reply of the given kinds ("inbound-rtp", "outbound-rtp",
    // "remote-inbound-rtp"), each a map of its fields plus "stat" = its kind.
    static QList<QVariantMap> rtpStats(const GstStructure* reply);

    // The error text of a promise reply, empty when there is none.
    static QString promiseError(GstPromise* promise);

    // Gives the memory freed by a class's pipelines back to the system. Their streaming threads
    // allocate from allocator arenas of their own, which keep freed memory, so without this every
    // class entered would add to the resident size of the process.
    static void releaseFreedMemory();
};
