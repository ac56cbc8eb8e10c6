/*
 * Sends microphone, camera and screen through one webrtcbin to a Janus handle, each from its own
 * appsrc through an encoder and payloader. start() builds the three branches unlinked;
 * setSending() records what is wanted, and sync() brings the server in line, with an offer for a
 * stream's first use and a configure request afterwards. An offer passes through negotiate(),
 * offerCreated(), onReply() and finishNegotiation(), while m_negotiating holds back a second
 * exchange. Apart from that, a timer feeds the connection's statistics to m_control, which sets
 * the camera's bitrate. Once m_failed is set, sync() and adapt() do nothing.
 */
#include "cloud/rtc/send/JanusPublisher.h"

#include "cloud/rtc/RtcConnectionWatch.h"
#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/send/RtcCameraLayers.h"
#include "cloud/rtc/signalling/JanusConnection.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <algorithm>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

namespace {

// The RTP caps of a stream; its SSRC goes into the offer, which is how the server tells the streams
// of one bundle apart.
QString rtpCaps(int stream, JanusPublisher::Codec codec, quint32 ssrc) {
    // The payload numbers must match the pt of the payloaders: 111 in start(), 100 and 96 in
    // encoder(). The same caps close each branch and become the codec preference in link(), so a
    // number changed in one place alone would break the negotiation.
    const QString caps =
        stream == JanusPublisher::Audio
            ? QStringLiteral("application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,"
                             "encoding-params=(string)2")
        : codec == JanusPublisher::H264
            ? QStringLiteral("application/x-rtp,media=video,encoding-name=H264,payload=100,clock-rate=90000")
            : QStringLiteral("application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000");
    return caps + QStringLiteral(",ssrc=(uint)%1").arg(ssrc);
}

// One encoder thread for camera-size pictures: libvpx with more busy-waits on small frames.
QString encoder(JanusPublisher::Codec codec, int stream, const JanusPublisher::Format& format, quint32 ssrc) {
    const int threads = stream == JanusPublisher::Screen ? 2 : 1;
    // Periodic key frames are ten seconds apart at the nominal rate: 30 fps gives 300 pictures,
    // and an fps of 0 counts as 1 and gives 10. Earlier ones come on request, from a receiver or
    // from requestKeyFrame().
    const int keyDistance = qMax(1, format.fps) * 10;
    if (codec == JanusPublisher::H264) {
        // x264enc takes its bitrate in kbit/s, while vp8enc below wants bit/s, hence the factor
        // 1000 there. A config-interval of -1 repeats the parameter sets with every IDR picture,
        // so that a receiver joining later can start at one.
        return QStringLiteral("x264enc name=enc%1 tune=zerolatency speed-preset=ultrafast bitrate=%2 "
                              "key-int-max=%3 threads=%4 ! video/x-h264,profile=constrained-baseline ! "
                              "rtph264pay pt=100 ssrc=%5 config-interval=-1 aggregate-mode=zero-latency")
            .arg(stream)
            .arg(format.bitrateKbps)
            .arg(keyDistance)
            .arg(threads)
            .arg(ssrc);
    }
    // The camera's pictures come in temporal layers (RtcCameraLayers), which need each picture
    // decodable without the ones dropped before it.
    return QStringLiteral("vp8enc name=enc%1 deadline=1 cpu-used=8 end-usage=cbr target-bitrate=%2 "
                          "keyframe-max-dist=%3 lag-in-frames=0 error-resilient=%6 threads=%4 ! "
                          "rtpvp8pay pt=96 ssrc=%5 picture-id-mode=15-bit")
        .arg(stream)
        .arg(format.bitrateKbps * 1000)
        .arg(keyDistance)
        .arg(threads)
        .arg(ssrc)
        .arg(stream == JanusPublisher::Camera ? QStringLiteral("default+partitions")
                                              : QStringLiteral("partitions"));
}

QString videoBranch(JanusPublisher::Codec codec, int stream, const JanusPublisher::Format& format,
                    quint32 ssrc) {
    // The appsrc and the queue both drop their oldest pictures when full, so a slow encoder makes
    // the picture skip instead of lag. The size filter fixes the encoded size whatever is pushed,
    // and the borders keep the picture's shape. Encoder and caps go in through one arg() call, so
    // that a percent sign in one cannot be taken for a place marker.
    return QStringLiteral(
               "appsrc name=src%1 is-live=true format=time do-timestamp=true max-buffers=2 leaky-type=2 "
               "caps=video/x-raw,format=BGRx,width=%2,height=%3,framerate=%4/1 ! "
               "queue max-size-buffers=2 leaky=downstream ! videoconvert ! videoscale add-borders=true ! "
               "capsfilter name=size%1 caps=video/x-raw,format=I420,width=%2,height=%3 ! %5 ! "
               "capsfilter name=rtp%1 caps=%6 ")
        .arg(stream)
        .arg(format.size.width())
        .arg(format.size.height())
        .arg(qMax(1, format.fps))
        .arg(encoder(codec, stream, format, ssrc), rtpCaps(stream, codec, ssrc));
}

} // namespace

