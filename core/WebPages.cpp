/*
 * Builds the page addresses from configured bases; openSecure checks an address before the desktop
 * gets it.
 */
#include "core/WebPages.h"

#include "core/AppConfig.h"

#include <QDesktopServices>

QUrl WebPages::webHost() {
    return QUrl(AppConfig::value(QStringLiteral("web/host"), QStringLiteral("https://www.dolmesk.com")));
}

QUrl WebPages::webPage(const QString& path) {
    QUrl url = webHost();
    QString base = url.path();
    // Trailing slashes are dropped so the join has just one: base "/app/" and path "/a.html" give
    // "/app/a.html". `path` must begin with a slash.
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    url.setPath(base + path);
    return url;
}

QUrl WebPages::site() {
    return QUrl(AppConfig::value(QStringLiteral("web/site"), QStringLiteral("https://www.dolmesk.com")));
}

QUrl WebPages::storePage() {
    return QUrl(AppConfig::value(QStringLiteral("update/storePage"),
                                 QStringLiteral("https://www.dolmesk.com/download")));
}

bool WebPages::openSecure(const QUrl& url) {
    // QUrl lower-cases the scheme when parsing, so "HTTPS" passes too.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}
