/*
 * Receives the wanted streams of a room over one webrtcbin. reconcile() compares the wanted list
 * with what the server reports as subscribed and sends the difference; the server's stream list
 * and offer come back through onEvent(), the offer is applied and answered, and the confirmation
 * ends the negotiation and starts another comparison. m_negotiating keeps these rounds from
 * overlapping. Decoded pictures and sound are posted through RtcGst::onGui and matched to their
 * sender by mid in m_streams, while timers adapt the buffers and ask for missing key frames.
 */
#include "cloud/rtc/receive/JanusSubscriber.h"

#include "cloud/rtc/RtcConnectionWatch.h"
#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/signalling/JanusConnection.h"

#include <QDateTime>
#include <QJsonObject>

namespace {

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// Sets the timers up without starting them. The two periodic ones start with the pipeline, so they
// do no work before the first usable offer.
JanusSubscriber::JanusSubscriber(JanusConnection* connection, qint32 room, bool loopbackOnly, QObject* parent)
    : QObject(parent), m_connection(connection), m_room(room), m_loopbackOnly(loopbackOnly) {
    m_keyFrames.setInterval(kKeyFrameCheckMs);
    connect(&m_keyFrames, &QTimer::timeout, this, &JanusSubscriber::requestMissingKeyFrames);
    m_jitterAdapt.setInterval(1000);
    connect(&m_jitterAdapt, &QTimer::timeout, this, [this] {
        if (m_jitter) {
            // Each stream's pictures are held as long as their lateness off the network asks, and
            // its buffer leaves out an upper-layer picture that would come later than that.
            const QHash<quint32, int> targets = m_jitter->pictureHoldTargets();
            QHash<quint32, int> holds;
            for (auto it = m_ssrcMid.cbegin(); it != m_ssrcMid.cend(); ++it) {
                // A stream has no playout until a picture with a capture time has arrived, so
                // sound streams and videos still waiting are left out of the holds.
                if (RtcPlayout* playout = m_playouts.value(it.value())) {
                    if (targets.contains(quint32(it.key()))) {
                        playout->setHoldTarget(targets.value(quint32(it.key())));
                    }
                    // The value passed on is the hold the playout reports after taking the target,
                    // not the target itself, so the buffers go by what the pictures are really
                    // held for.
                    holds.insert(quint32(it.key()), playout->holdMs());
                }
            }
            m_jitter->setPictureHolds(holds);
            m_jitter->adapt();
            // Acts on a change alone: the flag is flipped, logged and signalled once when the link
            // goes out and once when it returns, not at each tick in between.
            if (cutOff() != m_cutOff) {
                m_cutOff = !m_cutOff;
                RtcLogFiles::info(m_cutOff ? QStringLiteral("subscriber: nothing comes, the link is out")
                                           : QStringLiteral("subscriber: the link is back"));
                Q_EMIT cutOffChanged(m_cutOff);
            }
            spaceKeyFrameRequests();
            // Every kFiguresEvery seconds (each second with DOLMESK_RTC_TRACE set, to follow a run).
            if (++m_adaptations % kFiguresEvery == 0 || qEnvironmentVariableIsSet("DOLMESK_RTC_TRACE")) {
                logFigures();
            }
        }
    });
    m_retry.setSingleShot(true);
    m_retry.setInterval(1000);
    connect(&m_retry, &QTimer::timeout, this, &JanusSubscriber::reconcile);
    // Without this limit a lost answer would leave m_negotiating set, and reconcile() would return
    // early from then on, whatever setWanted() asks for.
    m_negotiationTimeout.setSingleShot(true);
    m_negotiationTimeout.setInterval(kNegotiationTimeoutMs);
    connect(&m_negotiationTimeout, &QTimer::timeout, this, [this] {
        RtcLogFiles::warning(QStringLiteral("subscriber: a negotiation got no answer; going on"));
        m_negotiating = false;
        reconcile();
    });
}

JanusSubscriber::~JanusSubscriber() {
    if (m_pipeline) {
        // Going to NULL stops the streaming threads before the members are destroyed; their
        // callbacks hold a plain pointer to this object and use its mutex and branches.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        if (m_busWatch) {
            g_source_remove(m_busWatch);
        }
        // Gives back the extra reference taken in ensurePipeline(); the pipeline drops its own
        // when it goes.
        gst_object_unref(m_webrtc);
        gst_object_unref(m_pipeline);
    }
}

// The newline separates the two parts: feed "7" and mid "1" give "7\n1". reconcile() splits a key
// at its first newline, so a feed id must not contain one.
QString JanusSubscriber::key(const QString& feed, const QString& feedMid) {
    return feed + QLatin1Char('\n') + feedMid;
}

