#include "cloud/rtc/receive/RtcJitterControl.h"

#include <gst/gst.h>
#include <gst/rtp/gstrtpbuffer.h>

#include <algorithm>
#include <cmath>

static_assert(RtcJitterControl::kVideoMaxMs < RtcBaseGaps::kForgetMs);

namespace {

// Whether two waiting times differ enough to set the new one.
bool differs(int now, int next) {
    return std::abs(now - next) * 10 > now;
}

qint64 nowMs() {
    return g_get_monotonic_time() / 1000;
}

} // namespace

RtcJitterControl::~RtcJitterControl() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Buffer& b : std::as_const(m_buffers)) {
        gst_object_unref(b.element);
    }
}

void RtcJitterControl::watch(GstElement* webrtc) {
    g_signal_connect(webrtc, "deep-element-added", G_CALLBACK(&RtcJitterControl::onElementAdded), nullptr);
    GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
    if (!rtpbin) {
        return;
    }
    // Connected after webrtcbin's own handler, so what is set here is what holds.
    g_signal_connect(rtpbin, "new-jitterbuffer", G_CALLBACK(&RtcJitterControl::onNewJitterBuffer), this);
    // The session puts a sender's streams in step by shifting each buffer's timing by how far its
    // sender reports clocks apart (hundreds of ms once a buffer starts over after an outage of the
    // link). The streams are put in step after their buffers here (RtcPlayout, RtcSoundHold), whose
    // sinks take what comes at once: the shift would only make a buffer wait that much longer for a
    // missing packet than it was set to. An offset above 1 ns is not applied.
    g_object_set(rtpbin, "max-ts-offset", gint64(1), nullptr);
    gst_object_unref(rtpbin);
}

void RtcJitterControl::onElementAdded(GstElement*, GstElement*, GstElement* element, void*) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "rtpsession") == 0) {
        g_object_set(element, "probation", 0u, nullptr);
    }
    // No stream carries FEC. The rtpbin puts a FEC decoder behind every stream's buffer, and the
    // webrtcbin lets it through untouched only where it matched the stream to its transceiver at
    // once, which in a subscription of several streams it misses for some: such a decoder numbers
    // what it passes on afresh, so that what the buffer gave up leaves no gap in the sequence numbers
    // behind it, and the layers' loss handling (RtcLayerSkip) saw none: every picture lost in an
    // upper layer made the decoder ask for a key frame.
    if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "rtpulpfecdec") == 0) {
        g_object_set(element, "passthrough", TRUE, nullptr);
    }
}

void RtcJitterControl::onNewJitterBuffer(GstElement*, GstElement* buffer, unsigned session, unsigned ssrc,
                                         void* self) {
    static_cast<RtcJitterControl*>(self)->configure(buffer, session, ssrc);
}

void RtcJitterControl::configure(GstElement* buffer, unsigned session, quint32 ssrc) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool video = isVideo(ssrc);
    const guint latency = guint(video ? m_videoLatencyMs : m_soundLatencyMs);
    g_object_set(buffer, "do-retransmission", TRUE, "latency", latency, nullptr);
    // Only a gap asks for a packet: the next one is not asked for merely because it is late.
    g_object_set(buffer, "rtx-delay", m_askAfterMs, "rtx-retry-timeout", m_askAgainMs, "rtx-next-seqnum",
                 FALSE, nullptr);
    if (GstPad* sink = gst_element_get_static_pad(buffer, "sink")) {
        // A request names its stream only further upstream; the buffer's own is known here.
        gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
                          reinterpret_cast<GstPadProbeCallback>(&RtcJitterControl::onRequest),
                          new Probe{this, ssrc, buffer, session, video},
                          [](gpointer p) { delete static_cast<Probe*>(p); });
        gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER,
                          reinterpret_cast<GstPadProbeCallback>(&RtcJitterControl::onPacket),
                          new Probe{this, ssrc, buffer, session, video},
                          [](gpointer p) { delete static_cast<Probe*>(p); });
        gst_object_unref(sink);
    }
    Buffer entry;
    entry.element = GST_ELEMENT(gst_object_ref(buffer));
    entry.ssrc = ssrc;
    entry.latencyMs = latency;
    m_buffers.append(entry);
}

