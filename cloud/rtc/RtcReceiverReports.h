#pragma once

#include <QSet>
#include <atomic>
#include <mutex>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstBuffer GstBuffer;

// The receiver reports a receiving connection sends the room server. The server reads only the first
// report block of a report and counts the whole report to the stream that block is about; it keeps
// a stream's packets for retransmission only after it has measured that stream's round trip from
// such a report. webrtcbin puts the blocks of all the bundled streams into one report, in an order
// of its own (in practice the sound first), so the server would never measure a video stream and
// would answer its NACKs with nothing. Here every report leads with a video block, each video
// stream in turn, and reports go out every second (as browsers send them) instead of every five.
class RtcReceiverReports {
public:
    static constexpr int kIntervalMs = 1000;

    // Reorders the reports of every RTP session the webrtcbin makes from now on.
    void watch(GstElement* webrtc);
    // The SSRCs that carry video (from the offer).
    void setVideoSsrcs(const QSet<quint32>& video);

    // Reorders the report blocks of the RTCP in buffer (writable, its bytes moved as they are): video blocks first, the one at
    // rotation % (video blocks) leading. Whether the report had a video block.
    static bool reorder(GstBuffer* buffer, const QSet<quint32>& video, unsigned rotation);

private:
    static void onPadAdded(GstElement* rtpbin, GstPad* pad, void* self);

    std::mutex m_mutex;
    QSet<quint32> m_video;
    std::atomic<unsigned> m_rotation{0};
};
