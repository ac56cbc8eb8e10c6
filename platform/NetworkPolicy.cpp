#include "platform/NetworkPolicy.h"

#include <QHostAddress>

bool NetworkPolicy::isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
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

bool NetworkPolicy::isLoadableImageUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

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
    case QNetworkReply::AuthenticationRequiredError:
        return UserAuthenticationRequired;
    default:
        return Unknown;
    }
}
