#pragma once

#include <atomic>

typedef struct _GstElement GstElement;

// The receiver estimated maximum bitrate (REMB) the room server sends a sender: read from the RTCP
// feedback of a sending webrtcbin's RTP session. Read on any thread.
class RtcRembWatch {
public:
    RtcRembWatch() = default;
    RtcRembWatch(const RtcRembWatch&) = delete;
    RtcRembWatch& operator=(const RtcRembWatch&) = delete;

    // Starts reading once the webrtcbin's RTP session is there (call again until it returns true).
    bool watch(GstElement* webrtc);
    // The last REMB in kbit/s, -1 before the first.
    int kbps() const { return m_kbps.load(); }
    // The bitrate of a REMB feedback message's FCI ("REMB", count, exponent and mantissa); -1 when
    // it is none.
    static long long bitrateOf(const unsigned char* fci, unsigned long size);

private:
    std::atomic<int> m_kbps{-1};
    bool m_watching = false;
};
