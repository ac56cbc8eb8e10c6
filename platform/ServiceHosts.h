#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// Where the tutoring service itself is: the API base (the program's constant, or $DOLMESK_API_BASE
// when set) and the messaging server ($DOLMESK_PROSODY_HOST, else the service's own), whose file
// sharing ($DOLMESK_PROSODY_HTTP_PORT, else https's port) serves the chat's pictures. The built-in
// values are the service's real hosts; only the environment points the client at this machine.
// Read anew on every call, so a changed environment counts at once.
class ServiceHosts {
public:
    static QString apiBase();
    static QString messagingHost();
    // The messaging server's host built into the program.
    static QString builtInMessagingHost();
    // The messaging domain built into the program (the users' addresses are <id>@<domain>): the
    // server's own name, which its TLS certificate names and the connection is verified against.
    static QString builtInMessagingDomain();
    // The port of the messaging server's file sharing.
    static int messagingFilesPort();
    // The service's own endpoints, as scheme, host (lower case, no trailing dot) and port: the API
    // base's, and the messaging server's file sharing (plain http when that host is on loopback).
    static QList<QUrl> endpoints();
    // Whether the address is at one of the endpoints: the same host and the same port (a port not
    // written is its scheme's).
    static bool isEndpoint(const QUrl& url);
    // A host name as the hosts above are compared: lower case, no trailing dot.
    static QString normalised(const QString& host);
};