// The buffer's requests for a missing packet go upstream to the session, which would send them as
// NACKs with its next report; they go out at once instead (setOnRequest).
int RtcJitterControl::onRequest(GstPad*, GstPadProbeInfo* info, void* data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    const GstStructure* s = event ? gst_event_get_structure(event) : nullptr;
    guint seqnum = 0;
    if (s && gst_structure_has_name(s, "GstRTPRetransmissionRequest") &&
        gst_structure_get_uint(s, "seqnum", &seqnum)) {
        const auto* probe = static_cast<const Probe*>(data);
        if (probe->video) {
            probe->self->m_repairs.asked(probe->ssrc, quint16(seqnum), g_get_monotonic_time() / 1000);
        }
        if (probe->self->m_onRequest) {
            probe->self->m_onRequest(probe->session, probe->ssrc, quint16(seqnum));
        }
    }
    return GST_PAD_PROBE_OK;
}

// A packet that comes after it was asked for is a sample of the repair time (and, when the server
// sent it again, of the round trip). The gaps packets show as they arrive set how long the buffer
// waits. The first packet after the stream stopped for kOutageMs (the link was out) has the buffer
// give up what the outage took at once, for kResumeMs: waiting for it would only hold back what comes
// now (the decoder asks for the key frame it needs as soon as the packets go on).
int RtcJitterControl::onPacket(GstPad*, GstPadProbeInfo* info, void* data) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer) {
        return GST_PAD_PROBE_OK;
    }
    const auto* probe = static_cast<const Probe*>(data);
    RtcJitterControl* self = probe->self;
    const qint64 now = nowMs();
    RtcLayerSkip::Packet packet;
    int repairTook = -1;
    const bool video = self->isVideoLocked(probe->ssrc);
    if (video) {
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) {
            return GST_PAD_PROBE_OK;
        }
        RtcLayerSkip::parse(&rtp, &packet); // a payload it cannot read names no layer
        gst_rtp_buffer_unmap(&rtp);
        repairTook = self->m_repairs.came(probe->ssrc, packet.seq, now,
                                          GST_BUFFER_FLAG_IS_SET(buffer, GST_RTP_BUFFER_FLAG_RETRANSMISSION));
    }
    std::lock_guard<std::mutex> lock(self->m_mutex);
    for (Buffer& b : self->m_buffers) {
        if (b.element == probe->buffer) {
            if (b.lastArrivalMs > 0 && now - b.lastArrivalMs >= kOutageMs) {
                b.resumedAtMs = now;
            }
            b.lastArrivalMs = now;
            if (video) {
                b.layered = packet.layer >= 0;
                const bool afterGap = b.gaps.arrived(packet, now);
                // Nothing before a key frame is of use any more: what is missing before it is waited
                // for no longer than an upper layer's packet, and what its first packet shows missing
                // right before it not at all. Only that: the buffer takes a packet that comes in
                // sequence later than its wait beyond the stream's steady timing as the stream
                // starting over, and throws away every repair of a packet before it, so a wait of
                // next to nil for such a packet would lose the repairs that are on their way and
                // leave the buffer waiting for them all the same.
                if (packet.key && packet.start && b.gaps.lowestMissing(now) != RtcBaseGaps::kNone) {
                    b.gaps.clear();
                    b.giveUpNow = afterGap;
                }
                // What comes within a round trip of the link's return is what the outage held up
                // (repairs the server asked the sender for among it), not how late the path is.
                if (b.resumedAtMs < 0 ||
                    now - b.resumedAtMs >= std::max(0, self->m_roundTripMs) + kResumeMs) {
                    // An upper layer's picture repaired only in a later round does not count.
                    b.lateness.packet(packet.rtpTime, packet.seq, now,
                                      packet.layer >= 1 && laterRound(repairTook, self->m_roundTripMs,
                                                                      self->m_networkJitterMs));
                }
            }
            self->applyLatency(b, now);
            break;
        }
    }
    return GST_PAD_PROBE_OK;
}

