/*
 * Keeps a record for each group room and moves it between joining, joined and leaving as presences
 * are sent and answered. join and quit park their callbacks in the room; handlePresence, a
 * time-out or the loss of the connection settles them through finishJoin and finishQuit. After a
 * reconnection rejoinAll enters the joined rooms again, while sessionEnded drops them all. Room
 * references point into m_rooms, so whatever is needed after an entry may have been removed is
 * copied beforehand.
 */
#include "cloud/im/XmppGroups.h"

#include "cloud/im/ImCode.h"
#include "cloud/im/ImLog.h"
#include "cloud/im/XmppAddress.h"
#include "cloud/im/XmppConnection.h"
#include "cloud/im/XmppSession.h"
#include "cloud/im/XmppStanzaError.h"

#include <QRandomGenerator>
#include <QTimer>

namespace {
const QString kMucNs = QStringLiteral("http://jabber.org/protocol/muc");
} // namespace

XmppGroups::XmppGroups(const XmppServerSettings& settings, XmppConnection* connection, XmppSession* session,
                       QObject* parent)
    : QObject(parent), m_settings(settings), m_connection(connection), m_session(session) {
}

QString XmppGroups::roomJid(const QString& groupId) const {
    // The group "Math" has the node "=4dath", followed by '@' and the conference domain.
    return XmppAddress::nodeForId(groupId) + QLatin1Char('@') + m_settings.effectiveConferenceDomain();
}

// The pointer holds only until m_rooms changes; do not keep it.
XmppGroups::Room* XmppGroups::roomFor(const QString& groupId) {
    const auto it = m_rooms.find(keyFor(roomJid(groupId)));
    return it == m_rooms.end() ? nullptr : &*it;
}

bool XmppGroups::isJoined(const QString& groupId) const {
    const auto it = m_rooms.constFind(keyFor(roomJid(groupId)));
    return it != m_rooms.cend() && it->joined;
}

bool XmppGroups::isRejoining(const QString& groupId) const {
    const auto it = m_rooms.constFind(keyFor(roomJid(groupId)));
    return it != m_rooms.cend() && it->rejoining;
}

std::optional<QString> XmppGroups::groupForRoom(const QString& roomJid) const {
    const auto it = m_rooms.constFind(keyFor(XmppAddress::bare(roomJid)));
    if (it == m_rooms.cend()) {
        return std::nullopt;
    }
    return it->groupId;
}

std::optional<QString> XmppGroups::occupantUser(const QString& groupId, const QString& nick) const {
    const auto it = m_rooms.constFind(keyFor(roomJid(groupId)));
    // An unknown room gives none, like an unknown nickname may.
    return it == m_rooms.cend() ? std::nullopt : it->occupants.user(nick);
}

void XmppGroups::join(const QString& groupId, ImSuccess onOk, ImFailure onFail) {
    if (const int code = m_session->availability(); code != ImCode::Ok) {
        onFail(code, QStringLiteral("no session"));
        return;
    }
    if (!XmppAddress::isValidId(groupId)) {
        onFail(ImCode::InvalidParameter, QStringLiteral("empty or malformed group id"));
        return;
    }
    const QString jid = roomJid(groupId);
    // Creates an empty record on the first join. A room whose quit is still unanswered is found
    // again and keeps its quit waiters.
    Room& room = m_rooms[keyFor(jid)];
    if (room.joined) {
        onFail(ImCode::AlreadyGroupMember, QStringLiteral("already in the group"));
        return;
    }
    // Added before the test below, so a second join, or one during a rejoin, shares the answer to
    // the presence already sent.
    room.joinWaiters.append({std::move(onOk), std::move(onFail)});
    if (room.joining) {
        return; // answered with the join already under way
    }
    room.groupId = groupId;
    room.jid = jid;
    // Set back to the user id on each new join, which also allows handleRoomError its one retry
    // under another nickname.
    room.nick = m_session->userId();
    sendJoin(room);
}

void XmppGroups::sendJoin(Room& room) {
    room.joining = true;
    // The server lists the occupants anew on entering, so old entries would only be leftovers.
    room.occupants.clear();
    // Ties the timer below to this presence. If a nickname conflict leads to attempt 2, the timer
    // of attempt 1 sees the different number and does nothing.
    const int attempt = ++room.attempt;
    XmlElement presence(QStringLiteral("presence"));
    presence.setAttribute(QStringLiteral("to"), room.jid + QLatin1Char('/') + room.nick);
    XmlElement history(QStringLiteral("history"));
    // Asks the room not to replay old messages on entering.
    history.setAttribute(QStringLiteral("maxstanzas"), QStringLiteral("0"));
    presence.addChild(XmlElement(QStringLiteral("x"), kMucNs)).addChild(history);
    m_connection->send(presence);
    // The timer takes the key and not the room, because the record may be gone when it fires.
    const QString key = keyFor(room.jid);
    QTimer::singleShot(m_settings.requestTimeoutMs, this, [this, key, attempt] {
        const auto it = m_rooms.find(key);
        if (it != m_rooms.end() && it->joining && it->attempt == attempt) {
            qCWarning(lcIm) << "no answer to joining" << it->groupId;
            finishJoin(*it, ImCode::Timeout, QStringLiteral("no answer from the group"));
        }
    });
}

