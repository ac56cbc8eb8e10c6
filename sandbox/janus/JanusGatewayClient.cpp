/*
 * Relays one client's messages to a Janus connection of its own, checking and rewriting them on
 * the way. Client text enters m_backlog, and drain() passes it to process() in order while Janus
 * is connected and no publisher join is pending (m_holding). Accepted requests leave through
 * toJanus(); answers come back through onJanusText() and toClient(). The first "create" sets
 * m_token and a publisher join sets m_user and m_room, against which later requests are checked.
 * When either socket closes, both are closed and finished tells the gateway.
 */
#include "JanusGatewayClient.h"

#include "JanusGateway.h"
#include "JanusLink.h"
#include "JanusTokens.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <QWebSocket>
#include <cmath>
#include <limits>

namespace {

// Janus' own error codes for what the gateway refuses.
constexpr int kUnauthorized = 403;
constexpr int kInvalidJson = 454;
constexpr int kInvalidRequest = 457;
constexpr int kUnavailable = 503;

const QSet<QString>& passedKinds() {
    static const QSet<QString> kinds{"create",    "attach", "message", "trickle",
                                     "keepalive", "detach", "hangup",  "destroy"};
    return kinds;
}

// These are requests to the video room, not to Janus' core: "create" and "destroy" pass in
// passedKinds(), where they concern a session, but here they would concern a room and are left
// out.
const QSet<QString>& passedRequests() {
    static const QSet<QString> requests{"join",      "publish",     "configure", "unpublish", "leave",
                                        "subscribe", "unsubscribe", "update",    "start",     "pause"};
    return requests;
}

// What a client may set on its own publisher or subscription ("display", recording, forwarding and
// the like stay the room's).
const QSet<QString>& passedSettings() {
    static const QSet<QString> keys{"request",    "descriptions", "streams",   "bitrate",    "keyframe",
                                    "audiocodec", "videocodec",   "restart",   "update",     "audio",
                                    "video",      "data",         "subscribe", "unsubscribe"};
    return keys;
}

// Equality in a time that does not depend on where the texts differ.
bool sameText(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // The loop covers only the shorter text, so a difference in length has to be recorded
    // beforehand: "abc" and "abcd" start with diff 1.
    unsigned char diff = x.size() == y.size() ? 0 : 1;
    for (qsizetype i = 0; i < qMin(x.size(), y.size()); ++i) {
        diff |= static_cast<unsigned char>(x.at(i) ^ y.at(i));
    }
    return diff == 0;
}

bool roomNumber(const QJsonValue& value, qint32* room) {
    if (!value.isDouble()) {
        return false;
    }
    const double d = value.toDouble();
    // JSON numbers arrive as doubles: 7 passes and 7.5 is refused. The range is tested before the
    // cast because converting a double that does not fit is undefined.
    if (d != std::floor(d) || d < std::numeric_limits<qint32>::min() ||
        d > std::numeric_limits<qint32>::max()) {
        return false;
    }
    *room = qint32(d);
    return true;
}

} // namespace

JanusGatewayClient::JanusGatewayClient(JanusGateway* gateway, QWebSocket* client, const QUrl& janus)
    : QObject(gateway), m_gateway(gateway), m_client(client) {
    // The socket came from the server; as a child of this object it now lives no longer than the
    // connection.
    client->setParent(this);
    client->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    client->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    connect(client, &QWebSocket::textMessageReceived, this, &JanusGatewayClient::onClientText);
    connect(client, &QWebSocket::binaryMessageReceived, this,
            [this] { close(QStringLiteral("binary message")); });
    connect(client, &QWebSocket::disconnected, this, [this] { close(QString()); });

    m_janus = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // The client may send before this connection is up. Its requests wait in the backlog and are
    // worked off here.
    connect(m_janus, &QWebSocket::connected, this, [this] {
        m_janusReady = true;
        drain();
    });
    connect(m_janus, &QWebSocket::textMessageReceived, this, &JanusGatewayClient::onJanusText);
    connect(m_janus, &QWebSocket::disconnected, this, [this] { close(QStringLiteral("Janus went away")); });
    connect(m_janus, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this] {
        // Put off to the event loop, because the gateway connects to finished only after this
        // constructor returns and would miss a close() made during open(). Once Janus has been
        // connected, the disconnected handler does the closing instead.
        QTimer::singleShot(0, this, [this] {
            if (!m_janusReady) {
                close(QStringLiteral("Janus cannot be reached"));
            }
        });
    });
    QNetworkRequest request(janus);
    // Janus serves its API over WebSocket only to clients that ask for this sub-protocol.
    request.setRawHeader("Sec-WebSocket-Protocol", "janus-protocol");
    m_janus->open(request);
}

JanusGatewayClient::~JanusGatewayClient() {
    m_closed = true;
    for (QWebSocket* socket : {m_client.data(), m_janus.data()}) {
        if (socket) {
            // Disconnected before the abort, so that no socket signal calls into an object that is
            // being destroyed.
            socket->disconnect(this);
            socket->abort();
        }
    }
}

