/*
 * Turns an ImMessage into an XMPP message stanza and back, holding both directions to the same
 * byte, address and picture size limits. Nothing is kept between calls: a result follows from the
 * arguments and, for a stanza without a usable delay stamp, from the clock. A sender runs
 * checkOutgoing before encode, since encode takes the first picture entry without looking whether
 * there is one. decodeContent chooses the kind of content by the child elements it finds and may
 * have written some fields when it returns false, so its output counts only on true.
 */
#include "cloud/im/XmppMessageCodec.h"

#include "cloud/im/ImCode.h"
#include "platform/NetworkPolicy.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

namespace {

const QString kOobNs = QStringLiteral("jabber:x:oob");
const QString kHintsNs = QStringLiteral("urn:xmpp:hints");
const QString kDelayNs = QStringLiteral("urn:xmpp:delay");

// The parsed document is thrown away. Only the error matters here, and the payload travels on with
// the bytes it came with, not reformatted.
bool isJson(const QByteArray& data) {
    QJsonParseError error;
    QJsonDocument::fromJson(data, &error);
    return error.error == QJsonParseError::NoError;
}

// A side that is left out reads as 0 and passes; one that is present must be a whole number from 0
// to kMaxImageSide. An empty width or a width of -5 therefore fails, while a missing width does
// not.
bool readSide(const XmlElement& image, const QString& name, qint32* out) {
    if (!image.hasAttribute(name)) {
        *out = 0;
        return true;
    }
    bool ok = false;
    const int value = image.attribute(name).toInt(&ok);
    if (!ok || value < 0 || value > XmppMessageCodec::kMaxImageSide) {
        return false;
    }
    *out = value;
    return true;
}

// The element a smaller size of the picture is written in, inside <image>.
QString sizeElementName(ImImage::Kind kind) {
    // Original never gets here: ownSizes filters it out and decodeImage asks for the other two.
    return kind == ImImage::Kind::Large ? QStringLiteral("large") : QStringLiteral("thumbnail");
}

// The sizes other than the original that have an address of their own: only those are written.
QList<ImImage> ownSizes(const ImMessage& message) {
    // Needs at least one entry, and the first must be the original. With original and large both
    // at address A and the thumbnail at B, the result is the thumbnail alone; decodeImage rebuilds
    // the large entry from the original.
    QList<ImImage> sizes;
    const QString& original = message.images.first().url;
    for (qsizetype i = 1; i < message.images.size(); ++i) {
        const ImImage& image = message.images.at(i);
        if (image.kind != ImImage::Kind::Original && !image.url.isEmpty() && image.url != original) {
            sizes.append(image);
        }
    }
    return sizes;
}

// One size of a picture from the attributes of `element`; false, with the reason, when its address
// may not be loaded or its stated size is absurd.
bool readImage(const XmlElement& element, ImImage::Kind kind, ImImage* out, QString* reason) {
    const QString url = element.attribute(QStringLiteral("url"));
    // Strict parsing makes a malformed address an invalid QUrl instead of a repaired one, so the
    // check judges the text as received, which is also what is stored.
    if (!NetworkPolicy::isLoadableImageUrl(QUrl(url, QUrl::StrictMode))) {
        *reason = QStringLiteral("image address that may not be loaded");
        return false;
    }
    qint32 width = 0;
    qint32 height = 0;
    if (!readSide(element, QStringLiteral("width"), &width) ||
        !readSide(element, QStringLiteral("height"), &height) ||
        !XmppMessageCodec::isSaneImageSize(width, height)) {
        *reason = QStringLiteral("image size out of range");
        return false;
    }
    // A byte count that is missing or unreadable becomes 0, and a negative one is raised to 0.
    // Unlike a bad side, a bad count does not cost the picture.
    const qint64 size = qMax<qint64>(0, element.attribute(QStringLiteral("size")).toLongLong());
    *out = ImImage{kind, url, width, height, size};
    return true;
}

void writeImage(XmlElement& element, const ImImage& image) {
    element.setAttribute(QStringLiteral("url"), image.url);
    element.setAttribute(QStringLiteral("width"), QString::number(image.width));
    element.setAttribute(QStringLiteral("height"), QString::number(image.height));
    element.setAttribute(QStringLiteral("size"), QString::number(image.size));
}

// The original is stated by <image> itself (all that earlier senders write); a smaller size in a
// child of its own, else it is the original.
bool decodeImage(const XmlElement& element, ImMessage& out, QString* reason) {
    ImImage original;
    if (!readImage(element, ImImage::Kind::Original, &original, reason)) {
        return false;
    }
    QList<ImImage> images{original};
    // Each smaller size starts as a copy of the original and is overwritten when a child states
    // its own, so the list has three entries in a fixed order: original, large, thumbnail. A child
    // that is present but unusable rejects the whole picture; it does not fall back to the
    // original.
    for (const ImImage::Kind kind : {ImImage::Kind::Large, ImImage::Kind::Thumbnail}) {
        ImImage image = original;
        image.kind = kind;
        const XmlElement* own = element.child(sizeElementName(kind), XmppMessageCodec::kNamespace);
        if (own && !readImage(*own, kind, &image, reason)) {
            return false;
        }
        images.append(image);
    }
    // Written only after all sizes have been read, so a refused picture leaves the type and images
    // of `out` as they were.
    out.elementType = ImElementType::Image;
    out.images = images;
    return true;
}

} // namespace

