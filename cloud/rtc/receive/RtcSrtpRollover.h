#pragma once

#include <gst/gst.h>

#include <QHash>
#include <QList>
#include <memory>
#include <mutex>
#include <vector>

// Brings a received SRTP stream back whose sender counts its sequence numbers' rollovers ahead of the
// receiver. The SRTP decoder tells a packet's index (what it is encrypted and authenticated with)
// from its 16-bit sequence number and a rollover count of its own, which starts at 0 and moves only
// with packets it could decrypt. The room server numbers every stream it sends from 1, and a packet
// it forwards late from before the first (a repair the publisher sent it) goes out just below, as
// 65535 or so; its SRTP counts a rollover when the next packet is numbered low again. A receiver
// that did not decrypt that packet (it was lost, or came before the keys) still counts 0, so every
// later packet of the stream fails authentication and is dropped: the video never starts, while the
// sound on the same connection plays.
// Here the packets going into the decoder and the ones coming out are counted per SSRC. A stream
// whose last kFailedInRow packets all failed while the decoder has its key is set up again with the
// next rollover counts in turn (the one it had plus 1, plus 2), then with the one it had, after which
// the stream is left as it is: the 80-bit authentication tag tells a wrong count, and a stream that
// fails for another reason (a wrong key) costs three rounds of kFailedInRow packets. The stream's
// key comes from the decoder's own provider as before: its answers are passed on, with the rollover
// count added.
class RtcSrtpRollover {
public:
    static constexpr int kFailedInRow = 32;
    static constexpr int kTries = 3;

    RtcSrtpRollover() = default;
    ~RtcSrtpRollover();
    RtcSrtpRollover(const RtcSrtpRollover&) = delete;
    RtcSrtpRollover& operator=(const RtcSrtpRollover&) = delete;

    // Watches every SRTP decoder the webrtcbin makes from now on.
    void watch(GstElement* webrtc);
    // Watches one decoder (an srtpdec whose key provider is connected already).
    void attach(GstElement* decoder);
    // How often a stream was set up again with another rollover count.
    int resets() const;

private:
    struct Stream {
        int failedInRow = 0;
        int tries = 0;
        unsigned base = 0;    // the count it had before the first try
        unsigned given = 0;   // the count of the last try
        bool settled = false; // given up after kTries: left as it is
    };
    struct Decoder {
        RtcSrtpRollover* owner = nullptr;
        GstElement* element = nullptr;
        GstPad* in = nullptr;
        GstPad* out = nullptr;
        gulong inProbe = 0;
        gulong outProbe = 0;
        QList<gulong> providers; // the key provider's handlers, blocked once ours is there
        gulong handler = 0;
        QHash<unsigned, Stream> streams;
        QHash<unsigned, unsigned> rollover; // SSRC -> count given with its next key
    };

    static void onElementAdded(GstElement* webrtc, GstElement* bin, GstElement* element, gpointer self);
    static GstPadProbeReturn onArriving(GstPad* pad, GstPadProbeInfo* info, gpointer decoder);
    static GstPadProbeReturn onDecrypted(GstPad* pad, GstPadProbeInfo* info, gpointer decoder);
    static GstCaps* onRequestKey(GstElement* element, guint ssrc, gpointer decoder);
    // The SSRC of an RTP packet as the decoder tells one (false: too short, or RTCP).
    static bool rtpSsrc(GstBuffer* buffer, unsigned* ssrc);
    // The rollover count the decoder has for ssrc (false: no stream for it yet, no key).
    static bool currentRollover(GstElement* element, unsigned ssrc, unsigned* count);
    void arriving(Decoder* d, unsigned ssrc);
    void decrypted(Decoder* d, unsigned ssrc);
    // Called with m_mutex held.
    void takeOverKeys(Decoder* d);

    mutable std::mutex m_mutex;
    GstElement* m_webrtc = nullptr;
    gulong m_added = 0;
    std::vector<std::unique_ptr<Decoder>> m_decoders;
    int m_resets = 0;
};