uint RtcJitterControl::latencyFor(Buffer& buffer, qint64 now) {
    if (buffer.giveUpNow || (buffer.resumedAtMs >= 0 && now - buffer.resumedAtMs < kResumeMs)) {
        buffer.giveUpNow = false; // for the key frame's first packet alone
        return kResumeWaitMs;
    }
    if (!isVideo(buffer.ssrc)) {
        return guint(m_soundLatencyMs);
    }
    const int layer = buffer.gaps.lowestMissing(now);
    if (layer == 0 && !buffer.layered) {
        return guint(m_plainVideoLatencyMs);
    }
    return guint(layer == 0 ? m_videoLatencyMs
                            : upperLayerLatencyFor(m_videoLatencyMs, m_holds.value(buffer.ssrc),
                                                   std::min(layer, RtcBaseGaps::kNone - 1)));
}

// A buffer reads its wait when it gives up asking for a packet: set before the packet that shows a
// gap reaches it, the wait holds for that gap's packets.
void RtcJitterControl::applyLatency(Buffer& buffer, qint64 now) {
    const guint wanted = latencyFor(buffer, now);
    if (wanted != buffer.latencyMs) {
        buffer.latencyMs = wanted;
        g_object_set(buffer.element, "latency", wanted, nullptr);
    }
}

bool RtcJitterControl::isVideoLocked(quint32 ssrc) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return isVideo(ssrc);
}

bool RtcJitterControl::isVideo(quint32 ssrc) const {
    return m_video.value(ssrc, true);
}

void RtcJitterControl::setVideoSsrcs(const QHash<quint32, bool>& video) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_video.insert(video);
}

void RtcJitterControl::setPictureHolds(const QHash<quint32, int>& holds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holds = holds;
}

QHash<quint32, int> RtcJitterControl::pictureHoldTargets() {
    std::lock_guard<std::mutex> lock(m_mutex);
    QHash<quint32, int> targets;
    const qint64 now = nowMs();
    for (Buffer& b : m_buffers) {
        if (isVideo(b.ssrc)) {
            targets.insert(b.ssrc, b.lateness.holdMs(now, m_videoLatencyMs));
        }
    }
    return targets;
}

void RtcJitterControl::setRoundTripHint(int ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rttHintMs = ms;
}

int RtcJitterControl::videoLatencyFor(int rttMs, int jitterMs, int slowRepairMs, int lostResends) {
    if (rttMs < 0) {
        return -1;
    }
    // As long as the slow repairs took, the request's own delay and a margin for the jitter.
    const int measured = slowRepairMs < 0 ? 0 : slowRepairMs + retransmissionDelayFor(jitterMs) + 20;
    // What the server lost on the way from the sender it asks for again about 170 ms after its first
    // request (which goes once it sees the gap, up to a picture's interval later), and the sender's
    // answer takes the sender's round trip (taken as ours) to come back: a packet repaired at the
    // second attempt is that much later than it would have come.
    const int repair = kServerRetryMs + rttMs;
    // A retransmission lost on the way here is sent again when asked for after the server's resend
    // gap: noticed, asked for, resent and lost, asked for again (after the gap as many times as it was
    // lost), resent. A packet the server fetched again from its sender and then lost on the way here
    // comes about as late.
    const int resend = kNoticeMs + retransmissionDelayFor(jitterMs) + lostResends * kServerResendGapMs +
                       retryTimeoutFor(rttMs, jitterMs) + rttMs;
    return std::clamp(std::max({measured, repair, resend}) + 4 * std::max(0, jitterMs) + 20, kVideoMinMs,
                      kVideoMaxMs);
}

