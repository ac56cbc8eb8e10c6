// The audio/video engine's readers of the room server: a JSON message as the server sends it (its
// error, plugin data and id) and the session description it carries through the engine's text
// rules. Input that is no JSON object is taken as a session description of its own, and as an RTP
// packet of a received camera (its layer fields, and the skipping of pictures after a gap).
#include "FuzzInput.h"
#include "cloud/rtc/RtcGst.h"
#include "cloud/rtc/receive/RtcBaseGaps.h"
#include "cloud/rtc/receive/RtcLayerSkip.h"
#include "cloud/rtc/receive/RtcRtxPairs.h"
#include "cloud/rtc/signalling/JanusConnection.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

void sdpRules(const QString& sdp) {
    int dropped = 0;
    RtcGst::keepLoopbackCandidates(sdp, &dropped);
    RtcGst::keepLinesActive(sdp);
    RtcGst::mids(sdp);
    RtcGst::ssrcLines(sdp);
    RtcRtxPairs::fidGroups(sdp);
    for (const QString& line : sdp.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("a=candidate:"))) {
            RtcGst::isLoopbackCandidate(line.mid(2).trimmed());
        }
    }
    if (GstWebRTCSessionDescription* description = RtcGst::parseSdp(sdp, GST_WEBRTC_SDP_TYPE_ANSWER)) {
        RtcGst::sdpText(description);
        gst_webrtc_session_description_free(description);
    }
}

void rtpRules(const QByteArray& bytes) {
    static const bool initialised = gst_init_check(nullptr, nullptr, nullptr);
    if (!initialised) {
        return;
    }
    GstBuffer* buffer = gst_buffer_new_memdup(bytes.constData(), gsize(bytes.size()));
    RtcLayerSkip::Packet packet;
    if (RtcLayerSkip::parse(buffer, &packet)) {
        RtcLayerSkip skip;
        RtcBaseGaps gaps;
        skip.next(packet);
        gaps.arrived(packet, 0);
        packet.seq = quint16(packet.seq + 2); // one lost between
        packet.start = !packet.start;
        skip.next(packet);
        gaps.arrived(packet, 10);
        packet.seq = quint16(packet.seq + 1);
        packet.rtpTime += 3000;
        skip.next(packet);
        gaps.arrived(packet, 20);
        gaps.baseMissing(30);
    }
    gst_buffer_unref(buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    const QByteArray text = FuzzInput::bytes(data, size);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        sdpRules(QString::fromUtf8(text));
        rtpRules(text);
        return 0;
    }
    const QJsonObject message = document.object();
    JanusConnection::errorOf(message);
    JanusConnection::errorText(message);
    JanusConnection::dataOf(message);
    JanusConnection::idOf(message);
    const QJsonObject jsep = message.value(QStringLiteral("jsep")).toObject();
    sdpRules(jsep.value(QStringLiteral("sdp")).toString());
    if (const QJsonValue candidate = message.value(QStringLiteral("candidate")); candidate.isObject()) {
        RtcGst::isLoopbackCandidate(candidate.toObject().value(QStringLiteral("candidate")).toString());
    }
    return 0;
}
