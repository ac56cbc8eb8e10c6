/*
 * Sets up GStreamer's webrtcbin and turns what it reports into Qt types. Callers run initialise()
 * first, then configure an element, connect candidate forwarding and ask for statistics; signal
 * and promise callbacks copy what they need and post it to the context object's thread. The SDP
 * functions keep no state: they split the text at CRLF, walk it line by line, and treat each "m="
 * line as the start of a new media section. The ones that rewrite the text join it again with
 * CRLF.
 */
#include "cloud/rtc/RtcGst.h"

#include "cloud/rtc/RtcLogFiles.h"

#include <QSet>
#include <QStringList>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The work runs in the initialiser of a function-local static, so it happens once even when
// several threads call at the same time. The result holds for the life of the process: after a
// failure, later calls return false without trying again.
bool RtcGst::initialise() {
    static const bool ok = [] {
        GError* error = nullptr;
        // GStreamer may already have been initialised elsewhere in the process; then only the
        // elements are checked.
        if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, &error)) {
            RtcLogFiles::warning(QStringLiteral("media: GStreamer cannot start: %1")
                                     .arg(QString::fromUtf8(error ? error->message : "")));
            g_clear_error(&error);
            return false;
        }
        // The loop goes on after a missing element, so that one run logs the name of each one that
        // is absent.
        bool all = true;
        for (const char* name : {"webrtcbin", "appsrc", "appsink", "vp8enc", "vp8dec", "opusenc", "opusdec",
                                 "rtpvp8pay", "rtpvp8depay", "rtpopuspay", "rtpopusdepay", "videoconvert",
                                 "videoscale", "audioconvert", "audioresample", "nicesrc"}) {
            GstElementFactory* factory = gst_element_factory_find(name);
            if (!factory) {
                RtcLogFiles::warning(QStringLiteral("media: GStreamer element %1 is missing").arg(name));
                all = false;
            } else {
                // The lookup returned a reference of our own, which is given back because only the
                // presence matters.
                gst_object_unref(factory);
            }
        }
        return all;
    }();
    return ok;
}

// The function object is moved to the heap and belongs to the promise from here on. GStreamer runs
// the second lambda when the promise is freed, so whatever fn captured lives until the last
// reference to the promise is gone.
GstPromise* RtcGst::makePromise(PromiseFn fn) {
    auto* holder = new PromiseFn(std::move(fn));
    return gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) { (*static_cast<PromiseFn*>(data))(promise); }, holder,
        [](gpointer data) { delete static_cast<PromiseFn*>(data); });
}

void RtcGst::configureWebrtcbin(GstElement* webrtc, guint latencyMs, bool loopbackOnly) {
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency", latencyMs, nullptr);
    // Both servers come from the environment. An unset or empty variable leaves webrtcbin's own
    // property untouched, and loopback mode ignores both, since it must not gather addresses
    // through an outside server.
    const QByteArray stun = qgetenv("DOLMESK_RTC_STUN");
    const QByteArray turn = qgetenv("DOLMESK_RTC_TURN");
    if (!loopbackOnly && !stun.isEmpty()) {
        g_object_set(webrtc, "stun-server", stun.constData(), nullptr);
    }
    if (!loopbackOnly && !turn.isEmpty()) {
        g_object_set(webrtc, "turn-server", turn.constData(), nullptr);
    }
    GstWebRTCICE* ice = nullptr;
    // g_object_get hands out a new reference, which is released at the end of the block.
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        if (loopbackOnly) {
            gboolean added = FALSE;
            // With a local address added, the agent gathers on that address alone.
            g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
        }
        g_object_set(ice, "ice-tcp", FALSE, nullptr);
        // No UPnP port mapping: it would go looking for routers on the network.
        GObject* agent = nullptr;
        // Properties are looked up before they are used, because the ICE object and its inner
        // agent need not have them. Reading or setting an unknown property would only make GLib
        // print a warning; here agent stays null and the settings that depend on it are skipped.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
            g_object_get(ice, "agent", &agent, nullptr);
        }
        if (agent && g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp")) {
            g_object_set(agent, "upnp", FALSE, nullptr);
        }
        // A connectivity check is sent up to kStunTransmissions times over about 40 s, as STUN's
        // own default has it, not 3 times within 2 s: on a lossy link (or one that comes up a few
        // seconds late) the checks of a connection being made all went unanswered at times, and
        // the connection failed and was made again from the start.
        if (agent && g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "stun-max-retransmissions")) {
            g_object_set(agent, "stun-max-retransmissions", guint(kStunTransmissions), nullptr);
        }
        if (agent) {
            g_object_unref(agent);
        }
        gst_object_unref(ice);
    }
}

