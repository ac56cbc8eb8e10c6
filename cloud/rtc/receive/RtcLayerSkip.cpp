/*
 * Reads the VP8 descriptor of each RTP packet and decides whether the packet goes on. next()
 * compares sequence numbers, works out the lowest layer a gap can have damaged, and either marks
 * that layer broken or, for the base, waits for a key frame. startPicture() then judges each new
 * picture against the broken layer, and the verdict holds for the rest of its packets through
 * m_dropping. Packets must be fed in sequence order, since any jump counts as a loss.
 */
#include "cloud/rtc/receive/RtcLayerSkip.h"

#include <gst/rtp/gstrtpbuffer.h>

#include <algorithm>

bool RtcLayerSkip::parse(GstBuffer* buffer, Packet* packet) {
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!buffer || !gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) {
        return false;
    }
    const bool ok = parse(&rtp, packet);
    gst_rtp_buffer_unmap(&rtp);
    return ok;
}

bool RtcLayerSkip::parse(GstRTPBuffer* rtp, Packet* packet) {
    const auto* p = static_cast<const guint8*>(gst_rtp_buffer_get_payload(rtp));
    const guint size = gst_rtp_buffer_get_payload_len(rtp);
    *packet = Packet{};
    packet->seq = gst_rtp_buffer_get_seq(rtp);
    packet->rtpTime = gst_rtp_buffer_get_timestamp(rtp);
    packet->marker = gst_rtp_buffer_get_marker(rtp);
    bool ok = size >= 2;
    // Walks the optional descriptor bytes in their fixed order; i must end on the first byte of
    // VP8 data, or the key-frame bit below would be read from the wrong place.
    guint i = 1;
    if (ok && (p[0] & 0x80)) {
        const guint8 x = p[i++];
        if ((x & 0x80) && i < size) {
            // The top bit selects a 15-bit picture ID over two bytes: 0x81 0x05 gives 261.
            if (p[i] & 0x80) {
                packet->pictureId = i + 1 < size ? ((p[i] & 0x7f) << 8) | p[i + 1] : -1;
                i += 2;
            } else {
                packet->pictureId = p[i];
                i += 1;
            }
        }
        if ((x & 0x40) && i < size) {
            packet->baseIndex = p[i++];
        }
        // The layer and key-index fields share one byte, so it is skipped when either is announced
        // but read only for the layer.
        if (x & 0x30) {
            if ((x & 0x20) && i < size) {
                packet->layer = p[i] >> 6;
                packet->sync = (p[i] & 0x20) != 0;
            }
            ++i;
        }
    }
    // A descriptor that leaves no data byte is refused.
    ok = ok && i < size;
    if (ok) {
        packet->start = (p[0] & 0x10) && (p[0] & 0x07) == 0;
        // In VP8 data a cleared lowest bit of the first byte means a key frame.
        packet->key = packet->start && (p[i] & 0x01) == 0;
    }
    return ok;
}

// The counts of skipped pictures and awaited key frames survive, as they cover the whole stream.
void RtcLayerSkip::reset() {
    m_layered = false;
    m_lastSeq = -1;
    m_awaitingKey = false;
    m_dropping = false;
    m_gapBehind = false;
    m_brokenLayer = kNoLayer;
    m_havePicture = false;
    m_lastBaseIndex = -1;
}

