/*
 * Decodes one incoming RTP stream in a bin that make() builds from a text description and links to
 * the given pad. Packets pass probes on the bin's input pad, which stamp, count and filter them,
 * then the depayloader and decoder; the app sink's callbacks hand the result to the hooks. Key
 * frame requests travel the other way through onUpstreamEvent, which holds back those that come
 * too often unless they are marked as gated. Packets and decoded pictures are handled on different
 * threads, so the byte count between them is atomic.
 */
#include "cloud/rtc/receive/RtcDecodeBranch.h"

#include "cloud/rtc/RtcLogFiles.h"

#include <QDateTime>
#include <gst/app/gstappsink.h>
#include <gst/rtp/gstrtpbuffer.h>
#include <gst/video/video.h>

#include <algorithm>

namespace {

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

constexpr qint64 kVideoClockRate = 90000;

// Marks the key frame requests that passed a stream's gate already.
constexpr const char* kGatedField = "dolmesk-gated";

// A decoded picture handed on without a copy: the image keeps the sample mapped until it goes.
struct MappedSample {
    GstSample* sample;
    // Borrowed from the sample, without a reference of its own.
    GstBuffer* buffer;
    GstMapInfo map;
};

// Runs when the last copy of the image goes, on whichever thread that happens. The buffer is
// unmapped first, since the sample's reference is what keeps it alive.
void releaseSample(void* data) {
    auto* mapped = static_cast<MappedSample*>(data);
    gst_buffer_unmap(mapped->buffer, &mapped->map);
    gst_sample_unref(mapped->sample);
    delete mapped;
}

// An empty result means the stream is not decoded. Any video encoding other than H264 is taken as
// VP8.
QString descriptionOf(const QString& media, const QString& encoding) {
    if (media == QLatin1String("video")) {
        // Decoders ask for a key frame themselves after a loss; no leaky queue before the
        // depayloader, or the key frame asked for at the start loses its first packet. The pictures
        // are shown in their turn after a hold (RtcPlayout): a burst of them let go after a repair
        // must not be thinned on the way.
        const QString sync =
            QStringLiteral("automatic-request-sync-points=true discard-corrupted-frames=true "
                           "min-force-key-unit-interval=300000000");
        // Both strings end inside the decoder element, so that the properties in sync are appended
        // to it.
        const QString decode =
            encoding == QLatin1String("H264")
                ? QStringLiteral("rtph264depay request-keyframe=true ! avdec_h264 max-threads=1 ")
                : QStringLiteral("rtpvp8depay request-keyframe=true ! vp8dec threads=1 ");
        // The queue gives conversion a thread of its own and, when full, drops its oldest picture.
        // The sink must not wait for the clock (sync=false): the stamps of onPacketTime start an
        // hour in and do not follow the pipeline's time.
        return decode + sync +
               QStringLiteral(
                   " ! queue max-size-buffers=30 leaky=downstream ! videoconvert ! "
                   "video/x-raw,format=BGRx ! appsink name=sink max-buffers=30 drop=true sync=false");
    }
    if (media == QLatin1String("audio") && encoding == QLatin1String("OPUS")) {
        // A lost packet is rebuilt from the in-band FEC of the one after it, or concealed.
        return QStringLiteral("rtpopusdepay ! opusdec plc=true use-inband-fec=true ! audioconvert ! "
                              "audioresample ! "
                              "audio/x-raw,format=S16LE,rate=16000,channels=1,layout=interleaved ! "
                              "appsink name=sink max-buffers=50 drop=true sync=false");
    }
    return {};
}

} // namespace

