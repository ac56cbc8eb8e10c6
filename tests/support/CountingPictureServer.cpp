/*
 * Answers loopback requests from a table of paths, with 404 for a path not in it. Call listen()
 * before serve(), because the address serve() returns contains the port chosen there. The earlier
 * API base is saved at construction and put back only if listen() replaced it.
 */
#include "CountingPictureServer.h"

CountingPictureServer::CountingPictureServer()
    : m_savedApiBase(qgetenv("DOLMESK_API_BASE")),
      m_hadApiBase(qEnvironmentVariableIsSet("DOLMESK_API_BASE")) {
    m_server.setHandler([this](const LocalHttpServer::Request& request) {
        LocalHttpServer::Response response;
        const File file = m_files.value(request.path, File{404, QByteArrayLiteral("no such file")});
        response.status = file.status;
        response.contentType = "application/octet-stream";
        response.body = file.body;
        return response;
    });
}

CountingPictureServer::~CountingPictureServer() {
    if (m_listening) {
        m_hadApiBase ? qputenv("DOLMESK_API_BASE", m_savedApiBase) : qunsetenv("DOLMESK_API_BASE");
    }
}

bool CountingPictureServer::listen() {
    m_listening = m_server.listen();
    if (m_listening) {
        qputenv("DOLMESK_API_BASE", (m_server.baseUrl() + QStringLiteral("/api")).toUtf8());
    }
    return m_listening;
}

// A second call for the same path replaces its body and status.
QString CountingPictureServer::serve(const QByteArray& path, const QByteArray& body, int status) {
    m_files.insert(path, File{status, body});
    return m_server.baseUrl() + QString::fromLatin1(path);
}

// Counts requests for exactly this path, 404 answers included; a query string makes it another
// path.
int CountingPictureServer::fetches(const QByteArray& path) const {
    int n = 0;
    for (const LocalHttpServer::Request& request : m_server.requests()) {
        n += request.path == path;
    }
    return n;
}
