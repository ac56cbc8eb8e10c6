#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QStringList>

// Plain HTTP against the sandbox, one request at a time and waited for.
class SandboxClient {
public:
    struct Response {
        int status = 0;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QByteArray body;
        QByteArray contentType;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    // The envelope of an API reply.
    struct Envelope {
        int status = 0; // HTTP status
        int code = 0;
        QJsonValue data;
        QString msg;
        QJsonObject object() const { return data.toObject(); }
    };
    // The three session headers.
    struct Session {
        QString token;
        QString uid;
        QString stuId;
    };

    explicit SandboxClient(QString baseUrl);

    Response send(const QByteArray& method, const QString& url, const QByteArray& body = QByteArray(),
                  const QList<QPair<QByteArray, QByteArray>>& headers = {}) const;
    // Writes the bytes as they are to the sandbox's port and reads the answer until the connection
    // closes or the time is up (a request the HTTP client would rewrite, or send differently).
    Response sendRaw(const QByteArray& request, int timeoutMs = 10000) const;
    // POST of the body to <base>/api<path> with the session's headers.
    Envelope post(const QString& path, const QJsonObject& body = QJsonObject()) const;
    Envelope postRaw(const QString& path, const QByteArray& body) const;
    static Envelope envelopeOf(const Response& response);
    // The "id" of every object of the list, in order.
    static QStringList ids(const QJsonArray& array);

    // Signs in and keeps the session (the first child becomes "stuId"); false on a failure.
    bool signIn(const QString& phone, const QString& password);
    // Chooses a child and keeps its session.
    bool chooseChild(const QString& studentId);

    Session session;
    const QString& baseUrl() const { return m_baseUrl; }

    static constexpr const char* kDemoPhone = "13800138000";
    static constexpr const char* kDemoPassword = "Abc12345";

private:
    QString m_baseUrl;
};
