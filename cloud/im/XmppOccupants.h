#pragma once

#include "cloud/im/XmlElement.h"

#include <QHash>
#include <QString>
#include <optional>

// The occupants of one group's room as the room's presences name them: each nickname with the
// account the room states for it, only accounts of this server. A nickname is never taken for an
// account: an occupant the room states no such address for is not known.
class XmppOccupants {
public:
    // What a presence from a room says about one occupant.
    struct Presence {
        enum class Kind { Available, Unavailable, Error };
        Kind kind = Kind::Available;
        QString nick;
        // The room's presence of this session's own occupant (status 110).
        bool self = false;
        // The account the room states, when it is one of `domain`.
        std::optional<QString> user;
    };
    // What a presence changed: the account that left under a nickname, and the one now under it.
    struct Change {
        std::optional<QString> left;
        std::optional<QString> entered;
    };

    // The real address a room states for the sender of a presence or an archived message: the item
    // of its last <x xmlns="…muc#user"> (the room adds its own last; an earlier one could be the
    // sender's own claim). Empty when there is none.
    static QString statedRealJid(const XmlElement& stanza);
    static Presence read(const XmlElement& presence, const QString& domain);

    // Takes an occupant's presence (available, or another occupant's unavailable one; the own
    // occupant's leaving is the room's end, not an occupant's). The own occupant is mapped like the
    // others, but its coming and going is no change.
    Change take(const Presence& presence);
    std::optional<QString> user(const QString& nick) const;
    void clear() { m_users.clear(); }

private:
    QHash<QString, QString> m_users; // nickname -> user id
};