QString JanusPublisher::descriptionOf(int stream) {
    switch (stream) {
    case Audio:
        return QStringLiteral("microphone");
    case Screen:
        return QStringLiteral("screen");
    default:
        return QStringLiteral("camera");
    }
}

JanusPublisher::JanusPublisher(JanusConnection* connection, qint64 handle, const Options& options,
                               QObject* parent)
    : QObject(parent), m_connection(connection), m_handle(handle), m_options(options),
      m_control(options.cameraMinKbps, options.camera.bitrateKbps), m_cameraKbps(m_control.bitrateKbps()) {
    for (quint32& ssrc : m_ssrc) {
        ssrc = QRandomGenerator::global()->bounded(1u, 0x7fffffffu);
    }
    // Drawn again until it differs from the three real SSRCs, because a number used twice in one
    // bundle could not tell two streams apart.
    do {
        m_layerPlaceholderSsrc = QRandomGenerator::global()->bounded(1u, 0x7fffffffu);
    } while (std::find(std::begin(m_ssrc), std::end(m_ssrc), m_layerPlaceholderSsrc) != std::end(m_ssrc));
    m_adapt.setInterval(kAdaptIntervalMs);
    connect(&m_adapt, &QTimer::timeout, this, &JanusPublisher::adapt);
}

JanusPublisher::~JanusPublisher() {
    if (m_pipeline) {
        // Stops the streaming threads before anything they use goes.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        if (m_busWatch) {
            g_source_remove(m_busWatch);
        }
        for (GstElement* source : m_sources) {
            if (source) {
                gst_object_unref(source);
            }
        }
        for (GstWebRTCRTPTransceiver* transceiver : m_transceivers) {
            if (transceiver) {
                gst_object_unref(transceiver);
            }
        }
        gst_object_unref(m_webrtc);
        gst_object_unref(m_pipeline);
    }
}

// gst_bin_get_by_name hands out a new reference, so the caller must unref the result. It is null
// without a pipeline or when no element has that name.
GstElement* JanusPublisher::element(const char* name) const {
    return m_pipeline ? gst_bin_get_by_name(GST_BIN(m_pipeline), name) : nullptr;
}

