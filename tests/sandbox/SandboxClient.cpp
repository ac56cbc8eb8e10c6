/*
 * Sends requests to a sandbox server and blocks until each is answered, so that tests can read as
 * straight sequences. API calls run from post() through postRaw() and send() to envelopeOf(),
 * which turns the HTTP reply into the code, data and message the tests look at. The public session
 * is shared state: signIn() fills it, chooseChild() replaces its token and child, and postRaw()
 * puts it into the headers of each call. sendRaw() bypasses all this and talks over a bare socket.
 */
#include "SandboxClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>

SandboxClient::SandboxClient(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {
}

// Waits in a nested event loop, so timers and signals of the calling test go on running meanwhile.
// A failed transfer is not thrown or logged: it shows in the error field.
SandboxClient::Response SandboxClient::send(const QByteArray& method, const QString& url,
                                            const QByteArray& body,
                                            const QList<QPair<QByteArray, QByteArray>>& headers) const {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
    }
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    // Aborting makes the reply emit finished, which ends the loop below, so a silent server costs
    // at most 30 seconds. The loop is the timer's context: once it is gone the lambda no longer
    // runs, and cannot touch the deleted reply.
    QTimer::singleShot(30000, &loop, [reply] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Response response;
    // Without an HTTP answer the attribute is empty and the status becomes 0.
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.error = reply->error();
    response.body = reply->readAll();
    response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    response.headers = reply->rawHeaderPairs();
    // The reply belongs to the local manager, so it goes first, after everything needed has been
    // copied out of it.
    delete reply;
    return response;
}

// The base address must name its port, since QUrl gives -1 for a missing one and there is no
// default here.
SandboxClient::Response SandboxClient::sendRaw(const QByteArray& request, int timeoutMs) const {
    const QUrl base(m_baseUrl);
    QTcpSocket socket;
    socket.connectToHost(base.host(), quint16(base.port()));
    Response response;
    if (!socket.waitForConnected(timeoutMs)) {
        // Stands for every failure to connect, a timeout included.
        response.error = QNetworkReply::ConnectionRefusedError;
        return response;
    }
    socket.write(request);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    qsizetype headEnd = -1;
    qint64 length = -1;
    while (clock.elapsed() < timeoutMs && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(50);
        answer += socket.readAll();
        // The head is parsed once, when its closing blank line first appears; -1 in either
        // variable means not seen yet.
        if (headEnd < 0 && (headEnd = answer.indexOf("\r\n\r\n")) >= 0) {
            for (const QByteArray& line : answer.left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:")) {
                    // The name with its colon is 15 characters long; trimming also removes the
                    // carriage return left by the split at line feeds.
                    length = line.mid(15).trimmed().toLongLong();
                }
            }
        }
        // A head ending at 60 with a length of 20 is complete at 60 + 4 + 20 = 84 bytes. Without a
        // length only the close or the time limit ends the loop.
        if (headEnd >= 0 && length >= 0 && answer.size() >= headEnd + 4 + length) {
            break;
        }
    }
    answer += socket.readAll();
    // In "HTTP/1.1 404" the status starts after nine characters.
    response.status = answer.startsWith("HTTP/1.") ? answer.mid(9, 3).toInt() : 0;
    response.body = headEnd >= 0 ? answer.mid(headEnd + 4) : QByteArray();
    return response;
}

SandboxClient::Envelope SandboxClient::envelopeOf(const Response& response) {
    Envelope envelope;
    envelope.status = response.status;
    const QJsonObject object = QJsonDocument::fromJson(response.body).object();
    // The default marks a body that is not a JSON object or has no numeric code, so it cannot pass
    // for a code of 0.
    envelope.code = object.value(QLatin1String("code")).toInt(-99999);
    envelope.data = object.value(QLatin1String("data"));
    envelope.msg = object.value(QLatin1String("msg")).toString();
    return envelope;
}

// Takes bytes rather than an object so that a test can also send a body that is not valid JSON.
// Before signIn() the session headers go out empty.
SandboxClient::Envelope SandboxClient::postRaw(const QString& path, const QByteArray& body) const {
    return envelopeOf(send("POST", m_baseUrl + QStringLiteral("/api") + path, body,
                           {{"Content-Type", "application/json"},
                            {"token", session.token.toUtf8()},
                            {"uid", session.uid.toUtf8()},
                            {"stuId", session.stuId.toUtf8()}}));
}

SandboxClient::Envelope SandboxClient::post(const QString& path, const QJsonObject& body) const {
    return postRaw(path, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QStringList SandboxClient::ids(const QJsonArray& array) {
    QStringList list;
    for (const QJsonValue& v : array) {
        // An entry without an id gives an empty string, so positions still match the array.
        list << v.toObject().value(QLatin1String("id")).toString();
    }
    return list;
}

bool SandboxClient::signIn(const QString& phone, const QString& password) {
    const Envelope reply =
        post(QStringLiteral("/customer/login"), {{QStringLiteral("phone"), phone},
                                                 {QStringLiteral("phoneCode"), QStringLiteral("+86")},
                                                 {QStringLiteral("password"), password},
                                                 {QStringLiteral("signUpType"), QStringLiteral("2")}});
    if (reply.code != 200) {
        return false;
    }
    const QJsonObject data = reply.object();
    const QJsonArray children = data.value(QLatin1String("studentLists")).toArray();
    // An account without children keeps the previous stuId; the right side is built before the
    // session is overwritten.
    session = {data.value(QLatin1String("token")).toString(),
               data.value(QLatin1String("customerId")).toString(),
               children.isEmpty() ? session.stuId
                                  : children.first().toObject().value(QLatin1String("id")).toString()};
    return true;
}

// Needs a signed-in session, because its uid names the customer. On failure the old token and
// child stay in place together.
bool SandboxClient::chooseChild(const QString& studentId) {
    const Envelope reply =
        post(QStringLiteral("/customer/login/choiceStudent"),
             {{QStringLiteral("customerId"), session.uid}, {QStringLiteral("studentId"), studentId}});
    if (reply.code != 200) {
        return false;
    }
    session.token = reply.object().value(QLatin1String("token")).toString();
    session.stuId = studentId;
    return true;
}
