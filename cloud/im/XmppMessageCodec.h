#pragma once

#include "cloud/im/ImMessage.h"
#include "cloud/im/XmlElement.h"

#include <QString>

// How message content is written into and read out of XMPP message stanzas:
// - text: <body>;
// - custom: <custom xmlns="urn:dolmesk:im:0"> holding the JSON text;
// - image: <image xmlns="urn:dolmesk:im:0" url width height size/> for the original, with the address
//   also in <body> and an out-of-band <x xmlns="jabber:x:oob"> for other XMPP clients; a size with an
//   address of its own (the thumbnail that lists show) in a <thumbnail> or <large> child with the
//   same attributes. Readers that know only <image> take the original; without a child, a size is
//   the original.
// Addressing (to, type, id) and the sender are the caller's business.
class XmppMessageCodec {
public:
    static inline const QString kNamespace = QStringLiteral("urn:dolmesk:im:0");
    static constexpr int kMaxContentBytes = 12 * 1024; // text or custom payload, UTF-8
    // The stated size of a picture: no side longer than this, and no side more than kMaxImageAspect
    // times the other. Anything beyond is no picture a class sends (a stated 1 x 65535 or
    // 150 x 20000 only makes receivers lay out and draw absurd bubbles).
    static constexpr int kMaxImageSide = 16384;
    static constexpr int kMaxImageAspect = 100;

    // ImCode::Ok, or why the message cannot be sent (its image must already have an address and a
    // size receivers accept).
    static int checkOutgoing(const ImMessage& message, QString* reason);
    // A <message> with the content of `message`; `noStore` asks the server not to archive it.
    static XmlElement encode(const ImMessage& message, const QString& to, const QString& type,
                             const QString& id, bool noStore);

    // Reads the content (element type, text, custom data or images) and the time of a message
    // stanza into `out`. False, with the reason for the log, when there is nothing the layer reads
    // or it is malformed: not JSON, too long, a picture address that may not be loaded, an absurd picture
    // size, ...
    static bool decodeContent(const XmlElement& stanza, ImMessage& out, QString* reason);
    // The time a <delay> child states, or now.
    static QDateTime timestampOf(const XmlElement& stanza);
    // Whether a picture of that stated size is accepted; 0 stands for a side not stated.
    static bool isSaneImageSize(qint64 width, qint64 height);
    // True when the text holds only characters XML can carry.
    static bool isXmlText(const QString& text);
};