bool JanusPublisher::start() {
    if (m_pipeline) {
        return true;
    }
    if (!RtcGst::initialise()) {
        return false;
    }
    // The queue holds up to 200 ms of sound and then drops the oldest. In-band FEC is switched on
    // from the start, but at an expected loss of 0 percent Opus spends nothing on it; adapted()
    // changes that number later.
    const QString audio =
        QStringLiteral(
            "appsrc name=src0 is-live=true format=time do-timestamp=true max-buffers=8 leaky-type=2 "
            "caps=audio/x-raw,format=S16LE,rate=16000,channels=1,layout=interleaved ! "
            "queue max-size-time=200000000 leaky=downstream ! audioconvert ! audioresample ! "
            "opusenc name=enc0 bitrate=%1 frame-size=20 inband-fec=true packet-loss-percentage=0 ! "
            "rtpopuspay pt=111 ssrc=%2 ! capsfilter name=rtp0 caps=%3 ")
            .arg(m_options.audioBitrateKbps * 1000)
            .arg(m_ssrc[Audio])
            .arg(rtpCaps(Audio, m_options.codec, m_ssrc[Audio]));
    // The branches hang loose from webrtcbin until link() connects them. push() and pushSound()
    // turn data away until then, since a buffer reaching an unlinked end would come back as
    // not-linked and stop that source with an error.
    const QString description = QStringLiteral("webrtcbin name=webrtc ") + audio +
                                videoBranch(m_options.codec, Camera, m_options.camera, m_ssrc[Camera]) +
                                videoBranch(m_options.codec, Screen, m_options.screen, m_ssrc[Screen]);
    GError* error = nullptr;
    m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    // gst_parse_launch can return a pipeline together with an error it could recover from. That
    // counts as a failure too: the pipeline is released and m_pipeline reset, so that start() can
    // be called again.
    if (!m_pipeline || error) {
        RtcLogFiles::warning(QStringLiteral("publisher: the pipeline cannot be built: %1")
                                 .arg(QString::fromUtf8(error ? error->message : "")));
        g_clear_error(&error);
        if (m_pipeline) {
            gst_object_unref(m_pipeline);
            m_pipeline = nullptr;
        }
        return false;
    }
    m_webrtc = element("webrtc");
    RtcGst::configureWebrtcbin(m_webrtc, 50, m_options.loopbackOnly);
    if (m_options.codec == Vp8) {
        if (GstElement* enc = element("enc1")) {
            RtcCameraLayers::configure(enc, m_cameraKbps);
            gst_object_unref(enc);
        }
    }
    auto* watch = new RtcConnectionWatch(this);
    watch->watch(m_webrtc);
    connect(watch, &RtcConnectionWatch::lost, this, [this](const QString& why) {
        // A lost connection and a bus error can both report the same trouble; m_failed lets the
        // first alone emit failed().
        if (!m_failed) {
            m_failed = true;
            Q_EMIT failed(why);
        }
    });
    for (int i = 0; i < 3; ++i) {
        m_sources[i] = element(QStringLiteral("src%1").arg(i).toUtf8().constData());
        m_pushedSize[i] = i == Camera ? m_options.camera.size : m_options.screen.size;
    }
    countKeyFrameRequests(Camera);
    countKeyFrameRequests(Screen);
    RtcGst::forwardCandidates(m_webrtc, this, m_options.loopbackOnly,
                              [this](int mline, const QString& candidate) {
                                  // A negative line number marks the end of the candidates, which
                                  // the server is told in a message of its own.
                                  if (mline < 0) {
                                      m_connection->trickleCompleted(m_handle);
                                  } else {
                                      m_connection->trickle(m_handle, mline, candidate);
                                  }
                              });
    GstBus* bus = gst_element_get_bus(m_pipeline);
    m_busWatch = gst_bus_add_watch(bus, &JanusPublisher::onBusMessage, this);
    gst_object_unref(bus);
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        RtcLogFiles::warning(QStringLiteral("publisher: the pipeline does not start"));
        return false;
    }
    m_adapt.start();
    return true;
}

gboolean JanusPublisher::onBusMessage(GstBus*, GstMessage* message, gpointer self) {
    auto* p = static_cast<JanusPublisher*>(self);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text =
            QStringLiteral("%1: %2").arg(QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))),
                                         QString::fromUtf8(error ? error->message : ""));
        g_clear_error(&error);
        RtcLogFiles::warning(QStringLiteral("publisher: %1").arg(text));
        if (!p->m_failed) {
            p->m_failed = true;
            Q_EMIT p->failed(text);
        }
    }
    // Keeps the watch installed; FALSE would remove it and leave m_busWatch naming a source that
    // is gone by the time the destructor removes it.
    return TRUE;
}

