/*
 * Sends a picture to the server's file sharing in two steps and reports the outcome through the
 * Done callback. upload() and uploadData() check the input and pack it into a Job; requestSlot()
 * asks for a slot over XMPP, onSlot() checks the answer, and put() makes the HTTP transfer. The
 * Job travels with the callbacks instead of sitting in a member, so several uploads can run side
 * by side. Running transfers are listed in m_replies for abortAll() and the destructor.
 */
#include "cloud/im/XmppUpload.h"

#include "cloud/im/ImCode.h"
#include "cloud/im/ImLog.h"
#include "cloud/im/XmlElement.h"
#include "cloud/im/XmppConnection.h"
#include "cloud/im/XmppStanzaError.h"
#include "platform/NetworkPolicy.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QNetworkReply>
#include <QUuid>

namespace {

const QString kUploadNs = QStringLiteral("urn:xmpp:http:upload:0");

// The headers a slot may ask for (XEP-0363), without line breaks.
QList<QPair<QByteArray, QByteArray>> slotHeaders(const XmlElement& put) {
    // Names are compared in lower case but passed on as the server spelt them; headers outside
    // this list are dropped.
    static const QList<QByteArray> allowed{"authorization", "cookie", "expires"};
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const XmlElement& header : put.children()) {
        const QByteArray name = header.attribute(QStringLiteral("name")).toLatin1();
        QByteArray value = header.text().toUtf8();
        // A line break in a value could start another header line; "a\nb" becomes "a b".
        value.replace('\r', ' ').replace('\n', ' ');
        if (header.name() == QLatin1String("header") && allowed.contains(name.toLower())) {
            headers.append({name, value});
        }
    }
    return headers;
}

} // namespace

XmppUpload::XmppUpload(const XmppServerSettings& settings, XmppConnection* connection, QObject* parent)
    : QObject(parent), m_settings(settings), m_connection(connection) {
}

XmppUpload::~XmppUpload() {
    // Members are destroyed before QObject drops its connections, so a reply ending along with
    // m_network could still run the finished handler, which uses m_replies.
    for (const QPointer<QNetworkReply>& reply : std::as_const(m_replies)) {
        if (reply) {
            disconnect(reply, nullptr, this, nullptr); // no answers while going away
        }
    }
}

void XmppUpload::upload(const QString& filePath, ImProgress onProgress, Done done) {
    const QFileInfo info(filePath);
    if (!info.isFile() || !info.isReadable()) {
        done(ImCode::InvalidImage, QStringLiteral("picture file missing or unreadable"), QString());
        return;
    }
    if (info.size() > kMaxFileBytes) {
        done(ImCode::FileTooLarge, QStringLiteral("picture larger than %1 bytes").arg(kMaxFileBytes),
             QString());
        return;
    }
    // The type comes from the content, so a text file renamed to .png is turned away.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent);
    if (!type.name().startsWith(QLatin1String("image/"))) {
        done(ImCode::InvalidImage, QStringLiteral("not a picture: %1").arg(type.name()), QString());
        return;
    }
    const Job job{filePath, QByteArray(), type.name(), info.size(), std::move(onProgress), std::move(done)};
    requestSlot(job, type.preferredSuffix());
}

void XmppUpload::uploadData(const QByteArray& data, const QString& contentType, ImProgress onProgress,
                            Done done) {
    if (data.isEmpty() || data.size() > kMaxFileBytes) {
        done(ImCode::InvalidImage, QStringLiteral("picture of %1 bytes").arg(data.size()), QString());
        return;
    }
    const Job job{QString(), data, contentType, data.size(), std::move(onProgress), std::move(done)};
    requestSlot(job, QMimeDatabase().mimeTypeForName(contentType).preferredSuffix());
}

void XmppUpload::requestSlot(const Job& job, QString suffix) {
    // uploadData() may be given a content type the MIME database does not know, and then there is
    // no suffix.
    if (suffix.isEmpty()) {
        suffix = QStringLiteral("img");
    }
    XmlElement iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
    iq.setAttribute(QStringLiteral("to"), m_settings.effectiveUploadDomain());
    XmlElement& request = iq.addChild(XmlElement(QStringLiteral("request"), kUploadNs));
    // The random name keeps the user's own file name from the server.
    request.setAttribute(QStringLiteral("filename"),
                         QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + suffix);
    request.setAttribute(QStringLiteral("size"), QString::number(job.size));
    request.setAttribute(QStringLiteral("content-type"), job.contentType);
    // The callback holds its own copy of the job, since the caller's goes out of scope without
    // waiting for the answer.
    m_connection->sendIq(
        iq, m_settings.requestTimeoutMs,
        [this, job](const XmlElement* result, const XmppStanzaError& error) { onSlot(job, result, error); });
}

