#pragma once

#include "cloud/im/XmlElement.h"

#include <QByteArray>
#include <QUrl>
#include <optional>

// What the messaging targets share: stanzas read from XML text as the connection reads them, and
// the service set up as the sandbox's.
class FuzzXmpp {
public:
    // The API at https://api.example.com, the messaging server on 127.0.0.1 with its file sharing at
    // port 5280 (set once, before anything reads the service's addresses).
    static void useSandboxService();
    // A picture address such a service lets a message name: https anywhere public, or its file sharing.
    static bool isSandboxPicture(const QUrl& url);
    // The stanza of `text` as the connection hands it on; none for what the connection's parser
    // would never hand on (a NUL, text that is no element, or one nested too deep).
    static std::optional<XmlElement> stanza(const QByteArray& text);
};