// A stream is offered from the moment it is first sent: the server turns down a video offered as
// inactive before it ever had a codec, and webrtcbin cannot take such a turned-down line.
bool JanusPublisher::link(int stream) {
    // A linked stream keeps its line for good, so m_mline also serves as the mark that nothing is
    // left to do here.
    if (m_mline[stream] >= 0) {
        return true;
    }
    GstElement* rtp = element(QStringLiteral("rtp%1").arg(stream).toUtf8().constData());
    GstPad* sink = gst_element_request_pad_simple(m_webrtc, "sink_%u");
    GstPad* source = rtp ? gst_element_get_static_pad(rtp, "src") : nullptr;
    const bool linked = sink && source && gst_pad_link(source, sink) == GST_PAD_LINK_OK;
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    if (linked) {
        // g_object_get returns a reference of its own, which m_transceivers keeps for negotiate()
        // until the destructor; the other objects are released below.
        g_object_get(sink, "transceiver", &transceiver, nullptr);
    }
    if (transceiver) {
        // The sound offers in-band FEC to its receivers.
        const QString preferred = rtpCaps(stream, m_options.codec, m_ssrc[stream]) +
                                  (stream == Audio ? QStringLiteral(",useinbandfec=(string)1") : QString());
        GstCaps* caps = gst_caps_from_string(preferred.toUtf8().constData());
        g_object_set(transceiver, "codec-preferences", caps, nullptr);
        if (stream != Audio) {
            g_object_set(transceiver, "do-nack", TRUE, nullptr);
        }
        gst_caps_unref(caps);
        m_transceivers[stream] = transceiver;
        m_mline[stream] = m_lines++;
    } else {
        RtcLogFiles::warning(QStringLiteral("publisher: stream %1 cannot be added").arg(stream));
    }
    for (GstObject* object : {GST_OBJECT(rtp), GST_OBJECT(sink), GST_OBJECT(source)}) {
        if (object) {
            gst_object_unref(object);
        }
    }
    return m_mline[stream] >= 0;
}

void JanusPublisher::setSending(bool audio, bool camera, bool screen) {
    const bool want[3] = {audio, camera, screen};
    for (int i = 0; i < 3; ++i) {
        // A change from unwanted to wanted marks a key frame as due. It is requested in
        // finishNegotiation(), because one made while the server still holds the stream back could
        // not start the others' decoders.
        if (want[i] && !m_want[i] && i != Audio) {
            m_keyFrameDue[i] = true;
        }
        m_want[i] = want[i];
    }
    sync();
}

QString JanusPublisher::describe(int stream) const {
    return descriptionOf(stream) + (m_want[stream] ? QString() : QStringLiteral(" off"));
}

QJsonArray JanusPublisher::descriptions(const QStringList& mids) const {
    QJsonArray list;
    for (int stream = 0; stream < 3; ++stream) {
        const int line = m_mline[stream];
        // The mids of a new offer are looked up by line. Without them, as when sync() passes an
        // empty list, the mid remembered from the last offer is used; a stream that was never
        // offered has neither and is left out.
        const QString mid = line >= 0 && line < mids.size() ? mids.at(line) : m_mids[stream];
        if (!mid.isEmpty()) {
            list.append(QJsonObject{{"mid", mid}, {"description", describe(stream)}});
        }
    }
    return list;
}

// What the server has is brought in line with what is wanted: a stream sent for the first time is
// added with a new offer; a stream switched on or off afterwards keeps its line (webrtcbin cannot
// take an inactive line back) and is paused or resumed at the server, with its description telling
// the others.
void JanusPublisher::sync() {
    if (!m_pipeline || m_failed) {
        return;
    }
    if (m_negotiating) {
        return; // done again when the negotiation ends
    }
    // Until a first offer has gone through, an offer is due even when no line is added, so a first
    // attempt ended by a lost connection is repeated by the next call.
    bool offer = !m_published;
    for (int i = 0; i < 3; ++i) {
        if (m_want[i] && m_mline[i] < 0) {
            // link() stands first so that it runs for each new stream. The other way round, the
            // short circuit would skip it once offer is true, which it already is before the first
            // publishing.
            offer = link(i) || offer;
        }
    }
    if (m_lines == 0) {
        return;
    }
    if (offer) {
        negotiate();
        return;
    }
    QJsonArray streams;
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        if (m_mline[i] >= 0) {
            changed = changed || m_announced[i] != int(m_want[i]);
            streams.append(QJsonObject{{"mid", m_mids[i]}, {"send", m_want[i]}});
        }
    }
    if (!changed) {
        return;
    }
    m_negotiating = true;
    m_sinceNegotiation.start();
    const QJsonObject body{
        {"request", "configure"}, {"streams", streams}, {"descriptions", descriptions({})}};
    m_connection->message(m_handle, body, {}, this, [this](const QJsonObject& reply) {
        if (!refused(reply)) {
            finishNegotiation(false);
        }
    });
}