void JanusSubscriber::start() {
    // Harmless to call again while an attach is under way or a handle exists. A stopped subscriber
    // cannot be started again.
    if (m_handle || m_attaching || m_stopped) {
        return;
    }
    m_attaching = true;
    m_connection->attach(this, [this](const QJsonObject& reply) {
        m_attaching = false;
        m_handle = JanusConnection::errorOf(reply) ? 0 : JanusConnection::idOf(reply);
        if (!m_handle) {
            if (!m_stopped) {
                Q_EMIT failed(QStringLiteral("no handle: %1").arg(JanusConnection::errorText(reply)));
            }
            return;
        }
        // The listener is in place before the first request goes out, so that an offer arriving as
        // an event of this handle is heard.
        m_connection->setHandleListener(m_handle, this, [this](const QJsonObject& event) { onEvent(event); });
        reconcile();
    });
}

void JanusSubscriber::stop() {
    if (m_stopped) {
        return;
    }
    // Set before anything is taken down: replies, posted pictures and timer calls that still
    // arrive check it and return.
    m_stopped = true;
    for (RtcPlayout* playout : std::as_const(m_playouts)) {
        playout->clear();
    }
    m_keyFrames.stop();
    m_jitterAdapt.stop();
    if (m_layers) {
        m_layers->stop();
    }
    m_negotiationTimeout.stop();
    if (m_handle) {
        // No context and no callback are given, as nothing here depends on the answer to the leave
        // request.
        m_connection->message(m_handle, QJsonObject{{"request", "leave"}}, {}, nullptr, nullptr);
        m_connection->detach(m_handle);
        m_handle = 0;
    }
    if (m_pipeline) {
        // The pipeline is halted but kept until the destructor, since the branches and helpers
        // still refer to its elements.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
    }
}

void JanusSubscriber::setWanted(const QList<Wanted>& streams) {
    // The comparison takes order into account. The same streams in another order pass this test,
    // but reconcile() then finds no difference and sends nothing for them.
    if (streams == m_wanted) {
        return;
    }
    m_wanted = streams;
    // The live streams are kept apart because a missing picture or silence means something for
    // these alone: cutOff() and requestMissingKeyFrames() look at no others.
    m_live.clear();
    for (const Wanted& w : streams) {
        if (w.live) {
            m_live.insert(key(w.feed, w.feedMid));
        }
    }
    // Forgetting the last request lets the new list go out at once, even if it yields the same
    // body, instead of waiting for the retry timer. During a negotiation reconcile() does nothing,
    // and negotiationDone() picks the new list up.
    m_lastRequest = QJsonObject();
    reconcile();
}

// Lines that are inactive or have no feed are left out, so a wanted stream the server has switched
// off counts as missing and reconcile() asks for it again.
QSet<QString> JanusSubscriber::subscribed() const {
    QSet<QString> set;
    for (const Stream& s : m_streams) {
        if (s.active && !s.feed.isEmpty()) {
            set.insert(key(s.feed, s.feedMid));
        }
    }
    return set;
}

// Empty for an unknown mid and for a line that is no longer active.
QString JanusSubscriber::feedOfMid(const QString& mid) const {
    const auto it = m_streams.constFind(mid);
    return it != m_streams.constEnd() && it->active ? it->feed : QString();
}

bool JanusSubscriber::cutOff() const {
    if (!m_jitter || m_stopped) {
        return false;
    }
    const QSet<QString> received = subscribed();
    // Silence means a broken link only while at least one live stream is subscribed; with none, no
    // packets are expected and the link is not called out.
    const bool sent =
        std::any_of(m_live.cbegin(), m_live.cend(), [&](const QString& s) { return received.contains(s); });
    return sent && m_jitter->silentMs() >= kCutOffMs;
}

// Searches by sender because playouts are kept by mid. The result is 0 when the stream is not
// subscribed or has no playout yet.
int JanusSubscriber::pictureHoldMs(const QString& feed, const QString& feedMid) const {
    for (auto it = m_streams.cbegin(); it != m_streams.cend(); ++it) {
        if (it->active && it->feed == feed && it->feedMid == feedMid) {
            const RtcPlayout* playout = m_playouts.value(it.key());
            return playout ? playout->holdMs() : 0;
        }
    }
    return 0;
}

QString JanusSubscriber::feedOfSsrc(qint64 ssrc) const {
    // An unknown SSRC gives an empty mid. readStreams() admits no stream with an empty mid, so the
    // lookup then fails and the result is empty.
    const auto it = m_streams.constFind(m_ssrcMid.value(ssrc));
    return it != m_streams.constEnd() && it->active ? it->feed : QString();
}