void JanusGatewayClient::close(const QString& why) {
    if (m_closed) {
        return;
    }
    // Set before the sockets are touched, so a nested call returns at once and finished is emitted
    // a single time.
    m_closed = true;
    if (!why.isEmpty()) {
        m_gateway->log(QStringLiteral("connection of %1 closed: %2")
                           .arg(m_user.isEmpty() ? QStringLiteral("(no user)") : m_user, why));
    }
    // Janus ends the sessions of a connection that closes.
    for (QWebSocket* socket : {m_client.data(), m_janus.data()}) {
        if (socket) {
            socket->disconnect(this);
            socket->close();
        }
    }
    // The gateway answers with deleteLater(), so the object still exists when this returns and
    // callers up the stack, such as drain(), can still read m_closed.
    Q_EMIT finished();
}

void JanusGatewayClient::onClientText(const QString& text) {
    if (m_closed) {
        return;
    }
    // A full backlog ends the connection rather than dropping one request, which would leave a gap
    // in the client's sequence.
    if (m_backlog.size() >= kMaxBacklog) {
        close(QStringLiteral("too many requests waiting"));
        return;
    }
    m_backlog.append(text);
    drain();
}

void JanusGatewayClient::drain() {
    // The conditions are tested again for each request, since process() may start a join that sets
    // m_holding; what follows then stays queued in order.
    while (m_janusReady && !m_holding && !m_closed && !m_backlog.isEmpty()) {
        process(m_backlog.takeFirst());
    }
}

void JanusGatewayClient::process(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    QJsonObject request = document.object();
    // For broken JSON or an array, request is an empty object, so the refusal carries no
    // transaction.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        refuse(request, kInvalidJson, QStringLiteral("not a JSON object"));
        return;
    }
    const QString kind = request.value(QLatin1String("janus")).toString();
    if (!passedKinds().contains(kind)) {
        refuse(request, kInvalidRequest, QStringLiteral("request \"%1\" is not served").arg(kind));
        return;
    }
    const QString token = request.value(QLatin1String("token")).toString();
    // The token is only remembered here; whether it is a user's signature is tested at the
    // publisher join. A later "create" has to bring the same token, like every other request.
    if (kind == QLatin1String("create") && m_token.isEmpty()) {
        if (token.isEmpty()) {
            refuse(request, kUnauthorized, QStringLiteral("no token"));
            return;
        }
        m_token = token;
    } else if (m_token.isEmpty() || !sameText(token, m_token)) {
        refuse(request, kUnauthorized, QStringLiteral("wrong token"));
        return;
    }
    if (kind == QLatin1String("attach") &&
        request.value(QLatin1String("plugin")).toString() != QLatin1String("janus.plugin.videoroom")) {
        refuse(request, kInvalidRequest, QStringLiteral("only the video room is served"));
        return;
    }
    if (kind == QLatin1String("message")) {
        // A missing body becomes an empty object, whose empty request name checkMessage() refuses.
        QJsonObject body = request.value(QLatin1String("body")).toObject();
        if (!checkMessage(request, body)) {
            return;
        }
        if (body.value(QLatin1String("request")).toString() == QLatin1String("join") &&
            body.value(QLatin1String("ptype")).toString() == QLatin1String("publisher")) {
            // This join may have to wait for the room or for a kick, so joinAsPublisher() sends it
            // later instead of falling through to toJanus().
            joinAsPublisher(request, body);
            return;
        }
        // body is a copy that checkMessage() has changed; without this line the client's
        // unfiltered body would go out.
        request.insert("body", body);
    }
    toJanus(request);
}

// Rewrites body into what may go to Janus. On false the client has already been sent the error, so
// the caller must only stop.
bool JanusGatewayClient::checkMessage(QJsonObject& request, QJsonObject& body) {
    const QString what = body.value(QLatin1String("request")).toString();
    if (!passedRequests().contains(what)) {
        refuse(request, kInvalidRequest, QStringLiteral("video room request \"%1\" is not served").arg(what));
        return false;
    }
    if (what != QLatin1String("join")) {
        // Unknown settings are removed silently, not refused. keys() returns a list of its own, so
        // removing entries during the loop does not disturb it.
        for (const QString& key : body.keys()) {
            if (!passedSettings().contains(key)) {
                body.remove(key);
            }
        }
        return true;
    }
    qint32 room = 0;
    if (!roomNumber(body.value(QLatin1String("room")), &room)) {
        refuse(request, kInvalidRequest, QStringLiteral("the room is not a room number"));
        return false;
    }
    const QString janusRoom = m_gateway->janusRoom(room);
    const QString ptype = body.value(QLatin1String("ptype")).toString();
    if (ptype == QLatin1String("publisher")) {
        const QString id = body.value(QLatin1String("id")).toString();
        // The connection's token must be the signature of exactly this id, so a user cannot
        // publish under someone else's.
        if (id.isEmpty() || id.size() > kMaxUserIdLength || !m_gateway->checkSignature(id, m_token)) {
            refuse(request, kUnauthorized, QStringLiteral("the user id does not belong to the signature"));
            return false;
        }
        // Joining again as the same user in the same room is allowed; a different user or room
        // needs another connection.
        if (!m_user.isEmpty() && (m_user != id || m_room != janusRoom)) {
            refuse(request, kUnauthorized, QStringLiteral("one user in one room per connection"));
            return false;
        }
        // Built anew instead of filtered, so nothing else the client put in the join, such as a
        // display name of its own, gets through.
        body = QJsonObject{
            {"request", "join"}, {"ptype", "publisher"}, {"room", janusRoom}, {"id", id}, {"display", id}};
        return true;
    }
    if (ptype == QLatin1String("subscriber")) {
        // m_user and m_room are set only by a publisher join, so a subscriber can reach just the
        // room this connection joined as a verified user.
        if (m_user.isEmpty() || m_room != janusRoom) {
            refuse(request, kUnauthorized, QStringLiteral("subscriptions follow the connection's own join"));
            return false;
        }
        body = QJsonObject{{"request", "join"},
                           {"ptype", "subscriber"},
                           {"room", janusRoom},
                           {"streams", body.value(QLatin1String("streams"))}};
        return true;
    }
    refuse(request, kInvalidRequest, QStringLiteral("unknown participant type"));
    return false;
}

