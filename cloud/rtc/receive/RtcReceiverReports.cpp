/*
 * Rewrites the RTCP that a receiving webrtcbin sends, so that feedback about a repaired stream
 * travels with that stream's report block in front, and sends retransmission requests of its own.
 * onPadAdded() keeps the RTCP pad of each session and probes it; rewrite() then strips, splits,
 * fills and reorders the packets passing there. Blocks seen on the way are remembered, so that a
 * packet without one can be given the last, aged to the present. requestNow() pushes through the
 * same pad, where a mark lets its packets by. Sessions, SSRC sets and blocks are shared under
 * m_mutex, which is released before a push.
 */
#include "cloud/rtc/receive/RtcReceiverReports.h"

#include <gst/gst.h>
#include <gst/rtp/gstrtcpbuffer.h>

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kBlock = 24;
// Names the mark packetAbout() puts on its buffers. A pushed packet passes the probe on its own
// pad; without the mark it would be rewritten there, and its NACK could be taken out by
// withoutNacks().
constexpr const char* kMadeHere = "dolmesk-own-rtcp";

} // namespace

// Has to come before rtpbin adds its RTCP pads, as those already there raise no signal. The
// handler holds this object as a bare pointer.
void RtcReceiverReports::watch(GstElement* webrtc) {
    GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
    if (!rtpbin) {
        return;
    }
    g_signal_connect(rtpbin, "pad-added", G_CALLBACK(&RtcReceiverReports::onPadAdded), this);
    gst_object_unref(rtpbin);
}

// Gives back the pad and session references that onPadAdded() took for each entry.
RtcReceiverReports::~RtcReceiverReports() {
    for (const Session& session : std::as_const(m_sessions)) {
        gst_object_unref(session.pad);
        g_object_unref(session.internal);
    }
}

// Asks for one packet again at once, without waiting for the session's next RTCP. Returns false
// for a session not yet known, an SSRC not set as repaired, a pad without a segment or a failed
// push. After a success rewrite() takes out the session's own NACKs for this SSRC, so further
// losses of the stream have to be asked for through here too.
bool RtcReceiverReports::requestNow(unsigned session, quint32 ssrc, quint16 seqnum) {
    Session known;
    QSet<quint32> repaired;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_sessions.constFind(session);
        if (it == m_sessions.cend() || !m_repaired.contains(ssrc)) {
            return false;
        }
        // References of our own keep pad and session alive once the lock is gone. It has to be
        // gone before the push, because blockFor() locks the same mutex.
        known.pad = GST_PAD(gst_object_ref(it->pad));
        known.internal = G_OBJECT(g_object_ref(it->internal));
        repaired = m_repaired;
    }
    // Not before the session's own first packet, which starts the stream downstream.
    GstEvent* started = gst_pad_get_sticky_event(known.pad, GST_EVENT_SEGMENT, 0);
    if (!started) {
        gst_object_unref(known.pad);
        g_object_unref(known.internal);
        return false;
    }
    gst_event_unref(started);
    guint sender = 0;
    g_object_get(known.internal, "internal-ssrc", &sender, nullptr);
    QByteArray nack(16, '\0');
    // A generic NACK: version 2 with the format in the low five bits, the packet type, then the
    // length in 32-bit words less one, here 16 / 4 - 1 = 3.
    nack[0] = char(0x80 | GST_RTCP_RTPFB_TYPE_NACK);
    nack[1] = char(GST_RTCP_TYPE_RTPFB);
    nack[3] = char(nack.size() / 4 - 1);
    GST_WRITE_UINT32_BE(nack.data() + 4, sender);
    GST_WRITE_UINT32_BE(nack.data() + 8, ssrc);
    GST_WRITE_UINT16_BE(nack.data() + 12, seqnum); // and none of the 16 after it
    const bool sent =
        gst_pad_push(known.pad, packetAbout(ssrc, sender, nack, nullptr, repaired)) == GST_FLOW_OK;
    gst_object_unref(known.pad);
    g_object_unref(known.internal);
    // Noted only after a push that worked: until then the session's own NACKs have to keep going
    // out, or the loss would not be asked for at all.
    if (sent) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_askedHere.insert(ssrc);
    }
    return sent;
}

