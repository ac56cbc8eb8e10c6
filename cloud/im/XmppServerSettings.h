#pragma once

#include "platform/ServiceHosts.h"

#include <QString>

// Where the XMPP server is and how patiently the client talks to it. Over TLS (every server but one
// on loopback) the server's certificate is verified against `domain`, the domain of the account's
// address, as the messaging library does: the built-in domain is the service's, the name its
// certificate carries.
struct XmppServerSettings {
    QString host = ServiceHosts::builtInMessagingHost();
    quint16 port = 5222;
    QString domain = ServiceHosts::builtInMessagingDomain();
    QString conferenceDomain;                     // groups; "conference.<domain>" when empty
    QString uploadDomain;                         // picture uploads; "upload.<domain>" when empty
    QString resource = QStringLiteral("dolmesk"); // one per account: a second login replaces the first

    int loginTimeoutMs = 15000;
    int requestTimeoutMs = 10000;
    int uploadTimeoutMs = 60000;
    int reconnectInitialDelayMs = 1000; // doubled after every failed attempt ...
    int reconnectMaxDelayMs = 30000;    // ... up to this
    int keepaliveIntervalMs =
        30000; // a ping to the server; no answer within requestTimeoutMs ends the connection

    QString effectiveConferenceDomain() const;
    QString effectiveUploadDomain() const;
    // Unencrypted XMPP only to a loopback server; TLS is required everywhere else.
    bool allowsPlainConnection() const;

    // DOLMESK_PROSODY_HOST, DOLMESK_PROSODY_PORT and DOLMESK_PROSODY_DOMAIN override the defaults.
    static XmppServerSettings fromEnvironment();
};
