/*
 * Carries one API request from call to outcome, one object per request. httpManagerWithUrl takes
 * the session headers and starts the object on the GUI thread, where send posts the request and
 * starts the timer. A normal end, a timeout and an oversized reply meet in replyFinished, which
 * hands the result to handleEnvelope or handleTransportError. A URL that is refused goes straight
 * to handleTransportError. Both handlers end in deleteLater, so nothing may use the object for a
 * second request.
 */
#include "core/GetManager.h"

#include "core/ApiEnvelope.h"
#include "core/EMRToast.h"
#include "core/LogRedaction.h"
#include "core/NSDictionary.h"
#include "core/NSError.h"
#include "core/NSObject.h"
#include "core/Singleton.h"
#include "platform/JsonMapper.h"
#include "platform/NetworkPolicy.h"
#include "platform/NotificationCenter.h"
#include "platform/ServiceHosts.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <utility>

namespace {

// Flushes after each line so that it shows at once even when stdout is a pipe or a file, which are
// normally buffered in blocks.
void printLine(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QJsonObject currentHeaders() {
    Singleton* store = Singleton::defaultSingleton();
    return QJsonObject{{QStringLiteral("token"), store->studentToken()},
                       {QStringLiteral("uid"), store->userID()},
                       {QStringLiteral("stuId"), store->studentID()}};
}

// The requests on their way hang off one process-wide holder, which goes before the application
// object does: a request still in flight at the end would otherwise outlive the application (its
// deferred deletion never runs after the last event loop) with its network thread still working.
QObject* pendingRequests(bool create) {
    // The QPointer turns null when the post routine deletes the holder, so a later look-up gets
    // null instead of a dangling pointer. Deleting the holder deletes its child requests with it.
    static QPointer<QObject> holder;
    if (!holder && create) {
        holder = new QObject;
        holder->setObjectName(QStringLiteral("pendingServiceRequests"));
        qAddPostRoutine([] { delete holder.data(); });
    }
    return holder;
}

// Compares only the part before the first semicolon: "Application/JSON; charset=utf-8" becomes
// "application/json" and passes. A missing header gives an empty text and fails.
bool acceptableContentType(const QVariant& header) {
    const QString mime = header.toString().section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return mime == QLatin1String("application/json");
}

} // namespace

const QString GetManager::kSessionEndedNotification = QStringLiteral("sessionEnded");
const QString GetManager::kSessionEndingNotification = QStringLiteral("sessionEnding");

// Looks without creating the holder, so asking has no side effect. A request still counts while
// its callbacks run, because it leaves the holder only when its deferred deletion is carried out.
int GetManager::pendingRequestCount() {
    const QObject* holder = pendingRequests(false);
    return holder ? int(holder->children().size()) : 0;
}

QString GetManager::apiBase() {
    return ServiceHosts::apiBase();
}

// Needs a living application object, since its thread decides how the request starts.
void GetManager::httpManagerWithUrl(const QString& path, const QJsonObject& parameters, int httpModel,
                                    Success success, Failure failture) {
    printLine(
        QStringLiteral("token====%1").arg(LogRedaction::mask(Singleton::defaultSingleton()->studentToken())));
    if (httpModel != 0) {
        return;
    }
    // Read at the time of the call, so a request queued from another thread carries the session
    // its caller saw, even if the store changes before it starts.
    const QJsonObject headers = currentHeaders();
    // Captures by copy, because a queued start runs after the caller's arguments are gone. The
    // object is created inside the lambda so that it belongs to the GUI thread, as its parent
    // does; Qt does not allow a parent from another thread.
    auto start = [=] {
        auto* client = new GetManager(path, parameters, headers, success, failture);
        client->setParent(pendingRequests(true));
        client->send();
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) {
        start();
    } else {
        QMetaObject::invokeMethod(app, start, Qt::QueuedConnection);
    }
}

// The base and the path are joined as they stand, with no slash added, so one of them has to bring
// it.
GetManager::GetManager(const QString& path, const QJsonObject& parameters, const QJsonObject& headers,
                       Success success, Failure failture)
    : m_path(path), m_url(apiBase() + path), m_parameters(parameters), m_headers(headers),
      m_success(std::move(success)), m_failture(std::move(failture)) {
}

void GetManager::send() {
    const QUrl url(m_url);
    if (!NetworkPolicy::isAllowedUrl(url)) {
        // Plain http leaves this machine only over TLS.
        const int code = url.scheme() == QLatin1String("http") ? int(NetworkPolicy::SecureConnectionFailed)
                                                               : int(NetworkPolicy::BadURL);
        // Deferred by one turn of the event loop, so that even a refused URL reports after
        // httpManagerWithUrl has returned and callers never meet their callback inside the call.
        QTimer::singleShot(0, this, [this, code] { handleTransportError(code); });
        return;
    }
    // A child of this object, so deleting the request early, as the holder does, also ends its
    // network work.
    m_http = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    for (auto it = m_headers.constBegin(); it != m_headers.constEnd(); ++it) {
        request.setRawHeader(it.key().toUtf8(), it.value().toString().toUtf8());
    }
    NetworkPolicy::followNoRedirect(request);
    m_reply = m_http->post(request, QJsonDocument(m_parameters).toJson(QJsonDocument::Compact));
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        // Refuses an oversized reply on its headers, before the body is read. A reply without a
        // declared length gives 0 here and is limited by readReply instead. The flag is set before
        // abort, since abort can emit finished, and so run replyFinished, before it returns.
        const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (declared > kMaxReplyBytes) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &GetManager::readReply);
    connect(m_reply, &QNetworkReply::finished, this, &GetManager::replyFinished);
    // Started once and not renewed when data arrives, so it limits the whole exchange and not just
    // a pause in it.
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        m_reply->abort();
    });
    bool overridden = false;
    const int timeoutMs = qEnvironmentVariableIntValue("DOLMESK_API_TIMEOUT_MS", &overridden);
    // An unset, non-numeric, zero or negative override falls back to the constant: "500" gives 500
    // ms, "0" gives 30000 ms.
    m_timeout->start(overridden && timeoutMs > 0 ? timeoutMs : kTimeoutMs);
}

