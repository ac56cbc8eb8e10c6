#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>

class QWebSocket;
class QWebSocketServer;

// The room relay of the audio/video engine: clients enter a room (application id + room number)
// with their user id and signature, and the relay tells each member who is there, passes on
// availability, voice levels and network quality, and forwards pictures to the other members of
// the room (except those who asked not to receive them) and sound to all of them (while the sender
// says its microphone is available). The messages are RtcRelayProtocol's.
//
// Bounded: a message over the protocol's limits, a malformed one, or one from a connection that has
// not entered is dropped with a log line. A connection that does not enter within kEnterTimeoutMs,
// or sends nothing for kIdleTimeoutMs, is closed. Pictures are not queued for a member whose
// connection already holds kMaxQueuedBytes. Signatures are never logged.
class RoomRelay : public QObject {
    Q_OBJECT
public:
    using SignatureCheck = std::function<bool(const QString& userId, const QString& userSig)>;

    static constexpr int kMaxConnections = 256;
    static constexpr int kMaxRoomMembers = 32;
    static constexpr int kEnterTimeoutMs = 10000;
    static constexpr int kIdleTimeoutMs = 10000;
    static constexpr qint64 kMaxQueuedBytes = 8 * 1024 * 1024;

    explicit RoomRelay(SignatureCheck check, QObject* parent = nullptr);
    ~RoomRelay() override;

    // Serves a WebSocket server of its own; port 0 picks a free port.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    // Takes a connection made elsewhere (for example by an HTTP server's upgrade); owns it.
    void handleConnection(QWebSocket* socket);

    int memberCount(int appId, qint32 roomId) const;
    void setLogger(std::function<void(const QString&)> logger) { m_logger = std::move(logger); }

private:
    struct Member {
        QString user;
        int app = 0;
        qint32 room = 0;
        bool entered = false;
        bool video = false;
        bool audio = false;
        bool sub = false;
        qint64 connectedMs = 0;
        qint64 lastSeenMs = 0;
        QSet<QString> blocked; // "<user>\n<stream>"
    };

    void onText(QWebSocket* socket, const QString& text);
    void onBinary(QWebSocket* socket, const QByteArray& data);
    void forwardSound(QWebSocket* socket, const QByteArray& data);
    void onDisconnected(QWebSocket* socket);
    void enter(QWebSocket* socket, const QJsonObject& message);
    void removeMember(QWebSocket* socket, int reason, bool close);
    void sendTo(QWebSocket* socket, const QJsonObject& message);
    void broadcast(const Member& from, const QJsonObject& message);
    QList<QWebSocket*> roomSockets(int app, qint32 room) const;
    void sweep();
    void log(const QString& text) const;

    SignatureCheck m_check;
    QWebSocketServer* m_server = nullptr;
    QHash<QWebSocket*, Member> m_members;
    QTimer m_sweep;
    std::function<void(const QString&)> m_logger;
};
