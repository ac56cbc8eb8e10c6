// The audio/video engine's readers of the room server's messages once a room is entered: text
// messages as the server sends them (items separated by "--" lines) go through the connection's
// dispatch to what waits for them, as the engine has it:
// - the room (handle 11): the join's reply (transaction "t1") and its events, read into the members
//   and their streams (publishers, joins, stops, leaves, kicks);
// - the subscription (handle 22): its reply (transaction "t2") and events, read into the
//   subscribed streams, and the server's offers (their SDP as the subscriber reads it: loopback
//   candidates, lines kept active, the SSRCs of each line, the repair pairs);
// - the keep-alive under way (transaction "t3") and a session's creation (transaction "t4").
// The own user is "10021". Findings: a request answered twice or with another's reply, an event
// handed to another handle's listener, the own user or a member under another name among the
// members, a member reported as leaving or changed that was not in the room, an offer's SSRC taken
// as video on a line the subscription does not receive as video.
#include "FuzzInput.h"
#include "cloud/rtc/RtcGst.h"
#include "cloud/rtc/receive/JanusSubscriber.h"
#include "cloud/rtc/receive/RtcRtxPairs.h"
#include "cloud/rtc/signalling/JanusConnection.h"
#include "cloud/rtc/signalling/JanusDispatch.h"
#include "cloud/rtc/signalling/JanusRoster.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxMessages = 64;
constexpr qint64 kRoomHandle = 11;
constexpr qint64 kSubscriberHandle = 22;
const QString kSelf = QStringLiteral("10021");

[[noreturn]] void finding(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::abort();
}

// A request's reply, counted: once, and only its own (or the dispatch's own error).
JanusDispatch::Reply once(QHash<QString, int>* answers, const QString& transaction,
                          std::function<void(const QJsonObject&)> then) {
    return [answers, transaction, then](const QJsonObject& message) {
        if (++(*answers)[transaction] > 1) {
            finding(QStringLiteral("request %1 answered twice").arg(transaction));
        }
        const QString tx = message.value(QLatin1String("transaction")).toString();
        if (!tx.isEmpty() && tx != transaction) {
            finding(QStringLiteral("request %1 answered with the reply to %2").arg(transaction, tx));
        }
        then(message);
    };
}

// The members as the roster's signals announce them, checked against the roster itself.
class RoomWatch : public QObject {
public:
    explicit RoomWatch(JanusRoster* roster) : m_roster(roster) {
        roster->setSelf(kSelf);
        connect(roster, &JanusRoster::memberJoined, this, [this](const QString& user) {
            if (m_known.contains(user)) {
                finding(QStringLiteral("%1 joined twice").arg(user));
            }
            m_known.insert(user);
        });
        connect(roster, &JanusRoster::memberLeft, this, [this](const QString& user, int) {
            if (!m_known.remove(user)) {
                finding(QStringLiteral("%1 left without being in the room").arg(user));
            }
        });
        connect(roster, &JanusRoster::memberChanged, this,
                [this](const JanusRoster::Member& before, const JanusRoster::Member& now) {
                    if (before.user != now.user || !m_known.contains(now.user)) {
                        finding(QStringLiteral("%1 changed without being in the room").arg(now.user));
                    }
                });
        connect(roster, &JanusRoster::kicked, this, [this] { m_known.clear(); });
    }

    void joined(const QJsonObject& reply) {
        const QJsonObject data = JanusConnection::dataOf(reply);
        if (JanusConnection::errorOf(reply) ||
            data.value(QLatin1String("videoroom")).toString() != QLatin1String("joined")) {
            return;
        }
        m_roster->joined(data);
        m_known = QSet<QString>(m_roster->members().keyBegin(), m_roster->members().keyEnd());
        check();
    }

    // As the room takes the events of its handle.
    void event(const QJsonObject& message) {
        if (message.value(QLatin1String("janus")).toString() != QLatin1String("event")) {
            return;
        }
        const QJsonObject data = JanusConnection::dataOf(message);
        if (data.contains(QLatin1String("error_code"))) {
            return;
        }
        if (data.value(QLatin1String("videoroom")).toString() == QLatin1String("destroyed")) {
            m_roster->clear(); // entered again
            m_known.clear();
            return;
        }
        m_roster->read(data);
        check();
    }

private:
    void check() const {
        const QHash<QString, JanusRoster::Member>& members = m_roster->members();
        if (members.contains(kSelf)) {
            finding(QStringLiteral("the own user among the members"));
        }
        if (QSet<QString>(members.keyBegin(), members.keyEnd()) != m_known) {
            finding(QStringLiteral("members changed without a word"));
        }
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            if (it.key() != it->user || it.key().isEmpty()) {
                finding(QStringLiteral("member \"%1\" kept as \"%2\"").arg(it->user, it.key()));
            }
            for (const JanusRoster::Stream& stream : it->streams) {
                if (stream.mid.isEmpty() || stream.kind < JanusRoster::Microphone ||
                    stream.kind > JanusRoster::Screen || (stream.enabled && !stream.available)) {
                    finding(QStringLiteral("a stream of %1 read as mid \"%2\" kind %3")
                                .arg(it->user, stream.mid)
                                .arg(stream.kind));
                }
            }
        }
    }

    JanusRoster* m_roster;
    QSet<QString> m_known;
};

