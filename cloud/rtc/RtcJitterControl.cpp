/*
 * Chooses how long the jitter buffers of a connection wait for late packets. rtpbin announces each
 * new buffer on a GStreamer thread, where it gets the current settings and joins a list; adapt()
 * later reads the statistics of the listed buffers, derives one waiting time for video and one for
 * sound, and writes them back. One mutex guards the list, the SSRC map and the chosen times,
 * because both threads use them.
 */
#include "cloud/rtc/RtcJitterControl.h"

#include <gst/gst.h>

#include <algorithm>
#include <cmath>

namespace {

// Whether two waiting times differ enough to set the new one.
bool differs(int now, int next) {
    // More than a tenth of the present value is needed, so small swings in the measurements do not
    // keep changing the buffers. From 250 ms, 275 is ignored and 276 is taken.
    return std::abs(now - next) * 10 > now;
}

} // namespace

// Gives back the references that configure() took.
RtcJitterControl::~RtcJitterControl() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Buffer& b : std::as_const(m_buffers)) {
        gst_object_unref(b.element);
    }
}

// The handler holds a plain pointer to this object, so the object must outlive the rtpbin's
// signals. Without an rtpbin inside the element, nothing is watched.
void RtcJitterControl::watch(GstElement* webrtc) {
    GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
    if (!rtpbin) {
        return;
    }
    // Connected after webrtcbin's own handler, so what is set here is what holds.
    g_signal_connect(rtpbin, "new-jitterbuffer", G_CALLBACK(&RtcJitterControl::onNewJitterBuffer), this);
    gst_object_unref(rtpbin);
}

void RtcJitterControl::onNewJitterBuffer(GstElement*, GstElement* buffer, unsigned, unsigned ssrc,
                                         void* self) {
    static_cast<RtcJitterControl*>(self)->configure(buffer, ssrc);
}

void RtcJitterControl::configure(GstElement* buffer, quint32 ssrc) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool video = isVideo(ssrc);
    // A new stream starts with the times adapt() has reached so far, not with the initial ones.
    g_object_set(buffer, "do-retransmission", video, "latency",
                 guint(video ? m_videoLatencyMs : m_soundLatencyMs), nullptr);
    // The reference keeps the element valid for adapt() and statistics() even after rtpbin has let
    // go of it.
    m_buffers.append({GST_ELEMENT(gst_object_ref(buffer)), ssrc});
}

bool RtcJitterControl::isVideo(quint32 ssrc) const {
    // An SSRC not yet in the map counts as video, so it asks for retransmissions. If it turns out
    // to be sound, the next adapt() corrects the buffer.
    return m_video.value(ssrc, true);
}

void RtcJitterControl::setVideoSsrcs(const QHash<quint32, bool>& video) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Merges into the map: known SSRCs get the new value, and those not mentioned keep theirs.
    m_video.insert(video);
}

void RtcJitterControl::setRoundTripHint(int ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rttHintMs = ms;
}

// With a round trip of 40 ms and a jitter of 5 ms, repair is max(80, 210) = 210 and the result 210
// + 20 + 20 = 250 ms. Above a round trip of 170 ms the doubled round trip is the larger term. An
// unknown round trip gives -1, which adapt() takes as "leave the video time as it is".
int RtcJitterControl::videoLatencyFor(int rttMs, int jitterMs) {
    if (rttMs < 0) {
        return -1;
    }
    // A retransmission from the server, and the server's own second request to the sender (about
    // 170 ms after it missed a packet) with the sender's answer.
    const int repair = std::max(2 * rttMs, 170 + rttMs);
    return std::clamp(repair + 4 * std::max(0, jitterMs) + 20, kVideoMinMs, kVideoMaxMs);
}

int RtcJitterControl::soundLatencyFor(int jitterMs) {
    // A jitter of 5 ms gives 50 ms. Without jitter the sum of 30 is raised to the minimum of 40,
    // and from 30 ms of jitter on the maximum of 150 holds.
    return std::clamp(30 + 4 * std::max(0, jitterMs), kSoundMinMs, kSoundMaxMs);
}

// Works in two passes: the first finds the worst round trip and jitter over the buffers, the
// second applies the resulting times. All streams of a kind share one time, so the worst one
// decides.
void RtcJitterControl::adapt() {
    std::lock_guard<std::mutex> lock(m_mutex);
    int rtt = -1;
    int videoJitter = 0;
    int soundJitter = 0;
    for (const Buffer& b : std::as_const(m_buffers)) {
        GstStructure* stats = nullptr;
        g_object_get(b.element, "stats", &stats, nullptr);
        if (!stats) {
            continue;
        }
        // Stay 0 when the statistics lack the field. A round trip of 0 means nothing was measured
        // and is not counted.
        guint64 rttNs = 0;
        guint64 jitterNs = 0;
        gst_structure_get_uint64(stats, "rtx-rtt", &rttNs);
        gst_structure_get_uint64(stats, "avg-jitter", &jitterNs);
        gst_structure_free(stats);
        const int jitter = int(jitterNs / GST_MSECOND);
        if (isVideo(b.ssrc)) {
            videoJitter = std::max(videoJitter, jitter);
            if (rttNs > 0) {
                rtt = std::max(rtt, int(rttNs / GST_MSECOND));
            }
        } else {
            soundJitter = std::max(soundJitter, jitter);
        }
    }
    // The hint is used only when no video buffer has measured a round trip itself.
    if (rtt < 0) {
        rtt = m_rttHintMs;
    }
    const int video = videoLatencyFor(rtt, videoJitter);
    const int sound = soundLatencyFor(soundJitter);
    const bool setVideo = video > 0 && differs(m_videoLatencyMs, video);
    const bool setSound = differs(m_soundLatencyMs, sound);
    m_videoLatencyMs = setVideo ? video : m_videoLatencyMs;
    m_soundLatencyMs = setSound ? sound : m_soundLatencyMs;
    for (const Buffer& b : std::as_const(m_buffers)) {
        const bool isVideoBuffer = isVideo(b.ssrc);
        guint latency = 0;
        gboolean retransmission = FALSE;
        // Compared with what the element really has, not with what was set last: the SSRC map may
        // have changed since configure() ran, and then a buffer needs the settings of the other
        // kind.
        g_object_get(b.element, "latency", &latency, "do-retransmission", &retransmission, nullptr);
        const guint wanted = guint(isVideoBuffer ? m_videoLatencyMs : m_soundLatencyMs);
        if (latency != wanted) {
            g_object_set(b.element, "latency", wanted, nullptr);
        }
        if (bool(retransmission) != isVideoBuffer) {
            g_object_set(b.element, "do-retransmission", gboolean(isVideoBuffer), nullptr);
        }
    }
}

int RtcJitterControl::videoLatencyMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_videoLatencyMs;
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
        g_object_get(b.element, "latency", &latency, "do-retransmission", &retransmission, nullptr);
        entry.insert(QStringLiteral("latency"), int(latency));
        entry.insert(QStringLiteral("retransmission"), bool(retransmission));
        // Without statistics the loop is skipped, and the entry still holds the SSRC, the kind and
        // the settings. Only 64-bit unsigned and floating-point fields are copied.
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