void GetManager::readReply() {
    if (m_tooLarge) {
        return;
    }
    // Asks for at most one byte over the limit, which is enough to tell "full" from "too large".
    // With 4194300 bytes held it asks for 5; getting them all makes 4194305, over 4194304. The
    // amount cannot go negative, because a body over the limit is cleared and the flag stops
    // further reads.
    m_body += m_reply->read(kMaxReplyBytes + 1 - m_body.size());
    if (m_body.size() > kMaxReplyBytes) {
        m_tooLarge = true;
        m_body.clear();
        m_reply->abort();
    }
}

void GetManager::replyFinished() {
    m_timeout->stop();
    // Collects what is still unread. An aborted reply is already closed, and reading a closed
    // device only yields a warning.
    if (m_reply->isOpen()) {
        readReply();
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = m_reply->error();
    const QByteArray body = std::exchange(m_body, {});
    const QVariant contentType = m_reply->header(QNetworkRequest::ContentTypeHeader);
    const QString location = m_reply->header(QNetworkRequest::LocationHeader).toUrl().toString();
    m_reply->deleteLater();

    int code = NetworkPolicy::errorCode(error, status, m_timedOut);
    // Takes precedence over the code from the reply, which after our own abort would tell of a
    // cancelled request and not of its size.
    if (m_tooLarge) {
        printLine(
            QStringLiteral("%1: the reply is larger than %2 bytes, not read").arg(m_url).arg(kMaxReplyBytes));
        code = NetworkPolicy::DataLengthExceedsMaximum;
    } else if (NetworkPolicy::isRedirectStatus(status)) {
        printLine(QStringLiteral("%1: redirected (HTTP %2) to %3, not followed")
                      .arg(m_url)
                      .arg(status)
                      .arg(location));
    }
    // Judged only when nothing else failed, so that an HTTP error with an HTML page keeps its own
    // code.
    if (code == 0 && !acceptableContentType(contentType)) {
        code = NetworkPolicy::CannotDecodeContentData;
    }
    if (code != 0) {
        handleTransportError(code);
    } else {
        handleEnvelope(body);
    }
}

// Logs first, so the exchange is on the console before a callback acts on it. Either callback may
// be empty and is tested, because calling an empty std::function throws.
void GetManager::handleEnvelope(const QByteArray& body) {
    const ApiEnvelope envelope = ApiEnvelope::read(body);
    logExchange(__LINE__, "replyFinished", envelope.cleaned);

    if (envelope.code == ApiEnvelope::kSuccess) {
        if (m_success) {
            m_success(envelope.data, envelope.msg);
        }
    } else if (envelope.code == ApiEnvelope::kSessionEnded) {
        endSession();
    } else {
        if (m_failture) {
            m_failture(envelope.msg, envelope.failureCode());
        }
        // The literal means "no prompt needed": with this message the failure callback still runs,
        // but no toast appears. An empty message is shown as the text for 3840.
        if (envelope.msg != QStringLiteral("无需提示")) {
            EMRToast::Show(envelope.msg.isEmpty() ? NSError::errorMessage(3840) : envelope.msg);
        }
    }
    // Deferred because this usually runs inside a signal of m_reply, which this object owns
    // through m_http; a direct delete would destroy the sender during its own signal.
    deleteLater();
}

// The callback receives the text and a plain 0, not the transport code. Unlike in handleEnvelope,
// the toast comes before the callback.
void GetManager::handleTransportError(int code) {
    const QString text = NSError::errorMessage(code);
    EMRToast::Show(text);
    if (m_failture) {
        m_failture(text, 0);
    }
    deleteLater();
}

void GetManager::endSession() {
    NotificationCenter::defaultCenter()->postNotificationName(kSessionEndingNotification);
    Singleton* store = Singleton::defaultSingleton();
    const QString empty = QStringLiteral("");
    store->setUserID(empty);
    store->setUserHeaderImage(empty);
    store->setUserID(empty);
    store->setUserName(empty);
    store->setUserHeaderImage(empty);
    store->setStudentToken(empty);
    store->setStudentSex(empty);
    store->setStudentHeaderImage(empty);
    store->setStudentName(empty);
    store->setUserNickName(empty);
    store->setUserSignature(empty);
    store->setIsLogin(false);
    store->setUserPhone(empty);
    store->setUserEmail(empty);
    // Hiding the key window would leave a program without a window and without a way to quit:
    // the sign-in view comes back instead (it and the home windows follow this notification).
    NotificationCenter::defaultCenter()->postNotificationName(kSessionEndedNotification);
}

void GetManager::logExchange(int line, const char* method, const QJsonValue& cleaned) const {
    const QString header = QString::asprintf("class: <%p %s:(%d) > method: %s \n",
                                             static_cast<const void*>(this), "GetManager.cpp", line, method);
    // Redacted while still JSON, since secrets are found by key and the description is only text.
    // Shortening comes last: a text of 10000 characters keeps its first 4096 and a note naming
    // 10000.
    QString result = NSObject::my_description(LogRedaction::redact(cleaned));
    if (result.size() > kMaxLoggedReplyChars) {
        result = result.left(kMaxLoggedReplyChars) +
                 QStringLiteral("\n... (%1 characters in all, the rest not shown)").arg(result.size());
    }
    // All four texts go into a single arg call, which fills the places in one pass. With chained
    // calls, a "%2" inside the URL or a reply could be taken for a place to fill.
    const QString exchange =
        QStringLiteral("\nURL========%1 \nheader======%2 \n请求参数=====%3 \nresult======%4")
            .arg(m_url, NSObject::my_description(LogRedaction::redact(currentHeaders())),
                 NSObject::my_description(LogRedaction::redact(m_parameters)), result);
    printLine(header + exchange + QLatin1Char('\n'));
}
