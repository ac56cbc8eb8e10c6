/*
 * Keeps the mapping from a room's nicknames to accounts up to date from the presences the room
 * sends. A stanza goes through read(), which reduces it to a kind, a nickname and the account
 * stated for it; the result goes to take(), which updates m_users and returns what differs from
 * before. Lookups through user() answer from that map, so presences have to be taken in the order
 * they arrive.
 */
#include "cloud/im/XmppOccupants.h"

#include "cloud/im/XmppAddress.h"

namespace {

const QString kMucUserNs = QStringLiteral("http://jabber.org/protocol/muc#user");
const QString kSelfPresenceCode = QStringLiteral("110");

bool hasStatus(const XmlElement* x, const QString& code) {
    if (!x) {
        return false;
    }
    for (const XmlElement& child : x->children()) {
        if (child.name() == QLatin1String("status") && child.attribute(QStringLiteral("code")) == code) {
            return true;
        }
    }
    return false;
}

} // namespace

QString XmppOccupants::statedRealJid(const XmlElement& stanza) {
    const XmlElement* x = stanza.lastChild(QStringLiteral("x"), kMucUserNs);
    const XmlElement* item = x ? x->child(QStringLiteral("item")) : nullptr;
    return item ? item->attribute(QStringLiteral("jid")) : QString();
}

XmppOccupants::Presence XmppOccupants::read(const XmlElement& presence, const QString& domain) {
    Presence read;
    if (presence.type() == QLatin1String("error")) {
        read.kind = Presence::Kind::Error;
        return read;
    }
    read.nick = XmppAddress::resource(presence.from());
    read.self = hasStatus(presence.lastChild(QStringLiteral("x"), kMucUserNs), kSelfPresenceCode);
    // Leaving needs no account here: take() finds who left by the nickname in m_users.
    if (presence.type() == QLatin1String("unavailable")) {
        read.kind = Presence::Kind::Unavailable;
        return read;
    }
    read.user = XmppAddress::userId(statedRealJid(presence), domain);
    return read;
}

XmppOccupants::Change XmppOccupants::take(const Presence& presence) {
    if (presence.kind == Presence::Kind::Error ||
        (presence.kind == Presence::Kind::Unavailable && presence.self)) {
        return {};
    }
    const std::optional<QString> before = user(presence.nick);
    if (presence.kind == Presence::Kind::Unavailable) {
        m_users.remove(presence.nick);
        return {before, std::nullopt};
    }
    if (presence.user) {
        m_users.insert(presence.nick, *presence.user);
    } else {
        // A nickname that comes back without a stated account must not keep pointing at the
        // earlier one.
        m_users.remove(presence.nick);
    }
    // Comparing the optionals also covers two empty ones: an occupant who stays unknown is no
    // change, while a nickname going from account 7 to 8 yields left 7 and entered 8.
    if (presence.self || before == presence.user) {
        return {};
    }
    return {before, presence.user};
}

std::optional<QString> XmppOccupants::user(const QString& nick) const {
    const auto it = m_users.constFind(nick);
    if (it == m_users.cend()) {
        return std::nullopt;
    }
    return *it;
}
