/*
 * Collects each connection's bytes into a Request, hands it to a replaceable handler and writes
 * back the Response. The work is done in signal callbacks, so the event loop of the server's
 * thread must run; a client that blocks that thread gets no answer. Call listen() before port() or
 * baseUrl(), because the system picks the port there.
 */
#include "support/LocalHttpServer.h"

#include <QTcpSocket>

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
    // Answers requests until setHandler() replaces it.
    m_handler = [](const Request&) { return json(R"({"code":200,"data":null,"msg":"ok"})"); };
}

bool LocalHttpServer::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 LocalHttpServer::port() const {
    return m_server.serverPort();
}

QString LocalHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

LocalHttpServer::Response LocalHttpServer::json(const QByteArray& body, int status) {
    Response r;
    r.status = status;
    r.body = body;
    return r;
}

void LocalHttpServer::onConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // One buffer per connection, kept alive by the lambda, holds a partial request between
        // readyRead signals.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0) {
                return;
            }
            Request request;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            // trimmed() removes the carriage return that splitting at line feeds leaves.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0) {
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
                }
            }
            const int length = request.headers.value("content-length", "0").toInt();
            // With the blank line at offset 100 and a length of 20, the request is complete at 124
            // bytes; until then the next readyRead continues it.
            if (buffer->size() < headerEnd + 4 + length) {
                return;
            }
            request.body = buffer->mid(headerEnd + 4, length);
            buffer->clear();
            // Recorded before the handler runs, so requests() already includes this one, and
            // silent ones too.
            m_requests.append(request);
            const Response response = m_handler(request);
            if (response.silent) {
                return;
            }
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
            if (!response.contentType.isEmpty()) {
                out += "Content-Type: " + response.contentType + "\r\n";
            }
            if (!response.location.isEmpty()) {
                out += "Location: " + response.location + "\r\n";
            }
            out += "Content-Length: " + QByteArray::number(response.body.size()) +
                   "\r\nConnection: close\r\n\r\n";
            out += response.body;
            socket->write(out);
            // Closes only after the queued reply has been written out.
            socket->disconnectFromHost();
        });
    }
}