namespace {

// The pipelines end (and with them these calls) before their owners go.
struct CandidateForward {
    // Used as a plain pointer from GStreamer threads, so the object has to outlive the signal
    // connections.
    QObject* context;
    bool loopbackOnly;
    RtcGst::Trickle trickle;
};

// GLib calls this when a handler is disconnected or its element is destroyed, which makes the
// signal connection the owner of the record.
void freeForward(gpointer data, GClosure*) {
    delete static_cast<CandidateForward*>(data);
}

} // namespace

// Each of the two handlers gets a record of its own, because each connection frees its own data;
// one shared record would be deleted twice. The first takes a copy of trickle and only the second
// may move it, as nothing uses it afterwards.
void RtcGst::forwardCandidates(GstElement* webrtc, QObject* context, bool loopbackOnly, Trickle trickle) {
    g_signal_connect_data(
        webrtc, "on-ice-candidate",
        G_CALLBACK(+[](GstElement*, guint mline, gchar* candidate, gpointer data) {
            const auto* f = static_cast<CandidateForward*>(data);
            // The C string is only valid during the signal, so it is copied before the call is
            // queued.
            const QString c = QString::fromUtf8(candidate);
            if (f->context && (!f->loopbackOnly || isLoopbackCandidate(c))) {
                // The lambda carries its own copy of the callback and does not touch the record,
                // which may be freed before the queued call runs. Qt drops the call if the context
                // is destroyed first.
                onGui(f->context, [trickle = f->trickle, mline, c] { trickle(int(mline), c); });
            }
        }),
        new CandidateForward{context, loopbackOnly, trickle}, freeForward, GConnectFlags(0));
    g_signal_connect_data(webrtc, "notify::ice-gathering-state",
                          G_CALLBACK(+[](GstElement* element, GParamSpec*, gpointer data) {
                              const auto* f = static_cast<CandidateForward*>(data);
                              GstWebRTCICEGatheringState state;
                              // The notification carries no value and comes for each change of
                              // state, so the state is read back and only completion is passed on.
                              g_object_get(element, "ice-gathering-state", &state, nullptr);
                              if (state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE && f->context) {
                                  onGui(f->context, [trickle = f->trickle] { trickle(-1, QString()); });
                              }
                          }),
                          new CandidateForward{context, loopbackOnly, std::move(trickle)}, freeForward,
                          GConnectFlags(0));
}

// With a null element, done is not called at all. When the promise fails, done is called with an
// empty list, so a caller waiting for an answer still gets one.
void RtcGst::collectStats(GstElement* webrtc, QObject* context,
                          std::function<void(const QList<QVariantMap>&)> done) {
    if (!webrtc) {
        return;
    }
    GstPromise* promise = makePromise([context, done](GstPromise* replied) {
        QList<QVariantMap> stats;
        // promiseError() also establishes that the reply has arrived. The reply belongs to the
        // promise, so it is turned into Qt values here, before the call is queued.
        if (promiseError(replied).isEmpty()) {
            stats = rtpStats(gst_promise_get_reply(replied));
        }
        onGui(context, [done, stats] { done(stats); });
    });
    // A null pad asks for the statistics of the whole connection rather than those of one stream.
    g_signal_emit_by_name(webrtc, "get-stats", nullptr, promise);
    // Only our own reference is dropped; webrtcbin keeps the promise alive until it has answered.
    gst_promise_unref(promise);
}

QString RtcGst::sdpText(const GstWebRTCSessionDescription* description) {
    gchar* text = gst_sdp_message_as_text(description->sdp);
    const QString sdp = QString::fromUtf8(text);
    g_free(text);
    return sdp;
}

// Text that parses but has no m-line is refused as well, so a description returned from here has
// at least one media section. The caller owns the result.
GstWebRTCSessionDescription* RtcGst::parseSdp(const QString& sdp, GstWebRTCSDPType type) {
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray utf8 = sdp.toUtf8();
    if (utf8.isEmpty() ||
        gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(utf8.constData()), guint(utf8.size()),
                                     message) != GST_SDP_OK ||
        gst_sdp_message_medias_len(message) == 0) {
        // The message is still ours on failure. On success the new session description takes it
        // over, so it must not be freed there.
        gst_sdp_message_free(message);
        return nullptr;
    }
    return gst_webrtc_session_description_new(type, message);
}