// Adds to the SSRCs known; those given earlier stay.
void RtcReceiverReports::setRepairedSsrcs(const QSet<quint32>& repaired) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_repaired.unite(repaired);
}

// Called for each pad rtpbin adds; only a send_rtcp_src pad goes further, and its name gives the
// session number.
void RtcReceiverReports::onPadAdded(GstElement* rtpbin, GstPad* pad, void* data) {
    gchar* name = gst_pad_get_name(pad);
    unsigned session = 0;
    const bool rtcp = name && sscanf(name, "send_rtcp_src_%u", &session) == 1;
    g_free(name);
    if (!rtcp) {
        return;
    }
    GObject* internal = nullptr;
    // The signal hands over a reference, given back at the end of this block; the map entry takes
    // another of its own.
    g_signal_emit_by_name(rtpbin, "get-internal-session", session, &internal);
    auto* self = static_cast<RtcReceiverReports*>(data);
    if (internal) {
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            if (!self->m_sessions.contains(session)) {
                self->m_sessions.insert(session,
                                        {GST_PAD(gst_object_ref(pad)), G_OBJECT(g_object_ref(internal))});
            }
        }
        // Looked up first, since g_object_set() warns about a property the object does not have.
        // The interval is in nanoseconds, hence GST_MSECOND.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(internal), "rtcp-min-interval")) {
            g_object_set(internal, "rtcp-min-interval", guint64(kIntervalMs) * GST_MSECOND, nullptr);
        }
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(internal), "rtcp-fraction")) {
            g_object_set(internal, "rtcp-fraction", kRtcpFraction, nullptr);
        }
        g_object_unref(internal);
    }
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        +[](GstPad* pad, GstPadProbeInfo* info, gpointer self) -> GstPadProbeReturn {
            if (madeHere(GST_PAD_PROBE_INFO_BUFFER(info))) {
                return GST_PAD_PROBE_OK;
            }
            // reorder() writes into the bytes in place, so the buffer must not be shared. This may
            // return a copy, after which the old pointer is no longer ours.
            GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
            std::vector<GstBuffer*> extra;
            bool drop = false;
            // rewrite() may return another buffer and have released the one it got, so the info
            // has to hold the result, also for a drop: GStreamer then releases what it finds
            // there.
            GST_PAD_PROBE_INFO_DATA(info) =
                static_cast<RtcReceiverReports*>(self)->rewrite(buffer, &extra, &drop);
            // These leave before the packet they were split from, which goes on only when the
            // probe returns. Each push takes over its buffer.
            for (GstBuffer* own : extra) {
                gst_pad_push(pad, own);
            }
            return drop ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        },
        data, nullptr);
}

// Takes buffer and returns the one to send in its place. The order of steps matters: blocks are
// remembered before their delays change, NACKs already asked for here go before the subjects are
// listed, other streams' feedback is split off before the lead gets its block, and reorder() comes
// last, when that block is there to be moved. Without extra nothing is split off.
GstBuffer* RtcReceiverReports::rewrite(GstBuffer* buffer, std::vector<GstBuffer*>* extra, bool* drop) {
    QSet<quint32> repaired;
    QSet<quint32> askedHere;
    {
        // Copied, so that the mutex is free for remember() and blockFor(), which lock it
        // themselves.
        std::lock_guard<std::mutex> lock(m_mutex);
        repaired = m_repaired;
        askedHere = m_askedHere;
    }
    remember(buffer, repaired);
    if (drop) {
        *drop = false;
    }
    bool removed = false;
    buffer = withoutNacks(buffer, askedHere, &removed);
    // A packet that existed only to carry the removed NACK is dropped. One that was empty from the
    // start still goes out.
    if (removed && saysNothing(buffer)) {
        if (drop) {
            *drop = true;
        }
        return buffer;
    }
    const QList<quint32> subjects = feedbackSubjects(buffer, repaired);
    const quint32 lead = subjects.value(0);
    // Only one block can be in front. With feedback about A, B and A again, both of A's stay here
    // and B's moves to a packet of its own, led by B's block.
    if (extra && subjects.size() > 1) {
        QList<std::pair<quint32, QByteArray>> taken;
        buffer = takeFeedback(buffer, repaired, lead, &taken);
        GstMapInfo map;
        quint32 sender = 0;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // The sender's SSRC follows the first packet's header; the split-off packets speak for
            // the same sender.
            sender = map.size >= 8 ? GST_READ_UINT32_BE(map.data + 4) : 0;
            gst_buffer_unmap(buffer, &map);
        }
        for (const auto& [subject, packets] : std::as_const(taken)) {
            extra->push_back(packetAbout(subject, sender, packets, buffer, repaired));
        }
    }
    // withBlock() adds the block only to a receiver report that has none; otherwise reorder()
    // looks for the lead among the blocks present.
    if (lead) {
        buffer = withBlock(buffer, blockFor(lead));
    }
    // The turn moves on only after a packet with a repaired block, so reports without one do not
    // use up a stream's turn.
    if (reorder(buffer, repaired, m_rotation.load(), lead)) {
        m_rotation.fetch_add(1);
    }
    return buffer;
}