bool XmppMessageCodec::isSaneImageSize(qint64 width, qint64 height) {
    if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide) {
        return false;
    }
    // With both sides stated, neither may be more than 100 times the other: 3 x 300 passes and 3 x
    // 301 does not. The ratio is skipped when a side is 0, as it would refuse 0 x 200.
    return width == 0 || height == 0 ||
           (width <= height * kMaxImageAspect && height <= width * kMaxImageAspect);
}

bool XmppMessageCodec::isXmlText(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Looks at single UTF-16 units. Below 0x20 only tab, line feed and carriage return pass.
        // Surrogates pass here too; isValidUtf16 at the end refuses those without a partner.
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF) {
            return false;
        }
    }
    return text.isValidUtf16();
}

int XmppMessageCodec::checkOutgoing(const ImMessage& message, QString* reason) {
    switch (message.elementType) {
    case ImElementType::Text:
        if (message.text.isEmpty() || !isXmlText(message.text)) {
            *reason = QStringLiteral("empty text or characters XML cannot carry");
            return ImCode::InvalidParameter;
        }
        // The limit counts UTF-8 bytes, not characters: 12288 bytes hold 4096 characters of three
        // bytes each.
        if (message.text.toUtf8().size() > kMaxContentBytes) {
            *reason = QStringLiteral("text longer than %1 bytes").arg(kMaxContentBytes);
            return ImCode::MessageTooLong;
        }
        return ImCode::Ok;
    case ImElementType::Custom:
        if (message.customData.size() > kMaxContentBytes) {
            *reason = QStringLiteral("payload longer than %1 bytes").arg(kMaxContentBytes);
            return ImCode::MessageTooLong;
        }
        // One test does not cover the other: JSON's grammar lets a string hold U+FFFF, which XML
        // cannot carry.
        if (!isJson(message.customData) || !isXmlText(QString::fromUtf8(message.customData))) {
            *reason = QStringLiteral("payload is not JSON");
            return ImCode::InvalidPayload;
        }
        return ImCode::Ok;
    case ImElementType::Image: {
        if (message.images.isEmpty()) {
            *reason = QStringLiteral("image without an http(s) address");
            return ImCode::InvalidImage;
        }
        // Checks the entries encode will write, the original and the result of ownSizes. A size
        // that shares the original's address is not looked at, because its own width and height
        // are never sent.
        QList<ImImage> written = ownSizes(message);
        written.prepend(message.images.first());
        for (const ImImage& image : std::as_const(written)) {
            if (!NetworkPolicy::isLoadableImageUrl(QUrl(image.url))) {
                *reason = QStringLiteral("image without an http(s) address");
                return ImCode::InvalidImage;
            }
            if (!isSaneImageSize(image.width, image.height)) {
                *reason = QStringLiteral("image of %1 x %2 pixels").arg(image.width).arg(image.height);
                return ImCode::InvalidImage;
            }
        }
        return ImCode::Ok;
    }
    case ImElementType::None:
        break;
    }
    *reason = QStringLiteral("message without content");
    return ImCode::InvalidParameter;
}

