#include "cloud/rtc/signalling/JanusConnection.h"

#include "cloud/rtc/RtcLogFiles.h"
#include "platform/NetworkPolicy.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QWebSocket>

namespace {

QJsonObject localError(int code, const QString& reason) {
    return QJsonObject{{"janus", "error"}, {"error", QJsonObject{{"code", code}, {"reason", reason}}}};
}

} // namespace

JanusConnection::JanusConnection(QObject* parent) : QObject(parent) {
    m_clock.start();
    m_timeouts.setInterval(500);
    connect(&m_timeouts, &QTimer::timeout, this, [this] {
        m_dispatch.expire(m_clock.elapsed(), localError(kTimedOut, QStringLiteral("no answer in time")));
    });
    m_keepAlive.setInterval(kDefaultKeepAliveMs);
    connect(&m_keepAlive, &QTimer::timeout, this, &JanusConnection::sendKeepAlive);
    m_ping.setInterval(kPingIntervalMs);
    connect(&m_ping, &QTimer::timeout, this, [this] {
        if (m_socket) {
            m_socket->ping();
        }
    });
}

JanusConnection::~JanusConnection() {
    m_dispatch.clear();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
    }
}

void JanusConnection::open(const QUrl& server, const QString& token) {
    close();
    m_token = token;
    m_lostSent = false;
    if (!NetworkPolicy::isAllowedSocketUrl(server)) {
        // The user's signature goes over this connection: plain ws:// only to this machine.
        RtcLogFiles::warning(
            QStringLiteral("janus: %1 refused (wss:// only, ws:// on loopback)").arg(server.toString()));
        QTimer::singleShot(0, this, [this] {
            if (!m_socket && !m_lostSent) {
                m_lostSent = true;
                Q_EMIT lost();
            }
        });
        return;
    }
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket->setMaxAllowedIncomingMessageSize(kMaxTransferBytes);
    m_socket->setMaxAllowedIncomingFrameSize(kMaxTransferBytes);
    connect(m_socket, &QWebSocket::connected, this, [this] {
        m_open = true;
        m_sinceLastPong.start();
        m_ping.start();
        m_timeouts.start();
        Q_EMIT opened();
    });
    connect(m_socket, &QWebSocket::disconnected, this, &JanusConnection::onGone);
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket = m_socket] {
                // A connection that never came up ends with an error alone.
                QTimer::singleShot(0, this, [this, socket] {
                    if (m_socket == socket && !m_open) {
                        onGone();
                    }
                });
            });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &JanusConnection::onText);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [](const QByteArray& data) {
        RtcLogFiles::warning(QStringLiteral("janus: binary message of %1 bytes dropped").arg(data.size()));
    });
    connect(m_socket, &QWebSocket::pong, this, [this](quint64 elapsed) {
        m_rttMs = int(elapsed);
        m_sinceLastPong.restart();
    });
    QNetworkRequest request(server);
    request.setRawHeader("Sec-WebSocket-Protocol", "janus-protocol");
    m_socket->open(request);
}

void JanusConnection::setKeepAliveMs(int ms) {
    m_keepAlive.setInterval(qMax(100, ms));
}

// The previous keep-alive is still unanswered a whole interval later: the server is gone for us,
// whatever the socket says.
void JanusConnection::sendKeepAlive() {
    if (!m_session) {
        return;
    }
    if (!m_dispatch.keepAlive().isEmpty()) {
        RtcLogFiles::warning(QStringLiteral("janus: no keep-alive answer in %1 ms; the connection is lost")
                                 .arg(keepAliveMs()));
        onGone();
        return;
    }
    m_dispatch.setKeepAlive(send(QJsonObject{{"janus", "keepalive"}}, nullptr, nullptr));
}

