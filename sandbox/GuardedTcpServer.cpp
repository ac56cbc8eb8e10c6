/*
 * Peeks at the head of what a client sends and answers 413 itself when the announced length is
 * over the limit. Other data stays in the socket's buffer for the HTTP server. A refused socket is
 * marked with a property, and from then on inspect() only empties it until the client leaves or
 * the timer ends it.
 */
#include "GuardedTcpServer.h"

#include "ApiReply.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

namespace {

const char* kRefused = "dolmeskRefused";
constexpr int kDrainMs = 30000;

} // namespace

GuardedTcpServer::GuardedTcpServer(qint64 maxBodyBytes, QObject* parent)
    : QTcpServer(parent), m_maxBody(maxBodyBytes) {
}

QByteArray GuardedTcpServer::tooLargeBody() {
    return ApiReply::failure(ApiReply::TooLarge, QStringLiteral("请求内容过大，不能超过10MB")).toJson();
}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Connected before the HTTP server connects its own reader, so this runs first.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { inspect(socket); });
    addPendingConnection(socket);
}

void GuardedTcpServer::inspect(QTcpSocket* socket) {
    if (socket->property(kRefused).toBool()) {
        socket->readAll();
        return;
    }
    static const QRegularExpression requestLine(QStringLiteral("^[A-Z]{3,7} \\S+ HTTP/1\\.[01]\r\n"));
    static const QRegularExpression length(QStringLiteral("\r\ncontent-length:[ \t]*(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // peek() leaves the bytes in place; an incomplete head is looked at again on the next
    // readyRead.
    const QByteArray head = socket->peek(16384);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        return;
    }
    // The two extra characters keep the line break that the request line pattern needs when no
    // header follows.
    const QString headText = QString::fromLatin1(head.left(end + 2));
    if (!requestLine.match(headText).hasMatch()) {
        return;
    }
    const QRegularExpressionMatch match = length.match(headText);
    const QString digits = match.captured(1);
    // Fifteen digits always fit into 64 bits; longer numbers are refused unconverted, even
    // zero-padded ones.
    if (!match.hasMatch() || (digits.size() <= 15 && digits.toLongLong() <= m_maxBody)) {
        return;
    }
    socket->setProperty(kRefused, true);
    socket->readAll();
    const QByteArray body = tooLargeBody();
    socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json; charset=utf-8\r\n"
                  "Connection: close\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // Closing at once could reset the connection before the client has read the answer.
    QTimer::singleShot(kDrainMs, socket, [socket] { socket->abort(); });
}
