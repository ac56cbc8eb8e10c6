#pragma once

#include <QByteArray>
#include <QTcpServer>

class QTcpSocket;

// The listening socket of the sandbox. It looks at the head of every request before the HTTP
// server reads it and answers 413 at once when "Content-Length" announces more than the limit,
// so an oversized body is never held in memory (its bytes are read and dropped). A body that
// arrives without a length is checked by the routes once it has been read.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit GuardedTcpServer(qint64 maxBodyBytes, QObject* parent = nullptr);

    // The answer to an oversized request: HTTP 413 with a failure envelope.
    static QByteArray tooLargeBody();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void inspect(QTcpSocket* socket);
    qint64 m_maxBody;
};
