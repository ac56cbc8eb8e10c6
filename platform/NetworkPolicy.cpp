/*
 * Decides which addresses may be contacted, and turns Qt's reply errors into the client's codes. A
 * picture passes two stages: its URL is judged as written, then, if the host is a name that needs
 * looking up, the addresses it resolves to are judged as well. getImage runs both stages before
 * the request and again for each redirect. The class keeps no state, so what an asynchronous step
 * needs travels in its lambda.
 */
#include "platform/NetworkPolicy.h"

#include "platform/ServiceHosts.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>

namespace {

bool isLoopbackName(const QString& host) {
    const QString h = ServiceHosts::normalised(host);
    // The leading dot matters: "app.localhost" counts, "mylocalhost" does not.
    return h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost"));
}

bool inBlock(quint32 address, quint32 network, int prefix) {
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    return (address & mask) == (network & mask);
}

bool isInternalIPv4(quint32 a) {
    return inBlock(a, 0x00000000, 8) ||  // 0/8, the unspecified address among them
           inBlock(a, 0x7F000000, 8) ||  // 127/8
           inBlock(a, 0x0A000000, 8) ||  // 10/8
           inBlock(a, 0xAC100000, 12) || // 172.16/12
           inBlock(a, 0xC0A80000, 16) || // 192.168/16
           inBlock(a, 0xA9FE0000, 16);   // 169.254/16
}

} // namespace

bool NetworkPolicy::isLoopbackHost(const QString& host) {
    if (isLoopbackName(host)) {
        return true;
    }
    QHostAddress address;
    // setAddress fails for anything that is not a written address, so other names end as false
    // without a lookup.
    return address.setAddress(host) && address.isLoopback();
}

bool NetworkPolicy::isInternalHost(const QString& host) {
    if (isLoopbackName(host)) {
        return true;
    }
    QHostAddress address;
    if (!address.setAddress(host)) {
        return false; // a name: what it resolves to is checked once it is looked up
    }
    return isInternalAddress(address);
}

bool NetworkPolicy::isInternalAddress(const QHostAddress& address) {
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4); // also an IPv4 address written as IPv6
    if (v4) {
        return isInternalIPv4(ipv4);
    }
    return address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast() ||
           address == QHostAddress::AnyIPv6;
}

bool NetworkPolicy::isAllowedUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

bool NetworkPolicy::isAllowedSocketUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("wss") || (scheme == QLatin1String("ws") && isLoopbackHost(url.host()));
}

bool NetworkPolicy::isLoadableImageUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const bool https = scheme == QLatin1String("https");
    if (!url.isValid() || url.host().isEmpty() || (!https && scheme != QLatin1String("http"))) {
        return false;
    }
    // Endpoints are settled before the internal test, otherwise a service running on loopback
    // could not show its own pictures. For other hosts plain http is refused even on loopback.
    if (ServiceHosts::isEndpoint(url)) {
        return https || isLoopbackHost(url.host());
    }
    return https && !isInternalHost(url.host());
}