bool RtcGst::isLoopbackCandidate(const QString& candidate) {
    const QStringList parts = candidate.split(QLatin1Char(' '));
    return parts.size() > 5 && (parts[4] == QLatin1String("127.0.0.1") || parts[4] == QLatin1String("::1"));
}

QString RtcGst::keepLoopbackCandidates(const QString& sdp, int* dropped) {
    QStringList kept;
    int n = 0;
    for (const QString& line : sdp.split(QStringLiteral("\r\n"))) {
        // Dropping the two characters "a=" leaves the form in which webrtcbin signals a candidate,
        // so one check serves both.
        if (line.startsWith(QLatin1String("a=candidate:")) && !isLoopbackCandidate(line.mid(2))) {
            ++n;
            continue;
        }
        kept.append(line);
    }
    if (dropped) {
        *dropped = n;
    }
    return kept.join(QStringLiteral("\r\n"));
}

QString RtcGst::keepLinesActive(const QString& sdp) {
    QStringList lines = sdp.split(QStringLiteral("\r\n"));
    // Starts false, so an "a=inactive" at session level, before the first m-line, is left alone.
    bool open = false;
    for (QString& line : lines) {
        if (line.startsWith(QLatin1String("m="))) {
            // The second field of an m-line is its port: "m=audio 9 ..." opens the section for the
            // change, while "m=video 0 ..." closes it and keeps its "a=inactive".
            open = line.section(QLatin1Char(' '), 1, 1) != QLatin1String("0");
        } else if (open && line == QLatin1String("a=inactive")) {
            line = QStringLiteral("a=sendonly");
        }
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Collects the Opus payloads of each audio section and those that already have plain NACK
// feedback, then adds a line for the difference. With "a=rtpmap:111 opus/48000/2" and no NACK
// line, the section ends with "a=rtcp-fb:111 nack"; running it on its own result adds nothing
// more.
QString RtcGst::withSoundNacks(const QString& sdp) {
    QStringList lines = sdp.split(QStringLiteral("\r\n"));
    // A final CRLF leaves an empty last element after the split. It is taken off and put back at
    // the end; otherwise the added lines would follow a blank line.
    const bool endsWithBreak = !lines.isEmpty() && lines.last().isEmpty();
    if (endsWithBreak) {
        lines.removeLast();
    }
    QStringList out;
    bool sound = false;
    QStringList payloads;
    QSet<QString> withNack;
    // A sound line's NACK feedback goes after its last line.
    const auto endOfLine = [&] {
        for (const QString& payload : std::as_const(payloads)) {
            if (!withNack.contains(payload)) {
                out.append(QStringLiteral("a=rtcp-fb:%1 nack").arg(payload));
            }
        }
        // Payload numbers have a meaning only within their section, so both collections start
        // empty for the next one.
        payloads.clear();
        withNack.clear();
    };
    for (const QString& line : std::as_const(lines)) {
        if (line.startsWith(QLatin1String("m="))) {
            // The section before is finished before the new m-line is appended, which puts the
            // additions at its end.
            endOfLine();
            sound = line.startsWith(QLatin1String("m=audio "));
        } else if (sound && line.startsWith(QLatin1String("a=rtpmap:")) &&
                   line.section(QLatin1Char(' '), 1, 1)
                       .startsWith(QLatin1String("opus/"), Qt::CaseInsensitive)) {
            payloads.append(line.mid(9).section(QLatin1Char(' '), 0, 0));
        } else if (sound && line.startsWith(QLatin1String("a=rtcp-fb:")) &&
                   line.section(QLatin1Char(' '), 1) == QLatin1String("nack")) {
            // Only the bare "nack" counts. The rest of the line is compared as a whole, so "nack
            // pli", a request for a new picture, does not stand in for it.
            withNack.insert(line.mid(10).section(QLatin1Char(' '), 0, 0));
        }
        out.append(line);
    }
    // The last section has no m-line after it to finish it.
    endOfLine();
    if (endsWithBreak) {
        out.append(QString());
    }
    return out.join(QStringLiteral("\r\n"));
}

QStringList RtcGst::mids(const QString& sdp) {
    QStringList list;
    bool inMedia = false;
    for (const QString& line : sdp.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1String("m="))) {
            inMedia = true;
            // A placeholder goes in for each m-line, so positions in the list equal m-line indices
            // even where a section has no mid; that entry stays empty.
            list.append(QString());
        } else if (inMedia && line.startsWith(QLatin1String("a=mid:"))) {
            list.last() = line.mid(6).trimmed();
        }
    }
    return list;
}

