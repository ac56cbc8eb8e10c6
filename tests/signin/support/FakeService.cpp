/*
 * Answers the client's HTTP requests from a local server and lets a test look back at what was
 * sent. Requests enter through handle(), which passes "/cos" paths to the signature check in
 * storeUpload() and looks the rest up in m_handlers under their path without "/api". The queries
 * keep no log of their own: they read the server's request list from m_firstRequest on, so
 * clearRequests() just moves that index. Replies and the refusal flag are separate state and
 * outlive it. start() has to succeed before the client makes its first request.
 */
#include "FakeService.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace {

// These three values are handed out by uploadCredentials() and compared in storeUpload(), so a
// change here reaches both sides.
const QString kSecretId = QStringLiteral("tmp-secret-id");
const QString kSecretKey = QStringLiteral("tmp-secret-key");
const QString kSessionToken = QStringLiteral("tmp-session-token");
// Neither prefix ends in a slash, so cutting it leaves a path that still starts with one:
// "/api/customer/login" becomes "/customer/login", the form in which replies are registered.
const QByteArray kApiPrefix = "/api";
const QByteArray kStorePrefix = "/cos";

} // namespace

FakeService::FakeService(QObject* parent) : QObject(parent) {
    // Installed before start() listens, so the first request already finds its handler.
    m_server.setHandler([this](const LocalHttpServer::Request& r) { return handle(r); });
}

bool FakeService::start() {
    if (!m_server.listen()) {
        return false;
    }
    // Set after listening has succeeded, so a failed start leaves the environment as it was. The
    // variable holds for the whole process.
    qputenv("DOLMESK_API_BASE", (baseUrl() + QString::fromLatin1(kApiPrefix)).toUtf8());
    return true;
}