void JanusPublisher::negotiate() {
    m_negotiating = true;
    m_sinceNegotiation.start();
    for (GstWebRTCRTPTransceiver* transceiver : m_transceivers) {
        if (transceiver) {
            g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
        }
    }
    // webrtcbin answers the promise on a thread of its own, so the flags and signals of this
    // object are left to onGui().
    GstPromise* promise = RtcGst::makePromise([this](GstPromise* done) {
        const QString error = RtcGst::promiseError(done);
        GstWebRTCSessionDescription* offer = nullptr;
        if (error.isEmpty()) {
            gst_structure_get(gst_promise_get_reply(done), "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION,
                              &offer, nullptr);
        }
        if (!offer) {
            RtcGst::onGui(this, [this, error] {
                m_negotiating = false;
                m_failed = true;
                Q_EMIT failed(QStringLiteral("no offer: %1").arg(error));
            });
            return;
        }
        // The offer has to be the local description before an answer to it can be applied, so it
        // is set before the text goes to the server.
        g_signal_emit_by_name(m_webrtc, "set-local-description", offer, nullptr);
        const QString sdp = RtcGst::sdpText(offer);
        gst_webrtc_session_description_free(offer);
        RtcGst::onGui(this, [this, sdp] { offerCreated(sdp); });
    });
    g_signal_emit_by_name(m_webrtc, "create-offer", nullptr, promise);
    gst_promise_unref(promise);
}

void JanusPublisher::offerCreated(const QString& offer) {
    // From here on the text for the server alone is edited; webrtcbin keeps the offer it was given
    // in negotiate().
    QString sdp = m_options.loopbackOnly ? RtcGst::keepLoopbackCandidates(offer, nullptr) : offer;
    if (m_options.codec == Vp8 && m_mline[Camera] >= 0) {
        sdp = RtcCameraLayers::announce(sdp, m_mline[Camera], m_ssrc[Camera], m_layerPlaceholderSsrc);
    }
    const QStringList mids = RtcGst::mids(sdp);
    int streamOfLine[3] = {-1, -1, -1};
    QJsonArray streams;
    for (int stream = 0; stream < 3; ++stream) {
        if (m_mline[stream] >= 0 && m_mline[stream] < mids.size()) {
            streamOfLine[m_mline[stream]] = stream;
            m_mids[stream] = mids.at(m_mline[stream]);
            if (m_announced[stream] >= 0) { // the server knows nothing yet of a stream offered now
                streams.append(QJsonObject{{"mid", m_mids[stream]}, {"send", m_want[stream]}});
            }
        }
    }
    m_ssrcStream.clear();
    const QHash<qint64, int> ssrcs = RtcGst::ssrcLines(sdp);
    for (auto it = ssrcs.cbegin(); it != ssrcs.cend(); ++it) {
        if (it.value() >= 0 && it.value() < 3) {
            m_ssrcStream.insert(it.key(), streamOfLine[it.value()]);
        }
    }
    // The first offer publishes; later ones configure the same handle and carry the send state of
    // the streams the server already knows.
    QJsonObject body{{"request", m_published ? "configure" : "publish"},
                     {"descriptions", descriptions(mids)}};
    if (m_published) {
        body.insert("streams", streams);
    }
    m_connection->message(m_handle, body, QJsonObject{{"type", "offer"}, {"sdp", sdp}}, this,
                          [this](const QJsonObject& reply) { onReply(reply); });
}

// An error reply ends the negotiation; anything but a lost connection (which the room handles)
// fails the publisher.
bool JanusPublisher::refused(const QJsonObject& reply) {
    const int code = JanusConnection::errorOf(reply);
    if (!code) {
        return false;
    }
    m_negotiating = false;
    RtcLogFiles::warning(QStringLiteral("publisher: the server refused the streams (%1 %2)")
                             .arg(code)
                             .arg(JanusConnection::errorText(reply)));
    // After a lost connection m_failed stays unset, so a later sync() can negotiate again; another
    // error stops it.
    if (code != JanusConnection::kLost) {
        m_failed = true;
        Q_EMIT failed(JanusConnection::errorText(reply));
    }
    return true;
}