// Returns null only when GStreamer cannot build the bin. A stream that is not decoded still gets a
// branch, ending in a fakesink, so that its pad is linked and its packets have somewhere to go.
std::unique_ptr<RtcDecodeBranch> RtcDecodeBranch::make(GstElement* pipeline, GstPad* pad, const QString& mid,
                                                       const QString& media, const QString& encoding,
                                                       Hooks hooks) {
    QString description = descriptionOf(media, encoding);
    if (description.isEmpty()) {
        RtcLogFiles::warning(
            QStringLiteral("subscriber: stream %1 of %2 %3 is not decoded").arg(mid, media, encoding));
        description = QStringLiteral("fakesink");
    }
    GError* error = nullptr;
    // TRUE gives the bin a ghost pad for the unlinked input of its first element; it is fetched as
    // "sink" below.
    GstElement* bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
        RtcLogFiles::warning(QStringLiteral("subscriber: no decoder for %1: %2")
                                 .arg(encoding, QString::fromUtf8(error ? error->message : "")));
        g_clear_error(&error);
        return nullptr;
    }
    std::unique_ptr<RtcDecodeBranch> branch(new RtcDecodeBranch);
    // The callbacks and probes keep this bare pointer and are not removed by the destructor, so
    // the branch must live until the pipeline no longer runs.
    RtcDecodeBranch* b = branch.get();
    b->m_mid = mid;
    b->m_video = media == QLatin1String("video");
    b->m_hooks = std::move(hooks);
    b->m_addedMs = nowMs();
    // Finds nothing in the fakesink case, as that element is not given this name.
    if (GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "sink")) {
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = reinterpret_cast<GstFlowReturn (*)(GstAppSink*, gpointer)>(
            b->m_video ? &RtcDecodeBranch::onVideoSample : &RtcDecodeBranch::onAudioSample);
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, b, nullptr);
        gst_object_unref(sink);
    }
    // The pipeline takes ownership of the bin. The bin is brought to the pipeline's state before
    // it is linked, since an element that is not started refuses packets.
    gst_bin_add(GST_BIN(pipeline), bin);
    gst_element_sync_state_with_parent(bin);
    GstPad* input = gst_element_get_static_pad(bin, "sink");
    const auto probe = [input, b](GstPadProbeType type, int (*callback)(GstPad*, GstPadProbeInfo*, void*)) {
        gst_pad_add_probe(input, type, reinterpret_cast<GstPadProbeCallback>(callback), b, nullptr);
    };
    // Probes run in the order they are added, and a packet one of them drops does not reach the
    // next. So the byte count includes packets left out later, and the layer filter sees a packet
    // the tap dropped as lost.
    if (b->m_video) {
        probe(GST_PAD_PROBE_TYPE_BUFFER, &RtcDecodeBranch::onPacketTime);
    }
    probe(GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
          &RtcDecodeBranch::onBytes);
    if (b->m_video) {
        probe(GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, &RtcDecodeBranch::onUpstreamEvent);
    }
    if (b->m_hooks.tap) {
        probe(GST_PAD_PROBE_TYPE_BUFFER, &RtcDecodeBranch::onTappedPacket);
    }
    if (b->m_video && encoding == QLatin1String("VP8")) {
        probe(GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
              &RtcDecodeBranch::onLayeredPacket);
    }
    // Linked after the hooks and probes are in place, as packets may flow from here on.
    gst_pad_link(pad, input);
    // Keeps the reference taken with the pad; the destructor gives it back.
    b->m_input = input;
    return branch;
}

RtcDecodeBranch::~RtcDecodeBranch() {
    if (m_input) {
        gst_object_unref(m_input);
    }
}

GstEvent* RtcDecodeBranch::pictureLossRequest(unsigned count) {
    GstEvent* request = gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, FALSE, count);
    gst_structure_set(gst_event_writable_structure(request), kGatedField, G_TYPE_BOOLEAN, TRUE, nullptr);
    return request;
}

// The request is marked, so onUpstreamEvent lets it by without the gate, the swallowing time or
// the call to the server.
void RtcDecodeBranch::askForKeyFrame() {
    if (m_input) {
        gst_pad_push_event(m_input, pictureLossRequest(0));
    }
}

