#pragma once

#include "cloud/im/ImImage.h"
#include "cloud/im/ImTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One message as the instant-messaging layer hands it out. The sender fields are what the server
// vouches for (the authenticated account, or the room occupant's real account), never a claim made
// inside the message itself.
class ImMessage {
public:
    // The layer's own handle of a message it handed out or stored (used to delete it); 0 for a
    // message the layer does not know.
    quint64 localId = 0;
    QString messageId; // the stanza id chosen by the sender
    QString serverId;  // the group archive's id; empty for live one-to-one messages

    ImElementType elementType = ImElementType::None;
    ImMessageStatus status = ImMessageStatus::Sent;
    QString groupId; // the group it was sent to; empty for a one-to-one message
    QString peerId;  // one-to-one: the other party (the sender of a received message)
    QString sender;  // user id of the sender
    QString senderNickname;
    QString senderFaceUrl;
    bool isSelf = false;
    QDateTime timestamp; // UTC

    QString text;           // Text
    QByteArray customData;  // Custom: UTF-8 JSON
    QList<ImImage> images;  // Image: original, large and thumbnail, in this order
    QString localImagePath; // Image made from a local file and not sent yet

    bool isGroupMessage() const { return !groupId.isEmpty(); }
    // The entry of `images` of that kind, or the first one when there is none of it; null when the
    // list is empty.
    const ImImage* image(ImImage::Kind kind) const;
};