// As the subscription takes its replies and events.
class Subscription {
public:
    void event(const QJsonObject& message) {
        if (JanusConnection::errorOf(message)) {
            JanusConnection::errorText(message);
            return;
        }
        const QJsonObject data = JanusConnection::dataOf(message);
        if (data.value(QLatin1String("streams")).isArray()) {
            m_streams = JanusSubscriber::readStreams(data.value(QLatin1String("streams")).toArray());
            for (auto it = m_streams.cbegin(); it != m_streams.cend(); ++it) {
                if (it.key() != it->mid || it.key().isEmpty() ||
                    (it->type != QLatin1String("audio") && it->type != QLatin1String("video"))) {
                    finding(QStringLiteral("a subscribed stream read as mid \"%1\"").arg(it.key()));
                }
            }
        }
        const QJsonObject jsep = message.value(QLatin1String("jsep")).toObject();
        if (jsep.value(QLatin1String("type")).toString() == QLatin1String("offer")) {
            offer(jsep.value(QLatin1String("sdp")).toString());
        }
    }

private:
    void offer(const QString& offered) {
        int dropped = 0;
        const QString sdp = RtcGst::keepLinesActive(RtcGst::keepLoopbackCandidates(offered, &dropped));
        const JanusSubscriber::OfferSsrcs ssrcs = JanusSubscriber::offerSsrcs(sdp, m_streams);
        for (auto it = ssrcs.mids.cbegin(); it != ssrcs.mids.cend(); ++it) {
            const quint32 ssrc = quint32(it.key());
            const bool video = m_streams.value(it.value()).type == QLatin1String("video");
            if (!ssrcs.all.contains(ssrc) || ssrcs.video.value(ssrc) != video ||
                ssrcs.clockRates.value(ssrc) != (video ? 90000 : 48000)) {
                finding(QStringLiteral("SSRC %1 of line \"%2\" read as another stream's")
                            .arg(ssrc)
                            .arg(it.value()));
            }
        }
        RtcRtxPairs::fidGroups(sdp);
    }

    QHash<QString, JanusSubscriber::Stream> m_streams;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    QObject context;
    JanusRoster roster;
    RoomWatch room(&roster);
    Subscription subscription;
    QHash<QString, int> answers;
    JanusDispatch dispatch;
    dispatch.expect(
        QStringLiteral("t1"), &context,
        once(&answers, QStringLiteral("t1"), [&room](const QJsonObject& reply) { room.joined(reply); }), 1);
    dispatch.expect(QStringLiteral("t2"), &context,
                    once(&answers, QStringLiteral("t2"),
                         [&subscription](const QJsonObject& reply) { subscription.event(reply); }),
                    2);
    dispatch.expect(
        QStringLiteral("t4"), &context,
        once(&answers, QStringLiteral("t4"), [](const QJsonObject& reply) { JanusConnection::idOf(reply); }),
        4);
    dispatch.setKeepAlive(QStringLiteral("t3"));
    dispatch.listen(kRoomHandle, &context, [&room](const QJsonObject& event) {
        if (event.value(QLatin1String("sender")).toInteger() != kRoomHandle) {
            finding(QStringLiteral("an event of another handle handed to the room"));
        }
        room.event(event);
    });
    dispatch.listen(kSubscriberHandle, &context, [&subscription](const QJsonObject& event) {
        if (event.value(QLatin1String("sender")).toInteger() != kSubscriberHandle) {
            finding(QStringLiteral("an event of another handle handed to the subscription"));
        }
        subscription.event(event);
    });
    for (const QByteArray& item : FuzzInput::items(data, size, kMaxMessages)) {
        const QString text = QString::fromUtf8(item);
        if (dispatch.dispatch(text) == JanusDispatch::Outcome::SessionEnded) {
            break; // the connection goes with the session
        }
    }
    // Late requests get the connection's own error; the rest end with the connection.
    const QJsonObject late{{"janus", "error"}, {"error", QJsonObject{{"code", JanusConnection::kTimedOut}}}};
    dispatch.expire(2, late);
    dispatch.failAll(
        QJsonObject{{"janus", "error"}, {"error", QJsonObject{{"code", JanusConnection::kLost}}}});
    return 0;
}
