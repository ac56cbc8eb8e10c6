/*
 * Keeps one WebSocket session with Janus and matches each answer to its callback by transaction
 * id. A request made before the plugin handle exists is parked in m_waiting and opens the socket;
 * connecting then runs create, attach and the sending of that queue, in this order. send() files a
 * callback and a timer under the same id, and the answer or the timeout, whichever comes first,
 * removes both. reset() drops the connection with its ids and answers what is outstanding with an
 * empty object, which reads as failure.
 */
#include "JanusLink.h"

#include "JanusTokens.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QWebSocket>

namespace {

// A missing level yields an empty object, so the empty reply of a timeout or of reset() passes
// through here and ends as done(false).
QJsonObject dataOf(const QJsonObject& reply) {
    return reply.value(QLatin1String("plugindata")).toObject().value(QLatin1String("data")).toObject();
}

} // namespace

JanusLink::JanusLink(const QUrl& janus, const QByteArray& tokenSecret, QObject* parent)
    : QObject(parent), m_url(janus), m_secret(tokenSecret) {
    // Janus ends a session it has heard nothing from for its session timeout, 60 s by default, so
    // the interval must stay well below that.
    m_keepalive.setInterval(20000);
    connect(&m_keepalive, &QTimer::timeout, this, [this] {
        if (m_ready) {
            send(QJsonObject{{"janus", "keepalive"}}, nullptr);
        }
    });
}

JanusLink::~JanusLink() {
    if (m_socket) {
        // Disconnected first, so that abort() cannot call reset() on an object being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    qDeleteAll(m_timeouts);
}

void JanusLink::open() {
    if (m_socket) {
        return;
    }
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &JanusLink::onText);
    connect(m_socket, &QWebSocket::disconnected, this, &JanusLink::reset);
    // A connection that never came up ends with an error alone.
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket = m_socket] {
                // Runs from the event loop, by when the disconnected signal may have reset already
                // and open() made another socket; the captured pointer is only compared, which
                // leaves a newer connection alone.
                QTimer::singleShot(0, this, [this, socket] {
                    if (m_socket == socket) {
                        reset();
                    }
                });
            });
    connect(m_socket, &QWebSocket::connected, this, [this] {
        send(QJsonObject{{"janus", "create"}}, [this](const QJsonObject& r) {
            m_session = r.value(QLatin1String("data")).toObject().value(QLatin1String("id")).toInteger();
            if (!m_session) {
                reset();
                return;
            }
            send(QJsonObject{{"janus", "attach"}, {"plugin", "janus.plugin.videoroom"}},
                 [this](const QJsonObject& a) {
                     m_handle =
                         a.value(QLatin1String("data")).toObject().value(QLatin1String("id")).toInteger();
                     if (!m_handle) {
                         reset();
                         return;
                     }
                     m_ready = true;
                     m_keepalive.start();
                     // m_ready must be set before this, or message() would park each request
                     // again.
                     for (const Pending& p : std::exchange(m_waiting, {})) {
                         message(p.body, p.reply);
                     }
                 });
        });
    });
    QNetworkRequest request(m_url);
    request.setRawHeader("Sec-WebSocket-Protocol", "janus-protocol");
    m_socket->open(request);
}

// Janus is gone (or never answered): every request waiting is answered with an empty reply.
void JanusLink::reset() {
    m_ready = false;
    m_session = 0;
    m_handle = 0;
    m_keepalive.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    qDeleteAll(std::exchange(m_timeouts, {}));
    // Swapped out before the callbacks run, because a callback can come back in: an empty reply to
    // create calls reset() again.
    const auto replies = std::exchange(m_replies, {});
    for (const Reply& reply : replies) {
        if (reply) {
            reply(QJsonObject());
        }
    }
    for (const Pending& p : std::exchange(m_waiting, {})) {
        p.reply(QJsonObject());
    }
}

void JanusLink::send(QJsonObject message, Reply reply) {
    // The count goes on across reset(), so ids of an earlier connection are not used again.
    const QString tx = QStringLiteral("l%1").arg(m_next++);
    message.insert("transaction", tx);
    // Signed anew for each request, so the connection may outlast a token's lifetime.
    message.insert("token", JanusTokens::coreToken(m_secret, QDateTime::currentSecsSinceEpoch()));
    if (m_session) {
        message.insert("session_id", m_session);
    }
    if (reply) {
        m_replies.insert(tx, std::move(reply));
        auto* timeout = new QTimer;
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, this, [this, tx] {
            delete m_timeouts.take(tx);
            if (Reply r = m_replies.take(tx)) {
                r(QJsonObject());
            }
        });
        timeout->start(kRequestTimeoutMs);
        m_timeouts.insert(tx, timeout);
    }
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// Early calls share one handshake, since open() does nothing while a socket exists, and they are
// sent in the order they were made.
void JanusLink::message(const QJsonObject& body, Reply reply) {
    if (!m_ready) {
        m_waiting.append({body, std::move(reply)});
        open();
        return;
    }
    send(QJsonObject{{"janus", "message"}, {"handle_id", m_handle}, {"body", body}}, std::move(reply));
}

void JanusLink::onText(const QString& text) {
    const QJsonObject msg = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString tx = msg.value(QLatin1String("transaction")).toString();
    // An ack only says that Janus took the request; the result follows under the same transaction,
    // so the callback has to stay filed. Text that is not a JSON object has no transaction and
    // ends here too.
    if (msg.value(QLatin1String("janus")).toString() == QLatin1String("ack") || tx.isEmpty()) {
        return;
    }
    delete m_timeouts.take(tx);
    if (Reply reply = m_replies.take(tx)) {
        reply(msg);
    }
}

void JanusLink::ensureRoom(const QString& room, Done done) {
    const QJsonObject body{{"request", "create"},
                           {"room", room},
                           {"description", room},
                           {"is_private", true},
                           {"publishers", kRoomPublishers},
                           {"bitrate", kRoomBitrate},
                           {"fir_freq", kKeyFrameRequestSeconds},
                           {"videocodec", "vp8,h264"},
                           {"audiocodec", "opus"},
                           // Every publisher's sound carries in-band FEC (a browser's only when asked).
                           {"opus_fec", true},
                           {"notify_joining", true}};
    message(body, [done](const QJsonObject& reply) {
        const QJsonObject data = dataOf(reply);
        // 427: the room exists.
        done(data.value(QLatin1String("videoroom")).toString() == QLatin1String("created") ||
             data.value(QLatin1String("error_code")).toInt() == 427);
    });
}

// A refusal, a timeout and a lost connection all come out as done(false); the caller cannot tell
// them apart.
void JanusLink::kick(const QString& room, const QString& user, Done done) {
    message(QJsonObject{{"request", "kick"}, {"room", room}, {"id", user}}, [done](const QJsonObject& reply) {
        done(dataOf(reply).value(QLatin1String("videoroom")).toString() == QLatin1String("success"));
    });
}
