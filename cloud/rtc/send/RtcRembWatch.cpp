#include "cloud/rtc/send/RtcRembWatch.h"

#include <gst/gst.h>
#include <gst/rtp/gstrtcpbuffer.h>

#include <cstring>

long long RtcRembWatch::bitrateOf(const unsigned char* fci, unsigned long size) {
    if (size < 8 || std::memcmp(fci, "REMB", 4) != 0) {
        return -1;
    }
    const int exponent = fci[5] >> 2;
    const long long mantissa = ((fci[5] & 0x03) << 16) | (fci[6] << 8) | fci[7];
    return exponent > 40 ? -1 : mantissa << exponent;
}

bool RtcRembWatch::watch(GstElement* webrtc) {
    if (m_watching) {
        return true;
    }
    GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
    if (!rtpbin) {
        return false;
    }
    GObject* session = nullptr;
    g_signal_emit_by_name(rtpbin, "get-internal-session", 0u, &session);
    gst_object_unref(rtpbin);
    if (!session) {
        return false;
    }
    g_signal_connect(
        session, "on-feedback-rtcp",
        G_CALLBACK(+[](GObject*, guint type, guint fbtype, guint, guint, GstBuffer* fci, gpointer self) {
            if (type != GST_RTCP_TYPE_PSFB || fbtype != GST_RTCP_PSFB_TYPE_AFB || !fci) {
                return;
            }
            GstMapInfo map;
            if (gst_buffer_map(fci, &map, GST_MAP_READ)) {
                const long long bps = bitrateOf(map.data, map.size);
                if (bps > 0) {
                    static_cast<RtcRembWatch*>(self)->m_kbps.store(int(bps / 1000));
                }
                gst_buffer_unmap(fci, &map);
            }
        }),
        this);
    g_object_unref(session);
    m_watching = true;
    return true;
}