void XmppGroups::finishJoin(Room& room, int code, const QString& description) {
    room.joining = false;
    room.rejoining = false;
    room.joined = code == ImCode::Ok;
    // Waiters and group id are taken out first, as `room` refers to nothing once the entry is
    // removed.
    const QList<Waiter> waiters = std::exchange(room.joinWaiters, {});
    const QString groupId = room.groupId;
    // After a failed join the record stays while a quit still waits in it; finishQuit removes it
    // later.
    if (!room.joined && room.quitWaiters.isEmpty()) {
        m_rooms.remove(keyFor(room.jid));
    }
    if (code == ImCode::Ok) {
        // The signal precedes the callbacks, so its receivers know of the group before the caller
        // of join goes on.
        Q_EMIT joined(groupId);
    }
    for (const Waiter& waiter : waiters) {
        code == ImCode::Ok ? waiter.onOk() : waiter.onFail(code, description);
    }
    // A refused or timed-out rejoin counts as finished too, so one bad room does not hold up the
    // rest.
    finishRejoinIfDone();
}

void XmppGroups::finishRejoinIfDone() {
    if (!m_rejoined) {
        return;
    }
    for (const Room& room : std::as_const(m_rooms)) {
        if (room.rejoining) {
            return;
        }
    }
    // Emptied before the call, so the callback runs once and may itself start another rejoinAll.
    std::exchange(m_rejoined, {})();
}

void XmppGroups::quit(const QString& groupId, ImSuccess onOk, ImFailure onFail) {
    if (const int code = m_session->availability(); code != ImCode::Ok) {
        onFail(code, QStringLiteral("no session"));
        return;
    }
    Room* room = XmppAddress::isValidId(groupId) ? roomFor(groupId) : nullptr;
    // A join under way can be quit as well; a room that is merely waiting for its quit to be
    // answered cannot be quit again.
    if (!room || (!room->joined && !room->joining)) {
        onFail(ImCode::NotGroupMember, QStringLiteral("not in the group"));
        return;
    }
    if (room->joining) {
        const QList<Waiter> waiters = std::exchange(room->joinWaiters, {});
        for (const Waiter& waiter : waiters) {
            waiter.onFail(ImCode::Cancelled, QStringLiteral("left before joining"));
        }
    }
    // Cleared without waiting for the server, so isJoined is false at once and a new join may
    // start before the quit is answered.
    room->joined = false;
    room->joining = false;
    room->rejoining = false;
    room->quitWaiters.append({std::move(onOk), std::move(onFail)});
    XmlElement presence(QStringLiteral("presence"));
    presence.setAttribute(QStringLiteral("to"), room->jid + QLatin1Char('/') + room->nick);
    presence.setAttribute(QStringLiteral("type"), QStringLiteral("unavailable"));
    m_connection->send(presence);
    const QString key = keyFor(room->jid);
    QTimer::singleShot(m_settings.requestTimeoutMs, this, [this, key] {
        finishQuit(key, ImCode::Timeout, QStringLiteral("no answer from the group"));
    });
    // This may have been the last room rejoinAll was waiting for.
    finishRejoinIfDone();
}

void XmppGroups::finishQuit(const QString& key, int code, const QString& description) {
    const auto it = m_rooms.find(key);
    // With no quit waiting there is nothing to do. The timer relies on this after an answer has
    // come, and connectionLost when it calls this for rooms nobody is leaving.
    if (it == m_rooms.end() || it->quitWaiters.isEmpty()) {
        return;
    }
    const QList<Waiter> waiters = std::exchange(it->quitWaiters, {});
    // Holds for a time-out too: the caller gets the failure, yet the room is forgotten. A join
    // begun in the meantime keeps the record.
    if (!it->joined && !it->joining) {
        m_rooms.erase(it);
    }
    for (const Waiter& waiter : waiters) {
        code == ImCode::Ok ? waiter.onOk() : waiter.onFail(code, description);
    }
}