// A receiver report from sender with subject's block, then feedback; timed as like (if any), and
// marked.
GstBuffer* RtcReceiverReports::packetAbout(quint32 subject, quint32 sender, const QByteArray& feedback,
                                           GstBuffer* like, const QSet<quint32>& repaired) {
    // An empty receiver report: version 2, no blocks, length 8 / 4 - 1 = 1. That is the form
    // withBlock() fills.
    QByteArray bytes(8, '\0');
    bytes[0] = char(0x80);
    bytes[1] = char(GST_RTCP_TYPE_RR);
    bytes[3] = 1;
    GST_WRITE_UINT32_BE(bytes.data() + 4, sender);
    bytes += feedback;
    GstBuffer* own = gst_buffer_new_memdup(bytes.constData(), gsize(bytes.size()));
    if (like) {
        gst_buffer_copy_into(own, like, GST_BUFFER_COPY_TIMESTAMPS, 0, size_t(-1));
    }
    own = withBlock(own, blockFor(subject));
    // With a single block there is nothing to sort; this call is for the delay correction
    // reorder() makes on the leading block.
    reorder(own, repaired, 0, subject);
    gst_mini_object_set_qdata(GST_MINI_OBJECT_CAST(own), g_quark_from_static_string(kMadeHere),
                              GINT_TO_POINTER(1), nullptr);
    return own;
}

bool RtcReceiverReports::madeHere(GstBuffer* buffer) {
    return gst_mini_object_get_qdata(GST_MINI_OBJECT_CAST(buffer), g_quark_from_static_string(kMadeHere)) !=
           nullptr;
}

// The last block sent about ssrc, its delay brought up to now. If none was remembered, a block
// naming the SSRC and otherwise zero takes its place, so that the packet still leads with the
// right stream.
QByteArray RtcReceiverReports::blockFor(quint32 ssrc) {
    Reported last;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        last = m_reported.value(ssrc);
    }
    QByteArray block = aged(last.block, g_get_monotonic_time() - last.atUs);
    if (block.isEmpty()) {
        block = QByteArray(int(kBlock), '\0');
        GST_WRITE_UINT32_BE(block.data(), ssrc);
    }
    return block;
}

namespace {

// Where the report blocks of the leading receiver or sender report start; 0 when the RTCP does not
// start with one.
size_t blocksStart(const guint8* data, size_t size) {
    const guint8 type = size >= 8 ? data[1] : 0;
    // Header and sender SSRC take 8 bytes; a sender report has 20 bytes of sender information
    // before its blocks.
    return type == GST_RTCP_TYPE_RR ? 8 : type == GST_RTCP_TYPE_SR && size >= 28 ? 28 : 0;
}

} // namespace

// The blocks of a regular report, kept as they were sent (before reorder changes a delay).
void RtcReceiverReports::remember(GstBuffer* buffer, const QSet<quint32>& repaired) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return;
    }
    const size_t start = blocksStart(map.data, map.size);
    const size_t count = start ? (map.data[0] & 0x1f) : 0;
    const qint64 now = g_get_monotonic_time();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stops at the last whole block, even if the count in the header promises more.
        for (size_t i = 0; i < count && start + (i + 1) * kBlock <= map.size; ++i) {
            const guint8* block = map.data + start + i * kBlock;
            const quint32 ssrc = GST_READ_UINT32_BE(block);
            if (repaired.contains(ssrc)) {
                // Only the newest block of an SSRC is kept, with the time from which blockFor()
                // ages it.
                m_reported[ssrc] = {QByteArray(reinterpret_cast<const char*>(block), kBlock), now};
            }
        }
    }
    gst_buffer_unmap(buffer, &map);
}