// Sends at most one request and waits for its outcome. With A and B wanted and B and C subscribed,
// one update subscribes A and unsubscribes C. Calls made without a handle or during a negotiation
// are dropped without loss, since the attach reply and negotiationDone() call it again.
void JanusSubscriber::reconcile() {
    if (!m_handle || m_negotiating || m_stopped) {
        return;
    }
    const QSet<QString> current = subscribed();
    QJsonArray add;
    QSet<QString> wanted;
    for (const Wanted& w : m_wanted) {
        wanted.insert(key(w.feed, w.feedMid));
        if (!current.contains(key(w.feed, w.feedMid))) {
            add.append(QJsonObject{{"feed", w.feed}, {"mid", w.feedMid}});
        }
    }
    QJsonArray remove;
    for (const QString& k : current) {
        if (!wanted.contains(k)) {
            const int split = int(k.indexOf(QLatin1Char('\n')));
            remove.append(QJsonObject{{"feed", k.left(split)}, {"mid", k.mid(split + 1)}});
        }
    }
    QJsonObject body;
    if (!m_joined) {
        // There is nothing to join with yet, so the join waits until at least one stream is
        // wanted.
        if (add.isEmpty()) {
            return;
        }
        body = QJsonObject{{"request", "join"}, {"ptype", "subscriber"}, {"room", m_room}, {"streams", add}};
        // Marks the join as sent, not as accepted. A refusal that leaves no streams clears it in
        // onEvent(), and so does the repeat case below.
        m_joined = true;
    } else if (!add.isEmpty() || !remove.isEmpty()) {
        body = QJsonObject{{"request", "update"}};
        if (!add.isEmpty()) {
            body.insert("subscribe", add);
        }
        if (!remove.isEmpty()) {
            body.insert("unsubscribe", remove);
        }
    } else {
        return;
    }
    // A negotiation that changed nothing leads straight back here with the same body, which
    // without a pause would make an endless run of requests. The first pass starts the timer and
    // empties m_lastRequest; when the timer fires, the same body differs from the empty one and is
    // sent.
    if (body == m_lastRequest) {
        // Asked for and nothing came of it (a stream not there yet): again a little later.
        if (!m_retry.isActive()) {
            m_retry.start();
        }
        m_lastRequest = QJsonObject();
        // The join was marked as sent above but is not sent in this pass, so the mark is taken
        // back; otherwise the retry would build an update for a room not joined.
        if (body.value(QLatin1String("request")).toString() == QLatin1String("join")) {
            m_joined = false;
        }
        return;
    }
    m_lastRequest = body;
    // Held until negotiationDone(), a refusal or the timeout clears it; that is what keeps
    // requests from overlapping.
    m_negotiating = true;
    m_negotiationTimeout.start();
    m_connection->message(m_handle, body, {}, this, [this](const QJsonObject& reply) { onEvent(reply); });
}

// Events of the handle and replies to the subscriber's join, update and start requests both come
// through here, so an offer is treated alike whichever way it arrives.
void JanusSubscriber::onEvent(const QJsonObject& message) {
    if (m_stopped) {
        return;
    }
    const QString kind = message.value(QLatin1String("janus")).toString();
    if (kind == QLatin1String("hangup")) {
        RtcLogFiles::warning(QStringLiteral("subscriber: the connection hung up (%1)")
                                 .arg(message.value(QLatin1String("reason")).toString()));
        Q_EMIT failed(QStringLiteral("hangup"));
        return;
    }
    // These need no action. The media notices are left out of the log as well.
    if (kind == QLatin1String("webrtcup") || kind == QLatin1String("media") ||
        kind == QLatin1String("slowlink") || kind == QLatin1String("detached")) {
        if (kind != QLatin1String("media")) {
            RtcLogFiles::info(QStringLiteral("subscriber: %1").arg(kind));
        }
        return;
    }
    if (const int code = JanusConnection::errorOf(message)) {
        RtcLogFiles::warning(QStringLiteral("subscriber: refused (%1 %2); tried again shortly")
                                 .arg(code)
                                 .arg(JanusConnection::errorText(message)));
        // With the connection lost no retry is started from here, because the signalling that
        // would carry it is gone.
        if (code == JanusConnection::kLost) {
            return;
        }
        // No stream list has come in, so the refused request was the join, and the next attempt
        // has to be a join rather than an update.
        if (subscribed().isEmpty() && m_streams.isEmpty()) {
            m_joined = false;
        }
        m_negotiating = false;
        m_negotiationTimeout.stop();
        m_retry.start();
        return;
    }
    const QJsonObject data = JanusConnection::dataOf(message);
    // Taken before the offer, because handleOffer() looks up in m_streams whether the SSRCs of a
    // line carry sound or video.
    if (data.value(QLatin1String("streams")).isArray()) {
        takeStreams(data.value(QLatin1String("streams")).toArray());
    }
    const QJsonObject jsep = message.value(QLatin1String("jsep")).toObject();
    if (jsep.value(QLatin1String("type")).toString() == QLatin1String("offer")) {
        // An offer can come without a request of this side, so the negotiation is marked here too.
        // The timeout starts afresh, giving the answer its full time, and the later "started"
        // reply ends the round.
        m_negotiating = true;
        m_negotiationTimeout.start();
        handleOffer(jsep.value(QLatin1String("sdp")).toString());
        return;
    }
    const QString what = data.value(QLatin1String("videoroom")).toString();
    // Reached when the message carries no offer: either our answer was accepted, or the change
    // needed no new description.
    if (data.value(QLatin1String("started")).toString() == QLatin1String("ok") ||
        what == QLatin1String("updated") || what == QLatin1String("attached")) {
        negotiationDone();
    }
}