int RtcDecodeBranch::onPacketTime(GstPad*, GstPadProbeInfo* info, void* self) {
    auto* b = static_cast<RtcDecodeBranch*>(self);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!buffer || !gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) {
        return GST_PAD_PROBE_OK;
    }
    const quint32 rtpTime = gst_rtp_buffer_get_timestamp(&rtp);
    gst_rtp_buffer_unmap(&rtp);
    if (!b->m_timed) {
        b->m_timed = true;
        b->m_lastRtpTime = rtpTime;
        b->m_rtpTicks = kVideoClockRate * 3600; // an hour in: a late packet's time stays positive
    }
    // The signed 32-bit difference carries the count across the wrap and lets a late packet step
    // back: from 4294967000 to 2704 is +3000 ticks, 33 ms. For the first packet it is 0, so that
    // one is stamped 3600 s.
    b->m_rtpTicks += qint32(rtpTime - b->m_lastRtpTime);
    b->m_lastRtpTime = rtpTime;
    // May return a copy and uses up the old reference, so the result has to be put back into info
    // below.
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = GstClockTime(std::max<qint64>(0, b->m_rtpTicks)) * GST_SECOND / kVideoClockRate;
    // A DTS left from before would be on another time base than the new PTS.
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

int RtcDecodeBranch::onBytes(GstPad*, GstPadProbeInfo* info, void* self) {
    qint64 bytes = 0;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        bytes = qint64(gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info)));
    } else if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        bytes = qint64(gst_buffer_list_calculate_size(GST_PAD_PROBE_INFO_BUFFER_LIST(info)));
    }
    // Adds up until the next output takes it: onVideoSample reports and clears it, onAudioSample
    // only clears it.
    static_cast<RtcDecodeBranch*>(self)->m_bytes.fetch_add(bytes);
    return GST_PAD_PROBE_OK;
}

int RtcDecodeBranch::onTappedPacket(GstPad* pad, GstPadProbeInfo* info, void* self) {
    const auto* b = static_cast<RtcDecodeBranch*>(self);
    // Called without a check, because make() adds this probe only when there is a tap.
    return (*b->m_hooks.tap)(b->m_mid, pad, GST_PAD_PROBE_INFO_BUFFER(info)) ? GST_PAD_PROBE_OK
                                                                             : GST_PAD_PROBE_DROP;
}

int RtcDecodeBranch::onUpstreamEvent(GstPad*, GstPadProbeInfo* info, void* self) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!gst_video_event_is_force_key_unit(event)) {
        return GST_PAD_PROBE_OK;
    }
    const GstStructure* s = gst_event_get_structure(event);
    auto* b = static_cast<RtcDecodeBranch*>(self);
    const bool gated = s && gst_structure_has_field(s, kGatedField);
    // The swallowing time is checked first, so a request dropped for it does not take a turn at
    // the gate.
    if (!gated && (nowMs() < b->m_swallowRequestsUntilMs.load() || !b->m_keyFrames.pass(nowMs()))) {
        return GST_PAD_PROBE_DROP;
    }
    // The sender of a marked request tells the server itself where that is wanted, as
    // onLayeredPacket does.
    if (!gated && b->m_hooks.keyFrameThroughServer) {
        b->m_hooks.keyFrameThroughServer(b->m_mid);
    }
    gboolean allHeaders = FALSE;
    guint count = 0;
    if (gst_video_event_parse_upstream_force_key_unit(event, nullptr, &allHeaders, &count) && allHeaders) {
        // A request for all headers is exchanged for a plain one with the same count. The pad
        // takes over the new event, so the old one is released here.
        GST_PAD_PROBE_INFO_DATA(info) = pictureLossRequest(count);
        gst_event_unref(event);
    }
    return GST_PAD_PROBE_OK;
}

