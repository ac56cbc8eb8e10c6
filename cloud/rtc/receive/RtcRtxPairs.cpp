#include "cloud/rtc/receive/RtcRtxPairs.h"

#include <gst/gst.h>

#include <QStringList>

RtcRtxPairs::~RtcRtxPairs() {
    if (m_receiver) {
        gst_object_unref(m_receiver);
    }
}

void RtcRtxPairs::watch(GstElement* webrtc) {
    g_signal_connect(webrtc, "deep-element-added", G_CALLBACK(&RtcRtxPairs::onElementAdded), this);
}

// The RTX receiver comes in a bin of its own (with the RED decoder), made before it is added.
void RtcRtxPairs::onElementAdded(GstElement*, GstElement*, GstElement* element, void* self) {
    if (!GST_IS_BIN(element)) {
        return;
    }
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* child = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(child);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "rtprtxreceive") == 0) {
            static_cast<RtcRtxPairs*>(self)->found(child);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

void RtcRtxPairs::found(GstElement* receiver) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_receiver) {
        gst_object_unref(m_receiver);
    }
    m_receiver = GST_ELEMENT(gst_object_ref(receiver));
    apply(m_receiver, m_pairs);
}

void RtcRtxPairs::setPairs(const QHash<quint32, quint32>& retransmissionOf) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pairs = retransmissionOf;
    if (m_receiver) {
        apply(m_receiver, m_pairs);
    }
}

QHash<quint32, quint32> RtcRtxPairs::fidGroups(const QString& sdp) {
    QHash<quint32, quint32> pairs;
    const QString prefix = QStringLiteral("a=ssrc-group:FID ");
    for (const QString& line : sdp.split(QStringLiteral("\r\n"))) {
        if (!line.startsWith(prefix)) {
            continue;
        }
        const QStringList ssrcs = line.mid(prefix.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool streamOk = false;
        bool rtxOk = false;
        const quint32 stream = ssrcs.value(0).toUInt(&streamOk);
        const quint32 rtx = ssrcs.value(1).toUInt(&rtxOk);
        if (ssrcs.size() == 2 && streamOk && rtxOk && stream != rtx) {
            pairs.insert(stream, rtx);
        }
    }
    return pairs;
}

// The receiver reads its map field by field, each name an SSRC and its value the one paired with it
// (it keeps them from the value to the name).
void RtcRtxPairs::apply(GstElement* receiver, const QHash<quint32, quint32>& retransmissionOf) {
    if (retransmissionOf.isEmpty()) {
        return; // no retransmissions offered: nothing to pair, nothing to forget
    }
    GstStructure* map = gst_structure_new_empty("application/x-rtp-ssrc-map");
    for (auto it = retransmissionOf.cbegin(); it != retransmissionOf.cend(); ++it) {
        gst_structure_set(map, QByteArray::number(it.key()).constData(), G_TYPE_UINT, it.value(), nullptr);
        gst_structure_set(map, QByteArray::number(it.value()).constData(), G_TYPE_UINT, it.key(), nullptr);
    }
    g_object_set(receiver, "ssrc-map", map, nullptr);
    gst_structure_free(map);
}
