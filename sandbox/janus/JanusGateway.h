#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class JanusGatewayClient;
class JanusLink;
class QWebSocket;
class QWebSocketServer;

// The audio/video room server as the client sees it: a WebSocket that speaks Janus' API and passes
// it on to a Janus VideoRoom, one Janus connection per client connection, while media flows
// straight between client and Janus. What it adds to Janus:
// - a user joins a room only as itself: a publisher's "id" must be a user whose signature is the
//   connection's token, and its display is that id; a subscription follows the connection's own join;
// - only the requests a class needs pass (no room creation, destruction, kicking, forwarding ...);
// - the class's room number is a room of this gateway's own in Janus (several sandboxes can share
//   one Janus), made when it is first needed;
// - the same user joining the same room again replaces the first (which is told it was kicked).
// Janus itself takes only requests signed with the gateway's token secret.
class JanusGateway : public QObject {
    Q_OBJECT
public:
    using SignatureCheck = std::function<bool(const QString& userId, const QString& userSig)>;

    static constexpr int kMaxConnections = 256;

    JanusGateway(const QUrl& janus, const QByteArray& tokenSecret, SignatureCheck check,
                 QObject* parent = nullptr);
    ~JanusGateway() override;

    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    // The name in Janus of the class's room: unique to this gateway.
    QString janusRoom(qint32 room) const;
    // The class's room, made ahead of the first join (nothing when it exists).
    void prepareRoom(qint32 room);
    void setLogger(std::function<void(const QString&)> logger) { m_logger = std::move(logger); }

    // Used by the connections.
    JanusLink* link() const { return m_link; }
    const QByteArray& tokenSecret() const { return m_secret; }
    bool checkSignature(const QString& user, const QString& sig) const { return m_check(user, sig); }
    QString roomPrefix() const { return m_prefix; }
    // The connection that joined (room, user) as publisher last, or nullptr; and its replacement.
    JanusGatewayClient* publisherOf(const QString& janusRoom, const QString& user) const;
    void setPublisher(const QString& janusRoom, const QString& user, JanusGatewayClient* client);
    void log(const QString& text) const;

private:
    void onNewConnection();
    void forget(JanusGatewayClient* client);

    QUrl m_janus;
    QByteArray m_secret;
    SignatureCheck m_check;
    QString m_prefix;
    JanusLink* m_link;
    QWebSocketServer* m_server = nullptr;
    QList<JanusGatewayClient*> m_clients;
    QHash<QString, JanusGatewayClient*> m_publishers; // "<janus room>\n<user>"
    std::function<void(const QString&)> m_logger;
};
