/*
 * Works out the service's addresses from the environment or the built-in constants and tells
 * whether a URL points at one of them. Both the endpoint list and the URL under test go through
 * the same host normalising and port defaulting, so different spellings of one address compare
 * equal. Nothing is cached: isEndpoint builds the list afresh each time.
 */
#include "platform/ServiceHosts.h"

#include "platform/NetworkPolicy.h"

namespace {
const char* const kApiBase = "https://api.dolmesk.com/api";
const char* const kMessagingHost = "im.dolmesk.com";
constexpr int kHttpsPort = 443;

int portOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // A port written in the URL wins; otherwise https gives 443, http 80 and other schemes -1,
    // which the callers reject.
    return url.port(scheme == QLatin1String("https")  ? kHttpsPort
                    : scheme == QLatin1String("http") ? 80
                                                      : -1);
}

QUrl endpoint(const QString& scheme, const QString& host, int port) {
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host); // QUrl writes IP literals the one way
    url.setHost(ServiceHosts::normalised(url.host()));
    // The port is written out even when it is the scheme's default, so isEndpoint can compare
    // e.port() directly.
    url.setPort(port);
    return url;
}
} // namespace

QString ServiceHosts::apiBase() {
    const QString fromEnv = qEnvironmentVariable("DOLMESK_API_BASE");
    // A variable that is set but empty counts as unset.
    return fromEnv.isEmpty() ? QString::fromLatin1(kApiBase) : fromEnv;
}

QString ServiceHosts::messagingHost() {
    const QString fromEnv = qEnvironmentVariable("DOLMESK_PROSODY_HOST");
    return fromEnv.isEmpty() ? builtInMessagingHost() : fromEnv;
}

QString ServiceHosts::builtInMessagingHost() {
    return QString::fromLatin1(kMessagingHost);
}

QString ServiceHosts::builtInMessagingDomain() {
    return QString::fromLatin1(kMessagingHost);
}

int ServiceHosts::messagingFilesPort() {
    bool ok = false;
    const int port = qEnvironmentVariable("DOLMESK_PROSODY_HTTP_PORT").toInt(&ok);
    // An unset variable, "abc", "0" and "70000" all fall back to 443.
    return ok && port > 0 && port <= 65535 ? port : kHttpsPort;
}

QString ServiceHosts::normalised(const QString& host) {
    QString h = host.toLower();
    // Repeated dots go too: "Example.COM.." becomes "example.com".
    while (h.endsWith(QLatin1Char('.'))) {
        h.chop(1);
    }
    return h;
}

QList<QUrl> ServiceHosts::endpoints() {
    QList<QUrl> out;
    const QUrl api(apiBase());
    if (api.isValid() && !api.host().isEmpty() && portOf(api) > 0) {
        out << endpoint(api.scheme().toLower(), api.host(), portOf(api));
    }
    const QString im = messagingHost();
    const QUrl files =
        endpoint(NetworkPolicy::isLoopbackHost(im) ? QStringLiteral("http") : QStringLiteral("https"), im,
                 messagingFilesPort());
    // When the API base has the same scheme, host and port, the address is listed once.
    if (!files.host().isEmpty() && !out.contains(files)) {
        out << files;
    }
    return out;
}

bool ServiceHosts::isEndpoint(const QUrl& url) {
    const QString host = normalised(url.host());
    const int port = portOf(url);
    if (host.isEmpty() || port <= 0) {
        return false;
    }
    for (const QUrl& e : endpoints()) {
        if (e.host() == host && e.port() == port) {
            return true;
        }
    }
    return false;
}