QByteArray FakeService::envelope(int code, const QJsonValue& data, const QString& msg) {
    QJsonObject object{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
    // A null value keeps the key, giving "data":null, while an undefined QJsonValue would drop
    // "data" from the envelope.
    object.insert(QStringLiteral("data"), data);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void FakeService::setReply(const QString& path, const QJsonValue& data) {
    // The body is serialised once and captured by value, so repeated requests to the path get the
    // same bytes.
    const QByteArray body = envelope(200, data, QStringLiteral("success"));
    m_handlers[path] = [body](const LocalHttpServer::Request&) { return LocalHttpServer::json(body); };
}

// The failure lives in the envelope's code alone; the HTTP response is built just as for a
// success. A test that wants an HTTP error status uses setHandler().
void FakeService::setFailure(const QString& path, int code, const QString& msg) {
    const QByteArray body = envelope(code, QJsonValue::Null, msg);
    m_handlers[path] = [body](const LocalHttpServer::Request&) { return LocalHttpServer::json(body); };
}

void FakeService::setHandler(const QString& path,
                             std::function<LocalHttpServer::Response(const LocalHttpServer::Request&)> h) {
    // The three setters share one table, so the last call for a path wins, whichever setter it
    // was.
    m_handlers[path] = std::move(h);
}

void FakeService::clearReplies() {
    m_handlers.clear();
}

LocalHttpServer::Response FakeService::handle(const LocalHttpServer::Request& request) {
    if (request.path.startsWith(kStorePrefix)) {
        return storeUpload(request);
    }
    const QString path = QString::fromUtf8(request.path.mid(kApiPrefix.size()));
    // An unregistered path yields an empty function, which tests false and falls through to the
    // built-in answers. The handler is a copy, so it may replace its own entry while it runs.
    if (const auto handler = m_handlers.value(path)) {
        return handler(request);
    }
    // The update check has a built-in "no update" answer, so tests that don't care about updates
    // need not register one; the general answer below would carry null data instead.
    if (path == QLatin1String("/common/appConf")) {
        return LocalHttpServer::json(envelope(200, QJsonObject{{"update", "0"}, {"forceUpdate", false}}, "success"));
    }
    // An unknown path still gets a well-formed success, so a forgotten setReply() shows up as null
    // data and not as an error.
    return LocalHttpServer::json(envelope(200, QJsonValue::Null, QStringLiteral("success")));
}

// The store's own check of an upload, as the service's object store makes it.
LocalHttpServer::Response FakeService::storeUpload(const LocalHttpServer::Request& r) {
    // The signature covers the path without "/cos": for "/cos/edu-upload/a.png" it is
    // "/edu-upload/a.png".
    const QByteArray objectPath = r.path.mid(kStorePrefix.size());
    const QByteArray digest = QCryptographicHash::hash(r.body, QCryptographicHash::Sha256).toHex();
    const QByteArray date = r.headers.value("x-date");
    // The signed text is method, object path, date and body digest, joined by newlines with none
    // at the end. The client has to build it byte for byte alike, with the digest in lower-case
    // hex.
    const QByteArray expected =
        "HMAC-SHA256 " + QMessageAuthenticationCode::hash("PUT\n" + objectPath + "\n" + date + "\n" + digest,
                                                          kSecretKey.toUtf8(), QCryptographicHash::Sha256)
                             .toHex();
    // The digest is worked out from the body received, so a changed body fails even with intact
    // headers. The date is in Unix seconds and may be off by up to 299 either way; a date that
    // isn't a number reads as 0 and is refused.
    const bool signedWell = r.method == "PUT" && r.headers.value("x-credential") == kSecretId.toUtf8() &&
                            r.headers.value("x-security-token") == kSessionToken.toUtf8() &&
                            r.headers.value("x-content-sha256") == digest && r.headers.value("authorization") == expected &&
                            qAbs(date.toLongLong() - QDateTime::currentSecsSinceEpoch()) < 300;
    // Both reasons give the same 403, and the return comes before the append, so stored() holds
    // accepted uploads alone.
    if (m_storeRefuses || !signedWell) {
        return LocalHttpServer::json(R"({"error":"refused"})", 403);
    }
    m_stored.append({objectPath, r.body});
    return LocalHttpServer::json("{}", 200);
}

QJsonObject FakeService::uploadCredentials(const QString& fileDir) const {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The region is a full URL on this server, which brings the client's upload back to
    // storeUpload(). Times are strings of Unix seconds taken at the call: with now at 1000,
    // startTime is "1000" and expiredTime "1600".
    return QJsonObject{{"region", baseUrl() + QString::fromLatin1(kStorePrefix)},
                       {"bucket", "edu-upload"},
                       {"expiration", ""},
                       {"expiredTime", QString::number(now + 600)},
                       {"startTime", QString::number(now)},
                       {"fileDir", fileDir},
                       {"requestId", "req-1"},
                       {"credentials", QJsonObject{{"sessionToken", kSessionToken},
                                                   {"tmpSecretId", kSecretId},
                                                   {"tmpSecretKey", kSecretKey}}}};
}

QStringList FakeService::paths() const {
    QStringList list;
    const auto& requests = m_server.requests();
    for (int i = m_firstRequest; i < requests.size(); ++i) {
        const auto& r = requests.at(i);
        // The method is put in front of non-API paths only, so "/api/country/list" is listed as
        // "/country/list" and an upload as "PUT /cos/edu-upload/a.png".
        list.append(r.path.startsWith(kApiPrefix) ? QString::fromUtf8(r.path.mid(kApiPrefix.size()))
                                                  : QString::fromUtf8(r.method + ' ' + r.path));
    }
    return list;
}

int FakeService::count(const QString& path) const {
    // Matches the whole entry as paths() writes it and is worked out anew at each call, so it can
    // be polled with QTRY_COMPARE.
    return int(paths().count(path));
}

QList<QJsonObject> FakeService::bodies(const QString& path) const {
    QList<QJsonObject> list;
    const auto& requests = m_server.requests();
    for (int i = m_firstRequest; i < requests.size(); ++i) {
        if (requests.at(i).path == kApiPrefix + path.toUtf8()) {
            // A body that isn't a JSON object becomes an empty object, so the list still has one
            // entry per request.
            list.append(QJsonDocument::fromJson(requests.at(i).body).object());
        }
    }
    return list;
}

// An empty object can mean no request or an empty body; count() tells them apart.
QJsonObject FakeService::lastBody(const QString& path) const {
    const QList<QJsonObject> list = bodies(path);
    return list.isEmpty() ? QJsonObject() : list.last();
}

QHash<QByteArray, QByteArray> FakeService::lastHeaders(const QString& path) const {
    const auto& requests = m_server.requests();
    // Searches from the newest request back and stops at m_firstRequest, so headers from before
    // clearRequests() are not found. With no requests i starts at -1 and the loop doesn't run.
    for (int i = int(requests.size()) - 1; i >= m_firstRequest; --i) {
        if (requests.at(i).path == kApiPrefix + path.toUtf8()) {
            return requests.at(i).headers;
        }
    }
    return {};
}

void FakeService::clearRequests() {
    // The server's list is left alone and later queries start behind its present end. Registered
    // replies stay.
    m_firstRequest = int(m_server.requests().size());
    m_stored.clear();
}