QHash<QString, JanusSubscriber::Stream> JanusSubscriber::readStreams(const QJsonArray& streams) {
    QHash<QString, Stream> read;
    for (const QJsonValue& value : streams) {
        const QJsonObject o = value.toObject();
        Stream s;
        s.mid = o.value(QLatin1String("mid")).toString();
        s.type = o.value(QLatin1String("type")).toString();
        s.feed = o.value(QLatin1String("feed_id")).toString();
        s.feedMid = o.value(QLatin1String("feed_mid")).toString();
        // When the server leaves "active" out, a line counts as active if it names a feed.
        s.active = o.value(QLatin1String("active")).toBool(!s.feed.isEmpty());
        // Other kinds of line are skipped, as is one without a mid, which would have no key of its
        // own in the table.
        if (s.mid.isEmpty() || (s.type != QLatin1String("audio") && s.type != QLatin1String("video"))) {
            continue;
        }
        read.insert(s.mid, s);
    }
    return read;
}

// Ties SSRCs to streams by line position: with mids "0" and "1", an SSRC found on line index 1
// belongs to mid "1". The stream list then tells video from sound.
JanusSubscriber::OfferSsrcs JanusSubscriber::offerSsrcs(const QString& sdp,
                                                        const QHash<QString, Stream>& streams) {
    OfferSsrcs offer;
    const QStringList mids = RtcGst::mids(sdp);
    const QHash<qint64, int> ssrcs = RtcGst::ssrcLines(sdp);
    for (auto it = ssrcs.cbegin(); it != ssrcs.cend(); ++it) {
        const QString mid = mids.value(it.value());
        offer.mids.insert(it.key(), mid);
        const bool isVideo = streams.value(mid).type == QLatin1String("video");
        offer.video.insert(quint32(it.key()), isVideo);
        // RTP video runs on a 90000 Hz clock and Opus on 48000 Hz. An SSRC whose mid is not in the
        // list is counted as sound.
        offer.clockRates.insert(quint32(it.key()), isVideo ? 90000 : 48000);
        offer.all.insert(quint32(it.key()));
    }
    return offer;
}

void JanusSubscriber::takeStreams(const QJsonArray& streams) {
    const QHash<QString, Stream> read = readStreams(streams);
    // Pictures of a sender waiting to be shown are not shown as another's.
    for (auto it = m_playouts.cbegin(); it != m_playouts.cend(); ++it) {
        // The old and new tables are compared here, so m_streams must not be replaced until the
        // loop is done. If mid "0" passes from one feed to another, the pictures still held for it
        // are cleared while the playout itself is kept for the new sender.
        const Stream before = m_streams.value(it.key());
        const Stream after = read.value(it.key());
        if (!after.active || after.feed != before.feed || after.feedMid != before.feedMid) {
            it.value()->clear();
        }
    }
    m_streams = read;
}

// Ends a round, whether it succeeded or its offer was dropped. The flag is cleared first because
// reconcile() returns while it is set; that call then sends whatever was wanted differently in the
// meantime.
void JanusSubscriber::negotiationDone() {
    m_negotiating = false;
    m_negotiationTimeout.stop();
    if (m_layers) {
        m_layers->streamsChanged();
    }
    reconcile();
}

