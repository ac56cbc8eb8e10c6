/*
 * Translates stanza errors into a condition with optional text, and from there into the client's
 * own codes. fromStanza() and local() yield the same struct, so describe() and imCode() need not
 * know whether the server or the client itself reported the failure.
 */
#include "cloud/im/XmppStanzaError.h"

#include "cloud/im/ImCode.h"

#include <QHash>

namespace {
const QString kStanzasNs = QStringLiteral("urn:ietf:params:xml:ns:xmpp-stanzas");
}

XmppStanzaError XmppStanzaError::fromStanza(const XmlElement& stanza) {
    XmppStanzaError error;
    const XmlElement* element = stanza.child(QStringLiteral("error"));
    if (!element) {
        error.condition = QStringLiteral("undefined-condition");
        return error;
    }
    error.type = element->attribute(QStringLiteral("type"));
    for (const XmlElement& child : element->children()) {
        // An error may also carry application-specific elements in other namespaces; one of those
        // taken for the condition would miss the table in imCode().
        if (child.xmlns() != kStanzasNs) {
            continue;
        }
        if (child.name() == QLatin1String("text")) {
            error.text = child.text();
        } else if (error.condition.isEmpty()) {
            // The first condition wins, and a text element may stand before or after it.
            error.condition = child.name();
        }
    }
    if (error.condition.isEmpty()) {
        error.condition = QStringLiteral("undefined-condition");
    }
    return error;
}

XmppStanzaError XmppStanzaError::local(const QString& condition, const QString& text) {
    return XmppStanzaError{QStringLiteral("wait"), condition, text};
}

QString XmppStanzaError::describe() const {
    return text.isEmpty() ? condition : condition + QStringLiteral(" (") + text + QLatin1Char(')');
}

int XmppStanzaError::imCode(int fallback) const {
    // The local conditions are keys like the standard ones. not-acceptable is read as a group's
    // refusal here, so XmppUpload::onSlot() tests for it before calling imCode(). A condition
    // missing from the table, such as undefined-condition, gives the caller's fallback.
    static const QHash<QString, int> codes{
        {kTimeout, ImCode::Timeout},
        {kDisconnected, ImCode::Disconnected},
        {QStringLiteral("forbidden"), ImCode::PermissionDenied},
        {QStringLiteral("not-allowed"), ImCode::PermissionDenied},
        {QStringLiteral("not-authorized"), ImCode::PermissionDenied},
        {QStringLiteral("registration-required"), ImCode::NotGroupMember},
        {QStringLiteral("not-acceptable"), ImCode::NotGroupMember},
        {QStringLiteral("item-not-found"), ImCode::GroupNotFound},
        {QStringLiteral("conflict"), ImCode::NicknameConflict},
        {QStringLiteral("service-unavailable"), ImCode::PeerUnavailable},
        {QStringLiteral("recipient-unavailable"), ImCode::PeerUnavailable},
        {QStringLiteral("internal-server-error"), ImCode::ServerError},
        {QStringLiteral("resource-constraint"), ImCode::ServerError},
        {QStringLiteral("remote-server-timeout"), ImCode::Timeout},
    };
    return codes.value(condition, fallback);
}
