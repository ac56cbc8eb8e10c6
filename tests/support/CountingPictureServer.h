#pragma once

#include "support/LocalHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// Picture files served over loopback http as the service's own endpoint: while it listens, the
// client's API base ($DOLMESK_API_BASE) points at it, and the environment is put back when it goes.
// It counts how often each file was fetched.
class CountingPictureServer {
public:
    CountingPictureServer();
    ~CountingPictureServer();
    CountingPictureServer(const CountingPictureServer&) = delete;
    CountingPictureServer& operator=(const CountingPictureServer&) = delete;

    bool listen();
    // Serves `body` at `path` ("/a.png") with the HTTP `status`; returns its address.
    QString serve(const QByteArray& path, const QByteArray& body, int status = 200);
    int fetches(const QByteArray& path) const;

private:
    struct File {
        int status = 200;
        QByteArray body;
    };
    LocalHttpServer m_server;
    QHash<QByteArray, File> m_files;
    QByteArray m_savedApiBase;
    bool m_hadApiBase = false;
    bool m_listening = false;
};