namespace {

enum class Feedback { None, Nack, KeyFrame };

// What an RTCP packet (length bytes) asks for and about which SSRC.
Feedback feedbackOf(const guint8* packet, size_t length, quint32* subject) {
    constexpr guint8 kNack = 1;
    constexpr guint8 kPli = 1;
    constexpr guint8 kFir = 4;
    // In feedback the low five bits are the format, not a count. Its meaning depends on the packet
    // type: 1 is a NACK under RTPFB but a picture loss indication under PSFB, so both are tested.
    const guint8 format = packet[0] & 0x1f;
    if (length >= 12 && packet[1] == GST_RTCP_TYPE_RTPFB && format == kNack) {
        *subject = GST_READ_UINT32_BE(packet + 8);
        return Feedback::Nack;
    }
    if (length >= 12 && packet[1] == GST_RTCP_TYPE_PSFB && format == kPli) {
        *subject = GST_READ_UINT32_BE(packet + 8);
        return Feedback::KeyFrame;
    }
    // A full intra request names its stream in its entry, not in the media SSRC field, so 12 bytes
    // of header and 8 of entry have to be there.
    if (length >= 20 && packet[1] == GST_RTCP_TYPE_PSFB && format == kFir) {
        *subject = GST_READ_UINT32_BE(packet + 12); // the first FCI entry's SSRC
        return Feedback::KeyFrame;
    }
    return Feedback::None;
}

// A buffer of bytes in place of buffer, flagged and timed as it was. Takes buffer.
GstBuffer* replaced(GstBuffer* buffer, const QByteArray& bytes) {
    GstBuffer* other = gst_buffer_new_memdup(bytes.constData(), gsize(bytes.size()));
    gst_buffer_copy_into(
        other, buffer, GstBufferCopyFlags(GST_BUFFER_COPY_FLAGS | GST_BUFFER_COPY_TIMESTAMPS), 0, size_t(-1));
    gst_buffer_unref(buffer);
    return other;
}

// Calls visit(offset, length) for each packet of the compound RTCP in map, as far as it is whole.
template <typename Visit> void forEachPacket(const GstMapInfo& map, Visit visit) {
    for (size_t at = 0; at + 4 <= map.size;) {
        // The field counts 32-bit words less one: 7 means (7 + 1) * 4 = 32 bytes. Even a 0 gives
        // 4, so the walk moves on each time.
        const size_t length = (size_t(GST_READ_UINT16_BE(map.data + at + 2)) + 1) * 4;
        if (at + length > map.size) {
            break;
        }
        visit(at, length);
        at += length;
    }
}

} // namespace

// The first repaired SSRC that a key frame is asked for; 0 when there is none or the buffer cannot
// be mapped. The walk cannot be broken off, so later requests are passed over once one is found.
quint32 RtcReceiverReports::keyFrameRequestSubject(GstBuffer* buffer, const QSet<quint32>& repaired) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return 0;
    }
    quint32 first = 0;
    forEachPacket(map, [&](size_t at, size_t length) {
        quint32 subject = 0;
        if (!first && feedbackOf(map.data + at, length, &subject) == Feedback::KeyFrame &&
            repaired.contains(subject)) {
            first = subject;
        }
    });
    gst_buffer_unmap(buffer, &map);
    return first;
}

// Each repaired SSRC once, in the order of the packet, as rewrite() makes the first one the lead.
// Feedback about other SSRCs is not listed.
QList<quint32> RtcReceiverReports::feedbackSubjects(GstBuffer* buffer, const QSet<quint32>& repaired) {
    GstMapInfo map;
    QList<quint32> subjects;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return subjects;
    }
    forEachPacket(map, [&](size_t at, size_t length) {
        quint32 subject = 0;
        if (feedbackOf(map.data + at, length, &subject) != Feedback::None && repaired.contains(subject) &&
            !subjects.contains(subject)) {
            subjects.append(subject);
        }
    });
    gst_buffer_unmap(buffer, &map);
    return subjects;
}

