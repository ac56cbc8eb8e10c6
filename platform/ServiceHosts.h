#pragma once

#include <QString>
#include <QStringList>

// Where the tutoring service itself is: the API base (the program's constant, or $DOLMESK_API_BASE
// when set) and the messaging server, whose file sharing serves the chat's pictures
// ($DOLMESK_PROSODY_HOST, else the local server). Read anew on every call, so a changed
// environment counts at once.
class ServiceHosts {
public:
    static QString apiBase();
    static QString messagingHost();
    // The hosts of both, lower case, without a trailing dot; ports do not count.
    static QStringList hosts();
    static bool contains(const QString& host);
    // A host name as the hosts above are compared: lower case, no trailing dot.
    static QString normalised(const QString& host);
};