RtcLayerSkip::Action RtcLayerSkip::next(const Packet& p) {
    if (p.layer < 0) {
        reset(); // the depayloader and decoder deal with its losses
        return Pass;
    }
    m_layered = true;
    // The cast makes 0 the successor of 65535.
    const bool gap = m_lastSeq >= 0 && p.seq != quint16(m_lastSeq + 1);
    // Kept up to date while waiting for a key frame too, so that the key frame's second packet
    // does not look like a gap.
    m_lastSeq = p.seq;
    if (m_awaitingKey) {
        if (!(p.start && p.key)) {
            m_gapBehind = true;
            // Asked again with every packet dropped meanwhile (the caller spaces the requests): a
            // request or a key frame lost on the way would leave the picture standing for seconds.
            return DropAndAskForKeyFrame;
        }
        m_awaitingKey = false;
        return startPicture(p);
    }
    if (gap) {
        m_gapBehind = true;
        // What the lost packets belonged to: the rest of the picture now, the start of the next,
        // or whole pictures between (how many base pictures among them the base index tells).
        const bool samePicture = m_havePicture && p.rtpTime == m_pictureTime;
        int damaged = kNoLayer;
        // Without its marker packet the previous picture lost its end, or its middle if this
        // packet still belongs to it. One already being dropped has been accounted for.
        if (m_havePicture && !m_pictureComplete && !m_dropping) {
            damaged = m_pictureLayer;
        }
        if (!samePicture) {
            if (!p.start) {
                damaged = std::min(damaged, p.layer);
            }
            // A base picture may advance the index by one, an upper one not at all: after 10, a
            // base packet with 11 is in turn, but an upper-layer packet with 11 shows a base
            // picture lost. The mask handles the wrap from 255 to 0, and an unknown index counts
            // as a loss.
            if (m_lastBaseIndex < 0 || p.baseIndex < 0 ||
                ((p.baseIndex - m_lastBaseIndex) & 0xff) > (p.layer == 0 ? 1 : 0)) {
                return escalate(p);
            }
            const bool wholeMissing = !m_havePicture || m_pictureId < 0 || p.pictureId < 0 ||
                                      ((p.pictureId - m_pictureId) & 0x7fff) > 1;
            if (wholeMissing) {
                // The base index has ruled out a lost base picture, but not which upper layer went
                // missing, so the lowest one is assumed.
                damaged = std::min(damaged, 1); // of some upper layer
            }
        }
        if (damaged == 0) {
            return escalate(p);
        }
        if (damaged < kNoLayer) {
            m_brokenLayer = std::min(m_brokenLayer, damaged);
            ++m_skipped;
        }
        // This packet's own picture is incomplete. Its time is remembered because the dropping
        // ends only at the first packet of a picture with another time.
        if (samePicture || !p.start) {
            m_havePicture = true;
            m_pictureTime = p.rtpTime;
            m_pictureLayer = p.layer;
            m_pictureId = p.pictureId;
            m_dropping = true;
            return Drop;
        }
        // The loss lay wholly before this picture, which is intact so far; startPicture() may
        // still drop it for its layer.
        m_dropping = false;
        return startPicture(p);
    }
    if (m_dropping) {
        if (!p.start || p.rtpTime == m_pictureTime) {
            return Drop;
        }
        m_dropping = false;
        return startPicture(p);
    }
    if (p.start && (!m_havePicture || p.rtpTime != m_pictureTime)) {
        return startPicture(p);
    }
    m_pictureComplete = p.marker;
    return passed();
}

RtcLayerSkip::Action RtcLayerSkip::startPicture(const Packet& p) {
    m_havePicture = true;
    m_pictureTime = p.rtpTime;
    m_pictureLayer = p.layer;
    m_pictureId = p.pictureId;
    m_pictureComplete = p.marker;
    if (p.layer == 0 && p.baseIndex >= 0) {
        m_lastBaseIndex = p.baseIndex;
    }
    // A key frame refers to nothing earlier, so it mends every layer.
    if (p.key) {
        m_brokenLayer = kNoLayer;
    } else if (p.layer >= m_brokenLayer) {
        // With layer 1 broken, a sync picture of layer 2 passes but layer 1 stays broken, so later
        // layer 2 pictures without sync are still dropped. Only a sync of the broken layer itself
        // clears the mark.
        if (p.sync && p.layer == m_brokenLayer) {
            m_brokenLayer = kNoLayer; // refers to the base alone, and what follows to it
        } else if (!p.sync) {
            // May refer to a picture left out.
            m_dropping = true;
            m_gapBehind = true;
            ++m_skipped;
            return Drop;
        }
    }
    return passed();
}

RtcLayerSkip::Action RtcLayerSkip::passed() {
    // Reading the flag clears it, so only the first packet passed after a gap reports it.
    const bool afterGap = m_gapBehind;
    m_gapBehind = false;
    return afterGap ? PassAfterGap : Pass;
}

RtcLayerSkip::Action RtcLayerSkip::escalate(const Packet& p) {
    ++m_awaited;
    m_brokenLayer = kNoLayer;
    m_dropping = false;
    m_gapBehind = true;
    // If the packet that reveals the loss itself begins a key frame, the stream restarts here and
    // nothing is requested.
    if (p.start && p.key) {
        return startPicture(p);
    }
    m_awaitingKey = true;
    return DropAndAskForKeyFrame;
}
