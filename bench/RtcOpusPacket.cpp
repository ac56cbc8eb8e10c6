/*
 * Finds the Opus payload behind the RTP header, then decodes just enough of its first frame to
 * read the redundancy flag.
 */
#include "RtcOpusPacket.h"

namespace {

// The first symbols of Opus' range decoder (RFC 6716, 4.1): enough to read header bits.
class RangeDecoder {
public:
    RangeDecoder(const uint8_t* data, size_t size) : m_data(data), m_size(size) {
        // Only the top seven bits of the first byte enter the value; its lowest bit waits in m_rem
        // for the next round. The range starts at 128, so normalize() runs three rounds here and
        // brings it to 2^31.
        m_rem = next();
        m_val = m_rng - 1 - (m_rem >> 1);
        normalize();
    }
    // A symbol of probability 1/2^logp of being 1.
    bool bit(unsigned logp) {
        const uint32_t s = m_rng >> logp;
        const bool one = m_val < s;
        if (!one) {
            m_val -= s;
        }
        m_rng = one ? s : m_rng - s;
        normalize();
        return one;
    }

private:
    // Past the end zeros are fed in, so a short packet never reads beyond its buffer.
    uint32_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    void normalize() {
        while (m_rng <= (1u << 23)) {
            m_rng <<= 8;
            const uint32_t previous = m_rem;
            m_rem = next();
            // Joins the bit left over from the previous byte to the top seven bits of the new one.
            const uint32_t sym = ((previous << 8) | m_rem) >> 1;
            m_val = ((m_val << 8) + (255 & ~sym)) & 0x7FFFFFFFu;
        }
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    uint32_t m_rng = 128;
    uint32_t m_val = 0;
    uint32_t m_rem = 0;
};

} // namespace

const uint8_t* RtcOpusPacket::payloadOf(const uint8_t* rtp, size_t size, size_t* payloadSize) {
    if (size < 12 || (rtp[0] >> 6) != 2) {
        return nullptr;
    }
    // Each contributing source listed in the header takes 4 bytes after the fixed 12.
    size_t at = 12 + 4 * size_t(rtp[0] & 0x0F);
    if (rtp[0] & 0x10) { // header extension
        if (size < at + 4) {
            return nullptr;
        }
        // The extension's length counts 32-bit words after its own 4 bytes: with no sources and a
        // length of 1 the payload starts at 12 + 4 + 4 = 20.
        at += 4 + 4 * ((size_t(rtp[at + 2]) << 8) | rtp[at + 3]);
    }
    size_t end = size;
    if (rtp[0] & 0x20) { // padding
        end -= rtp[size - 1];
    }
    // Padding longer than the packet wraps end around to a huge value, which the second test
    // catches.
    if (at >= end || end > size) {
        return nullptr;
    }
    *payloadSize = end - at;
    return rtp + at;
}

bool RtcOpusPacket::carriesRedundancy(const uint8_t* payload, size_t size) {
    if (size < 2) {
        return false;
    }
    const int config = payload[0] >> 3;
    const bool stereo = payload[0] & 0x04;
    const int frames = payload[0] & 0x03;
    // SILK-only 20 ms (configs 1, 5, 9) and hybrid 20 ms (13, 15); one frame; mono.
    const bool silk20 = config == 1 || config == 5 || config == 9 || config == 13 || config == 15;
    if (!silk20 || stereo || frames != 0) {
        return false;
    }
    RangeDecoder decoder(payload + 1, size - 1);
    // The decoder's state depends on every symbol before, so this one has to be read although its
    // value is not used.
    decoder.bit(1);        // voice activity
    return decoder.bit(1); // LBRR
}
