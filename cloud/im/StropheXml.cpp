#include "cloud/im/StropheXml.h"

#include <vector>

XmlElement StropheXml::toElement(xmpp_stanza_t* stanza) {
    XmlElement element;
    if (!stanza || !read(stanza, QString(), 0, element)) {
        return XmlElement();
    }
    return element;
}

bool StropheXml::read(xmpp_stanza_t* stanza, const QString& inheritedNs, int depth, XmlElement& out) {
    if (depth > kMaxDepth) {
        return false;
    }
    const char* ns = xmpp_stanza_get_ns(stanza);
    out =
        XmlElement(QString::fromUtf8(xmpp_stanza_get_name(stanza)), ns ? QString::fromUtf8(ns) : inheritedNs);

    const int count = xmpp_stanza_get_attribute_count(stanza);
    if (count > 0) {
        std::vector<const char*> pairs(static_cast<size_t>(count) * 2, nullptr);
        const int filled = xmpp_stanza_get_attributes(stanza, pairs.data(), count * 2);
        for (int i = 0; i + 1 < filled; i += 2) {
            const QString name = QString::fromUtf8(pairs[i]);
            if (name != QLatin1String("xmlns")) {
                out.setAttribute(name, QString::fromUtf8(pairs[i + 1]));
            }
        }
    }

    QString text;
    for (xmpp_stanza_t* child = xmpp_stanza_get_children(stanza); child;
         child = xmpp_stanza_get_next(child)) {
        if (xmpp_stanza_is_text(child)) {
            text += QString::fromUtf8(xmpp_stanza_get_text_ptr(child));
        } else if (xmpp_stanza_is_tag(child)) {
            XmlElement element;
            if (!read(child, out.xmlns(), depth + 1, element)) {
                return false;
            }
            out.addChild(element);
        }
    }
    out.setText(text);
    return true;
}

xmpp_stanza_t* StropheXml::toStanza(xmpp_ctx_t* ctx, const XmlElement& element) {
    xmpp_stanza_t* stanza = xmpp_stanza_new(ctx);
    xmpp_stanza_set_name(stanza, element.name().toUtf8().constData());
    if (!element.xmlns().isEmpty()) {
        xmpp_stanza_set_ns(stanza, element.xmlns().toUtf8().constData());
    }
    for (auto it = element.attributes().cbegin(); it != element.attributes().cend(); ++it) {
        xmpp_stanza_set_attribute(stanza, it.key().toUtf8().constData(), it.value().toUtf8().constData());
    }
    if (!element.text().isEmpty()) {
        xmpp_stanza_t* text = xmpp_stanza_new(ctx);
        const QByteArray utf8 = element.text().toUtf8();
        xmpp_stanza_set_text_with_size(text, utf8.constData(), static_cast<size_t>(utf8.size()));
        xmpp_stanza_add_child(stanza, text);
        xmpp_stanza_release(text);
    }
    for (const XmlElement& child : element.children()) {
        xmpp_stanza_t* childStanza = toStanza(ctx, child);
        xmpp_stanza_add_child(stanza, childStanza);
        xmpp_stanza_release(childStanza);
    }
    return stanza;
}