// Takes buffer and returns it, or a new one without the feedback about repaired SSRCs other than
// keep. What is taken out is gathered by SSRC, so that several requests about one stream share a
// packet. Reports, other packet types and feedback about SSRCs not repaired stay where they are.
GstBuffer* RtcReceiverReports::takeFeedback(GstBuffer* buffer, const QSet<quint32>& repaired, quint32 keep,
                                            QList<std::pair<quint32, QByteArray>>* taken) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return buffer;
    }
    QByteArray kept;
    bool changed = false;
    forEachPacket(map, [&](size_t at, size_t length) {
        const QByteArray packet(reinterpret_cast<const char*>(map.data + at), qsizetype(length));
        quint32 subject = 0;
        if (feedbackOf(map.data + at, length, &subject) == Feedback::None || !repaired.contains(subject) ||
            subject == keep) {
            kept += packet;
            return;
        }
        changed = true;
        const auto same =
            std::find_if(taken->begin(), taken->end(), [&](const auto& t) { return t.first == subject; });
        if (same != taken->end()) {
            same->second += packet;
        } else {
            taken->append({subject, packet});
        }
    });
    gst_buffer_unmap(buffer, &map);
    if (!changed) {
        return buffer;
    }
    return replaced(buffer, kept);
}

// Takes buffer. Only NACKs go; key frame requests about the same SSRCs stay, since requestNow()
// does not send those.
GstBuffer* RtcReceiverReports::withoutNacks(GstBuffer* buffer, const QSet<quint32>& about, bool* removed) {
    *removed = false;
    GstMapInfo map;
    if (about.isEmpty() || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return buffer;
    }
    QByteArray kept;
    forEachPacket(map, [&](size_t at, size_t length) {
        quint32 subject = 0;
        if (feedbackOf(map.data + at, length, &subject) == Feedback::Nack && about.contains(subject)) {
            *removed = true;
            return;
        }
        kept.append(reinterpret_cast<const char*>(map.data + at), qsizetype(length));
    });
    gst_buffer_unmap(buffer, &map);
    if (!*removed) {
        return buffer;
    }
    return replaced(buffer, kept);
}

// True when nothing but receiver reports without blocks and SDES is left. Other feedback, a sender
// report or a BYE makes it false, and so does a buffer that cannot be mapped, which is then sent
// rather than lost.
bool RtcReceiverReports::saysNothing(GstBuffer* buffer) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return false;
    }
    bool nothing = true;
    forEachPacket(map, [&](size_t at, size_t) {
        const guint8* packet = map.data + at;
        const bool emptyReport = packet[1] == GST_RTCP_TYPE_RR && (packet[0] & 0x1f) == 0;
        nothing = nothing && (emptyReport || packet[1] == GST_RTCP_TYPE_SDES);
    });
    gst_buffer_unmap(buffer, &map);
    return nothing;
}

// Takes buffer. Grows it only if it starts with a receiver report without blocks; a sender report,
// a report that has blocks or a block of the wrong size gives it back as it was.
GstBuffer* RtcReceiverReports::withBlock(GstBuffer* buffer, const QByteArray& block) {
    GstMapInfo map;
    if (block.size() != int(kBlock) || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return buffer;
    }
    const bool empty = map.size >= 8 && map.data[1] == GST_RTCP_TYPE_RR && (map.data[0] & 0x1f) == 0;
    if (!empty) {
        gst_buffer_unmap(buffer, &map);
        return buffer;
    }
    const size_t size = map.size + kBlock;
    // From g_malloc(), because gst_buffer_new_wrapped() takes the memory over and releases it with
    // g_free().
    auto* data = static_cast<guint8*>(g_malloc(size));
    std::copy(map.data, map.data + 8, data);
    // The block goes in right after the sender's SSRC; the packets behind the report only move
    // back by its size.
    std::copy(block.constBegin(), block.constEnd(), data + 8);
    std::copy(map.data + 8, map.data + map.size, data + 8 + kBlock);
    gst_buffer_unmap(buffer, &map);
    // Version and padding bits stay and the count becomes 1. The length grows by 24 / 4 = 6 words,
    // from 1 to 7 for a bare report.
    data[0] = guint8((data[0] & 0xe0) | 1);
    GST_WRITE_UINT16_BE(data + 2, guint16(GST_READ_UINT16_BE(data + 2) + kBlock / 4));
    GstBuffer* grown = gst_buffer_new_wrapped(data, size);
    gst_buffer_copy_into(
        grown, buffer, GstBufferCopyFlags(GST_BUFFER_COPY_FLAGS | GST_BUFFER_COPY_TIMESTAMPS), 0, size_t(-1));
    gst_buffer_unref(buffer);
    return grown;
}

