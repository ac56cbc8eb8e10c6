/*
 * Turns the room server's JSON into a table of members and signals what changed. A join's reply
 * refills the table silently through joined(); later events go through read(), which updates the
 * table before it emits, so a slot that looks at members() finds the new state. Both hand
 * publishers to upsert(), which has readStreams() build the new stream list and compares it with
 * the old one. Two side tables carry facts from one message to later ones: each stream's last
 * kind, and when a member stopped publishing.
 */
#include "cloud/rtc/signalling/JanusRoster.h"

#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/RtcTypes.h"

namespace {

// The newline keeps the two parts apart: user "a" with mid "b1" and user "ab" with mid "1" would
// otherwise share the key "ab1".
QString kindKey(const QString& user, const QString& mid) {
    return user + QLatin1Char('\n') + mid;
}

} // namespace

QString JanusRoster::Member::midOf(int kind) const {
    for (const Stream& s : streams) {
        if (s.kind == kind && s.enabled) {
            return s.mid;
        }
    }
    return QString();
}

JanusRoster::JanusRoster(QObject* parent) : QObject(parent) {
    m_clock.start();
}

// setSelf() has to come first, or the own user is taken in as a member. Attendees go in without
// streams; one who is also listed as a publisher then has that entry replaced.
void JanusRoster::joined(const QJsonObject& data) {
    m_members.clear();
    m_unpublishedAt.clear();
    for (const QJsonValue& value : data.value(QLatin1String("attendees")).toArray()) {
        const QString user = value.toObject().value(QLatin1String("id")).toString();
        if (!user.isEmpty() && user != m_self) {
            m_members.insert(user, Member{user, {}});
        }
    }
    for (const QJsonValue& value : data.value(QLatin1String("publishers")).toArray()) {
        upsert(value.toObject(), false);
    }
}

QList<JanusRoster::Stream> JanusRoster::readStreams(const QString& user, const QJsonArray& streams) {
    QList<Stream> list;
    for (const QJsonValue& value : streams) {
        const QJsonObject o = value.toObject();
        const QString type = o.value(QLatin1String("type")).toString();
        const QString mid = o.value(QLatin1String("mid")).toString();
        if (mid.isEmpty() || (type != QLatin1String("audio") && type != QLatin1String("video"))) {
            continue;
        }
        Stream s;
        s.mid = mid;
        // "camera", "screen", "microphone"; " off" after it while the publisher does not send it.
        QString description = o.value(QLatin1String("description")).toString();
        const bool off = description.endsWith(QLatin1String(" off"));
        if (off) {
            // The suffix is four characters with its space: "camera off" becomes "camera", so the
            // kind is still recognised while enabled is false.
            description.chop(4);
        }
        s.available = !o.value(QLatin1String("disabled")).toBool();
        s.enabled = s.available && !off;
        if (type == QLatin1String("audio")) {
            s.kind = Microphone;
        } else if (description == QLatin1String("screen")) {
            s.kind = Screen;
        } else if (description == QLatin1String("camera")) {
            s.kind = Camera;
        } else {
            // A disabled stream comes without its description: the kind it had before.
            s.kind = m_kinds.value(kindKey(user, mid),
                                   o.value(QLatin1String("mindex")).toInt() >= 2 ? Screen : Camera);
        }
        m_kinds.insert(kindKey(user, mid), s.kind);
        list.append(s);
    }
    return list;
}