void JanusPublisher::onReply(const QJsonObject& reply) {
    if (refused(reply)) {
        return;
    }
    const QJsonObject jsep = reply.value(QLatin1String("jsep")).toObject();
    int dropped = 0;
    QString sdp = jsep.value(QLatin1String("sdp")).toString();
    if (m_options.loopbackOnly) {
        sdp = RtcGst::keepLoopbackCandidates(sdp, &dropped);
    }
    GstWebRTCSessionDescription* answer =
        jsep.value(QLatin1String("type")).toString() == QLatin1String("answer")
            ? RtcGst::parseSdp(sdp, GST_WEBRTC_SDP_TYPE_ANSWER)
            : nullptr;
    if (!answer) {
        m_negotiating = false;
        m_failed = true;
        RtcLogFiles::warning(QStringLiteral("publisher: the server's answer is no SDP answer; dropped"));
        Q_EMIT failed(QStringLiteral("bad answer"));
        return;
    }
    if (dropped) {
        RtcLogFiles::info(
            QStringLiteral("publisher: %1 candidates of other addresses left out").arg(dropped));
    }
    // The exchange is finished only when webrtcbin has applied the answer. m_negotiating stays set
    // until then, which keeps sync() from starting another offer in the middle of this one.
    GstPromise* promise = RtcGst::makePromise([this](GstPromise* done) {
        const QString error = RtcGst::promiseError(done);
        RtcGst::onGui(this, [this, error] {
            if (!error.isEmpty()) {
                RtcLogFiles::warning(QStringLiteral("publisher: the answer does not apply: %1").arg(error));
                m_negotiating = false;
                m_failed = true;
                Q_EMIT failed(error);
                return;
            }
            finishNegotiation(true);
        });
    });
    g_signal_emit_by_name(m_webrtc, "set-remote-description", answer, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(answer);
}

void JanusPublisher::finishNegotiation(bool offered) {
    // Read before m_published changes: at the first publishing each wanted video gets a key frame,
    // whether or not one is marked as due.
    const bool first = !m_published;
    m_published = m_published || offered;
    m_negotiating = false;
    for (int i = 0; i < 3; ++i) {
        if (m_mline[i] >= 0) {
            m_announced[i] = int(m_want[i]);
        }
    }
    RtcLogFiles::info(QStringLiteral("publisher: %1 in %2 ms (microphone %3, camera %4, screen %5)")
                          .arg(first     ? QStringLiteral("published")
                               : offered ? QStringLiteral("renegotiated")
                                         : QStringLiteral("changed"))
                          .arg(m_sinceNegotiation.elapsed())
                          .arg(m_want[Audio])
                          .arg(m_want[Camera])
                          .arg(m_want[Screen]));
    m_remb.watch(m_webrtc);
    // A picture that starts again starts with a key frame, so that the others decode it at once.
    for (int stream : {Camera, Screen}) {
        if (m_want[stream] && (first || m_keyFrameDue[stream])) {
            requestKeyFrame(stream);
        }
        m_keyFrameDue[stream] = false;
    }
    Q_EMIT negotiated();
    sync();
}

void JanusPublisher::pushCamera(const QImage& picture) {
    push(Camera, picture);
}

void JanusPublisher::pushScreen(const QImage& picture) {
    push(Screen, picture);
}

void JanusPublisher::push(int stream, const QImage& picture) {
    if (!m_pipeline || !m_want[stream] || m_mline[stream] < 0 || picture.isNull()) {
        return;
    }
    QImage image = picture;
    // On a little-endian machine these three formats lie in memory as blue, green, red and a
    // fourth byte, which matches the BGRx of the caps, so they go out unconverted and the fourth
    // byte is ignored.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    // The appsrc gets new caps when the size changes, and the scaler behind it brings the picture
    // to the fixed encoder size, so no new offer is needed. The caps carry the frame rate too,
    // which is why applyFormat() clears m_pushedSize.
    if (image.size() != m_pushedSize[stream]) {
        m_pushedSize[stream] = image.size();
        const Format& format = stream == Camera ? m_options.camera : m_options.screen;
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width",
                                            G_TYPE_INT, image.width(), "height", G_TYPE_INT, image.height(),
                                            "framerate", GST_TYPE_FRACTION, qMax(1, format.fps), 1, nullptr);
        gst_app_src_set_caps(GST_APP_SRC(m_sources[stream]), caps);
        gst_caps_unref(caps);
    }
    // This QImage shares its pixels with the caller's picture and keeps them alive until GStreamer
    // drops the buffer, possibly on a streaming thread after this method has returned. constBits()
    // matters here, since bits() would detach and copy shared pixels. The read-only flag keeps
    // elements from writing into them.
    auto* keep = new QImage(std::move(image));
    const gsize bytes = gsize(keep->sizeInBytes());
    GstBuffer* buffer =
        gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<uchar*>(keep->constBits()), bytes, 0,
                                    bytes, keep, [](gpointer data) { delete static_cast<QImage*>(data); });
    gst_app_src_push_buffer(GST_APP_SRC(m_sources[stream]), buffer);
}