// Builds the pipeline at the first offer and keeps it: later offers renegotiate on the same
// webrtcbin, so the helpers attached here go on watching it.
bool JanusSubscriber::ensurePipeline() {
    if (m_pipeline) {
        return true;
    }
    if (!RtcGst::initialise()) {
        return false;
    }
    m_pipeline = gst_pipeline_new("subscriber");
    m_webrtc = gst_element_factory_make("webrtcbin", "webrtc");
    if (!m_webrtc) {
        return false;
    }
    // gst_bin_add() takes over the floating reference of the new element, so this extra one is
    // what m_webrtc itself holds until the destructor.
    gst_object_ref(m_webrtc);
    RtcGst::configureWebrtcbin(m_webrtc, kLatencyMs, m_loopbackOnly);
    m_jitter = std::make_unique<RtcJitterControl>();
    m_jitter->watch(m_webrtc);
    m_reports = std::make_unique<RtcReceiverReports>();
    m_reports->watch(m_webrtc);
    // The callback holds a plain pointer, so m_reports must not be replaced while the jitter
    // control can still call it.
    m_jitter->setOnRequest([reports = m_reports.get()](unsigned session, quint32 ssrc, quint16 seqnum) {
        reports->requestNow(session, ssrc, seqnum);
    });
    m_rtxPairs = std::make_unique<RtcRtxPairs>();
    m_rtxPairs->watch(m_webrtc);
    m_rollover = std::make_unique<RtcSrtpRollover>();
    m_rollover->watch(m_webrtc);
    m_layers = std::make_unique<JanusLayerControl>(
        m_connection, [this] { return m_handle; },
        [this] {
            QStringList mids;
            for (const Stream& s : std::as_const(m_streams)) {
                if (s.type == QLatin1String("video") && s.active) {
                    mids.append(s.mid);
                }
            }
            return mids;
        });
    m_layers->watch(m_webrtc);
    auto* watch = new RtcConnectionWatch(this);
    watch->watch(m_webrtc);
    connect(watch, &RtcConnectionWatch::lost, this, [this](const QString& why) {
        if (!m_stopped) {
            Q_EMIT failed(why);
        }
    });
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
    // webrtcbin makes the transceivers of the server's lines while it makes the answer, and keeps
    // the offer's NACK and RTX in it only for a transceiver that asks for retransmissions then.
    g_signal_connect(m_webrtc, "on-new-transceiver",
                     G_CALLBACK(+[](GstElement*, GstWebRTCRTPTransceiver* transceiver, gpointer) {
                         GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
                         g_object_get(transceiver, "kind", &kind, nullptr);
                         if (kind == GST_WEBRTC_KIND_VIDEO) {
                             g_object_set(transceiver, "do-nack", TRUE, nullptr);
                         }
                     }),
                     nullptr);
    // Connected before the pipeline plays, since GLib does not repeat a signal for a handler
    // connected later. The plain pointer is the reason the destructor halts the pipeline first.
    g_signal_connect(m_webrtc, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                         static_cast<JanusSubscriber*>(self)->onPadAdded(pad);
                     }),
                     this);
    RtcGst::forwardCandidates(m_webrtc, this, m_loopbackOnly, [this](int mline, const QString& candidate) {
        // Candidates can still turn up after stop() has given the handle back; they are dropped.
        if (!m_handle) {
            return;
        }
        // A negative line index marks the end of the candidates and is passed on as the completion
        // notice.
        if (mline < 0) {
            m_connection->trickleCompleted(m_handle);
        } else {
            m_connection->trickle(m_handle, mline, candidate);
        }
    });
    GstBus* bus = gst_element_get_bus(m_pipeline);
    m_busWatch = gst_bus_add_watch(bus, &JanusSubscriber::onBusMessage, this);
    // The watch keeps its own reference to the bus; the id stored above is what the destructor
    // needs to remove it.
    gst_object_unref(bus);
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    m_keyFrames.start();
    m_jitterAdapt.start();
    return true;
}