void JanusRoster::upsert(const QJsonObject& publisher, bool announce) {
    const QString user = publisher.value(QLatin1String("id")).toString();
    if (user.isEmpty()) {
        RtcLogFiles::warning(QStringLiteral("room: a publisher without a user id; dropped"));
        return;
    }
    if (user == m_self) {
        return;
    }
    const bool known = m_members.contains(user);
    // An unknown user starts from an empty stream list, so a newcomer who already publishes gives
    // memberJoined and then memberChanged.
    const Member before = m_members.value(user, Member{user, {}});
    const Member now{user, readStreams(user, publisher.value(QLatin1String("streams")).toArray())};
    m_members.insert(user, now);
    // Publishing again cancels the earlier stop; a leave soon after would otherwise count as a
    // drop.
    m_unpublishedAt.remove(user);
    if (!announce) {
        return;
    }
    if (!known) {
        Q_EMIT memberJoined(user);
    }
    // The lists are compared in order, so the same streams in another order also count as a
    // change.
    if (before.streams != now.streams) {
        Q_EMIT memberChanged(before, now);
    }
}

void JanusRoster::removeMember(const QString& user, int reason) {
    m_members.remove(user);
    m_unpublishedAt.remove(user);
    Q_EMIT memberLeft(user, reason);
}

bool JanusRoster::known(const QString& user, const char* what) const {
    if (m_members.contains(user)) {
        return true;
    }
    RtcLogFiles::warning(QStringLiteral("room: \"%1\" about %2, who is not in the room; dropped")
                             .arg(QLatin1String(what), user.isEmpty() ? QStringLiteral("nobody") : user));
    return false;
}

void JanusRoster::read(const QJsonObject& data) {
    auto idOf = [&](const char* key) { return data.value(QLatin1String(key)).toString(); };
    if (data.contains(QLatin1String("publishers"))) {
        const QJsonValue list = data.value(QLatin1String("publishers"));
        if (!list.isArray()) {
            RtcLogFiles::warning(QStringLiteral("room: a publisher list that is no list; dropped"));
        }
        for (const QJsonValue& value : list.toArray()) {
            upsert(value.toObject(), true);
        }
    }
    if (data.contains(QLatin1String("joining"))) {
        const QString user =
            data.value(QLatin1String("joining")).toObject().value(QLatin1String("id")).toString();
        if (user.isEmpty()) {
            RtcLogFiles::warning(QStringLiteral("room: a member joining without a user id; dropped"));
        } else if (user != m_self && !m_members.contains(user)) {
            // Reached for an unknown user only; a fresh entry for a known one would wipe its
            // streams.
            m_members.insert(user, Member{user, {}});
            Q_EMIT memberJoined(user);
        }
    }
    if (data.contains(QLatin1String("unpublished"))) {
        const QString user = idOf("unpublished");
        // "ok" in place of a user id is the server's answer to the own user's request, and that
        // user has no entry here.
        if (user != QLatin1String("ok") && known(user, "unpublished")) {
            const Member before = m_members.value(user);
            m_members[user].streams.clear();
            m_unpublishedAt.insert(user, m_clock.elapsed());
            Q_EMIT memberChanged(before, m_members.value(user));
        }
    }
    if (data.contains(QLatin1String("leaving"))) {
        const QString user = idOf("leaving");
        if (user == QLatin1String("ok")) {
            if (data.value(QLatin1String("reason")).toString() == QLatin1String("kicked")) {
                RtcLogFiles::warning(QStringLiteral("room: the same user entered the room elsewhere"));
                m_members.clear();
                Q_EMIT kicked();
            }
        } else if (known(user, "leaving")) {
            // A member whose connection dropped stops publishing first; one who leaves goes at once.
            const qint64 unpublished = m_unpublishedAt.value(user, -1);
            // -1 stands for no recorded stop. Stopped at 10000 and leaving at 12500 is 2500 ms,
            // within the 3000 ms window, so dropped; leaving at 13001 is a normal leave.
            const bool dropped = unpublished >= 0 && m_clock.elapsed() - unpublished <= kDroppedWindowMs;
            removeMember(user, dropped ? rtc::LeftDropped : rtc::LeftNormally);
        }
    }
    if (data.contains(QLatin1String("kicked"))) {
        const QString user = idOf("kicked");
        if (known(user, "kicked")) {
            removeMember(user, rtc::LeftDropped);
        }
    }
}
