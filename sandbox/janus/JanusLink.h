#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <functional>

class QWebSocket;

// The sandbox's own connection to Janus' VideoRoom: creates rooms and removes participants. Opened
// when first needed and again after Janus went away (a room made before is then made again, since
// a restarted Janus has none). Requests made while it connects wait; every request is answered,
// false when Janus cannot be reached or refuses.
class JanusLink : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok)>;

    static constexpr int kRequestTimeoutMs = 5000;
    // Room settings: members, the bitrate Janus allows a publisher, codecs, key frame requests (s).
    static constexpr int kRoomPublishers = 32;
    static constexpr int kRoomBitrate = 2000000;
    static constexpr int kKeyFrameRequestSeconds = 10;

    JanusLink(const QUrl& janus, const QByteArray& tokenSecret, QObject* parent = nullptr);
    ~JanusLink() override;

    QUrl url() const { return m_url; }
    // Makes the room unless it exists already (both are success).
    void ensureRoom(const QString& room, Done done);
    // Removes the participant from the room (its connection is told it was kicked).
    void kick(const QString& room, const QString& user, Done done);

private:
    using Reply = std::function<void(const QJsonObject& reply)>;
    struct Pending {
        QJsonObject body;
        Reply reply;
    };

    void open();
    void reset();
    void send(QJsonObject message, Reply reply);
    void message(const QJsonObject& body, Reply reply);
    void onText(const QString& text);

    QUrl m_url;
    QByteArray m_secret;
    QWebSocket* m_socket = nullptr;
    qint64 m_session = 0;
    qint64 m_handle = 0;
    bool m_ready = false;
    QList<Pending> m_waiting;
    QHash<QString, Reply> m_replies;
    QHash<QString, QTimer*> m_timeouts;
    QTimer m_keepalive;
    quint64 m_next = 1;
};
