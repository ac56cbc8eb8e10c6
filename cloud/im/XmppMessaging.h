#pragma once

#include "cloud/im/ImMessage.h"
#include "cloud/im/ImTypes.h"
#include "cloud/im/XmppServerSettings.h"

#include <QHash>
#include <QObject>

class ImConversationStore;
class XmlElement;
class XmppConnection;
class XmppGroups;
class XmppImageUpload;
class XmppSession;
class XmppUpload;

// Sending and receiving messages. A group message counts as sent when the room reflects it back
// to its sender; a one-to-one message when the server has answered a ping sent right behind it
// without bouncing the message first (the server handles a session's stanzas in order). Received
// messages are checked and handed on with the sender the server vouches for; anything else is
// dropped with one log line. Group messages, the room's reflections of our own included, also go
// to the group's followers in the room's order.
class XmppMessaging : public QObject {
    Q_OBJECT
public:
    XmppMessaging(const XmppServerSettings& settings, XmppConnection* connection, XmppSession* session,
                  XmppGroups* groups, XmppUpload* upload, ImConversationStore* store,
                  QObject* parent = nullptr);

    void send(const ImMessage& message, const QString& receiverId, const QString& groupId,
              bool onlineUserOnly, ImProgress onProgress, ImSuccess onOk, ImFailure onFail);
    void handleMessage(const XmlElement& message);
    // Fails every send under way.
    void failAll(int code, const QString& description);

    // A message of the room of `groupId` read into a message: its sender `sender`, the account the
    // room states for the nickname it came under (`selfId` is this session's user); its server id
    // only as the room itself stamped it. False, with the reason, when its content is unusable.
    static bool readGroupMessage(const XmlElement& message, const QString& groupId, const QString& sender,
                                 const QString& selfId, ImMessage& out, QString* reason);
    // A one-to-one message read into a message: from an account of `domain` other than `selfId`.
    static bool readPeerMessage(const XmlElement& message, const QString& domain, const QString& selfId,
                                ImMessage& out, QString* reason);

signals:
    void messageReceived(const ImMessage& message);
    // Every message of a joined group in the order the room sent it, own reflections included.
    void groupMessageReceived(const ImMessage& message);

private:
    struct PendingSend {
        QString to;      // bare address of the receiver or the room
        QString groupId; // empty for one-to-one
        ImSuccess onOk;
        ImFailure onFail;
    };

    int checkTarget(const QString& receiverId, const QString& groupId, QString* reason) const;
    void transmit(ImMessage message, const QString& receiverId, const QString& groupId, bool onlineUserOnly,
                  ImSuccess onOk, ImFailure onFail);
    void confirmPeer(const QString& id);
    void finish(const QString& id, int code, const QString& description);
    void handleError(const XmlElement& message);
    void handleGroupMessage(const XmlElement& message);
    void handlePeerMessage(const XmlElement& message);
    void deliver(ImMessage& message);

    XmppServerSettings m_settings;
    XmppConnection* m_connection;
    XmppSession* m_session;
    XmppGroups* m_groups;
    XmppImageUpload* m_images;
    ImConversationStore* m_store;
    QHash<QString, PendingSend> m_pending; // by stanza id
};