void JanusSubscriber::handleOffer(const QString& offerSdp) {
    int dropped = 0;
    QString sdp = m_loopbackOnly ? RtcGst::keepLoopbackCandidates(offerSdp, &dropped) : offerSdp;
    sdp = RtcGst::keepLinesActive(sdp);
    GstWebRTCSessionDescription* offer = RtcGst::parseSdp(sdp, GST_WEBRTC_SDP_TYPE_OFFER);
    // The pipeline is built just for an offer that parses. When this step fails the round is
    // closed at once, so that the subscriber does not sit out the timeout.
    if (!offer || !ensurePipeline()) {
        RtcLogFiles::warning(QStringLiteral("subscriber: the server's offer is no SDP; dropped"));
        if (offer) {
            gst_webrtc_session_description_free(offer);
        }
        negotiationDone();
        return;
    }
    if (dropped) {
        RtcLogFiles::info(
            QStringLiteral("subscriber: %1 candidates of other addresses left out").arg(dropped));
    }
    // The SSRC tables are handed to the helpers before the offer is applied, because webrtcbin
    // works on its own thread and packets may follow soon after. They replace those of the
    // previous offer, which the new one supersedes.
    const OfferSsrcs offered = offerSsrcs(sdp, m_streams);
    m_ssrcMid = offered.mids;
    m_jitter->setVideoSsrcs(offered.video);
    m_layers->setClockRates(offered.clockRates);
    m_reports->setRepairedSsrcs(offered.all);
    m_rtxPairs->setPairs(RtcRtxPairs::fidGroups(sdp));
    GstPromise* remoteSet = RtcGst::makePromise([this](GstPromise* done) {
        const QString error = RtcGst::promiseError(done);
        if (!error.isEmpty()) {
            // The promise is answered on a thread of webrtcbin, so logging and the change of
            // negotiation state are posted instead of being done here.
            RtcGst::onGui(this, [this, error] {
                RtcLogFiles::warning(
                    QStringLiteral("subscriber: the offer does not apply (%1); dropped").arg(error));
                negotiationDone();
            });
            return;
        }
        // Has to come between applying the offer and making the answer. It reaches the
        // transceivers that exist by now; those made while the answer is built are handled by the
        // "on-new-transceiver" handler.
        requestRetransmissions();
        GstPromise* created = RtcGst::makePromise([this](GstPromise* answerDone) {
            GstWebRTCSessionDescription* answer = nullptr;
            if (RtcGst::promiseError(answerDone).isEmpty()) {
                // gst_structure_get() returns a copy that has to be freed here. On an error the
                // pointer stays null, and the branch below closes the round.
                gst_structure_get(gst_promise_get_reply(answerDone), "answer",
                                  GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
            }
            if (!answer) {
                RtcGst::onGui(this, [this] {
                    RtcLogFiles::warning(QStringLiteral("subscriber: no answer to the offer"));
                    negotiationDone();
                });
                return;
            }
            // No promise is passed, so the outcome is not waited for. The text is read before the
            // description is freed and then posted for sending.
            g_signal_emit_by_name(m_webrtc, "set-local-description", answer, nullptr);
            const QString text = RtcGst::sdpText(answer);
            gst_webrtc_session_description_free(answer);
            RtcGst::onGui(this, [this, text] { answered(text); });
        });
        g_signal_emit_by_name(m_webrtc, "create-answer", nullptr, created);
        gst_promise_unref(created);
    });
    g_signal_emit_by_name(m_webrtc, "set-remote-description", offer, remoteSet);
    // These give back this method's own references; webrtcbin keeps what it needs while it works
    // on them.
    gst_promise_unref(remoteSet);
    gst_webrtc_session_description_free(offer);
}

// Every video line asks for retransmissions: set before the answer is made, the answer keeps the
// NACK feedback and the server's RTX of the offer (a transceiver made from an offer has it off).
// The server's offer has no NACK feedback for sound, and webrtcbin answers with none; the answer
// the server gets asks for it all the same (RtcGst::withSoundNacks), and the server then keeps the
// sound's packets too.
void JanusSubscriber::requestRetransmissions() {
    GArray* transceivers = nullptr;
    g_signal_emit_by_name(m_webrtc, "get-transceivers", &transceivers);
    // The pointer stays null if the signal delivers no array, hence the test in the loop condition
    // and before the unref.
    for (guint i = 0; transceivers && i < transceivers->len; ++i) {
        GstWebRTCRTPTransceiver* t = g_array_index(transceivers, GstWebRTCRTPTransceiver*, i);
        GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
        g_object_get(t, "kind", &kind, nullptr);
        if (kind == GST_WEBRTC_KIND_VIDEO) {
            g_object_set(t, "do-nack", TRUE, nullptr);
        }
    }
    if (transceivers) {
        g_array_unref(transceivers);
    }
}

void JanusSubscriber::answered(const QString& sdp) {
    // The answer was made on another thread and posted here, so stop() may have run in between and
    // the handle may be gone.
    if (!m_handle || m_stopped) {
        return;
    }
    m_connection->message(m_handle, QJsonObject{{"request", "start"}},
                          QJsonObject{{"type", "answer"}, {"sdp", RtcGst::withSoundNacks(sdp)}}, this,
                          [this](const QJsonObject& reply) { onEvent(reply); });
}

// Called on a webrtcbin thread. It therefore touches the branch tables under the mutex and posts
// everything else, including the lookups in m_streams.
void JanusSubscriber::onPadAdded(GstPad* pad) {
    // webrtcbin announces its sink pads through the same signal; incoming media arrives on source
    // pads.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
        return;
    }
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // A new pad may have no negotiated caps yet; the caps it could have then name the media and
    // encoding. Both calls return a reference, released once the strings are copied out of the
    // structure.
    if (!caps) {
        caps = gst_pad_query_caps(pad, nullptr);
    }
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const QString media = QString::fromUtf8(gst_structure_get_string(s, "media"));
    const QString encoding = QString::fromUtf8(gst_structure_get_string(s, "encoding-name"));
    gst_caps_unref(caps);
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    gchar* midText = nullptr;
    if (transceiver) {
        // The transceiver reference and the mid text both belong to the caller of g_object_get()
        // and are released here. Without a transceiver the mid stays empty.
        g_object_get(transceiver, "mid", &midText, nullptr);
        gst_object_unref(transceiver);
    }
    const QString mid = QString::fromUtf8(midText ? midText : "");
    g_free(midText);

    RtcDecodeBranch::Hooks hooks;
    hooks.picture = [this](const QString& mid, const QImage& image, qint64 bytes, qint64 captureMs) {
        RtcGst::onGui(this,
                      [this, mid, image, bytes, captureMs] { deliverPicture(mid, image, bytes, captureMs); });
    };
    hooks.sound = [this](const QString& mid, const QByteArray& pcm) {
        RtcGst::onGui(this, [this, mid, pcm] { deliverSound(mid, pcm); });
    };
    hooks.keyFrameThroughServer = [this](const QString& mid) {
        RtcGst::onGui(this, [this, mid] {
            // Looked up when the posted call runs, as the stream may have been dropped since the
            // branch asked.
            const auto stream = m_streams.constFind(mid);
            if (stream != m_streams.constEnd() && stream->active) {
                requestKeyFramesThroughServer(QJsonArray{QJsonObject{{"mid", mid}, {"send", true}}});
            }
        });
    };
    // The branch gets the tap as it stands when the pad appears: if none is set by then, the
    // pointer is null for this branch.
    hooks.tap = m_tap ? &m_tap : nullptr;
    std::unique_ptr<RtcDecodeBranch> branch =
        RtcDecodeBranch::make(m_pipeline, pad, mid, media, encoding, hooks);
    if (!branch) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_branches points to the latest branch of a mid, while m_allBranches owns them all. An
        // earlier branch of the same mid thus stays alive, since its elements may still call its
        // code.
        m_branches[mid] = branch.get();
        m_allBranches.push_back(std::move(branch));
    }
    RtcGst::onGui(this, [mid, media, encoding] {
        RtcLogFiles::info(
            QStringLiteral("subscriber: decoding %1 %2 as stream %3").arg(media, encoding, mid));
    });
}

