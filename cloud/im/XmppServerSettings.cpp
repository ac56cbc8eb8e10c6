/*
 * Fills in the server settings that are derived from others or read from the environment. The
 * derived domains are worked out on each call, so a changed domain carries over: with
 * "example.org" and no explicit value, groups are at "conference.example.org".
 */
#include "cloud/im/XmppServerSettings.h"

#include "platform/NetworkPolicy.h"
#include "platform/ServiceHosts.h"

#include <QProcessEnvironment>

QString XmppServerSettings::effectiveConferenceDomain() const {
    return conferenceDomain.isEmpty() ? QStringLiteral("conference.") + domain : conferenceDomain;
}

QString XmppServerSettings::effectiveUploadDomain() const {
    return uploadDomain.isEmpty() ? QStringLiteral("upload.") + domain : uploadDomain;
}

bool XmppServerSettings::allowsPlainConnection() const {
    return NetworkPolicy::isLoopbackHost(host);
}

XmppServerSettings XmppServerSettings::fromEnvironment() {
    XmppServerSettings settings;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    settings.host = ServiceHosts::messagingHost();
    bool ok = false;
    const uint port = env.value(QStringLiteral("DOLMESK_PROSODY_PORT")).toUInt(&ok);
    // An unset or non-numeric variable leaves ok false and the default port stands. The range
    // check comes before the cast because 65536 would wrap to 0 in a quint16.
    if (ok && port > 0 && port <= 65535) {
        settings.port = static_cast<quint16>(port);
    }
    if (env.contains(QStringLiteral("DOLMESK_PROSODY_DOMAIN"))) {
        settings.domain = env.value(QStringLiteral("DOLMESK_PROSODY_DOMAIN"));
    }
    return settings;
}