int RtcDecodeBranch::onLayeredPacket(GstPad* pad, GstPadProbeInfo* info, void* self) {
    auto* b = static_cast<RtcDecodeBranch*>(self);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        // In a layered stream the depayloader is not told of losses, or it would ask for a key
        // frame even when only an upper layer is damaged; m_layers judges the gaps from the
        // packets instead.
        const GstStructure* s = gst_event_get_structure(GST_PAD_PROBE_INFO_EVENT(info));
        return s && gst_structure_has_name(s, "GstRTPPacketLost") && b->m_layers.layered()
                   ? GST_PAD_PROBE_DROP
                   : GST_PAD_PROBE_OK;
    }
    RtcLayerSkip::Packet packet;
    if (!RtcLayerSkip::parse(GST_PAD_PROBE_INFO_BUFFER(info), &packet)) {
        // A packet whose layers cannot be read goes on unfiltered.
        return GST_PAD_PROBE_OK;
    }
    switch (b->m_layers.next(packet)) {
    case RtcLayerSkip::Pass:
        return GST_PAD_PROBE_OK;
    case RtcLayerSkip::PassAfterGap:
        // The depayloader or decoder may still ask for a key frame over this gap, though the
        // packet was let through; onUpstreamEvent drops such requests until then.
        b->m_swallowRequestsUntilMs = nowMs() + kSwallowRequestsMs;
        return GST_PAD_PROBE_OK;
    case RtcLayerSkip::Drop:
        return GST_PAD_PROBE_DROP;
    case RtcLayerSkip::DropAndAskForKeyFrame:
        // The gate limits only the request; the packet is dropped either way. The event leaves
        // through this same pad and so meets onUpstreamEvent, where its mark saves it from being
        // gated twice.
        if (b->m_keyFrames.pass(nowMs())) {
            gst_pad_push_event(pad, pictureLossRequest(0));
            if (b->m_hooks.keyFrameThroughServer) {
                b->m_hooks.keyFrameThroughServer(b->m_mid);
            }
        }
        return GST_PAD_PROBE_DROP;
    }
    return GST_PAD_PROBE_OK;
}

int RtcDecodeBranch::onVideoSample(GstAppSink* sink, void* self) {
    auto* b = static_cast<RtcDecodeBranch*>(self);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) {
        return GST_FLOW_ERROR;
    }
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
        // A picture that cannot be read is skipped with OK, since an error would stop the stream.
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
    auto* mapped = new MappedSample{sample, gst_sample_get_buffer(sample), {}};
    if (!gst_buffer_map(mapped->buffer, &mapped->map, GST_MAP_READ)) {
        gst_sample_unref(sample);
        delete mapped;
        return GST_FLOW_OK;
    }
    // BGRx bytes are what Format_RGB32 holds in memory on a little-endian machine. From here the
    // image owns mapped, and releaseSample frees it even when no hook is set.
    const QImage image(mapped->map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                       GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), QImage::Format_RGB32, releaseSample, mapped);
    b->m_lastOutputMs.store(nowMs());
    const GstClockTime pts = GST_BUFFER_PTS(mapped->buffer);
    // The time is the stream's own, in whole milliseconds: 3000 ticks after the first packet it is
    // 3600033.
    if (b->m_hooks.picture) {
        b->m_hooks.picture(b->m_mid, image, b->m_bytes.exchange(0),
                           GST_CLOCK_TIME_IS_VALID(pts) ? qint64(pts / GST_MSECOND) : -1);
    }
    return GST_FLOW_OK;
}

int RtcDecodeBranch::onAudioSample(GstAppSink* sink, void* self) {
    auto* b = static_cast<RtcDecodeBranch*>(self);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) {
        return GST_FLOW_ERROR;
    }
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    QByteArray pcm;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // Sound is copied, unlike pictures, so the sample can be released at once. If the buffer
        // cannot be mapped, the hook gets an empty array.
        pcm = QByteArray(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    b->m_lastOutputMs.store(nowMs());
    b->m_bytes.store(0);
    if (b->m_hooks.sound) {
        b->m_hooks.sound(b->m_mid, pcm);
    }
    return GST_FLOW_OK;
}
