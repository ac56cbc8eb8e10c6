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
    switch (error) {
    case QNetworkReply::NoError:
        break;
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
    case QNetworkReply::ProtocolInvalidOperationError:
        return BadURL;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return CannotConnectToHost;
    case QNetworkReply::AuthenticationRequiredError:
        return UserAuthenticationRequired;
    default:
        if (httpStatus == 0) {
            return Unknown;
        }
        break;
    }
    if (httpStatus != 0 && (httpStatus < 200 || httpStatus > 299)) {
        if (httpStatus == 401 || httpStatus == 403) {
            return UserAuthenticationRequired;
        }
        if (httpStatus == 404 || httpStatus == 410) {
            return ResourceUnavailable;
        }
        return BadServerResponse;
    }
    return error == QNetworkReply::NoError ? 0 : Unknown;
}
