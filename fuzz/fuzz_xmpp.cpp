// The messaging layer's reader of message stanzas: XML text as the server sends it, read into the
// layer's elements and from there into a message (content, time, sender address, error).
// The service is set up as the sandbox's: the API at https://api.example.com, the messaging server
// on 127.0.0.1 with its file sharing at port 5280. A picture address taken that points at this
// machine or a private network other than that file sharing is a finding.
#include "FuzzInput.h"
#include "cloud/im/ImMessage.h"
#include "cloud/im/StropheXml.h"
#include "cloud/im/XmppAddress.h"
#include "cloud/im/XmppMessageCodec.h"
#include "cloud/im/XmppStanzaError.h"
#include "platform/NetworkPolicy.h"

#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <strophe.h>

namespace {

// The picture addresses a message may name: https anywhere public, or the messaging server's file
// sharing.
void checkPictures(const ImMessage& message) {
    for (const ImImage& image : message.images) {
        const QUrl url(image.url);
        const bool files = url.host() == QLatin1String("127.0.0.1") && url.port() == 5280;
        const bool publicHttps =
            url.scheme() == QLatin1String("https") && !NetworkPolicy::isInternalHost(url.host());
        if (!files && !publicHttps) {
            std::fprintf(stderr, "a picture address taken: %s\n", qPrintable(image.url));
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    static xmpp_ctx_t* context = [] {
        qputenv("DOLMESK_API_BASE", "https://api.example.com/api");
        qputenv("DOLMESK_PROSODY_HOST", "127.0.0.1");
        qputenv("DOLMESK_PROSODY_HTTP_PORT", "5280");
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
    if (XmppMessageCodec::decodeContent(element, message, &reason)) {
        checkPictures(message);
    }
    XmppMessageCodec::timestampOf(element);
    XmppAddress::userId(element.from(), QStringLiteral("localhost"));
    XmppAddress::resource(element.from());
    XmppAddress::idForNode(XmppAddress::node(element.from()));
    XmppStanzaError::fromStanza(element).describe();
    return 0;
}
