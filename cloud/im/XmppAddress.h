#pragma once

#include <QString>
#include <optional>

// How user and group ids become XMPP addresses, and how addresses are taken apart.
//
// An id becomes a JID node unchanged when it holds only lower-case ASCII letters, digits, '-', '_'
// and '.'; every other byte of its UTF-8 form is written "=xx" (two lower-case hex digits). The
// mapping is reversible and survives the server's case folding, so "Teacher" stays "Teacher".
class XmppAddress {
public:
    static constexpr int kMaxIdLength = 128;

    // Non-empty, at most kMaxIdLength characters, no white space or control characters.
    static bool isValidId(const QString& id);
    static QString nodeForId(const QString& id);
    // None for a node that no id maps to.
    static std::optional<QString> idForNode(const QString& node);

    // The user id of the account at `jid` (any resource) when it is an account of `domain`; none
    // for another domain or a node no id maps to.
    static std::optional<QString> userId(const QString& jid, const QString& domain);

    static QString bare(const QString& jid);
    static QString node(const QString& jid);
    static QString domain(const QString& jid);
    static QString resource(const QString& jid);
};