bool RtcJitterControl::laterRound(int tookMs, int rttMs, int jitterMs) {
    // A first-round repair takes a round trip, as long again where the server fetches the packet from
    // its sender, and the wander of both; a later one the server's resend gap or its second request on
    // top. Told apart on a near path only, where the gap is long against the round trip.
    return tookMs >= 0 && rttMs >= 0 && tookMs > 2 * rttMs + 4 * std::max(0, jitterMs) + kLaterRoundMs;
}

int RtcJitterControl::upperLayerLatencyFor(int videoLatencyMs, int holdMs, int layer) {
    return std::min(videoLatencyMs, std::max(0, holdMs) + (layer <= 1 ? kMiddleStandMs : kTopStandMs));
}

int RtcJitterControl::retransmissionDelayFor(int jitterMs) {
    return std::clamp(std::max(0, jitterMs) / 2, kAskMinMs, kAskMaxMs);
}

int RtcJitterControl::retryTimeoutFor(int rttMs, int jitterMs) {
    // A third of a round trip: a lost request is soon made good (a server answers one request once);
    // within a picture's interval of the end of the server's resend gap on any path.
    return rttMs < 0 ? -1 : std::clamp(rttMs / 3 + 2 * std::max(0, jitterMs), kAskAgainMinMs, kAskAgainMaxMs);
}

int RtcJitterControl::soundLatencyFor(int jitterMs, int repairRttMs) {
    const int jitter = 30 + 4 * std::max(0, jitterMs);
    // A repair that cannot come within the bound is not waited for.
    const int repair =
        repairRttMs < 0 || repairRttMs + kSoundRepairMs > kSoundMaxMs ? 0 : repairRttMs + kSoundRepairMs;
    return std::clamp(std::max(jitter, repair), kSoundMinMs, kSoundMaxMs);
}

void RtcJitterControl::adapt() {
    std::lock_guard<std::mutex> lock(m_mutex);
    int rtt = -1;
    int videoJitter = 0;
    int soundJitter = 0;
    quint64 soundLost = 0;
    for (const Buffer& b : std::as_const(m_buffers)) {
        GstStructure* stats = nullptr;
        g_object_get(b.element, "stats", &stats, nullptr);
        if (!stats) {
            continue;
        }
        guint64 rttNs = 0;
        guint64 jitterNs = 0;
        guint64 lost = 0;
        gst_structure_get_uint64(stats, "rtx-rtt", &rttNs);
        gst_structure_get_uint64(stats, "avg-jitter", &jitterNs);
        gst_structure_get_uint64(stats, "num-lost", &lost);
        gst_structure_free(stats);
        const int jitter = int(jitterNs / GST_MSECOND);
        if (isVideo(b.ssrc)) {
            videoJitter = std::max(videoJitter, jitter);
            if (rttNs > 0) {
                rtt = std::max(rtt, int(rttNs / GST_MSECOND));
            }
        } else {
            soundJitter = std::max(soundJitter, jitter);
            soundLost += lost;
        }
    }
    const int measured = m_repairs.roundTripMs();
    if (measured >= 0) {
        rtt = measured;
    } else if (rtt < 0) {
        rtt = m_rttHintMs;
    }
    // Video packets the server had to fetch again from the sender come in a round trip late, and
    // the video buffers count that as jitter; sound is repaired only from the server's store, a
    // round trip to the server late, and seldom, so its jitter is the network's.
    const int networkJitter = soundJitter > 0 ? soundJitter : videoJitter;
    const int video = videoLatencyFor(rtt, networkJitter, m_repairs.slowRepairMs());
    const int plainVideo =
        videoLatencyFor(rtt, networkJitter, m_repairs.slowRepairMs(), kLostResendsWithoutLayers);
    const int askAfter = retransmissionDelayFor(networkJitter);
    const int askAgainAfter = retryTimeoutFor(rtt, networkJitter);
    if (soundLost > m_soundLost) {
        m_soundLossClock.start();
    }
    m_soundLost = soundLost;
    const bool soundRepaired = m_soundLossClock.isValid() && m_soundLossClock.elapsed() < kSoundLossMemoryMs;
    const int sound = soundLatencyFor(soundJitter, soundRepaired ? rtt : -1);
    const bool setVideo = video > 0 && differs(m_videoLatencyMs, video);
    const bool setSound = differs(m_soundLatencyMs, sound);
    m_videoLatencyMs = setVideo ? video : m_videoLatencyMs;
    m_plainVideoLatencyMs = setVideo ? plainVideo : m_plainVideoLatencyMs;
    m_soundLatencyMs = setSound ? sound : m_soundLatencyMs;
    m_askAfterMs = askAfter;
    m_askAgainMs = askAgainAfter;
    m_roundTripMs = rtt;
    m_networkJitterMs = networkJitter;
    m_slowRepairMs = m_repairs.slowRepairMs();
    const qint64 now = nowMs();
    for (Buffer& b : m_buffers) {
        applyLatency(b, now);
        gboolean retransmission = FALSE;
        g_object_get(b.element, "do-retransmission", &retransmission, nullptr);
        if (!retransmission) {
            g_object_set(b.element, "do-retransmission", TRUE, nullptr);
        }
        g_object_set(b.element, "rtx-delay", askAfter, "rtx-retry-timeout", askAgainAfter, nullptr);
    }
}

