#pragma once

#include "support/LocalHttpServer.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <functional>

// The tutoring service as the sign-in tests need it, on a local HTTP server: a reply per API path
// (the envelope {"code","data","msg"}), every request recorded in order, and an object store under
// "/cos" that checks each upload's signature the way the real store does.
class FakeService : public QObject {
    Q_OBJECT
public:
    struct StoredObject {
        QByteArray path; // "/<bucket>/<key>"
        QByteArray body;
    };

    explicit FakeService(QObject* parent = nullptr);

    // Listens and points the client ($DOLMESK_API_BASE) at this server.
    bool start();
    QString baseUrl() const { return m_server.baseUrl(); }
    LocalHttpServer& server() { return m_server; }

    // The reply to a path: success with data, or a failure with code and message.
    void setReply(const QString& path, const QJsonValue& data);
    void setFailure(const QString& path, int code, const QString& msg);
    void setHandler(const QString& path, std::function<LocalHttpServer::Response(const LocalHttpServer::Request&)> h);
    void clearReplies();

    // What the client sent, in order: API paths without the "/api" prefix, uploads as "PUT /cos/…".
    QStringList paths() const;
    int count(const QString& path) const;
    QList<QJsonObject> bodies(const QString& path) const;
    QJsonObject lastBody(const QString& path) const;
    QHash<QByteArray, QByteArray> lastHeaders(const QString& path) const;
    void clearRequests();

    // The data of a credential reply for this server's object store.
    QJsonObject uploadCredentials(const QString& fileDir = QStringLiteral("headpic/student")) const;
    // Every upload is refused (403) while set.
    void setObjectStoreRefuses(bool refuses) { m_storeRefuses = refuses; }
    const QList<StoredObject>& stored() const { return m_stored; }

    static QByteArray envelope(int code, const QJsonValue& data, const QString& msg);

private:
    LocalHttpServer::Response handle(const LocalHttpServer::Request& request);
    LocalHttpServer::Response storeUpload(const LocalHttpServer::Request& request);

    LocalHttpServer m_server;
    QHash<QString, std::function<LocalHttpServer::Response(const LocalHttpServer::Request&)>> m_handlers;
    QList<StoredObject> m_stored;
    bool m_storeRefuses = false;
    int m_firstRequest = 0;
};
