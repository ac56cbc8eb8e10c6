#pragma once

#include <QHash>
#include <QString>
#include <mutex>

typedef struct _GstElement GstElement;

// Which retransmission stream repairs which stream of a receiving connection, as the offer tells
// (a=ssrc-group:FID <stream> <its retransmissions>), given to the connection's RTX receiver. Left to
// itself it pairs a retransmission stream with the stream that last asked for the sequence number of
// its first packet, and drops a request for a number another stream asked for within the last second;
// the server numbers every stream it sends from 1, so the streams of a class ask for the same numbers,
// and a retransmission stream paired with the wrong one would carry every later repair of its video to
// that stream instead.
class RtcRtxPairs {
public:
    RtcRtxPairs() = default;
    ~RtcRtxPairs();
    RtcRtxPairs(const RtcRtxPairs&) = delete;
    RtcRtxPairs& operator=(const RtcRtxPairs&) = delete;

    // Gives the pairs to the RTX receiver the webrtcbin makes (one per connection, with its bundle).
    void watch(GstElement* webrtc);
    // Every pair of the connection (stream SSRC -> retransmission SSRC), from the latest offer.
    void setPairs(const QHash<quint32, quint32>& retransmissionOf);

    // The FID groups of an SDP: stream SSRC -> retransmission SSRC.
    static QHash<quint32, quint32> fidGroups(const QString& sdp);
    // Sets receiver's pairs (an rtprtxreceive): both ways, so that the stream's requests are known as
    // paired too and are not taken for ones that could pair it.
    static void apply(GstElement* receiver, const QHash<quint32, quint32>& retransmissionOf);

private:
    static void onElementAdded(GstElement* webrtc, GstElement* bin, GstElement* element, void* self);
    void found(GstElement* receiver);

    std::mutex m_mutex;
    GstElement* m_receiver = nullptr;
    QHash<quint32, quint32> m_pairs;
};