void NetworkPolicy::followNoRedirect(QNetworkRequest& request) {
    // Qt 6 follows redirects by default, so this has to be set before the request is sent.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

bool NetworkPolicy::needsLookup(const QUrl& url) {
    QHostAddress written;
    return !ServiceHosts::isEndpoint(url) && !written.setAddress(url.host());
}

QString NetworkPolicy::imageHostRefusal(const QUrl& url, const QHostInfo& addresses) {
    if (!needsLookup(url)) {
        return QString(); // the service's own, or an address isLoadableImageUrl judged as written
    }
    if (addresses.error() != QHostInfo::NoError || addresses.addresses().isEmpty()) {
        return QStringLiteral("%1 does not resolve").arg(url.host());
    }
    // One internal address among several refuses the host, since the connection may use any of
    // them.
    for (const QHostAddress& address : addresses.addresses()) {
        if (isInternalAddress(address)) {
            return QStringLiteral("%1 resolves to the internal address %2")
                .arg(url.host(), address.toString());
        }
    }
    return QString();
}

void NetworkPolicy::checkImageUrl(const QUrl& url, QObject* context, Checked done) {
    const bool loadable = isLoadableImageUrl(url);
    if (!loadable || !needsLookup(url)) {
        const QString refusal = loadable ? QString() : QStringLiteral("refused address");
        // Queued even though the answer is already known, so that done never runs inside this call
        // and callers see the same order as after a lookup.
        QMetaObject::invokeMethod(
            context, [done, refusal] { done(refusal); }, Qt::QueuedConnection);
        return;
    }
    // With the context passed in, Qt drops the answer if that object is destroyed during the
    // lookup.
    QHostInfo::lookupHost(url.host(), context, [url, done](const QHostInfo& addresses) {
        done(imageHostRefusal(url, addresses));
    });
}

void NetworkPolicy::getImage(QNetworkAccessManager* manager, const QNetworkRequest& request, qint64 maxBytes,
                             QObject* context, Started started) {
    // The lookup takes time and the manager may be destroyed meanwhile; the callback then reports
    // "no network".
    QPointer<QNetworkAccessManager> guard(manager);
    checkImageUrl(request.url(), context, [guard, request, maxBytes, started](const QString& refusal) {
        if (!refusal.isEmpty() || !guard) {
            started(nullptr, refusal.isEmpty() ? QStringLiteral("no network") : refusal);
            return;
        }
        QNetworkRequest checked(request);
        // Set on a copy, replacing the policy the caller chose. Under this policy Qt holds each
        // redirect until redirectAllowed is emitted.
        checked.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        QNetworkReply* reply = guard->get(checked);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, maxBytes](qint64 received, qint64 total) {
                             // total is -1 while the size is unknown, so only received can trip
                             // the limit then. When the server states a size, the download stops
                             // at the first progress signal instead of after maxBytes have
                             // arrived.
                             if (received > maxBytes || total > maxBytes) {
                                 reply->abort();
                             }
                         });
        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
            // The reply is the context of the check, so if it is deleted while a hop is being
            // looked up, the lambda with its plain pointer is not called.
            checkImageUrl(target, reply, [reply](const QString& hop) {
                if (hop.isEmpty()) {
                    Q_EMIT reply->redirectAllowed();
                } else {
                    reply->abort();
                }
            });
        });
        // Runs directly after get, before control returns to the event loop, so the caller can
        // still connect to the reply's signals in time.
        started(reply, QString());
    });
}

// The order of the tests decides the code. The time-out comes first because an aborted reply
// reports OperationCanceledError and would otherwise read as Cancelled. The first switch precedes
// the status test because redirect errors can come with a 3xx status, which would turn them into
// BadServerResponse.
int NetworkPolicy::errorCode(QNetworkReply::NetworkError error, int httpStatus, bool timedOut) {
    if (timedOut) {
        return TimedOut;
    }
    // Failures below HTTP (and redirects that could not be followed) keep their own codes.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return CannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
        return NetworkConnectionLost;
    case QNetworkReply::HostNotFoundError:
        return CannotFindHost;
    case QNetworkReply::TimeoutError:
        return TimedOut;
    case QNetworkReply::OperationCanceledError:
        return Cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return SecureConnectionFailed;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return NotConnectedToInternet;
    case QNetworkReply::TooManyRedirectsError:
        return HTTPTooManyRedirects;
    case QNetworkReply::InsecureRedirectError:
        return SecureConnectionFailed;
    case QNetworkReply::ProtocolUnknownError:
        return UnsupportedURL;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return CannotConnectToHost;
    default:
        break;
    }
    // Any HTTP status outside 200-299 is a reply the client does not accept, whatever the status
    // (401, 404, 500, ...) and whatever its body: the service answered badly.
    if (httpStatus != 0 && (httpStatus < 200 || httpStatus > 299)) {
        return BadServerResponse;
    }
    switch (error) {
    case QNetworkReply::NoError:
        return 0;
    case QNetworkReply::ProtocolInvalidOperationError:
        return BadURL;
    // A 401 answer has already returned BadServerResponse, so this is reached only without a
    // status or with one in 200-299.
    case QNetworkReply::AuthenticationRequiredError:
        return UserAuthenticationRequired;
    default:
        return Unknown;
    }
}
