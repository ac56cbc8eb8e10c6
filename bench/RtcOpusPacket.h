#pragma once

#include <cstddef>
#include <cstdint>

// What the media benchmark reads from an Opus packet (RFC 6716) to tell whether a lost packet
// could be rebuilt from the one after it: whether that one carries a low-bitrate copy of its
// predecessor (the SILK layer's LBRR flag, the second header bit of a 20 ms mono SILK frame).
class RtcOpusPacket {
public:
    // The Opus payload of an RTP packet (nullptr when it is none).
    static const uint8_t* payloadOf(const uint8_t* rtp, size_t size, size_t* payloadSize);
    // A one-frame 20 ms mono packet in SILK or hybrid mode whose SILK frame has its LBRR flag set.
    static bool carriesRedundancy(const uint8_t* payload, size_t size);
};
