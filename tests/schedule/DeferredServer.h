#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

// A loopback HTTP server for tests that holds each request until the test answers it, so that
// replies can arrive late and in any order. Paths for which `autoAnswer` gives a body are answered
// at once.
class DeferredServer : public QObject {
    Q_OBJECT
public:
    struct Pending {
        QByteArray path;
        QJsonObject body;
        QPointer<QTcpSocket> socket;
    };

    explicit DeferredServer(QObject* parent = nullptr);
    bool listen();
    QString apiBase() const;
    void setAutoAnswer(std::function<QByteArray(const QByteArray& path)> autoAnswer) {
        m_auto = std::move(autoAnswer);
    }

    QList<Pending>& pending() { return m_pending; }
    // The held requests to a path (or a path starting so), oldest first.
    QList<int> pendingFor(const QByteArray& path) const;
    void answer(int index, const QByteArray& json);
    // Drops the connection without a reply (a network failure for the client).
    void drop(int index);

private:
    void onConnection();
    void onReadable(QTcpSocket* socket);

    QTcpServer m_server;
    QList<Pending> m_pending;
    std::function<QByteArray(const QByteArray&)> m_auto;
};
