#pragma once

#include "cloud/im/XmlElement.h"

#include <QString>

// The error of a stanza of type "error", or one the connection makes itself when an answer never
// came (time-out) or could not come (the connection ended).
struct XmppStanzaError {
    static inline const QString kTimeout = QStringLiteral("dolmesk-timeout");
    static inline const QString kDisconnected = QStringLiteral("dolmesk-disconnected");

    QString type;      // cancel, modify, auth, wait
    QString condition; // e.g. item-not-found, or one of the two local conditions above
    QString text;

    static XmppStanzaError fromStanza(const XmlElement& stanza);
    static XmppStanzaError local(const QString& condition, const QString& text);

    bool isTimeout() const { return condition == kTimeout; }
    bool isDisconnected() const { return condition == kDisconnected; }
    // For the log and failure descriptions: "condition (text)".
    QString describe() const;
    // The layer's code for this error; `fallback` for conditions without a code of their own.
    int imCode(int fallback) const;
};
