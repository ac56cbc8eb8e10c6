#pragma once

#include <QtGlobal>

typedef struct _GstBuffer GstBuffer;
typedef struct _GstRTPBuffer GstRTPBuffer;

// Where a received camera comes in temporal layers (RtcCameraLayers: each packet's VP8 descriptor
// names its picture's layer, whether the picture is a layer sync, and how many base pictures came
// so far), a packet given up on need not freeze the picture until the next key frame: a picture of
// an upper layer that lost a packet is left out whole, and so are the pictures of its layer and
// above that may refer to it, up to the next picture that syncs that layer again (refers only to
// the base). Only a loss in the base layer (a base picture damaged, or missing as the count of base
// pictures shows) waits for a key frame, as the depayloader and decoder would for any loss, and
// asks for it with every packet it drops until the key frame comes, as the depayloader asks with
// every picture it cannot decode (the caller spaces the requests). Losses are read from the
// packets' sequence numbers, as the jitter buffer hands them on in order. A stream without layers
// is passed as it comes.
// Fed on the stream's streaming thread, one packet at a time before the depayloader.
class RtcLayerSkip {
public:
    struct Packet {
        quint16 seq = 0;
        quint32 rtpTime = 0;
        bool marker = false;
        bool start = false; // the first packet of a picture (S set, partition 0)
        bool key = false;   // ... of a key frame
        int layer = -1;     // TID; -1: the packet names none
        bool sync = false;  // Y
        int baseIndex = -1; // TL0PICIDX; -1: none
        int pictureId = -1; // -1: none
    };
    enum Action {
        Pass,
        // Passed after packets that were not: the depayloader sees the gap and asks for a key
        // frame, which is not needed.
        PassAfterGap,
        Drop,
        // Dropped, and from here on everything until a key frame, which is to be asked for (again).
        DropAndAskForKeyFrame,
    };

    // The fields of an RTP VP8 packet; false when it is no such packet.
    static bool parse(GstBuffer* rtp, Packet* packet);
    // The same from a packet mapped already.
    static bool parse(GstRTPBuffer* rtp, Packet* packet);

    Action next(const Packet& packet);
    // Whether the stream comes in layers (its packets name them).
    bool layered() const { return m_layered; }
    // Pictures left out, losses that waited for a key frame.
    int skipped() const { return m_skipped; }
    int keyFramesAwaited() const { return m_awaited; }

private:
    static constexpr int kNoLayer = 3;
    Action escalate(const Packet& packet);
    Action startPicture(const Packet& packet);
    Action passed();
    void reset();

    bool m_layered = false;
    int m_lastSeq = -1;
    bool m_awaitingKey = false;
    bool m_dropping = false;  // the rest of the picture now
    bool m_gapBehind = false; // packets were left out since the last one passed
    int m_brokenLayer = kNoLayer;
    // The picture now: its RTP time, layer, whether it has its last packet.
    bool m_havePicture = false;
    quint32 m_pictureTime = 0;
    int m_pictureLayer = -1;
    int m_pictureId = -1;
    bool m_pictureComplete = false;
    int m_lastBaseIndex = -1;
    int m_skipped = 0;
    int m_awaited = 0;
};
