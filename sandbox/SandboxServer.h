#pragma once

#include "ApiRouter.h"
#include "GuardedTcpServer.h"
#include "SandboxContext.h"
#include "SandboxOptions.h"
#include "StaticFiles.h"

#include <QHttpServer>
#include <QObject>
#include <memory>
#include <vector>

class JanusGateway;
class ProsodyAccounts;
class ProsodyRooms;
class RouteGroup;

// The sandbox: a stand-in of the tutoring service on 127.0.0.1.
//   /api/...     the service API (ApiRouter, handlers grouped by area in the *Routes classes)
//   /cos/...     the object store (ObjectStore)
//   /static/...  pictures and the replay video (StaticFiles)
//   RTC <port>   the audio/video room server: a gateway in front of Janus (sandbox/janus), when
//                $DOLMESK_JANUS_URL names a Janus
// All HTTP routes are registered in registerRoutes(); a new endpoint is added there.
class SandboxServer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxRequestBytes = 10LL * 1024 * 1024;

    explicit SandboxServer(SandboxOptions options, QObject* parent = nullptr);
    ~SandboxServer() override;

    // Loads the data, listens and prints "LISTENING <port>" and the demo account.
    bool start(QString* error);
    quint16 port() const { return m_port; }
    QString baseUrl() const;
    SandboxContext& context() { return m_context; }

private:
    bool loadData(QString* error);
    bool loadAccounts(QString* error);
    void registerRoutes();
    void registerUsers();
    void saveState();

    QHttpServerResponse api(const QHttpServerRequest& request);
    QHttpServerResponse objectStore(const QHttpServerRequest& request);
    QHttpServerResponse staticFile(const QHttpServerRequest& request);
    // What follows the prefix in the request's path, still percent-encoded.
    static QByteArray pathAfter(const QHttpServerRequest& request, const char* prefix);

    SandboxOptions m_options;
    SandboxContext m_context;
    ApiRouter m_router;
    StaticFiles m_static;
    std::vector<std::unique_ptr<RouteGroup>> m_groups;
    QHttpServer m_http;
    GuardedTcpServer m_tcp;
    ProsodyAccounts* m_prosody = nullptr;
    ProsodyRooms* m_rooms = nullptr;
    QString m_demoPhone;
    QString m_demoPassword;
    quint16 m_port = 0;
    // The audio/video room server in front of Janus ($DOLMESK_JANUS_URL, $DOLMESK_JANUS_SECRET), on a
    // port of its own printed as "RTC <port>".
    JanusGateway* m_rtc = nullptr;
};
