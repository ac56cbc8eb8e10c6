/*
 * Keeps one user's session in a relay room over a WebSocket. open() connects, onConnected() sends
 * the entry request, and onEnteredReply() takes the answer, after which the send methods work and
 * incoming events are passed on as signals. m_members mirrors who is in the room, and messages
 * about anyone else are dropped. The state is told by two things: a running m_enterTimeout means
 * the entry is pending, m_entered means it succeeded. Every ending goes through finish(), which
 * emits nothing itself; its callers report the outcome afterwards.
 */
#include "cloud/rtc/RtcRoomConnection.h"

#include "cloud/rtc/RtcLogFiles.h"

#include <QJsonArray>

namespace {

QJsonObject message(const QString& type) {
    return QJsonObject{{QStringLiteral("t"), type}};
}

} // namespace

RtcRoomConnection::RtcRoomConnection(QObject* parent) : QObject(parent) {
    m_enterTimeout.setSingleShot(true);
    m_enterTimeout.setInterval(kEnterTimeoutMs);
    connect(&m_enterTimeout, &QTimer::timeout, this, [this] {
        RtcLogFiles::warning(QStringLiteral("room: the relay did not answer the entry in time"));
        // Torn down before the signal, so a handler that calls open() at once does not have its
        // new connection closed here.
        finish();
        Q_EMIT enterFailed(rtc::EnterTimedOut);
    });
    m_ping.setInterval(kPingIntervalMs);
    connect(&m_ping, &QTimer::timeout, this, [this] {
        if (m_socket) {
            m_socket->ping();
        }
    });
}

RtcRoomConnection::~RtcRoomConnection() {
    finish();
}

void RtcRoomConnection::open(const QUrl& relay, const rtc::RoomParams& params) {
    // Drops an earlier connection without a signal, so no late event of the old socket mixes with
    // the new session.
    finish();
    m_params = params;
    m_kicked = false;
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // The extra 1024 bytes leave room for the picture header: 17 fixed bytes and an id of at most
    // 255.
    m_socket->setMaxAllowedIncomingFrameSize(RtcRelayProtocol::kMaxPictureBytes + 1024);
    m_socket->setMaxAllowedIncomingMessageSize(RtcRelayProtocol::kMaxPictureBytes + 1024);
    connect(m_socket, &QWebSocket::connected, this, &RtcRoomConnection::onConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &RtcRoomConnection::onDisconnected);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &RtcRoomConnection::onText);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &RtcRoomConnection::onBinary);
    connect(m_socket, &QWebSocket::pong, this, [this](quint64 elapsed, const QByteArray&) {
        // Capped at one minute, which also keeps the 64-bit value within an int.
        m_lastRttMs = int(qMin<quint64>(elapsed, 60000));
        m_sinceLastPong.restart();
        Q_EMIT roundTrip(m_lastRttMs);
    });
    // Started before the socket opens, so the limit covers connecting as well as waiting for the
    // relay's answer.
    m_enterTimeout.start();
    // User info and query are cut from the address because they may carry credentials, which do
    // not belong in a log.
    RtcLogFiles::info(QStringLiteral("room: connecting to %1 as %2, room %3")
                          .arg(relay.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery), params.userId)
                          .arg(params.roomId));
    m_socket->open(relay);
}

void RtcRoomConnection::close(bool sayLeave) {
    if (m_socket && sayLeave && m_entered) {
        send(message(QStringLiteral("leave")));
        // finish() closes the socket right after this, so the farewell is pushed out first.
        m_socket->flush();
    }
    finish();
}

