#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <functional>

class QHostAddress;
class QHostInfo;

// What the client accepts on the network, and how Qt's network errors map onto the URL-loading
// error codes that the client's error texts are keyed by.
class NetworkPolicy {
public:
    // https to any host; plain http only to a loopback host.
    static bool isAllowedUrl(const QUrl& url);
    // A WebSocket server that is sent a signature: wss to any host, plain ws only to a loopback host.
    static bool isAllowedSocketUrl(const QUrl& url);
    static bool isLoopbackHost(const QString& host);
    // Remote pictures and avatars named by others: https to a public host, or the service's own
    // endpoints (ServiceHosts: host and port both match), to those over plain http only when they
    // are on loopback. Never any other port of this machine, nor any other loopback, private,
    // link-local or unspecified address, however it is written; every other scheme (file, data,
    // ...) is refused.
    static bool isLoadableImageUrl(const QUrl& url);
    // Whether the host is a loopback, private (10/8, 172.16/12, 192.168/16, fc00::/7), link-local
    // (169.254/16, fe80::/10) or unspecified address, or a loopback name.
    static bool isInternalHost(const QString& host);
    static bool isInternalAddress(const QHostAddress& address);
    // Why a picture's address that isLoadableImageUrl accepted may not be fetched now that its host
    // name is looked up (`addresses`, the lookup's answer): a name that does not resolve, or one of
    // whose addresses is internal; an empty text when it may. The service's own endpoints and hosts
    // written as addresses need no lookup (`addresses` is not read for them).
    static QString imageHostRefusal(const QUrl& url, const QHostInfo& addresses);
    // Whether a picture's host is looked up before it is fetched: a name, not the service's own.
    static bool needsLookup(const QUrl& url);
    // A request that carries credentials (the session's headers, a password, an upload's signature
    // and its body) goes to its own address alone: a redirect is not followed but answered as the
    // reply itself, a status outside 200-299 that every caller takes as a failure.
    static void followNoRedirect(QNetworkRequest& request);
    static bool isRedirectStatus(int httpStatus) { return httpStatus >= 300 && httpStatus <= 399; }
    // Checks a picture's address (isLoadableImageUrl, then what its host name resolves to:
    // imageHostRefusal) and calls `done` later, on the context's thread while it lives, with an
    // empty text when it may be fetched, else why not.
    using Checked = std::function<void(const QString& refusal)>;
    static void checkImageUrl(const QUrl& url, QObject* context, Checked done);
    // Starts the download of a picture once checkImageUrl let its address through: `started` gets
    // the reply, or null and why the address was refused. Every redirect passes the same checks
    // before it is followed; one that does not aborts the reply, as does a picture that is or says
    // it is larger than `maxBytes`.
    using Started = std::function<void(QNetworkReply* reply, const QString& refusal)>;
    static void getImage(QNetworkAccessManager* manager, const QNetworkRequest& request, qint64 maxBytes,
                         QObject* context, Started started);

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
        DataLengthExceedsMaximum = -1103,
        SecureConnectionFailed = -1200,
        ServerCertificateUntrusted = -1202,
        CannotOpenFile = -3001,
    };

    // The code for a finished reply that failed below the HTTP status (network or TLS), or -1011
    // (BadServerResponse) for any HTTP status outside 200–299. `timedOut` marks a reply aborted by
    // our own time-out.
    static int errorCode(QNetworkReply::NetworkError error, int httpStatus, bool timedOut);
};
