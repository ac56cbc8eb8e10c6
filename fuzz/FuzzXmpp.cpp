/*
 * Points the service at fixed addresses through environment variables, judges picture URLs against
 * them, and parses stanzas with libstrophe.
 */
#include "FuzzXmpp.h"

#include "cloud/im/StropheXml.h"
#include "platform/NetworkPolicy.h"

#include <strophe.h>

void FuzzXmpp::useSandboxService() {
    static const bool set = [] {
        qputenv("DOLMESK_API_BASE", "https://api.example.com/api");
        qputenv("DOLMESK_PROSODY_HOST", "127.0.0.1");
        qputenv("DOLMESK_PROSODY_HTTP_PORT", "5280");
        return true;
    }();
    Q_UNUSED(set)
}

bool FuzzXmpp::isSandboxPicture(const QUrl& url) {
    const bool files = url.host() == QLatin1String("127.0.0.1") && url.port() == 5280;
    return files || (url.scheme() == QLatin1String("https") && !NetworkPolicy::isInternalHost(url.host()));
}

std::optional<XmlElement> FuzzXmpp::stanza(const QByteArray& text) {
    // One context serves every input and is kept until the process ends.
    static xmpp_ctx_t* context = [] {
        xmpp_initialize();
        return xmpp_ctx_new(nullptr, nullptr);
    }();
    // The parser takes a C string and would silently stop at the first NUL.
    if (text.contains('\0')) {
        return std::nullopt;
    }
    xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(context, text.constData());
    if (!stanza) {
        return std::nullopt;
    }
    XmlElement element = StropheXml::toElement(stanza);
    // Released before the null check, so both outcomes free the stanza.
    xmpp_stanza_release(stanza);
    if (element.isNull()) {
        return std::nullopt;
    }
    return element;
}
