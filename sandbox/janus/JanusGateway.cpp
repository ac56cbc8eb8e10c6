/*
 * Accepts WebSocket connections, gives each a JanusGatewayClient and holds what the connections
 * share: the link to Janus, the room prefix and the table of publishers. listen() has to be called
 * before anyone can connect. A connection leaves through its finished signal, which makes forget()
 * clear the plain pointers to it before it is deleted.
 */
#include "JanusGateway.h"

#include "JanusGatewayClient.h"
#include "JanusLink.h"

#include <QRandomGenerator>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// A Janus room name made by janusRoom() holds no line break, so the first one in the key always
// ends the room, whatever the user id contains.
QString key(const QString& room, const QString& user) {
    return room + QLatin1Char('\n') + user;
}

} // namespace

JanusGateway::JanusGateway(const QUrl& janus, const QByteArray& tokenSecret, SignatureCheck check,
                           QObject* parent)
    : QObject(parent), m_janus(janus), m_secret(tokenSecret), m_check(std::move(check)),
      m_prefix(QStringLiteral("c%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))),
      m_link(new JanusLink(janus, tokenSecret, this)) {
}

JanusGateway::~JanusGateway() {
    // The clients are children of this object and would otherwise be deleted by the QObject
    // destructor, when the members here are already gone. They are disconnected first so that no
    // finished signal reaches forget() during the teardown.
    const QList<JanusGatewayClient*> clients = std::exchange(m_clients, {});
    for (JanusGatewayClient* client : clients) {
        client->disconnect(this);
        delete client;
    }
}

bool JanusGateway::listen(const QHostAddress& address, quint16 port) {
    if (!m_server) {
        m_server = new QWebSocketServer(QStringLiteral("dolmesk-rtc"), QWebSocketServer::NonSecureMode, this);
        m_server->setMaxPendingConnections(64);
        // Janus' own clients ask for its sub-protocol.
        m_server->setSupportedSubprotocols({QStringLiteral("janus-protocol")});
        connect(m_server, &QWebSocketServer::newConnection, this, &JanusGateway::onNewConnection);
    }
    // A second call while listening returns true and leaves address and port as they are.
    return m_server->isListening() || m_server->listen(address, port);
}

quint16 JanusGateway::port() const {
    return m_server ? m_server->serverPort() : 0;
}

// With prefix "c000000ff", room 7 becomes "c000000ff-7"; onJanusText() in the client relies on
// this form to turn the name back into the number.
QString JanusGateway::janusRoom(qint32 room) const {
    return m_prefix + QLatin1Char('-') + QString::number(room);
}

void JanusGateway::prepareRoom(qint32 room) {
    m_link->ensureRoom(janusRoom(room), [this, room](bool ok) {
        if (!ok) {
            log(QStringLiteral("room %1 could not be made in Janus").arg(room));
        }
    });
}

void JanusGateway::onNewConnection() {
    while (m_server->hasPendingConnections()) {
        QWebSocket* socket = m_server->nextPendingConnection();
        if (m_clients.size() >= kMaxConnections) {
            log(QStringLiteral("too many connections; one refused"));
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            continue;
        }
        auto* client = new JanusGatewayClient(this, socket, m_janus);
        m_clients.append(client);
        connect(client, &JanusGatewayClient::finished, this, [this, client] {
            forget(client);
            // The signal comes from inside the client's own code, so deletion waits for the event
            // loop.
            client->deleteLater();
        });
    }
}

void JanusGateway::forget(JanusGatewayClient* client) {
    m_clients.removeOne(client);
    for (auto it = m_publishers.begin(); it != m_publishers.end();) {
        // Only entries that still point to this client go. If a newer connection has replaced it
        // as publisher, that entry stays.
        it = it.value() == client ? m_publishers.erase(it) : std::next(it);
    }
}

JanusGatewayClient* JanusGateway::publisherOf(const QString& janusRoom, const QString& user) const {
    return m_publishers.value(key(janusRoom, user));
}

void JanusGateway::setPublisher(const QString& janusRoom, const QString& user, JanusGatewayClient* client) {
    m_publishers.insert(key(janusRoom, user), client);
}

void JanusGateway::log(const QString& text) const {
    if (m_logger) {
        m_logger(text);
    }
}