// Can be called in any state and more than once. m_kicked and m_params are left alone; open() sets
// them anew.
void RtcRoomConnection::finish() {
    m_enterTimeout.stop();
    m_ping.stop();
    m_entered = false;
    m_members.clear();
    if (m_socket) {
        QWebSocket* socket = m_socket;
        // The member is cleared and the signals are cut before close(), so closing on purpose does
        // not come back through onDisconnected() and get reported as a lost connection.
        m_socket = nullptr;
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
}

qint64 RtcRoomConnection::msSinceLastPong() const {
    // Counts from the entry until the first pong arrives, since onEnteredReply() restarts the
    // clock; -1 outside a room.
    return m_entered && m_sinceLastPong.isValid() ? m_sinceLastPong.elapsed() : -1;
}

void RtcRoomConnection::onConnected() {
    QJsonObject enter = message(QStringLiteral("enter"));
    enter.insert(QStringLiteral("app"), m_params.appId);
    enter.insert(QStringLiteral("room"), m_params.roomId);
    enter.insert(QStringLiteral("user"), m_params.userId);
    enter.insert(QStringLiteral("sig"), m_params.userSig);
    send(enter);
}

void RtcRoomConnection::onDisconnected() {
    // Read before finish(), which clears the entered flag, the timer and the member list that the
    // signals below depend on.
    const bool wasEntered = m_entered;
    const bool waiting = m_enterTimeout.isActive();
    const QStringList members = m_members.keys();
    RtcLogFiles::info(
        QStringLiteral("room: connection closed (%1)").arg(m_socket ? m_socket->errorString() : QString()));
    finish();
    // A drop after entering is a lost room and carries the members who were present; a drop while
    // the entry is pending is a failed entry.
    if (wasEntered) {
        Q_EMIT lost(m_kicked, members);
    } else if (waiting) {
        Q_EMIT enterFailed(rtc::EnterUnreachable);
    }
}

void RtcRoomConnection::onText(const QString& text) {
    const std::optional<QJsonObject> parsed = RtcRelayProtocol::decodeControl(text);
    if (!parsed) {
        RtcLogFiles::warning(
            QStringLiteral("room: malformed message of %1 characters dropped").arg(text.size()));
        return;
    }
    const QJsonObject& msg = *parsed;
    const QString type = msg.value(QStringLiteral("t")).toString();
    const QString user = msg.value(QStringLiteral("user")).toString();
    if (type == QLatin1String("entered")) {
        onEnteredReply(msg);
        return;
    }
    // Until the entry is answered there is no member list to check against, so no other message is
    // acted on.
    if (!m_entered) {
        RtcLogFiles::warning(QStringLiteral("room: \"%1\" before entering dropped").arg(type.left(16)));
        return;
    }
    if (type == QLatin1String("join")) {
        // The relay's events are about others: a join under our own id would list this user as a
        // remote member.
        if (!RtcRelayProtocol::isValidUserId(user) || user == m_params.userId) {
            RtcLogFiles::warning(QStringLiteral("room: malformed join dropped"));
            return;
        }
        // A repeated join keeps the known state and is not announced twice.
        if (!m_members.contains(user)) {
            m_members.insert(user, MemberState{user});
            Q_EMIT memberJoined(user);
        }
    } else if (type == QLatin1String("left")) {
        if (knownMember(user, type)) {
            m_members.remove(user);
            // The member is already removed when the signal goes out; a missing or unreadable
            // reason counts as dropped.
            Q_EMIT memberLeft(user, msg.value(QStringLiteral("reason")).toInt(rtc::LeftDropped));
        }
    } else if (type == QLatin1String("avail")) {
        if (knownMember(user, type)) {
            // The old state goes out with the new one so that handlers can tell which flag
            // changed. A flag missing from the message counts as false.
            const MemberState before = m_members.value(user);
            MemberState now{user, msg.value(QStringLiteral("video")).toBool(),
                            msg.value(QStringLiteral("audio")).toBool(),
                            msg.value(QStringLiteral("sub")).toBool()};
            m_members.insert(user, now);
            Q_EMIT memberStateChanged(before, now);
        }
    } else if (type == QLatin1String("level") || type == QLatin1String("quality")) {
        // A missing or non-numeric value becomes -1 and is dropped by the range check, instead of
        // passing as a real 0.
        const int value = msg.value(QStringLiteral("v")).toInt(-1);
        const int max = type == QLatin1String("level") ? rtc::kMaxVolume : rtc::QualityDown;
        if (value < 0 || value > max) {
            RtcLogFiles::warning(QStringLiteral("room: %1 out of range dropped").arg(type));
        } else if (knownMember(user, type)) {
            if (type == QLatin1String("level")) {
                Q_EMIT memberLevel(user, value);
            } else {
                Q_EMIT memberQuality(user, value);
            }
        }
    } else if (type == QLatin1String("kicked")) {
        RtcLogFiles::warning(QStringLiteral("room: the same user entered elsewhere"));
        // Just noted here: the session goes on until the socket closes, and lost() then carries
        // the flag.
        m_kicked = true;
    } else {
        RtcLogFiles::warning(QStringLiteral("room: unknown message \"%1\" dropped").arg(type.left(16)));
    }
}

void RtcRoomConnection::onEnteredReply(const QJsonObject& msg) {
    // The timer stops with the first answer, so a second one finds it inactive and cannot reset
    // the member list.
    if (m_entered || !m_enterTimeout.isActive()) {
        RtcLogFiles::warning(QStringLiteral("room: unexpected entry answer dropped"));
        return;
    }
    m_enterTimeout.stop();
    // A missing result becomes -1 and so counts as a refusal; 1 or more means entered.
    if (msg.value(QStringLiteral("result")).toInt(-1) < 1) {
        RtcLogFiles::warning(QStringLiteral("room: entry refused (%1)")
                                 .arg(msg.value(QStringLiteral("reason")).toString().left(32)));
        finish();
        Q_EMIT enterFailed(rtc::EnterRefused);
        return;
    }
    m_entered = true;
    m_members.clear();
    QList<MemberState> present;
    const QJsonArray members = msg.value(QStringLiteral("members")).toArray();
    for (const QJsonValue& value : members) {
        const QJsonObject m = value.toObject();
        MemberState state{m.value(QStringLiteral("user")).toString(),
                          m.value(QStringLiteral("video")).toBool(),
                          m.value(QStringLiteral("audio")).toBool(), m.value(QStringLiteral("sub")).toBool()};
        // A bad id, our own id or a duplicate costs that entry alone; the remaining members are
        // still taken.
        if (!RtcRelayProtocol::isValidUserId(state.user) || state.user == m_params.userId ||
            m_members.contains(state.user)) {
            RtcLogFiles::warning(QStringLiteral("room: malformed member entry dropped"));
            continue;
        }
        m_members.insert(state.user, state);
        present.append(state);
    }
    // The clock may still hold a time from an earlier session. The immediate ping gets a first
    // round trip without waiting a whole interval.
    m_sinceLastPong.restart();
    m_ping.start();
    m_socket->ping();
    RtcLogFiles::info(QStringLiteral("room: entered with %1 other members").arg(present.size()));
    // Sent last, when the flag and the member list are in place, so handlers can already send
    // their availability.
    Q_EMIT entered(present);
}

bool RtcRoomConnection::knownMember(const QString& user, const QString& what) const {
    if (m_members.contains(user)) {
        return true;
    }
    RtcLogFiles::warning(
        QStringLiteral("room: %1 about unknown member \"%2\" dropped").arg(what, user.left(64)));
    return false;
}

void RtcRoomConnection::onBinary(const QByteArray& data) {
    if (RtcRelayProtocol::isSound(data)) {
        std::optional<RtcRelayProtocol::Sound> sound = RtcRelayProtocol::decodeSound(data);
        // The decoder accepts an empty id because clients send it, but sound from the relay has to
        // name its sender.
        if (!sound || sound->userId.isEmpty()) {
            RtcLogFiles::warning(
                QStringLiteral("room: malformed sound of %1 bytes dropped").arg(data.size()));
        } else if (m_entered && knownMember(sound->userId, QStringLiteral("sound"))) {
            Q_EMIT soundReceived(*sound);
        }
        return;
    }
    std::optional<RtcRelayProtocol::Frame> frame = RtcRelayProtocol::decodeFrame(data);
    if (!frame || frame->userId.isEmpty()) {
        RtcLogFiles::warning(QStringLiteral("room: malformed picture of %1 bytes dropped").arg(data.size()));
        return;
    }
    if (!m_entered || !knownMember(frame->userId, QStringLiteral("picture"))) {
        return;
    }
    Q_EMIT frameReceived(*frame);
}

void RtcRoomConnection::send(const QJsonObject& msg) {
    if (m_socket) {
        m_socket->sendTextMessage(RtcRelayProtocol::encodeControl(msg));
    }
}

void RtcRoomConnection::sendAvailability(bool video, bool audio, bool sub) {
    // Not kept for later: whoever calls this before entering has to send the state again once
    // entered() arrives.
    if (!m_entered) {
        return;
    }
    QJsonObject msg = message(QStringLiteral("avail"));
    msg.insert(QStringLiteral("video"), video);
    msg.insert(QStringLiteral("audio"), audio);
    msg.insert(QStringLiteral("sub"), sub);
    send(msg);
}

void RtcRoomConnection::sendLevel(int level) {
    if (m_entered) {
        QJsonObject msg = message(QStringLiteral("level"));
        // Clamped to the range that onText() accepts from the relay.
        msg.insert(QStringLiteral("v"), qBound(0, level, rtc::kMaxVolume));
        send(msg);
    }
}

void RtcRoomConnection::sendQuality(int quality) {
    if (m_entered) {
        QJsonObject msg = message(QStringLiteral("quality"));
        msg.insert(QStringLiteral("v"), qBound(0, quality, int(rtc::QualityDown)));
        send(msg);
    }
}

void RtcRoomConnection::sendBlock(const QString& user, int streamType, bool blocked) {
    if (m_entered) {
        QJsonObject msg = message(QStringLiteral("block"));
        msg.insert(QStringLiteral("user"), user);
        msg.insert(QStringLiteral("stream"), streamType);
        msg.insert(QStringLiteral("on"), blocked);
        send(msg);
    }
}

bool RtcRoomConnection::sendFrame(int streamType, const QSize& size, qint64 captureMs,
                                  const QByteArray& jpeg) {
    // Looks at what is already queued, so one picture may still go over the limit. On a slow link
    // pictures are skipped here rather than piling up and arriving late; false tells the caller
    // that this one was not sent.
    if (!m_entered || !m_socket || m_socket->bytesToWrite() > kMaxQueuedBytes ||
        jpeg.size() > RtcRelayProtocol::kMaxPictureBytes) {
        return false;
    }
    RtcRelayProtocol::Frame frame;
    frame.streamType = streamType;
    frame.width = size.width();
    frame.height = size.height();
    frame.captureMs = captureMs;
    // The user id stays empty, since the relay fills in the sender.
    frame.jpeg = jpeg;
    m_socket->sendBinaryMessage(RtcRelayProtocol::encodeFrame(frame));
    return true;
}

bool RtcRoomConnection::sendSound(qint64 captureMs, const QByteArray& pcm) {
    if (!m_entered || !m_socket || m_socket->bytesToWrite() > kMaxQueuedBytes || pcm.isEmpty() ||
        pcm.size() % 2 != 0) {
        return false;
    }
    RtcRelayProtocol::Sound sound;
    sound.captureMs = captureMs;
    // Split to the receiver's limit: 40000 bytes go out as 16000, 16000 and 8000. The limit is
    // even, so no sample is cut in two.
    for (qsizetype at = 0; at < pcm.size(); at += RtcRelayProtocol::kMaxSoundBytes) {
        sound.pcm = pcm.mid(at, RtcRelayProtocol::kMaxSoundBytes);
        m_socket->sendBinaryMessage(RtcRelayProtocol::encodeSound(sound));
    }
    // True means handed to the socket, not that it has arrived.
    return true;
}