bool XmppGroups::handlePresence(const XmlElement& presence) {
    const auto it = m_rooms.find(keyFor(XmppAddress::bare(presence.from())));
    if (it == m_rooms.end()) {
        // Not one of the known rooms; the caller has to deal with the presence.
        return false;
    }
    Room& room = *it;
    const XmppOccupants::Presence read = XmppOccupants::read(presence, m_settings.domain);
    if (read.kind == XmppOccupants::Presence::Kind::Error) {
        handleRoomError(room, presence);
        return true;
    }
    if (read.kind == XmppOccupants::Presence::Kind::Unavailable && read.self) {
        handleOwnLeaving(room);
        return true;
    }
    if (read.kind == XmppOccupants::Presence::Kind::Available && !read.user) {
        qCWarning(lcIm) << "occupant" << read.nick << "of" << room.groupId << "has no address of this server";
    }
    // Copied because finishJoin and the receivers of the signals may change m_rooms.
    const QString groupId = room.groupId;
    // Taken in before finishJoin, so that the occupants are complete when `joined` is emitted.
    const XmppOccupants::Change change = room.occupants.take(read);
    // In multi-user chat the own presence ends the list of occupants, so its arrival completes the
    // join.
    if (read.kind == XmppOccupants::Presence::Kind::Available && read.self && room.joining) {
        finishJoin(room, ImCode::Ok, QString());
    }
    if (change.left) {
        Q_EMIT occupantLeft(groupId, *change.left);
    }
    if (change.entered) {
        Q_EMIT occupantEntered(groupId, *change.entered);
    }
    return true;
}

void XmppGroups::handleRoomError(Room& room, const XmlElement& presence) {
    const XmppStanzaError error = XmppStanzaError::fromStanza(presence);
    // The comparison with the user id limits this to one retry: "u7" may become "u7~4821", and a
    // conflict under that name fails the join below.
    if (room.joining && error.condition == QLatin1String("conflict") && room.nick == m_session->userId()) {
        // Someone else holds the nickname; senders are known by their accounts, so any other will do.
        qCWarning(lcIm) << "nickname taken in group" << room.groupId << "; joining under another";
        room.nick = m_session->userId() + QLatin1Char('~') +
                    QString::number(QRandomGenerator::global()->bounded(10000));
        sendJoin(room);
        return;
    }
    qCWarning(lcIm) << "group" << room.groupId << "refused the join:" << error.describe();
    // An error for a room that is not being joined is logged and changes nothing.
    if (room.joining) {
        finishJoin(room, error.imCode(ImCode::PermissionDenied), error.describe());
    }
}

void XmppGroups::handleOwnLeaving(Room& room) {
    // A copy, since finishQuit erases the record `room` refers to.
    const QString key = keyFor(room.jid);
    // While a quit waits, the own leaving is its answer, even if a new join has begun since.
    if (!room.quitWaiters.isEmpty()) {
        finishQuit(key, ImCode::Ok, QString());
        return;
    }
    if (room.joined || room.joining) {
        qCWarning(lcIm) << "removed from group" << room.groupId;
        room.joined = false;
        room.occupants.clear();
        if (room.joining) {
            // Leaves the removal of the record to finishJoin, which also answers the waiters.
            finishJoin(room, ImCode::PermissionDenied, QStringLiteral("removed from the group"));
        } else {
            m_rooms.remove(key);
        }
    }
}

void XmppGroups::rejoinAll(std::function<void()> done) {
    // Set before the loop, as finishRejoinIfDone does nothing without it.
    m_rejoined = std::move(done);
    for (Room& room : m_rooms) {
        if (room.joined) {
            room.joined = false;
            room.rejoining = true;
            // sendJoin changes fields of the room but not the hash, so the loop may go on.
            sendJoin(room); // without waiters: the answer only sets the room joined again
        }
    }
    // With no room to enter again, `done` runs right here, before rejoinAll returns.
    finishRejoinIfDone();
}

void XmppGroups::connectionLost() {
    // Dropped first, so that finishJoin below does not report the broken rejoin as done.
    m_rejoined = {};
    // The loop works on a copy of the keys because entries are removed on the way; each key is
    // looked up again for the same reason.
    const QList<QString> keys = m_rooms.keys();
    for (const QString& key : keys) {
        const auto it = m_rooms.find(key);
        if (it == m_rooms.end()) {
            continue;
        }
        it->occupants.clear();
        // A join somebody waits for fails now instead of being repeated after the reconnection.
        if (it->joining && !it->joinWaiters.isEmpty()) {
            finishJoin(*it, ImCode::Disconnected, QStringLiteral("connection lost"));
            continue;
        }
        if (it->rejoining) {
            // Also makes the timer of the lost attempt ignore this room.
            it->joining = false;
            it->rejoining = false;
            it->joined = true; // try again after the next reconnection
        }
        // The server forgets the occupant with the connection: a quit under way is done.
        finishQuit(key, ImCode::Ok, QString());
    }
}

void XmppGroups::sessionEnded(int code, const QString& description) {
    m_rejoined = {};
    // Emptied before the callbacks run, so one that asks for a group finds none of the ended
    // session. Unlike after connectionLost, no room is left to rejoin.
    const QHash<QString, Room> rooms = std::exchange(m_rooms, {});
    for (const Room& room : rooms) {
        for (const Waiter& waiter : room.joinWaiters) {
            waiter.onFail(code, description);
        }
        for (const Waiter& waiter : room.quitWaiters) {
            waiter.onOk(); // out of the group, as asked
        }
    }
}