XmlElement XmppMessageCodec::encode(const ImMessage& message, const QString& to, const QString& type,
                                    const QString& id, bool noStore) {
    XmlElement stanza(QStringLiteral("message"));
    stanza.setAttribute(QStringLiteral("to"), to);
    stanza.setAttribute(QStringLiteral("type"), type);
    stanza.setAttribute(QStringLiteral("id"), id);
    switch (message.elementType) {
    case ImElementType::Text:
        stanza.addTextChild(QStringLiteral("body"), message.text);
        break;
    case ImElementType::Custom:
        stanza.addTextChild(QStringLiteral("custom"), QString::fromUtf8(message.customData), kNamespace);
        break;
    case ImElementType::Image: {
        const ImImage& image = message.images.first();
        XmlElement element(QStringLiteral("image"), kNamespace);
        writeImage(element, image);
        for (const ImImage& size : ownSizes(message)) {
            writeImage(element.addChild(XmlElement(sizeElementName(size.kind), kNamespace)), size);
        }
        stanza.addTextChild(QStringLiteral("body"), image.url);
        stanza.addChild(element);
        stanza.addChild(XmlElement(QStringLiteral("x"), kOobNs))
            .addTextChild(QStringLiteral("url"), image.url);
        break;
    }
    case ImElementType::None:
        break;
    }
    // The no-store hint wins: a custom message with `noStore` set gets that hint alone, never
    // both.
    if (noStore) {
        stanza.addChild(XmlElement(QStringLiteral("no-store"), kHintsNs));
    } else if (message.elementType == ImElementType::Custom) {
        // Without a body a server archives nothing unless asked to.
        stanza.addChild(XmlElement(QStringLiteral("store"), kHintsNs));
    }
    return stanza;
}

bool XmppMessageCodec::decodeContent(const XmlElement& stanza, ImMessage& out, QString* reason) {
    // Set before the content is looked at, so it changes even when the content is then refused.
    out.timestamp = timestampOf(stanza);
    // Custom and image are looked for before the body, because an image stanza also carries its
    // address in the body and would otherwise be read as text. Once either child is found, its
    // failure is final and the body is not tried.
    if (const XmlElement* custom = stanza.child(QStringLiteral("custom"), kNamespace)) {
        const QByteArray data = custom->text().toUtf8();
        if (data.size() > kMaxContentBytes) {
            *reason = QStringLiteral("custom payload of %1 bytes is too long").arg(data.size());
            return false;
        }
        if (!isJson(data)) {
            *reason = QStringLiteral("custom payload is not JSON");
            return false;
        }
        out.elementType = ImElementType::Custom;
        out.customData = data;
        return true;
    }
    if (const XmlElement* image = stanza.child(QStringLiteral("image"), kNamespace)) {
        return decodeImage(*image, out, reason);
    }
    const XmlElement* body = stanza.child(QStringLiteral("body"));
    if (!body) {
        *reason = QStringLiteral("no content the client reads");
        return false;
    }
    if (body->text().isEmpty() || body->text().toUtf8().size() > kMaxContentBytes) {
        *reason = QStringLiteral("text empty or longer than %1 bytes").arg(kMaxContentBytes);
        return false;
    }
    out.elementType = ImElementType::Text;
    out.text = body->text();
    return true;
}

QDateTime XmppMessageCodec::timestampOf(const XmlElement& stanza) {
    if (const XmlElement* delay = stanza.child(QStringLiteral("delay"), kDelayNs)) {
        const QDateTime stamp =
            QDateTime::fromString(delay->attribute(QStringLiteral("stamp")), Qt::ISODateWithMs);
        // A stamp that does not parse is treated like a missing one. A stamp with an offset is
        // converted, 10:00 at +02:00 to 08:00 UTC, so both ways out of this method give UTC.
        if (stamp.isValid()) {
            return stamp.toUTC();
        }
    }
    return QDateTime::currentDateTimeUtc();
}
