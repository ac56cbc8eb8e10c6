#include "cloud/rtc/RtcReceiverReports.h"

#include <gst/gst.h>
#include <gst/rtp/gstrtcpbuffer.h>

#include <algorithm>
#include <vector>

namespace {

struct Block {
    guint32 ssrc;
    guint8 fractionLost;
    gint32 packetsLost;
    guint32 highestSeq;
    guint32 jitter;
    guint32 lsr;
    guint32 dlsr;
};

} // namespace

void RtcReceiverReports::watch(GstElement* webrtc) {
    GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
    if (!rtpbin) {
        return;
    }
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
        g_object_unref(internal);
    }
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        +[](GstPad*, GstPadProbeInfo* info, gpointer self) -> GstPadProbeReturn {
            auto* reports = static_cast<RtcReceiverReports*>(self);
            QSet<quint32> video;
            {
                std::lock_guard<std::mutex> lock(reports->m_mutex);
                video = reports->m_video;
            }
            GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
            if (reorder(buffer, video, reports->m_rotation.load())) {
                reports->m_rotation.fetch_add(1);
            }
            return GST_PAD_PROBE_OK;
        },
        data, nullptr);
}

bool RtcReceiverReports::reorder(GstBuffer* buffer, const QSet<quint32>& video, unsigned rotation) {
    GstRTCPBuffer rtcp = GST_RTCP_BUFFER_INIT;
    if (!gst_rtcp_buffer_map(buffer, GST_MAP_READWRITE, &rtcp)) {
        return false;
    }
    bool changed = false;
    GstRTCPPacket packet;
    const bool first = gst_rtcp_buffer_get_first_packet(&rtcp, &packet);
    if (first && (gst_rtcp_packet_get_type(&packet) == GST_RTCP_TYPE_RR ||
                  gst_rtcp_packet_get_type(&packet) == GST_RTCP_TYPE_SR)) {
        std::vector<Block> blocks(gst_rtcp_packet_get_rb_count(&packet));
        for (guint i = 0; i < blocks.size(); ++i) {
            Block& b = blocks[i];
            gst_rtcp_packet_get_rb(&packet, i, &b.ssrc, &b.fractionLost, &b.packetsLost, &b.highestSeq,
                                   &b.jitter, &b.lsr, &b.dlsr);
        }
        // Video blocks first, in their order, then the others; the video block whose turn it is leads.
        std::vector<Block> ordered;
        std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(ordered),
                     [&](const Block& b) { return video.contains(b.ssrc); });
        const size_t videoCount = ordered.size();
        std::rotate(ordered.begin(), ordered.begin() + (videoCount ? rotation % videoCount : 0),
                    ordered.end());
        std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(ordered),
                     [&](const Block& b) { return !video.contains(b.ssrc); });
        for (guint i = 0; videoCount > 0 && i < ordered.size(); ++i) {
            const Block& b = ordered[i];
            gst_rtcp_packet_set_rb(&packet, i, b.ssrc, b.fractionLost, b.packetsLost, b.highestSeq, b.jitter,
                                   b.lsr, b.dlsr);
        }
        changed = videoCount > 0;
    }
    gst_rtcp_buffer_unmap(&rtcp);
    return changed;
}
