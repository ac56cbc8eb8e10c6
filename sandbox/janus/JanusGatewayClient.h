#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class JanusGateway;
class QWebSocket;

// One client connection of the gateway and its own connection to Janus (see JanusGateway). The
// client's token is the user signature it authenticates with; what goes on to Janus carries the
// gateway's Janus token instead. A refused request is answered as Janus answers one, with an error
// of the same transaction, and goes no further. Requests are passed on in the order they came: a
// join that waits for its room (or for the user's earlier connection to be removed) holds the ones
// behind it.
class JanusGatewayClient : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxMessageBytes = 256 * 1024;
    static constexpr int kMaxBacklog = 256;
    static constexpr int kMaxUserIdLength = 128;

    JanusGatewayClient(JanusGateway* gateway, QWebSocket* client, const QUrl& janus);
    ~JanusGatewayClient() override;

    QString user() const { return m_user; }

Q_SIGNALS:
    // Both connections are closed; the object may go.
    void finished();

private:
    void onClientText(const QString& text);
    void process(const QString& text);
    void drain();
    // False when refused (the refusal is sent).
    bool checkMessage(QJsonObject& request, QJsonObject& body);
    void joinAsPublisher(QJsonObject request, QJsonObject body);
    void onJanusText(const QString& text);
    void refuse(const QJsonObject& request, int code, const QString& reason);
    void toJanus(QJsonObject request);
    void toClient(const QJsonObject& message);
    void close(const QString& why);

    JanusGateway* m_gateway;
    QPointer<QWebSocket> m_client;
    QPointer<QWebSocket> m_janus;
    QString m_token;
    QString m_user;
    QString m_room; // Janus' name of the room joined as publisher
    QStringList m_backlog;
    bool m_janusReady = false;
    bool m_holding = false;
    bool m_closed = false;
};
