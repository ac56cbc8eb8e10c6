#pragma once

#include "cloud/im/XmlElement.h"

#include <strophe.h>

// Converts between libstrophe's stanzas and XmlElement.
class StropheXml {
public:
    // Deeper elements are not read; the stanza is then reported as too deep.
    static constexpr int kMaxDepth = 32;

    // A null element when the stanza nests deeper than kMaxDepth.
    static XmlElement toElement(xmpp_stanza_t* stanza);
    // A new stanza owned by the caller (release it with xmpp_stanza_release).
    static xmpp_stanza_t* toStanza(xmpp_ctx_t* ctx, const XmlElement& element);

private:
    static bool read(xmpp_stanza_t* stanza, const QString& inheritedNs, int depth, XmlElement& out);
};
