// The messaging layer's reader of message stanzas: XML text as the server sends it, read into the
// layer's elements and from there into a message (content, time, sender address, error).
#include "FuzzInput.h"
#include "cloud/im/ImMessage.h"
#include "cloud/im/StropheXml.h"
#include "cloud/im/XmppAddress.h"
#include "cloud/im/XmppMessageCodec.h"
#include "cloud/im/XmppStanzaError.h"

#include <strophe.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    static xmpp_ctx_t* context = [] {
        xmpp_initialize();
        return xmpp_ctx_new(nullptr, nullptr);
    }();
    const QByteArray text = FuzzInput::bytes(data, size);
    if (text.contains('\0')) {
        return 0; // the connection's parser never hands on a NUL
    }
    xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(context, text.constData());
    if (!stanza) {
        return 0;
    }
    const XmlElement element = StropheXml::toElement(stanza);
    xmpp_stanza_release(stanza);
    if (element.isNull()) {
        return 0;
    }
    ImMessage message;
    QString reason;
    XmppMessageCodec::decodeContent(element, message, &reason);
    XmppMessageCodec::timestampOf(element);
    XmppAddress::userId(element.from(), QStringLiteral("localhost"));
    XmppAddress::resource(element.from());
    XmppAddress::idForNode(XmppAddress::node(element.from()));
    XmppStanzaError::fromStanza(element).describe();
    return 0;
}
