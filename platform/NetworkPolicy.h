#pragma once

#include <QNetworkReply>
#include <QUrl>

// What the client accepts on the network, and how Qt's network errors map onto the URL-loading
// error codes that the client's error texts are keyed by.
class NetworkPolicy {
public:
    // https to any host; plain http only to a loopback host.
    static bool isAllowedUrl(const QUrl& url);
    static bool isLoopbackHost(const QString& host);
    // Remote pictures: http or https to any host; every other scheme (file, data, ...) is refused.
    static bool isLoadableImageUrl(const QUrl& url);

    // URL-loading error codes used by the error-text table.
    enum Code {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        HTTPTooManyRedirects = -1007,
        ResourceUnavailable = -1008,
        NotConnectedToInternet = -1009,
        BadServerResponse = -1011,
        UserAuthenticationRequired = -1013,
        ZeroByteResource = -1014,
        CannotDecodeContentData = -1016,
        FileDoesNotExist = -1100,
        SecureConnectionFailed = -1200,
        ServerCertificateUntrusted = -1202,
        CannotOpenFile = -3001,
    };

    // The code for a finished reply that failed below the HTTP status (network or TLS), or -1011
    // (BadServerResponse) for any HTTP status outside 200–299. `timedOut` marks a reply aborted by
    // our own time-out.
    static int errorCode(QNetworkReply::NetworkError error, int httpStatus, bool timedOut);
};
