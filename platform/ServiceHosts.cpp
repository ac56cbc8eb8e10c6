#include "platform/ServiceHosts.h"

#include <QUrl>

namespace {
const char* const kApiBase = "https://api.dolmesk.com/api";
const char* const kMessagingHost = "127.0.0.1";
} // namespace

QString ServiceHosts::apiBase() {
    const QString fromEnv = qEnvironmentVariable("DOLMESK_API_BASE");
    return fromEnv.isEmpty() ? QString::fromLatin1(kApiBase) : fromEnv;
}

QString ServiceHosts::messagingHost() {
    const QString fromEnv = qEnvironmentVariable("DOLMESK_PROSODY_HOST");
    return fromEnv.isEmpty() ? QString::fromLatin1(kMessagingHost) : fromEnv;
}

QString ServiceHosts::normalised(const QString& host) {
    QString h = host.toLower();
    while (h.endsWith(QLatin1Char('.'))) {
        h.chop(1);
    }
    return h;
}

QStringList ServiceHosts::hosts() {
    QStringList out;
    const QString api = normalised(QUrl(apiBase()).host());
    if (!api.isEmpty()) {
        out << api;
    }
    // The messaging server is named by its host alone; QUrl writes IP literals the one way.
    QUrl messaging;
    messaging.setHost(messagingHost());
    const QString im = normalised(messaging.host());
    if (!im.isEmpty() && !out.contains(im)) {
        out << im;
    }
    return out;
}

bool ServiceHosts::contains(const QString& host) {
    const QString h = normalised(host);
    return !h.isEmpty() && hosts().contains(h);
}
