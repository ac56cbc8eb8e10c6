/*
 * Relays room messages, pictures and sound between WebSocket clients. A connection is recorded in
 * m_members on arrival and has to send "enter" with an accepted signature before anything else
 * from it is used; from then on onText() and onBinary() pass its messages to the others with the
 * same app and room, under the user name it entered with. While the relay runs, removeMember()
 * takes out departed, replaced and silent connections and tells the room. m_members is shared by
 * all of this without a lock, so the object has to be used from its own thread.
 */
#include "sandbox/relay/RoomRelay.h"

#include "cloud/rtc/RtcRelayProtocol.h"

#include <QDateTime>
#include <QJsonArray>
#include <QWebSocket>
#include <QWebSocketServer>
#include <cstdio>

namespace {

QJsonObject message(const QString& type) {
    return QJsonObject{{QStringLiteral("t"), type}};
}

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// The sweep runs from construction on, whether or not listen() is called. An empty check is
// accepted here but makes enter() refuse each entry.
RoomRelay::RoomRelay(SignatureCheck check, QObject* parent) : QObject(parent), m_check(std::move(check)) {
    m_sweep.setInterval(1000);
    connect(&m_sweep, &QTimer::timeout, this, &RoomRelay::sweep);
    m_sweep.start();
}

RoomRelay::~RoomRelay() {
    const QList<QWebSocket*> sockets = m_members.keys();
    // The map is emptied and the signals are disconnected first, so that aborting a socket does
    // not lead back into onDisconnected() during destruction. The room gets no "left" messages.
    m_members.clear();
    for (QWebSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

bool RoomRelay::listen(const QHostAddress& address, quint16 port) {
    if (!m_server) {
        m_server =
            new QWebSocketServer(QStringLiteral("dolmesk-room-relay"), QWebSocketServer::NonSecureMode, this);
        m_server->setMaxPendingConnections(64);
        connect(m_server, &QWebSocketServer::newConnection, this, [this] {
            while (m_server->hasPendingConnections()) {
                handleConnection(m_server->nextPendingConnection());
            }
        });
    }
    // A relay that already listens reports success and ignores the address and port.
    return m_server->isListening() || m_server->listen(address, port);
}

quint16 RoomRelay::port() const {
    return m_server ? m_server->serverPort() : 0;
}

void RoomRelay::handleConnection(QWebSocket* socket) {
    if (!socket) {
        return;
    }
    // The socket would otherwise belong to the server; from here on the relay owns it, also when
    // it is refused below.
    socket->setParent(this);
    if (m_members.size() >= kMaxConnections) {
        log(QStringLiteral("too many connections; one refused"));
        socket->close(QWebSocketProtocol::CloseCodeTooMuchData);
        socket->deleteLater();
        return;
    }
    socket->setMaxAllowedIncomingFrameSize(RtcRelayProtocol::kMaxPictureBytes + 1024);
    socket->setMaxAllowedIncomingMessageSize(RtcRelayProtocol::kMaxPictureBytes + 1024);
    Member member;
    member.connectedMs = member.lastSeenMs = nowMs();
    m_members.insert(socket, member);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { onText(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray& data) { onBinary(socket, data); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
}

int RoomRelay::memberCount(int appId, qint32 roomId) const {
    return int(roomSockets(appId, roomId).size());
}

void RoomRelay::onText(QWebSocket* socket, const QString& text) {
    auto it = m_members.find(socket);
    if (it == m_members.end()) {
        return;
    }
    // A text counts as a sign of life even when it is dropped below, so the idle time in sweep()
    // starts again.
    it->lastSeenMs = nowMs();
    const std::optional<QJsonObject> parsed = RtcRelayProtocol::decodeControl(text);
    if (!parsed) {
        log(QStringLiteral("malformed message of %1 bytes dropped").arg(text.size()));
        return;
    }
    const QJsonObject& msg = *parsed;
    const QString type = msg.value(QStringLiteral("t")).toString();
    if (type == QLatin1String("enter")) {
        enter(socket, msg);
        return;
    }
    if (!it->entered) {
        log(QStringLiteral("message \"%1\" before entering dropped").arg(type.left(16)));
        return;
    }
    if (type == QLatin1String("leave")) {
        // The iterator is invalid after this, so no code that follows the branches may use it.
        removeMember(socket, 0, true);
    } else if (type == QLatin1String("avail")) {
        // A missing field reads as false. The audio flag also decides whether forwardSound()
        // passes this member's sound on.
        it->video = msg.value(QStringLiteral("video")).toBool();
        it->audio = msg.value(QStringLiteral("audio")).toBool();
        it->sub = msg.value(QStringLiteral("sub")).toBool();
        QJsonObject out = message(QStringLiteral("avail"));
        out.insert(QStringLiteral("user"), it->user);
        out.insert(QStringLiteral("video"), it->video);
        out.insert(QStringLiteral("audio"), it->audio);
        out.insert(QStringLiteral("sub"), it->sub);
        broadcast(*it, out);
    } else if (type == QLatin1String("level") || type == QLatin1String("quality")) {
        // A missing or non-numeric value becomes -1 and fails the range check, instead of passing
        // as 0.
        const int value = msg.value(QStringLiteral("v")).toInt(-1);
        const int max = type == QLatin1String("level") ? 100 : 6;
        if (value < 0 || value > max) {
            log(QStringLiteral("%1 of %2 out of range dropped").arg(type, it->user));
            return;
        }
        QJsonObject out = message(type);
        out.insert(QStringLiteral("user"), it->user);
        out.insert(QStringLiteral("v"), value);
        broadcast(*it, out);
    } else if (type == QLatin1String("block")) {
        const QString user = msg.value(QStringLiteral("user")).toString();
        const int stream = msg.value(QStringLiteral("stream")).toInt();
        if (!RtcRelayProtocol::isValidUserId(user) || (stream != 1 && stream != 2)) {
            log(QStringLiteral("malformed block from %1 dropped").arg(it->user));
            return;
        }
        // Stored as user, newline, stream, so stream 2 of user ann has ann on one line and 2 on
        // the next. onBinary() builds the same key for each picture, and the two must stay alike.
        // The user need not be in the room yet.
        const QString key = user + QLatin1Char('\n') + QString::number(stream);
        if (msg.value(QStringLiteral("on")).toBool()) {
            it->blocked.insert(key);
        } else {
            it->blocked.remove(key);
        }
    } else {
        log(QStringLiteral("unknown message \"%1\" from %2 dropped").arg(type.left(16), it->user));
    }
}

void RoomRelay::enter(QWebSocket* socket, const QJsonObject& msg) {
    Member& member = m_members[socket];
    if (member.entered) {
        log(QStringLiteral("second entry of %1 dropped").arg(member.user));
        return;
    }
    const QString user = msg.value(QStringLiteral("user")).toString();
    const QString sig = msg.value(QStringLiteral("sig")).toString();
    const int app = msg.value(QStringLiteral("app")).toInt();
    const double roomValue = msg.value(QStringLiteral("room")).toDouble();
    const qint32 room = qint32(roomValue);
    QJsonObject reply = message(QStringLiteral("entered"));
    // Comparing the room with its 32-bit form refuses fractions: 12.5 becomes 12 and differs. A
    // refused connection stays open and may try again until sweep() finds it past the entry limit.
    if (!RtcRelayProtocol::isValidUserId(user) || sig.isEmpty() || sig.size() > 4096 ||
        double(room) != roomValue) {
        log(QStringLiteral("malformed entry refused"));
        reply.insert(QStringLiteral("result"), -1);
        reply.insert(QStringLiteral("reason"), QStringLiteral("malformed"));
        sendTo(socket, reply);
        return;
    }
    // Checked before the earlier connection is looked for, so an entry with a wrong signature does
    // not put out the member already there.
    if (!m_check || !m_check(user, sig)) {
        log(QStringLiteral("entry of %1 into room %2 refused: wrong signature").arg(user).arg(room));
        reply.insert(QStringLiteral("result"), -1);
        reply.insert(QStringLiteral("reason"), QStringLiteral("signature"));
        sendTo(socket, reply);
        return;
    }
    // The same user entering again replaces the earlier connection.
    for (QWebSocket* other : roomSockets(app, room)) {
        // roomSockets() returns a separate list, so members may be removed inside the loop. The
        // newcomer is not in it, as its entered flag is still false.
        if (m_members.value(other).user == user) {
            sendTo(other, message(QStringLiteral("kicked")));
            removeMember(other, 1, true);
        }
    }
    // Counted after the replacement, so a user coming back to a full room takes over their own
    // place.
    if (roomSockets(app, room).size() >= kMaxRoomMembers) {
        log(QStringLiteral("room %1 full; %2 refused").arg(room).arg(user));
        reply.insert(QStringLiteral("result"), -1);
        reply.insert(QStringLiteral("reason"), QStringLiteral("full"));
        sendTo(socket, reply);
        return;
    }
    QJsonArray members;
    for (QWebSocket* other : roomSockets(app, room)) {
        const Member& m = m_members[other];
        members.append(QJsonObject{{QStringLiteral("user"), m.user},
                                   {QStringLiteral("video"), m.video},
                                   {QStringLiteral("audio"), m.audio},
                                   {QStringLiteral("sub"), m.sub}});
    }
    // Looked up again because removeMember() may have erased an entry since, and the earlier
    // reference need not survive that.
    Member& entering = m_members[socket];
    entering.user = user;
    entering.app = app;
    entering.room = room;
    entering.entered = true;
    reply.insert(QStringLiteral("result"), 1);
    reply.insert(QStringLiteral("members"), members);
    sendTo(socket, reply);
    QJsonObject join = message(QStringLiteral("join"));
    join.insert(QStringLiteral("user"), user);
    broadcast(entering, join);
    log(QStringLiteral("%1 entered room %2 (%3 members)").arg(user).arg(room).arg(members.size() + 1));
}

void RoomRelay::onBinary(QWebSocket* socket, const QByteArray& data) {
    auto it = m_members.find(socket);
    if (it == m_members.end()) {
        return;
    }
    it->lastSeenMs = nowMs();
    if (!it->entered) {
        log(QStringLiteral("picture before entering dropped"));
        return;
    }
    if (RtcRelayProtocol::isSound(data)) {
        forwardSound(socket, data);
        return;
    }
    std::optional<RtcRelayProtocol::Frame> frame = RtcRelayProtocol::decodeFrame(data);
    if (!frame) {
        log(QStringLiteral("malformed picture of %1 bytes from %2 dropped").arg(data.size()).arg(it->user));
        return;
    }
    const Member sender = *it;
    // Whatever user the sender wrote in the frame is replaced by the one it entered as, so
    // receivers see the name that passed the signature check.
    frame->userId = sender.user;
    const QByteArray out = RtcRelayProtocol::encodeFrame(*frame);
    const QString key = sender.user + QLatin1Char('\n') + QString::number(frame->streamType);
    for (QWebSocket* other : roomSockets(sender.app, sender.room)) {
        // A receiver with more than the limit still queued misses this picture, so pictures do not
        // pile up for a slow connection while the others get theirs.
        if (other == socket || m_members.value(other).blocked.contains(key) ||
            other->bytesToWrite() > kMaxQueuedBytes) {
            continue;
        }
        other->sendBinaryMessage(out);
    }
}

void RoomRelay::forwardSound(QWebSocket* socket, const QByteArray& data) {
    const Member sender = m_members.value(socket);
    std::optional<RtcRelayProtocol::Sound> sound = RtcRelayProtocol::decodeSound(data);
    if (!sound) {
        log(QStringLiteral("malformed sound of %1 bytes from %2 dropped").arg(data.size()).arg(sender.user));
        return;
    }
    if (!sender.audio) {
        return; // a muted or closed microphone is not heard
    }
    sound->userId = sender.user;
    const QByteArray out = RtcRelayProtocol::encodeSound(*sound);
    for (QWebSocket* other : roomSockets(sender.app, sender.room)) {
        // Blocks apply to pictures alone and are not looked at here; the queue limit is the same
        // as for pictures.
        if (other != socket && other->bytesToWrite() <= kMaxQueuedBytes) {
            other->sendBinaryMessage(out);
        }
    }
}

void RoomRelay::onDisconnected(QWebSocket* socket) {
    if (m_members.contains(socket)) {
        removeMember(socket, 1, false);
    }
}

// Reason 0 is a leave the member asked for, 1 a replaced, lost or silent connection. Calling this
// for a socket already removed does nothing.
void RoomRelay::removeMember(QWebSocket* socket, int reason, bool close) {
    const auto it = m_members.find(socket);
    if (it == m_members.end()) {
        return;
    }
    const Member member = *it;
    // The entry goes before the broadcast: the copy above still says which room to tell, and the
    // message no longer reaches this socket.
    m_members.erase(it);
    // Otherwise close() could lead to onDisconnected() for a socket that has already been handled.
    socket->disconnect(this);
    if (member.entered) {
        QJsonObject left = message(QStringLiteral("left"));
        left.insert(QStringLiteral("user"), member.user);
        left.insert(QStringLiteral("reason"), reason);
        broadcast(member, left);
        log(QStringLiteral("%1 left room %2 (reason %3)").arg(member.user).arg(member.room).arg(reason));
    }
    if (close) {
        socket->close();
    }
    // Deleted later from the event loop, because this may run inside one of the socket's own
    // signals.
    socket->deleteLater();
}

void RoomRelay::sendTo(QWebSocket* socket, const QJsonObject& msg) {
    socket->sendTextMessage(RtcRelayProtocol::encodeControl(msg));
}

void RoomRelay::broadcast(const Member& from, const QJsonObject& msg) {
    const QString text = RtcRelayProtocol::encodeControl(msg);
    for (QWebSocket* other : roomSockets(from.app, from.room)) {
        // The sender is left out by user name and not by socket, which works because enter() keeps
        // a user to one connection per room.
        if (m_members.value(other).user != from.user) {
            other->sendTextMessage(text);
        }
    }
}

QList<QWebSocket*> RoomRelay::roomSockets(int app, qint32 room) const {
    QList<QWebSocket*> sockets;
    for (auto it = m_members.cbegin(); it != m_members.cend(); ++it) {
        if (it->entered && it->app == app && it->room == room) {
            sockets.append(it.key());
        }
    }
    return sockets;
}

void RoomRelay::sweep() {
    const qint64 now = nowMs();
    QList<QWebSocket*> expired;
    for (auto it = m_members.cbegin(); it != m_members.cend(); ++it) {
        // The entry limit counts from connecting, not from the last message, so sending other
        // things does not extend it. The idle limit applies to members and newcomers alike.
        if ((!it->entered && now - it->connectedMs > kEnterTimeoutMs) ||
            now - it->lastSeenMs > kIdleTimeoutMs) {
            // Collected first, since removeMember() erases from the map this loop walks.
            expired.append(it.key());
        }
    }
    for (QWebSocket* socket : expired) {
        log(QStringLiteral("silent connection of %1 closed").arg(m_members.value(socket).user));
        removeMember(socket, 1, true);
    }
}

void RoomRelay::log(const QString& text) const {
    if (m_logger) {
        m_logger(text);
    } else {
        std::fprintf(stderr, "relay: %s\n", qPrintable(text));
    }
}