void JanusPublisher::pushSound(const QByteArray& pcm) {
    if (!m_pipeline || !m_want[Audio] || m_mline[Audio] < 0 || pcm.isEmpty()) {
        return;
    }
    // The sound is copied, as the byte array belongs to the caller. It must have the format
    // start() gives src0: 16-bit samples, one channel, 16000 a second, so that 20 ms are 640
    // bytes.
    gst_app_src_push_buffer(GST_APP_SRC(m_sources[Audio]),
                            gst_buffer_new_memdup(pcm.constData(), gsize(pcm.size())));
}

void JanusPublisher::setCameraFormat(const Format& format) {
    m_options.camera = format;
    applyFormat(Camera);
}

void JanusPublisher::setScreenFormat(const Format& format) {
    m_options.screen = format;
    applyFormat(Screen);
}

void JanusPublisher::setCameraBitrateRange(int minKbps, int maxKbps) {
    m_options.cameraMinKbps = minKbps;
    m_options.camera.bitrateKbps = maxKbps;
    // The bitrate is read back after the range changes and goes to the encoder at once, without
    // waiting for a report. Before start() there is no encoder, and setEncoderBitrate() does
    // nothing.
    m_control.setRange(minKbps, maxKbps);
    m_cameraKbps = m_control.bitrateKbps();
    setEncoderBitrate(Camera, m_cameraKbps);
}

void JanusPublisher::setEncoderBitrate(int stream, int kbps) {
    if (GstElement* enc = element(QStringLiteral("enc%1").arg(stream).toUtf8().constData())) {
        // The units differ: 300 kbit/s is set as 300 on x264enc and as 300000 on vp8enc. The VP8
        // camera goes through RtcCameraLayers, which also configured its encoder in start().
        if (m_options.codec == H264) {
            g_object_set(enc, "bitrate", guint(kbps), nullptr);
        } else if (stream == Camera) {
            RtcCameraLayers::setBitrate(enc, kbps);
        } else {
            g_object_set(enc, "target-bitrate", kbps * 1000, nullptr);
        }
        gst_object_unref(enc);
    }
}

// Once a second: what the server reports of the connection (its receiver reports and REMB) sets the
// camera's bitrate and the loss the sound's FEC is made for.
void JanusPublisher::adapt() {
    if (!m_published || m_failed) {
        return;
    }
    collectStats([this](const QList<QVariantMap>& stats) { adapted(stats); });
}