// The room is made when missing, and a connection that holds the same user in it goes first.
void JanusGatewayClient::joinAsPublisher(QJsonObject request, QJsonObject body) {
    const QString room = body.value(QLatin1String("room")).toString();
    const QString id = body.value(QLatin1String("id")).toString();
    // Bound before the room is known to exist, so the connection stays tied to this user and room
    // even when the join fails below.
    m_user = id;
    m_room = room;
    // Holds back later requests, such as a "publish", until the join has been sent or refused.
    m_holding = true;
    request.insert("body", body);
    // The callbacks may run after this connection is deleted; the QPointer is null by then and
    // they return.
    QPointer<JanusGatewayClient> self(this);
    auto forward = [self, request, room, id] {
        if (!self || self->m_closed) {
            return;
        }
        // Registers this connection as the publisher, then sends the join, and only then releases
        // the waiting requests, so Janus sees them after the join.
        self->m_gateway->setPublisher(room, id, self);
        self->m_holding = false;
        self->toJanus(request);
        self->drain();
    };
    m_gateway->link()->ensureRoom(room, [self, request, room, id, forward](bool ok) {
        if (!self || self->m_closed) {
            return;
        }
        if (!ok) {
            self->m_holding = false;
            self->refuse(request, kUnavailable, QStringLiteral("the room cannot be made"));
            self->drain();
            return;
        }
        JanusGatewayClient* earlier = self->m_gateway->publisherOf(room, id);
        // A second join on the same connection finds itself in the table and must not kick its own
        // user.
        if (earlier && earlier != self) {
            self->m_gateway->log(
                QStringLiteral("%1 joined again; the earlier connection is removed").arg(id));
            // The result of the kick is ignored: the join is sent either way, and Janus decides on
            // it.
            self->m_gateway->link()->kick(room, id, [forward](bool) { forward(); });
            return;
        }
        forward();
    });
}

void JanusGatewayClient::toJanus(QJsonObject request) {
    // Overwrites the client's token, which is a user signature, with one made from the gateway's
    // secret and the current time, the kind Janus accepts.
    request.insert("token",
                   JanusTokens::coreToken(m_gateway->tokenSecret(), QDateTime::currentSecsSinceEpoch()));
    if (m_janus) {
        m_janus->sendTextMessage(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    }
}

void JanusGatewayClient::onJanusText(const QString& text) {
    QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.isEmpty()) {
        return;
    }
    // The class's room number stands for the gateway's room in Janus.
    QJsonObject plugin = message.value(QLatin1String("plugindata")).toObject();
    QJsonObject data = plugin.value(QLatin1String("data")).toObject();
    const QString prefix = m_gateway->roomPrefix() + QLatin1Char('-');
    const QString room = data.value(QLatin1String("room")).toString();
    // "c000000ff-7" becomes the number 7 again for the client. Messages without such a room pass
    // with their content unchanged.
    if (room.startsWith(prefix)) {
        data.insert("room", room.mid(prefix.size()).toInt());
        plugin.insert("data", data);
        message.insert("plugindata", plugin);
    }
    toClient(message);
}

void JanusGatewayClient::refuse(const QJsonObject& request, int code, const QString& reason) {
    m_gateway->log(QStringLiteral("%1: refused: %2")
                       .arg(m_user.isEmpty() ? QStringLiteral("(no user)") : m_user, reason));
    QJsonObject reply{{"janus", "error"}, {"error", QJsonObject{{"code", code}, {"reason", reason}}}};
    const QJsonValue tx = request.value(QLatin1String("transaction"));
    // The transaction lets the client match the error to its request. A refusal does not close the
    // connection, so the client may go on.
    if (tx.isString()) {
        reply.insert("transaction", tx);
    }
    toClient(reply);
}

void JanusGatewayClient::toClient(const QJsonObject& message) {
    if (m_client && !m_closed) {
        m_client->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
}
