/*
 * Streams one large reply to a single client from a background thread while the test watches its
 * progress. The constructor opens the listener and starts serve(), which accepts a client, reads
 * its request, sends the headers and the body, and sets m_done at the end. Progress and the stop
 * signal cross threads through atomics; the listener and port are set before the thread starts, so
 * they need no lock.
 */
#include "support/FloodServer.h"

#include <QByteArray>
#include <QList>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Waits up to `ms` for the descriptor to be ready for `events` or to have failed (the next call on it
// says which); false on a time-out.
bool ready(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    // An interrupted poll returns -1 and so counts as a time-out; the callers loop and ask again.
    return ::poll(&p, 1, ms) > 0;
}

} // namespace

FloodServer::FloodServer(qint64 bodyBytes, bool declareLength, qint64 bytesPerSecond) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 in the zeroed address lets the kernel choose a free port, which getsockname() reads
    // back. If a step fails, m_listener ends at -1 and no thread is started.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 1) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_listener >= 0) {
            ::close(m_listener);
        }
        m_listener = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, bodyBytes, declareLength, bytesPerSecond] {
        serve(bodyBytes, declareLength, bytesPerSecond);
    });
}

FloodServer::~FloodServer() {
    // The order matters: the thread polls the listener, so it is closed only after the join. The
    // 100 ms polls let the loops notice m_stop.
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_listener >= 0) {
        ::close(m_listener);
    }
}

QString FloodServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void FloodServer::serve(qint64 bodyBytes, bool declareLength, qint64 bytesPerSecond) {
    int client = -1;
    while (!m_stop && client < 0) {
        if (ready(m_listener, POLLIN, 100)) {
            client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
    }
    // The request: its headers and the body they announce, read and dropped.
    QByteArray request;
    qint64 wanted = -1;
    char in[4096];
    // The request is read to its end because closing a socket with unread input can reset the
    // connection and lose the reply.
    while (!m_stop && client >= 0 && (wanted < 0 || request.size() < wanted)) {
        if (!ready(client, POLLIN, 100)) {
            continue;
        }
        const ssize_t n = ::recv(client, in, sizeof(in), 0);
        if (n <= 0) {
            break;
        }
        request.append(in, n);
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (wanted < 0 && end >= 0) {
            const qsizetype at = request.toLower().indexOf("content-length:");
            const qint64 body =
                at >= 0 && at < end
                    ? request.mid(at + 15, end - at - 15).split('\r').value(0).trimmed().toLongLong()
                    : 0;
            // With the blank line at offset 100 and a content-length of 20, this is 100 + 4 + 20 =
            // 124 bytes. A "content-length:" found after the headers belongs to the body and is
            // ignored.
            wanted = end + 4 + body;
        }
    }
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
    if (declareLength) {
        head += "Content-Length: " + QByteArray::number(bodyBytes) + "\r\n";
    }
    head += "\r\n";
    const QByteArray opening = R"({"code":200,"msg":"","data":")";
    const QByteArray chunk(64 * 1024, 'x');
    bool open = client >= 0 && ::send(client, head.constData(), head.size(), MSG_NOSIGNAL) == head.size();
    qint64 sent = 0;
    const auto start = std::chrono::steady_clock::now();
    while (open && !m_stop && sent < bodyBytes) {
        if (bytesPerSecond > 0) {
            // Paced from the fixed start, so delays don't add up: at 250,000 bytes a second, the
            // piece after 500,000 bytes waits until 2 seconds from the start.
            std::this_thread::sleep_until(start + std::chrono::microseconds(sent * 1000000 / bytesPerSecond));
        }
        if (!ready(client, POLLOUT, 100)) {
            continue;
        }
        const QByteArray& piece = sent == 0 ? opening : chunk;
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that could end the test process. The cap keeps the body from exceeding bodyBytes.
        const ssize_t n =
            ::send(client, piece.constData(), size_t(qMin<qint64>(piece.size(), bodyBytes - sent)),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            continue;
        }
        open = n > 0;
        sent += qMax<ssize_t>(n, 0);
        m_written = sent;
    }
    if (client >= 0) {
        ::close(client);
    }
    m_done = true;
}