void JanusPublisher::adapted(const QList<QVariantMap>& stats) {
    RtcSendControl::Report report;
    for (const QVariantMap& s : stats) {
        if (s.value(QStringLiteral("stat")).toString() != QLatin1String("remote-inbound-rtp")) {
            continue;
        }
        const int stream = streamOfSsrc(s.value(QStringLiteral("ssrc")).toLongLong());
        // The loss comes as a share from 0 to 1, so 0.05 becomes 5 percent; a report without the
        // field gives -100.
        const double loss = s.value(QStringLiteral("fraction-lost"), -1.0).toDouble() * 100;
        if (stream == Camera) {
            report.lossPercent = loss;
        } else if (stream == Audio) {
            report.soundLossPercent = loss;
        }
        const double rtt = s.value(QStringLiteral("round-trip-time"), -1.0).toDouble();
        if (rtt > 0) {
            // The longest time among the reports counts, rounded to whole milliseconds: 0.0426 s
            // becomes 43. Zero and missing times are skipped.
            report.rttMs = qMax(report.rttMs, int(rtt * 1000 + 0.5));
        }
    }
    report.rembKbps = m_remb.kbps();
    const int kbps = m_control.next(report);
    if (kbps != m_cameraKbps) {
        m_cameraKbps = kbps;
        setEncoderBitrate(Camera, kbps);
    }
    const int fecLoss = m_control.expectedSoundLoss();
    if (fecLoss != m_soundFecLoss) {
        m_soundFecLoss = fecLoss;
        if (GstElement* enc = element("enc0")) {
            g_object_set(enc, "packet-loss-percentage", fecLoss, nullptr);
            gst_object_unref(enc);
        }
    }
}

void JanusPublisher::applyFormat(int stream) {
    if (!m_pipeline) {
        return;
    }
    const Format& format = stream == Camera ? m_options.camera : m_options.screen;
    // New caps on this filter make the running branch renegotiate: the scaler before it produces
    // the new size for the encoder. The media line and SSRC stay the same, so nothing is offered
    // again.
    if (GstElement* size = element(QStringLiteral("size%1").arg(stream).toUtf8().constData())) {
        GstCaps* caps =
            gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
                                format.size.width(), "height", G_TYPE_INT, format.size.height(), nullptr);
        g_object_set(size, "caps", caps, nullptr);
        gst_caps_unref(caps);
        gst_object_unref(size);
    }
    m_pushedSize[stream] = QSize(); // the source's caps are set again with the next picture
    if (stream == Camera) {
        m_control.setRange(m_options.cameraMinKbps, format.bitrateKbps);
        m_cameraKbps = m_control.bitrateKbps();
    }
    // The screen gets the full bitrate of its format, while the camera goes on at what m_control
    // gives within the new range.
    setEncoderBitrate(stream, stream == Camera ? m_cameraKbps : format.bitrateKbps);
}

void JanusPublisher::requestKeyFrame(int stream) {
    GstElement* enc = element(QStringLiteral("enc%1").arg(stream).toUtf8().constData());
    if (!enc) {
        return;
    }
    // The event goes into the encoder's source pad, the way a request from downstream arrives. No
    // running time is named, which asks for the key frame as soon as possible, and TRUE asks for
    // the headers with it.
    if (GstPad* pad = gst_element_get_static_pad(enc, "src")) {
        gst_pad_send_event(pad, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
        gst_object_unref(pad);
    }
    gst_object_unref(enc);
}

// The session turns a PLI or FIR into an upstream force-key-unit event naming the stream's SSRC;
// those this side asks for itself name none.
void JanusPublisher::countKeyFrameRequests(int stream) {
    GstElement* enc = element(QStringLiteral("enc%1").arg(stream).toUtf8().constData());
    GstPad* pad = enc ? gst_element_get_static_pad(enc, "src") : nullptr;
    if (pad) {
        // The probe can run on a streaming thread, so it changes nothing but the atomic counter it
        // is given, index 0 for the camera and 1 for the screen. Returning OK lets the event
        // travel on to the encoder. The counter outlives the probe's use, since the destructor
        // stops the pipeline first.
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
            +[](GstPad*, GstPadProbeInfo* info, gpointer count) -> GstPadProbeReturn {
                GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                const GstStructure* s = gst_event_get_structure(event);
                if (gst_video_event_is_force_key_unit(event) && s && gst_structure_has_field(s, "ssrc")) {
                    static_cast<std::atomic<int>*>(count)->fetch_add(1);
                }
                return GST_PAD_PROBE_OK;
            },
            &m_keyFramesAsked[stream == Screen ? 1 : 0], nullptr);
        gst_object_unref(pad);
    }
    if (enc) {
        gst_object_unref(enc);
    }
}

void JanusPublisher::collectStats(std::function<void(const QList<QVariantMap>&)> done) {
    RtcGst::collectStats(m_webrtc, this, std::move(done));
}