void JanusConnection::close() {
    m_ping.stop();
    m_keepAlive.stop();
    m_dispatch.setKeepAlive(QString());
    m_timeouts.stop();
    m_open = false;
    m_session = 0;
    m_dispatch.forgetListeners();
    if (m_socket) {
        QWebSocket* socket = std::exchange(m_socket, nullptr);
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    m_dispatch.failAll(localError(kLost, QStringLiteral("the connection is gone")));
}

void JanusConnection::onGone() {
    const bool wasOpen = m_open || m_socket;
    close();
    if (wasOpen && !m_lostSent) {
        m_lostSent = true;
        Q_EMIT lost();
    }
}

qint64 JanusConnection::msSinceLastPong() const {
    return m_open ? m_sinceLastPong.elapsed() : -1;
}

QString JanusConnection::send(QJsonObject message, QObject* context, Reply reply) {
    if (!m_socket || !m_open) {
        if (reply && context) {
            reply(localError(kLost, QStringLiteral("not connected")));
        }
        return QString();
    }
    const QString tx = QStringLiteral("t%1").arg(m_next++);
    message.insert("transaction", tx);
    if (m_session && !message.contains(QLatin1String("session_id"))) {
        message.insert("session_id", m_session);
    }
    message.insert("token", m_token);
    if (reply) {
        m_dispatch.expect(tx, context, std::move(reply), m_clock.elapsed() + kRequestTimeoutMs);
    }
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    return tx;
}

void JanusConnection::createSession(QObject* context, Reply reply) {
    send(QJsonObject{{"janus", "create"}}, context, [this, reply](const QJsonObject& r) {
        if (!errorOf(r)) {
            m_session = idOf(r);
            if (m_session) {
                m_keepAlive.start();
            }
        }
        reply(r);
    });
}

void JanusConnection::attach(QObject* context, Reply reply) {
    send(QJsonObject{{"janus", "attach"}, {"plugin", "janus.plugin.videoroom"}}, context, std::move(reply));
}

void JanusConnection::setHandleListener(qint64 handle, QObject* context, Reply listener) {
    m_dispatch.listen(handle, context, std::move(listener));
}

void JanusConnection::message(qint64 handle, const QJsonObject& body, const QJsonObject& jsep,
                              QObject* context, Reply reply) {
    QJsonObject msg{{"janus", "message"}, {"handle_id", handle}, {"body", body}};
    if (!jsep.isEmpty()) {
        msg.insert("jsep", jsep);
    }
    send(msg, context, std::move(reply));
}

void JanusConnection::trickle(qint64 handle, int mlineIndex, const QString& candidate) {
    send(QJsonObject{{"janus", "trickle"},
                     {"handle_id", handle},
                     {"candidate", QJsonObject{{"sdpMLineIndex", mlineIndex}, {"candidate", candidate}}}},
         nullptr, nullptr);
}

void JanusConnection::trickleCompleted(qint64 handle) {
    send(QJsonObject{{"janus", "trickle"},
                     {"handle_id", handle},
                     {"candidate", QJsonObject{{"completed", true}}}},
         nullptr, nullptr);
}

void JanusConnection::detach(qint64 handle) {
    m_dispatch.forget(handle);
    send(QJsonObject{{"janus", "detach"}, {"handle_id", handle}}, nullptr, nullptr);
}

void JanusConnection::destroySession() {
    if (m_session) {
        send(QJsonObject{{"janus", "destroy"}}, nullptr, nullptr);
        if (m_socket) {
            m_socket->flush();
        }
        m_session = 0;
        m_keepAlive.stop();
        m_dispatch.setKeepAlive(QString());
    }
}

void JanusConnection::onText(const QString& text) {
    if (m_dispatch.dispatch(text) == JanusDispatch::Outcome::SessionEnded) {
        onGone();
    }
}

int JanusConnection::errorOf(const QJsonObject& message) {
    if (message.value(QLatin1String("janus")).toString() == QLatin1String("error")) {
        const int code =
            message.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt();
        return code ? code : 500;
    }
    return dataOf(message).value(QLatin1String("error_code")).toInt();
}

QString JanusConnection::errorText(const QJsonObject& message) {
    const QString core =
        message.value(QLatin1String("error")).toObject().value(QLatin1String("reason")).toString();
    return core.isEmpty() ? dataOf(message).value(QLatin1String("error")).toString() : core;
}

QJsonObject JanusConnection::dataOf(const QJsonObject& message) {
    return message.value(QLatin1String("plugindata")).toObject().value(QLatin1String("data")).toObject();
}

qint64 JanusConnection::idOf(const QJsonObject& message) {
    return message.value(QLatin1String("data")).toObject().value(QLatin1String("id")).toInteger();
}
