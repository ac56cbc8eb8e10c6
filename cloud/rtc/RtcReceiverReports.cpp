/*
 * Hooks into webrtcbin's inner rtpbin and rewrites outgoing RTCP so that a video stream's report
 * block comes first. watch() subscribes to new pads, onPadAdded() tunes the session behind an RTCP
 * send pad and probes its buffers, and the probe hands them to reorder() with the current
 * rotation. The SSRC set is guarded by m_mutex because the probe runs on a streaming thread; the
 * rotation is atomic and common to the watched sessions. The object has to outlive these
 * callbacks, which hold a bare pointer to it.
 */
#include "cloud/rtc/RtcReceiverReports.h"

#include <gst/gst.h>
#include <gst/rtp/gstrtcpbuffer.h>

#include <algorithm>
#include <vector>

void RtcReceiverReports::watch(GstElement* webrtc) {
    GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
    if (!rtpbin) {
        return;
    }
    // The signal reports pads added from here on, so watch() has to run before the RTCP pads
    // exist.
    g_signal_connect(rtpbin, "pad-added", G_CALLBACK(&RtcReceiverReports::onPadAdded), this);
    gst_object_unref(rtpbin);
}

void RtcReceiverReports::setVideoSsrcs(const QSet<quint32>& video) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_video.unite(video);
}

void RtcReceiverReports::onPadAdded(GstElement* rtpbin, GstPad* pad, void* data) {
    gchar* name = gst_pad_get_name(pad);
    unsigned session = 0;
    const bool rtcp = name && sscanf(name, "send_rtcp_src_%u", &session) == 1;
    g_free(name);
    if (!rtcp) {
        return;
    }
    GObject* internal = nullptr;
    g_signal_emit_by_name(rtpbin, "get-internal-session", session, &internal);
    if (internal) {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(internal), "rtcp-min-interval")) {
            g_object_set(internal, "rtcp-min-interval", guint64(kIntervalMs) * GST_MSECOND, nullptr);
        }
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(internal), "rtcp-fraction")) {
            g_object_set(internal, "rtcp-fraction", kRtcpFraction, nullptr);
        }
        g_object_unref(internal);
    }
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        +[](GstPad*, GstPadProbeInfo* info, gpointer self) -> GstPadProbeReturn {
            auto* reports = static_cast<RtcReceiverReports*>(self);
            QSet<quint32> video;
            {
                std::lock_guard<std::mutex> lock(reports->m_mutex);
                // Copied so that the lock is not held while the buffer is rewritten.
                video = reports->m_video;
            }
            // make_writable may replace a shared buffer with a copy, so its result has to go back
            // into the probe info.
            GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
            // Reports without a video block do not use up a turn.
            if (reorder(buffer, video, reports->m_rotation.load())) {
                reports->m_rotation.fetch_add(1);
            }
            return GST_PAD_PROBE_OK;
        },
        data, nullptr);
}

// gst_rtcp_packet_set_rb is not implemented in this GStreamer: the 24-byte blocks of the first
// packet (a receiver or sender report) are moved as they are.
bool RtcReceiverReports::reorder(GstBuffer* buffer, const QSet<quint32>& video, unsigned rotation) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) {
        return false;
    }
    constexpr size_t kBlock = 24;
    constexpr guint32 kMillisecondOfDlsr = 66; // in 1/65536 s
    const guint8 type = map.size >= 8 ? map.data[1] : 0;
    // Blocks start at byte 8 in a receiver report and at 28 in a sender report, which has 20 bytes
    // of sender info first; 0 leaves other packets untouched.
    const size_t start = type == GST_RTCP_TYPE_RR ? 8 : type == GST_RTCP_TYPE_SR ? 28 : 0;
    const size_t count = start ? (map.data[0] & 0x1f) : 0;
    size_t videoCount = 0;
    if (start && start + count * kBlock <= map.size) {
        std::vector<std::vector<guint8>> blocks;
        for (size_t i = 0; i < count; ++i) {
            blocks.emplace_back(map.data + start + i * kBlock, map.data + start + (i + 1) * kBlock);
        }
        const auto isVideo = [&](const std::vector<guint8>& b) {
            return video.contains(GST_READ_UINT32_BE(b.data()));
        };
        std::vector<std::vector<guint8>> ordered;
        std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(ordered), isVideo);
        videoCount = ordered.size();
        // With 3 video blocks, rotation 4 brings the one at index 1 to the front.
        std::rotate(ordered.begin(), ordered.begin() + (videoCount ? rotation % videoCount : 0),
                    ordered.end());
        std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(ordered),
                     [&](const std::vector<guint8>& b) { return !isVideo(b); });
        for (size_t i = 0; videoCount > 0 && i < ordered.size(); ++i) {
            std::copy(ordered[i].begin(), ordered[i].end(), map.data + start + i * kBlock);
        }
        // The leading block's delay since the last sender report, less a millisecond: the server
        // takes a round trip it measures as 0 ms (under a millisecond, as on one machine) for none
        // measured yet, and then keeps no packets for retransmission at all.
        guint8* delay = map.data + start + 20;
        const guint32 dlsr = videoCount ? GST_READ_UINT32_BE(delay) : 0;
        // 66/65536 s is about 1 ms. A delay no longer than that stays as it is, so the subtraction
        // cannot wrap or reach 0.
        if (dlsr > kMillisecondOfDlsr) {
            GST_WRITE_UINT32_BE(delay, dlsr - kMillisecondOfDlsr);
        }
    }
    gst_buffer_unmap(buffer, &map);
    return videoCount > 0;
}
