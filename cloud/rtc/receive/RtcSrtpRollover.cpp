#include "cloud/rtc/receive/RtcSrtpRollover.h"

#include "cloud/rtc/RtcLogFiles.h"

#include <QString>

namespace {

bool isDecoder(GstElement* element) {
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory && g_strcmp0(GST_OBJECT_NAME(factory), "srtpdec") == 0;
}

} // namespace

RtcSrtpRollover::~RtcSrtpRollover() {
    if (m_webrtc) {
        g_signal_handler_disconnect(m_webrtc, m_added);
        gst_object_unref(m_webrtc);
    }
    for (const auto& d : m_decoders) {
        gst_pad_remove_probe(d->in, d->inProbe);
        gst_pad_remove_probe(d->out, d->outProbe);
        gst_object_unref(d->in);
        gst_object_unref(d->out);
        if (d->handler) {
            g_signal_handler_disconnect(d->element, d->handler);
            for (gulong provider : std::as_const(d->providers)) {
                g_signal_handler_unblock(d->element, provider);
            }
        }
        gst_object_unref(d->element);
    }
}

void RtcSrtpRollover::watch(GstElement* webrtc) {
    m_webrtc = GST_ELEMENT(gst_object_ref(webrtc));
    m_added =
        g_signal_connect(webrtc, "deep-element-added", G_CALLBACK(&RtcSrtpRollover::onElementAdded), this);
}

// Adding a bin announces every element inside it too: the decoder comes inside a transport's bins.
void RtcSrtpRollover::onElementAdded(GstElement*, GstElement*, GstElement* element, gpointer self) {
    if (isDecoder(element)) {
        static_cast<RtcSrtpRollover*>(self)->attach(element);
    }
}

void RtcSrtpRollover::attach(GstElement* decoder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& d : m_decoders) {
        if (d->element == decoder) {
            return;
        }
    }
    auto d = std::make_unique<Decoder>();
    d->owner = this;
    d->element = GST_ELEMENT(gst_object_ref(decoder));
    d->in = gst_element_get_static_pad(decoder, "rtp_sink");
    d->out = gst_element_get_static_pad(decoder, "rtp_src");
    if (!d->in || !d->out) {
        RtcLogFiles::warning(QStringLiteral("srtp: a decoder without RTP pads; not watched"));
        if (d->in) {
            gst_object_unref(d->in);
        }
        if (d->out) {
            gst_object_unref(d->out);
        }
        gst_object_unref(d->element);
        return;
    }
    // The decoder takes packets one at a time and hands each on before it takes the next (a packet
    // counts as failed until it comes out); buffer lists are not counted.
    d->inProbe =
        gst_pad_add_probe(d->in, GST_PAD_PROBE_TYPE_BUFFER, &RtcSrtpRollover::onArriving, d.get(), nullptr);
    d->outProbe =
        gst_pad_add_probe(d->out, GST_PAD_PROBE_TYPE_BUFFER, &RtcSrtpRollover::onDecrypted, d.get(), nullptr);
    m_decoders.push_back(std::move(d));
}

int RtcSrtpRollover::resets() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resets;
}

// As the decoder tells RTP from RTCP: payload types 64 to 80 are RTCP's packet types.
bool RtcSrtpRollover::rtpSsrc(GstBuffer* buffer, unsigned* ssrc) {
    guint8 header[12];
    if (gst_buffer_extract(buffer, 0, header, sizeof(header)) != sizeof(header) || (header[0] >> 6) != 2) {
        return false;
    }
    const int type = header[1] & 0x7f;
    if (type >= 64 && type <= 80) {
        return false;
    }
    *ssrc =
        (unsigned(header[8]) << 24) | (unsigned(header[9]) << 16) | (unsigned(header[10]) << 8) | header[11];
    return true;
}

