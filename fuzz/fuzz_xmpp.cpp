// The messaging layer's reader of message stanzas: XML text as the server sends it, read into the
// layer's elements and from there into a message (content, time, sender address, error).
// The service is set up as the sandbox's: the API at https://api.example.com, the messaging server
// on 127.0.0.1 with its file sharing at port 5280. A picture address taken that points at this
// machine or a private network other than that file sharing is a finding.
#include "FuzzInput.h"
#include "FuzzXmpp.h"
#include "cloud/im/ImMessage.h"
#include "cloud/im/XmppAddress.h"
#include "cloud/im/XmppMessageCodec.h"
#include "cloud/im/XmppStanzaError.h"

#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace {

// The picture addresses a message may name.
void checkPictures(const ImMessage& message) {
    for (const ImImage& image : message.images) {
        if (!FuzzXmpp::isSandboxPicture(QUrl(image.url))) {
            std::fprintf(stderr, "a picture address taken: %s\n", qPrintable(image.url));
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    FuzzXmpp::useSandboxService();
    const std::optional<XmlElement> stanza = FuzzXmpp::stanza(FuzzInput::bytes(data, size));
    if (!stanza) {
        return 0;
    }
    const XmlElement& element = *stanza;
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
