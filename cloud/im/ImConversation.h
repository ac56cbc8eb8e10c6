#pragma once

#include "cloud/im/ImTypes.h"

#include <QString>

// A conversation the layer keeps for the logged-in account: a group the account joined or a peer
// it exchanged one-to-one messages with.
struct ImConversation {
    ImConversationType type = ImConversationType::Group;
    QString id; // group id or peer user id
    qint64 unreadCount = 0;
};