GstPadProbeReturn RtcSrtpRollover::onArriving(GstPad*, GstPadProbeInfo* info, gpointer decoder) {
    auto* d = static_cast<Decoder*>(decoder);
    unsigned ssrc = 0;
    if (rtpSsrc(GST_PAD_PROBE_INFO_BUFFER(info), &ssrc)) {
        d->owner->arriving(d, ssrc);
    }
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn RtcSrtpRollover::onDecrypted(GstPad*, GstPadProbeInfo* info, gpointer decoder) {
    auto* d = static_cast<Decoder*>(decoder);
    unsigned ssrc = 0;
    if (rtpSsrc(GST_PAD_PROBE_INFO_BUFFER(info), &ssrc)) {
        d->owner->decrypted(d, ssrc);
    }
    return GST_PAD_PROBE_OK;
}

bool RtcSrtpRollover::currentRollover(GstElement* element, unsigned ssrc, unsigned* count) {
    GstStructure* stats = nullptr;
    g_object_get(element, "stats", &stats, nullptr);
    if (!stats) {
        return false;
    }
    bool found = false;
    const GValue* streams = gst_structure_get_value(stats, "streams");
    for (guint i = 0; streams && GST_VALUE_HOLDS_ARRAY(streams) && i < gst_value_array_get_size(streams);
         ++i) {
        const GValue* v = gst_value_array_get_value(streams, i);
        const GstStructure* s = GST_VALUE_HOLDS_STRUCTURE(v) ? gst_value_get_structure(v) : nullptr;
        guint streamSsrc = 0;
        guint roc = 0;
        if (s && gst_structure_get_uint(s, "ssrc", &streamSsrc) && streamSsrc == ssrc &&
            gst_structure_get_uint(s, "roc", &roc)) {
            *count = roc;
            found = true;
            break;
        }
    }
    gst_structure_free(stats);
    return found;
}

// On the streaming thread, before the decoder takes the packet (and its lock).
void RtcSrtpRollover::arriving(Decoder* d, unsigned ssrc) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Stream& s = d->streams[ssrc];
        if (s.settled) {
            return;
        }
        // This packet counts as failed until it comes out.
        const bool stuck = s.failedInRow >= kFailedInRow;
        s.failedInRow = stuck ? 1 : s.failedInRow + 1;
        if (!stuck) {
            return;
        }
    }
    unsigned count = 0;
    if (!currentRollover(d->element, ssrc, &count)) {
        return; // no key yet: the packets were dropped for want of one
    }
    unsigned next = 0;
    int tries = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Stream& s = d->streams[ssrc];
        if (s.tries == 0) {
            s.base = count;
        }
        tries = ++s.tries;
        next = tries < kTries ? s.base + unsigned(tries) : s.base;
        s.settled = tries >= kTries;
        s.given = next;
        d->rollover.insert(ssrc, next);
        takeOverKeys(d);
        ++m_resets;
    }
    RtcLogFiles::warning(
        QStringLiteral("srtp: the last %1 packets of SSRC %2 failed to decrypt; set up again with "
                       "rollover count %3 (%4 of %5)")
            .arg(kFailedInRow)
            .arg(ssrc)
            .arg(next)
            .arg(tries)
            .arg(kTries));
    // The packet on its way in finds no stream and asks for the key again (onRequestKey). The
    // decoder's own handler of the signal leaves the locking to the caller.
    GST_OBJECT_LOCK(d->element);
    g_signal_emit_by_name(d->element, "remove-key", guint(ssrc));
    GST_OBJECT_UNLOCK(d->element);
}

void RtcSrtpRollover::decrypted(Decoder* d, unsigned ssrc) {
    unsigned count = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Stream& s = d->streams[ssrc];
        s.failedInRow = 0;
        if (s.tries == 0 || s.settled) {
            return;
        }
        count = s.given;
        s.tries = 0; // mended: a later run of failures starts over from the count it has then
    }
    RtcLogFiles::info(
        QStringLiteral("srtp: SSRC %1 decrypts again with rollover count %2").arg(ssrc).arg(count));
}

void RtcSrtpRollover::takeOverKeys(Decoder* d) {
    if (d->handler) {
        return;
    }
    const guint signal = g_signal_lookup("request-key", G_OBJECT_TYPE(d->element));
    for (;;) {
        const gulong provider =
            g_signal_handler_find(d->element, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED),
                                  signal, 0, nullptr, nullptr, nullptr);
        if (!provider) {
            break;
        }
        g_signal_handler_block(d->element, provider);
        d->providers.append(provider);
    }
    d->handler = g_signal_connect(d->element, "request-key", G_CALLBACK(&RtcSrtpRollover::onRequestKey), d);
}

// Called by the decoder with its lock held: asks its own provider (for that call alone unblocked), and
// adds the rollover count set for the stream.
GstCaps* RtcSrtpRollover::onRequestKey(GstElement* element, guint ssrc, gpointer decoder) {
    auto* d = static_cast<Decoder*>(decoder);
    GstCaps* caps = nullptr;
    g_signal_handler_block(element, d->handler);
    for (gulong provider : std::as_const(d->providers)) {
        g_signal_handler_unblock(element, provider);
    }
    g_signal_emit_by_name(element, "request-key", ssrc, &caps);
    for (gulong provider : std::as_const(d->providers)) {
        g_signal_handler_block(element, provider);
    }
    g_signal_handler_unblock(element, d->handler);
    if (!caps) {
        return nullptr; // no key yet: the count waits for it
    }
    std::lock_guard<std::mutex> lock(d->owner->m_mutex);
    const auto it = d->rollover.constFind(ssrc);
    if (it != d->rollover.constEnd()) {
        caps = gst_caps_make_writable(caps);
        gst_caps_set_simple(caps, "roc", G_TYPE_UINT, guint(it.value()), nullptr);
        d->rollover.erase(it);
    }
    return caps;
}