// Adds the time a block was kept to its delay since the last sender report, counted in 1/65536 s:
// 500000 us add 32768. Without it the round trip worked out from the block would be too long by
// that time.
QByteArray RtcReceiverReports::aged(const QByteArray& block, qint64 elapsedUs) {
    QByteArray aged = block;
    if (aged.size() != int(kBlock)) {
        return aged;
    }
    auto* bytes = reinterpret_cast<guint8*>(aged.data());
    if (GST_READ_UINT32_BE(bytes + 16) != 0) { // a sender report was received
        // Added in 64 bits and capped, since a wrap would turn a very long delay into a short one.
        const quint64 delay =
            GST_READ_UINT32_BE(bytes + 20) + quint64(qMax<qint64>(0, elapsedUs)) * 65536 / 1000000;
        GST_WRITE_UINT32_BE(bytes + 20, guint32(qMin<quint64>(delay, 0xffffffffu)));
    }
    return aged;
}

// gst_rtcp_packet_set_rb is not implemented in this GStreamer: the 24-byte blocks of the first
// packet (a receiver or sender report) are moved as they are.
bool RtcReceiverReports::reorder(GstBuffer* buffer, const QSet<quint32>& repaired, unsigned rotation,
                                 quint32 lead) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) {
        return false;
    }
    constexpr guint32 kMillisecondOfDlsr = 66; // in 1/65536 s
    const size_t start = blocksStart(map.data, map.size);
    const size_t count = start ? (map.data[0] & 0x1f) : 0;
    size_t repairedCount = 0;
    // Blocks are touched only if all that the header counts are in the buffer.
    if (start && start + count * kBlock <= map.size) {
        std::vector<std::vector<guint8>> blocks;
        for (size_t i = 0; i < count; ++i) {
            blocks.emplace_back(map.data + start + i * kBlock, map.data + start + (i + 1) * kBlock);
        }
        const auto isRepaired = [&](const std::vector<guint8>& b) {
            return repaired.contains(GST_READ_UINT32_BE(b.data()));
        };
        std::vector<std::vector<guint8>> ordered;
        std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(ordered), isRepaired);
        repairedCount = ordered.size();
        const auto asked = std::find_if(ordered.begin(), ordered.end(), [&](const std::vector<guint8>& b) {
            return lead && GST_READ_UINT32_BE(b.data()) == lead;
        });
        // The lead's block comes to the front if present; otherwise the turn decides. A, B, C with
        // rotation 4 start at 4 % 3 = 1 and become B, C, A. The test for 0 keeps the modulo from
        // dividing by zero.
        std::rotate(ordered.begin(),
                    asked != ordered.end() ? asked
                                           : ordered.begin() + (repairedCount ? rotation % repairedCount : 0),
                    ordered.end());
        std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(ordered),
                     [&](const std::vector<guint8>& b) { return !isRepaired(b); });
        // Without a repaired block nothing is written back and the report keeps its order.
        for (size_t i = 0; repairedCount > 0 && i < ordered.size(); ++i) {
            std::copy(ordered[i].begin(), ordered[i].end(), map.data + start + i * kBlock);
        }
        // The leading block's delay since the last sender report, less a millisecond: the server
        // takes a round trip it measures as 0 ms (under a millisecond, as on one machine) for none
        // measured yet, and then keeps no packets for retransmission at all.
        guint8* delay = map.data + start + 20;
        // A repaired block means there is at least one, so the field lies inside the buffer;
        // otherwise it is not read.
        const guint32 dlsr = repairedCount ? GST_READ_UINT32_BE(delay) : 0;
        // 65536 becomes 65470. A delay of 66 or less stays, as it would reach zero or wrap, and so
        // does the 0 of a stream without a sender report.
        if (dlsr > kMillisecondOfDlsr) {
            GST_WRITE_UINT32_BE(delay, dlsr - kMillisecondOfDlsr);
        }
    }
    gst_buffer_unmap(buffer, &map);
    return repairedCount > 0;
}
