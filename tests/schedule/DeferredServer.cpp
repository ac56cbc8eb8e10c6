/*
 * Takes HTTP requests on a local port and holds them until told to reply, so its user decides the
 * order of the answers. Bytes collect in a property of each socket until a request is complete; it
 * then joins m_pending and is answered at once if m_auto returns a body, or later by index through
 * answer() or drop(). These methods remove no entry, so indexes stay valid.
 */
#include "DeferredServer.h"

#include <QJsonDocument>

DeferredServer::DeferredServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &DeferredServer::onConnection);
}

bool DeferredServer::listen() {
    // Port 0 lets the system pick a free port, so apiBase() is useful only after this succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString DeferredServer::apiBase() const {
    return QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort());
}

void DeferredServer::onConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setProperty("buffer", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    }
}

void DeferredServer::onReadable(QTcpSocket* socket) {
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return;
    }
    const QByteArray head = buffer.left(headerEnd);
    qsizetype length = 0;
    for (const QByteArray& line : head.split('\n')) {
        if (line.toLower().startsWith("content-length:")) {
            // The header name with its colon is 15 characters long; trimmed() also removes the
            // "\r" left by splitting at "\n".
            length = line.mid(15).trimmed().toLongLong();
        }
    }
    // The 4 is the blank line after the headers. A body still on its way waits for the next
    // readyRead.
    if (buffer.size() < headerEnd + 4 + length) {
        return;
    }
    const QByteArray path = head.split(' ').value(1);
    const QByteArray body = buffer.mid(headerEnd + 4, length);
    socket->setProperty("buffer", QByteArray());
    Pending request{path, QJsonDocument::fromJson(body).object(), socket};
    const QByteArray automatic = m_auto ? m_auto(path) : QByteArray();
    m_pending.append(request);
    if (!automatic.isEmpty()) {
        answer(int(m_pending.size()) - 1, automatic);
    }
}

QList<int> DeferredServer::pendingFor(const QByteArray& path) const {
    QList<int> indexes;
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).path.startsWith(path) && m_pending.at(i).socket &&
            !m_pending.at(i).socket->property("answered").toBool()) {
            indexes.append(i);
        }
    }
    return indexes;
}

void DeferredServer::answer(int index, const QByteArray& json) {
    QTcpSocket* socket = m_pending.at(index).socket;
    if (!socket) {
        return;
    }
    socket->setProperty("answered", true);
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nConnection: close\r\n"
                  "Content-Length: " +
                  QByteArray::number(json.size()) + "\r\n\r\n" + json);
    socket->disconnectFromHost();
}

void DeferredServer::drop(int index) {
    if (QTcpSocket* socket = m_pending.at(index).socket) {
        socket->setProperty("answered", true);
        // abort() closes at once without a reply, while disconnectFromHost() in answer() first
        // sends what was written.
        socket->abort();
    }
}