void XmppUpload::onSlot(const Job& job, const XmlElement* result, const XmppStanzaError& error) {
    if (!result) {
        qCWarning(lcIm) << "upload slot refused:" << error.describe();
        // For a slot request not-acceptable means the file is too large; imCode() would turn it
        // into NotGroupMember.
        const bool tooLarge = error.condition == QLatin1String("not-acceptable");
        job.done(tooLarge ? ImCode::FileTooLarge : error.imCode(ImCode::UploadFailed), error.describe(),
                 QString());
        return;
    }
    const std::optional<Slot> slot = readSlot(*result);
    if (!slot) {
        qCWarning(lcIm) << "upload slot with unusable addresses";
        job.done(ImCode::UploadFailed, QStringLiteral("upload slot with unusable addresses"), QString());
        return;
    }
    put(job, *slot);
}

std::optional<XmppUpload::Slot> XmppUpload::readSlot(const XmlElement& answer) {
    const XmlElement* slot = answer.child(QStringLiteral("slot"), kUploadNs);
    const XmlElement* putElement = slot ? slot->child(QStringLiteral("put")) : nullptr;
    const XmlElement* getElement = slot ? slot->child(QStringLiteral("get")) : nullptr;
    // A missing element gives an empty QUrl, and the dereference of putElement at the end relies
    // on isAllowedUrl() refusing that. StrictMode makes a malformed address invalid instead of
    // repairing it.
    const QUrl putUrl =
        putElement ? QUrl(putElement->attribute(QStringLiteral("url")), QUrl::StrictMode) : QUrl();
    const QUrl getUrl =
        getElement ? QUrl(getElement->attribute(QStringLiteral("url")), QUrl::StrictMode) : QUrl();
    if (!NetworkPolicy::isAllowedUrl(putUrl) || !NetworkPolicy::isLoadableImageUrl(getUrl)) {
        return std::nullopt;
    }
    return Slot{putUrl, getUrl, slotHeaders(*putElement)};
}

void XmppUpload::put(const Job& job, const Slot& slot) {
    QByteArray body = job.data;
    if (!job.filePath.isEmpty()) {
        QFile file(job.filePath);
        // The slot was requested for job.size bytes, and the file may have changed while waiting
        // for it.
        if (!file.open(QIODevice::ReadOnly) || file.size() != job.size) {
            job.done(ImCode::InvalidImage, QStringLiteral("picture file changed or unreadable"), QString());
            return;
        }
        body = file.readAll();
    }
    QNetworkRequest request(slot.put);
    request.setHeader(QNetworkRequest::ContentTypeHeader, job.contentType);
    // Counts time without any bytes moving, not the whole duration, so a slow but steady upload
    // goes on.
    request.setTransferTimeout(m_settings.uploadTimeoutMs);
    for (const auto& [name, value] : slot.headers) {
        request.setRawHeader(name, value);
    }
    NetworkPolicy::followNoRedirect(request); // the slot's authorisation and the file go there alone
    QNetworkReply* reply = m_network.put(request, body);
    m_replies.append(reply);
    if (job.onProgress) {
        connect(reply, &QNetworkReply::uploadProgress, this,
                [onProgress = job.onProgress](qint64 sent, qint64 total) {
                    // The total can be 0 or unknown (-1), which would spoil the division.
                    // Multiplying first keeps the fraction: 512 of 2048 bytes gives 51200 / 2048 =
                    // 25.
                    if (total > 0) {
                        onProgress(static_cast<int>(sent * 100 / total));
                    }
                });
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply, job, getUrl = slot.get] {
        // Taken out first, so that an abortAll() called from done() does not touch a finished
        // reply. The deletion is deferred because the reply's own signal is still being delivered.
        m_replies.removeAll(reply);
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The property tells an abort by abortAll() from other cancellations, which count as plain
        // upload failures below. With redirects off, a 302 also ends up there.
        if (reply->error() == QNetworkReply::OperationCanceledError &&
            reply->property("abortCode").isValid()) {
            job.done(reply->property("abortCode").toInt(), reply->property("abortReason").toString(),
                     QString());
        } else if (reply->error() != QNetworkReply::NoError || (status != 200 && status != 201)) {
            qCWarning(lcIm) << "picture upload failed: HTTP" << status << reply->errorString();
            job.done(ImCode::UploadFailed, QStringLiteral("HTTP %1 %2").arg(status).arg(reply->errorString()),
                     QString());
        } else {
            job.done(ImCode::Ok, QString(), getUrl.toString(QUrl::FullyEncoded));
        }
    });
}

void XmppUpload::abortAll(int code, const QString& description) {
    // abort() emits finished before it returns, and the handler removes the reply from m_replies;
    // walking a separate list keeps that from disturbing the loop. For the same reason the
    // properties have to be set before abort().
    const QList<QPointer<QNetworkReply>> replies = std::exchange(m_replies, {});
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (reply) {
            reply->setProperty("abortCode", code);
            reply->setProperty("abortReason", description);
            reply->abort();
        }
    }
}