// A request for a key frame crosses the network twice, to the server and on to the sender, and one
// lost on the way leaves the picture standing until the gate lets the next one go, half a second or
// more later. So every request also goes to the server over the signalling connection, which loses
// nothing, and the server asks the sender itself (a "send" of a stream it sends already does only
// that); the sender's encoder makes one key frame of the requests that reach it between two pictures.
// The reply is this request's own: a refusal (a stream the server dropped meanwhile) is no failure
// of the subscription.
void JanusSubscriber::requestKeyFramesThroughServer(const QJsonArray& streams) {
    if (m_stopped || !m_handle || streams.isEmpty()) {
        return;
    }
    m_connection->message(m_handle, QJsonObject{{"request", "configure"}, {"streams", streams}}, {}, this,
                          [](const QJsonObject& reply) {
                              if (const int code = JanusConnection::errorOf(reply)) {
                                  RtcLogFiles::info(
                                      QStringLiteral("subscriber: key frame request refused (%1 %2)")
                                          .arg(code)
                                          .arg(JanusConnection::errorText(reply)));
                              }
                          });
}

// A key frame asked for comes a round trip later at the earliest, and up to the video buffers' wait
// later still when one of its packets is repaired: asking again before then (the decoder asks at
// every picture it cannot decode) brings a second key frame for the same loss.
void JanusSubscriber::spaceKeyFrameRequests() {
    const int roundTrip = m_jitter->roundTripMs();
    // With a round trip of 80 ms and a video wait of 120 ms, requests are kept 200 ms apart. A
    // negative round trip stands for not measured yet and gives no spacing.
    const int gap = roundTrip >= 0 ? roundTrip + m_jitter->videoLatencyMs() : 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [mid, branch] : m_branches) {
        branch->keyFrames().setMinGapMs(gap);
    }
}

// A picture goes to its tile at the stream's playout delay (RtcPlayout), so that one held for a
// repair and those behind it do not stall the picture and then jump.
void JanusSubscriber::deliverPicture(const QString& mid, const QImage& image, qint64 bytes,
                                     qint64 captureMs) {
    if (m_stopped) {
        return;
    }
    // Without a capture time there is nothing to schedule by, so the picture is shown at once.
    if (captureMs < 0) {
        showPicture(mid, image, bytes);
        return;
    }
    // The first picture of a mid inserts a null entry that the reference then fills. The playout
    // is a child of this object and serves the mid from then on, also when the line passes to
    // another sender.
    RtcPlayout*& playout = m_playouts[mid];
    if (!playout) {
        playout = new RtcPlayout(this);
        connect(playout, &RtcPlayout::show, this,
                [this, mid](const QImage& image, qint64 bytes) { showPicture(mid, image, bytes); });
    }
    playout->push(image, bytes, captureMs);
}

