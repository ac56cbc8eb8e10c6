#pragma once

#include <QString>

typedef struct _GstElement GstElement;

// The camera's VP8 stream in three temporal layers, so that a member whose downlink cannot take
// every camera at full rate receives fewer pictures of each instead of none: in every four
// pictures the first is the base layer (it refers only to the base layer before it), the third the
// middle layer (refers to the base) and the second and fourth the top layer (refer to what came
// before, nothing refers to them). So every layer decodes without those above it: 3.75, 7.5 or 15
// pictures a second. A key frame, which everything after it refers to, is in the base layer
// wherever it falls (the encoder puts it there). The room server drops the layers a subscriber
// does not want only for a stream announced as simulcast: the offer announces the camera with a
// second SSRC that is never sent, and the server keeps relaying the first.
class RtcCameraLayers {
public:
    static constexpr int kLayers = 3;
    // Each layer's share of the camera's bitrate with those below it (percent). The base is small:
    // what a member receives at the base layer from seven cameras must fit beside their sound.
    static constexpr int kCumulativeSharePercent[kLayers] = {10, 35, 100};

    // Sets a vp8enc up for the layers (before it runs) at the bitrate.
    static void configure(GstElement* vp8enc, int kbps);
    // The bitrate, shared out to the layers.
    static void setBitrate(GstElement* vp8enc, int kbps);
    // The offer with the camera's m-line (index mline, sending ssrc) announced as simulcast whose
    // second stream is the never-sent placeholder SSRC; unchanged when the line has no such SSRC.
    static QString announce(const QString& sdp, int mline, quint32 ssrc, quint32 placeholder);
};