int RtcJitterControl::videoLatencyMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_videoLatencyMs;
}

int RtcJitterControl::roundTripMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_roundTripMs;
}

qint64 RtcJitterControl::silentMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    qint64 last = 0;
    for (const Buffer& b : m_buffers) {
        last = std::max(last, b.lastArrivalMs);
    }
    return last > 0 ? nowMs() - last : -1;
}

QString RtcJitterControl::describe() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return QStringLiteral("round trip %1 ms, jitter %2 ms, slow repairs %3 ms; waits: video %4 ms (without "
                          "layers %5 ms), "
                          "sound %6 ms")
        .arg(m_roundTripMs)
        .arg(m_networkJitterMs)
        .arg(m_slowRepairMs)
        .arg(m_videoLatencyMs)
        .arg(m_plainVideoLatencyMs)
        .arg(m_soundLatencyMs);
}

int RtcJitterControl::soundLatencyMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_soundLatencyMs;
}

QList<QVariantMap> RtcJitterControl::statistics() {
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QVariantMap> list;
    for (const Buffer& b : std::as_const(m_buffers)) {
        GstStructure* stats = nullptr;
        g_object_get(b.element, "stats", &stats, nullptr);
        QVariantMap entry{{QStringLiteral("ssrc"), qint64(b.ssrc)},
                          {QStringLiteral("video"), isVideo(b.ssrc)}};
        guint latency = 0;
        gboolean retransmission = FALSE;
        gint64 offset = 0;
        g_object_get(b.element, "latency", &latency, "do-retransmission", &retransmission, "ts-offset",
                     &offset, nullptr);
        entry.insert(QStringLiteral("latency"), int(latency));
        entry.insert(QStringLiteral("ts-offset"), qint64(offset));
        entry.insert(QStringLiteral("retransmission"), bool(retransmission));
        for (int i = 0; stats && i < gst_structure_n_fields(stats); ++i) {
            const char* name = gst_structure_nth_field_name(stats, i);
            const GValue* v = gst_structure_get_value(stats, name);
            if (G_VALUE_HOLDS_UINT64(v)) {
                entry.insert(QString::fromUtf8(name), qint64(g_value_get_uint64(v)));
            } else if (G_VALUE_HOLDS_DOUBLE(v)) {
                entry.insert(QString::fromUtf8(name), g_value_get_double(v));
            }
        }
        if (stats) {
            gst_structure_free(stats);
        }
        list.append(entry);
    }
    return list;
}