void JanusSubscriber::showPicture(const QString& mid, const QImage& image, qint64 bytes) {
    // The sender is looked up at the moment of showing, not of decoding: a picture may have been
    // held while its stream was dropped, and then it is discarded.
    const auto it = m_streams.constFind(mid);
    if (!m_stopped && it != m_streams.constEnd() && it->active && !it->feed.isEmpty()) {
        Q_EMIT picture(it->feed, it->feedMid, image, bytes);
    }
}

// Sound skips the playout and is passed on as soon as it arrives, under the same test as pictures.
void JanusSubscriber::deliverSound(const QString& mid, const QByteArray& pcm) {
    const auto it = m_streams.constFind(mid);
    if (!m_stopped && it != m_streams.constEnd() && it->active && !it->feed.isEmpty()) {
        Q_EMIT sound(it->feed, it->feedMid, pcm);
    }
}

// The key frame the server asks for when a subscription starts can come before this side is ready
// for it, and the depayloader then drops pictures until the next periodic key frame: while a live
// video has no picture, this side asks for one twice over, as RTCP (an upstream force-key-unit
// event, which webrtcbin sends as a PLI or FIR) and through the server (a "send" of the stream,
// after which the server asks the publisher itself; this way also works where the server has
// given the line to another stream and no longer reads this side's RTCP for it).
void JanusSubscriber::requestMissingKeyFrames() {
    const qint64 now = nowMs();
    QJsonArray resend;
    {
        // Pads are added on another thread, which changes the table, so the loop runs under the
        // lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [mid, branch] : m_branches) {
            const auto stream = m_streams.constFind(mid);
            if (!branch->isVideo() || stream == m_streams.constEnd() || !stream->active ||
                !m_live.contains(key(stream->feed, stream->feedMid))) {
                continue;
            }
            const qint64 last = branch->lastOutputMs();
            // A last output of 0 means no picture yet. A branch added at 10000 is left alone until
            // 10200, to let the server's own key frame arrive; one that last gave a picture at
            // 50000 is asked for again from 52000.
            if ((last && now - last < 2000) || now - branch->addedMs() < 200 ||
                now < branch->nextKeyFrameMs) {
                continue;
            }
            // Moved on before the gate is asked, so a request the gate holds back also waits the
            // full repeat time.
            branch->nextKeyFrameMs = now + kKeyFrameRepeatMs;
            if (!branch->keyFrames().pass(now)) {
                continue;
            }
            branch->askForKeyFrame();
            resend.append(QJsonObject{{"mid", mid}, {"send", true}});
        }
    }
    // Sent after the lock is released, in one message for all the streams collected. An empty list
    // sends nothing.
    requestKeyFramesThroughServer(resend);
}

// Errors and warnings are logged and nothing more; a lost connection is reported through
// RtcConnectionWatch instead.
gboolean JanusSubscriber::onBusMessage(GstBus*, GstMessage* message, gpointer) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR || GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) {
        GError* error = nullptr;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            gst_message_parse_error(message, &error, nullptr);
        } else {
            gst_message_parse_warning(message, &error, nullptr);
        }
        RtcLogFiles::warning(QStringLiteral("subscriber: %1: %2")
                                 .arg(QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))),
                                      QString::fromUtf8(error ? error->message : "")));
        g_clear_error(&error);
    }
    // Returning TRUE keeps the watch installed for further messages.
    return TRUE;
}

// What the receiving side goes by now, for the log: the network as measured, the buffers' waits and
// each video stream's hold with how late its pictures came.
void JanusSubscriber::logFigures() {
    // Called from the adaptation timer after it has tested m_jitter, which is why the pointer is
    // used here without a check.
    QStringList holds;
    for (auto it = m_playouts.cbegin(); it != m_playouts.cend(); ++it) {
        holds.append(QStringLiteral("%1: %2").arg(it.key(), it.value()->describe()));
    }
    RtcLogFiles::info(
        QStringLiteral("subscriber: %1; pictures (ms beyond the earliest, p50/80/90/95/98/99/max) %2")
            .arg(m_jitter->describe(), holds.join(QStringLiteral(", "))));
}

void JanusSubscriber::collectStats(std::function<void(const QList<QVariantMap>&)> done) {
    RtcGst::collectStats(m_webrtc, this, std::move(done));
}

QList<QVariantMap> JanusSubscriber::jitterStatistics() {
    // Empty until the first usable offer has built the pipeline.
    return m_jitter ? m_jitter->statistics() : QList<QVariantMap>();
}

void JanusSubscriber::setRoundTripHint(int ms) {
    // A hint given before the pipeline exists is not kept, so the caller has to give it again
    // afterwards for it to count.
    if (m_jitter) {
        m_jitter->setRoundTripHint(ms);
    }
}