// An SSRC usually has several attribute lines, such as cname and msid; they all map to the same
// index. If one SSRC appears in two sections, the later one wins. "a=ssrc-group:" lines do not
// match the prefix, and a number that does not parse is skipped.
QHash<qint64, int> RtcGst::ssrcLines(const QString& sdp) {
    QHash<qint64, int> lines;
    int index = -1;
    for (const QString& line : sdp.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1String("m="))) {
            ++index;
        } else if (index >= 0 && line.startsWith(QLatin1String("a=ssrc:"))) {
            bool ok = false;
            const qint64 ssrc = line.mid(7).section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
            if (ok) {
                lines.insert(ssrc, index);
            }
        }
    }
    return lines;
}

namespace {

// Unsigned values are widened to qint64, so a 32-bit SSRC such as 4000000000 stays positive. Types
// not listed, enums and nested structures among them, give an invalid QVariant, which rtpStats()
// leaves out.
QVariant valueOf(const GValue* v) {
    switch (G_VALUE_TYPE(v)) {
    case G_TYPE_INT:
        return g_value_get_int(v);
    case G_TYPE_UINT:
        return qint64(g_value_get_uint(v));
    case G_TYPE_INT64:
        return qint64(g_value_get_int64(v));
    case G_TYPE_UINT64:
        return qint64(g_value_get_uint64(v));
    case G_TYPE_DOUBLE:
        return g_value_get_double(v);
    case G_TYPE_BOOLEAN:
        return bool(g_value_get_boolean(v));
    case G_TYPE_STRING:
        return QString::fromUtf8(g_value_get_string(v));
    default:
        return {};
    }
}

} // namespace

// The reply is a structure whose fields are structures themselves, one for each statistics object.
// Fields of another type, or without a statistics type, are passed over; a null reply gives an
// empty list.
QList<QVariantMap> RtcGst::rtpStats(const GstStructure* reply) {
    QList<QVariantMap> list;
    if (!reply) {
        return list;
    }
    const int n = gst_structure_n_fields(reply);
    for (int i = 0; i < n; ++i) {
        const GValue* v = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
        if (!GST_VALUE_HOLDS_STRUCTURE(v)) {
            continue;
        }
        const GstStructure* s = gst_value_get_structure(v);
        GstWebRTCStatsType type;
        if (!gst_structure_get(s, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr)) {
            continue;
        }
        QString kind;
        switch (type) {
        case GST_WEBRTC_STATS_INBOUND_RTP:
            kind = QStringLiteral("inbound-rtp");
            break;
        case GST_WEBRTC_STATS_OUTBOUND_RTP:
            kind = QStringLiteral("outbound-rtp");
            break;
        case GST_WEBRTC_STATS_REMOTE_INBOUND_RTP:
            kind = QStringLiteral("remote-inbound-rtp");
            break;
        default:
            // Continues the loop over the reply, not the switch: objects of other kinds are not
            // listed.
            continue;
        }
        // The kind is stored as text under a name of its own, because the structure's "type" field
        // is an enum and valueOf() does not convert it.
        QVariantMap entry{{QStringLiteral("stat"), kind}};
        const int m = gst_structure_n_fields(s);
        for (int j = 0; j < m; ++j) {
            const gchar* name = gst_structure_nth_field_name(s, j);
            const QVariant value = valueOf(gst_structure_get_value(s, name));
            if (value.isValid()) {
                entry.insert(QString::fromUtf8(name), value);
            }
        }
        list.append(entry);
    }
    return list;
}

// Waits until the promise is no longer pending. Inside a change function that is already so and
// the call returns at once; on any other thread it can block. An interrupted or expired promise
// gives "no reply".
QString RtcGst::promiseError(GstPromise* promise) {
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
        return QStringLiteral("no reply");
    }
    const GstStructure* reply = gst_promise_get_reply(promise);
    if (reply && gst_structure_has_field(reply, "error")) {
        GError* error = nullptr;
        // The structure hands out a copy of the error, which is freed once its text has been
        // taken.
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        const QString text = QString::fromUtf8(error ? error->message : "error");
        g_clear_error(&error);
        return text;
    }
    return QString();
}

void RtcGst::releaseFreedMemory() {
#ifdef __GLIBC__
    // The argument 0 asks for no spare room to be kept at the top of the heap. With other C
    // libraries the function does nothing.
    malloc_trim(0);
#endif
}
