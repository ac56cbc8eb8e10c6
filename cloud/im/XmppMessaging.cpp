/*
 * Takes each send from its first check to one outcome, and sorts incoming stanzas into errors,
 * group messages and one-to-one messages. A send passes checkTarget, uploads its picture if that
 * has no address yet, and is then written to the connection and entered in m_pending under its
 * stanza id. A confirmation, an error stanza, the timeout or failAll may all try to settle it;
 * they meet in finish, where the first one wins and later ones find no entry. Incoming messages
 * are decoded by the static readers, and those from other users are recorded in the store before
 * they are signalled.
 */
#include "cloud/im/XmppMessaging.h"

#include "cloud/im/ImCode.h"
#include "cloud/im/ImConversationStore.h"
#include "cloud/im/ImLog.h"
#include "cloud/im/XmlElement.h"
#include "cloud/im/XmppAddress.h"
#include "cloud/im/XmppConnection.h"
#include "cloud/im/XmppGroups.h"
#include "cloud/im/XmppImageUpload.h"
#include "cloud/im/XmppMessageCodec.h"
#include "cloud/im/XmppSession.h"
#include "cloud/im/XmppStanzaError.h"

#include <QPointer>
#include <QTimer>

namespace {
const QString kPingNs = QStringLiteral("urn:xmpp:ping");
const QString kStanzaIdNs = QStringLiteral("urn:xmpp:sid:0");
} // namespace

// The upload helper is created here and owned as a child object. The other collaborators are kept
// as plain pointers, so they have to stay alive as long as this object uses them.
XmppMessaging::XmppMessaging(const XmppServerSettings& settings, XmppConnection* connection,
                             XmppSession* session, XmppGroups* groups, XmppUpload* upload,
                             ImConversationStore* store, QObject* parent)
    : QObject(parent), m_settings(settings), m_connection(connection), m_session(session), m_groups(groups),
      m_images(new XmppImageUpload(upload, this)), m_store(store) {
}

// Run before an upload starts and again when it ends, since the session or the group membership
// can change in between.
int XmppMessaging::checkTarget(const QString& receiverId, const QString& groupId, QString* reason) const {
    if (const int code = m_session->availability(); code != ImCode::Ok) {
        *reason = code == ImCode::Disconnected ? QStringLiteral("connection lost, retrying")
                                               : QStringLiteral("not logged in");
        return code;
    }
    // The two sides are equal when both ids are empty or both are given, and either case is
    // refused. From here on exactly one id is set.
    if (receiverId.isEmpty() == groupId.isEmpty()) {
        *reason = QStringLiteral("needs exactly one of receiver and group");
        return ImCode::InvalidParameter;
    }
    if (!XmppAddress::isValidId(receiverId.isEmpty() ? groupId : receiverId)) {
        *reason = QStringLiteral("malformed receiver or group id");
        return ImCode::InvalidParameter;
    }
    // A group being joined again reports Disconnected, a passing state like a lost connection, so
    // that callers can tell it from not being a member.
    if (!groupId.isEmpty() && !m_groups->isJoined(groupId)) {
        const bool rejoining = m_groups->isRejoining(groupId);
        *reason = rejoining ? QStringLiteral("joining the group again") : QStringLiteral("not in the group");
        return rejoining ? ImCode::Disconnected : ImCode::NotGroupMember;
    }
    return ImCode::Ok;
}

// A refused send calls `onFail` before this method returns, so callers must be ready for the
// callback during the call.
void XmppMessaging::send(const ImMessage& message, const QString& receiverId, const QString& groupId,
                         bool onlineUserOnly, ImProgress onProgress, ImSuccess onOk, ImFailure onFail) {
    QString reason;
    if (const int code = checkTarget(receiverId, groupId, &reason); code != ImCode::Ok) {
        onFail(code, reason);
        return;
    }
    // value(0) gives a default entry for an empty list, where first() would need one to exist. An
    // image message without entries thus counts as not yet uploaded and goes on to the local path
    // check.
    if (message.elementType != ImElementType::Image || !message.images.value(0).url.isEmpty()) {
        transmit(message, receiverId, groupId, onlineUserOnly, std::move(onOk), std::move(onFail));
        return;
    }
    if (message.localImagePath.isEmpty()) {
        onFail(ImCode::InvalidImage, QStringLiteral("image message without a picture"));
        return;
    }
    // The upload can end after this object is gone. The guarded pointer is then null and neither
    // callback is run.
    const QPointer<XmppMessaging> self(this);
    m_images->upload(message, std::move(onProgress),
                     [self, message, receiverId, groupId, onlineUserOnly, onOk,
                      onFail](int code, const QString& description, const QList<ImImage>& images) {
                         if (!self) {
                             return;
                         }
                         if (code != ImCode::Ok) {
                             onFail(code, description);
                             return;
                         }
                         // The captured message is const inside the lambda, so the uploaded
                         // addresses go into a copy.
                         ImMessage uploaded = message;
                         uploaded.images = images;
                         QString reason;
                         if (const int target = self->checkTarget(receiverId, groupId, &reason);
                             target != ImCode::Ok) {
                             onFail(target, reason); // the session changed during the upload
                             return;
                         }
                         self->transmit(uploaded, receiverId, groupId, onlineUserOnly, onOk, onFail);
                     });
}

void XmppMessaging::transmit(ImMessage message, const QString& receiverId, const QString& groupId,
                             bool onlineUserOnly, ImSuccess onOk, ImFailure onFail) {
    QString reason;
    // Comes after any upload, so addresses obtained from it are checked in the same way as those
    // the caller supplied. Nothing is sent or recorded when this fails.
    if (const int code = XmppMessageCodec::checkOutgoing(message, &reason); code != ImCode::Ok) {
        onFail(code, reason);
        return;
    }
    const bool group = !groupId.isEmpty();
    const QString to = group ? m_groups->roomJid(groupId)
                             : XmppAddress::nodeForId(receiverId) + QLatin1Char('@') + m_settings.domain;
    const QString id = m_connection->nextId();
    m_connection->send(XmppMessageCodec::encode(
        message, to, group ? QStringLiteral("groupchat") : QStringLiteral("chat"), id, onlineUserOnly));
    // A one-to-one message is recorded when it is handed to the connection, before its outcome is
    // known, so a later failure leaves the record in place as far as this class goes. A group
    // message is not recorded here; its reflection reaches the group's followers instead.
    if (!group) {
        message.peerId = receiverId;
        message.sender = m_session->userId();
        message.isSelf = true;
        message.messageId = id;
        m_store->recordOutgoing(message);
    }
    // The entry has to exist before confirmPeer runs, because the ping's answer settles the send
    // by looking up this id.
    m_pending.insert(id, PendingSend{to, groupId, std::move(onOk), std::move(onFail)});
    // The timer is not stopped when the send is settled earlier; it then fires for an id no longer
    // in m_pending and finish ignores it. For a group send it is what ends the wait when neither a
    // reflection nor an error arrives.
    QTimer::singleShot(m_settings.requestTimeoutMs, this, [this, id] {
        finish(id, ImCode::Timeout, QStringLiteral("no confirmation in time"));
    });
    if (!group) {
        confirmPeer(id);
    }
}

// Must be called after the message was written to the same connection: the answer says something
// about the message only because the server handles the ping behind it.
void XmppMessaging::confirmPeer(const QString& id) {
    XmlElement ping(QStringLiteral("iq"));
    ping.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
    ping.setAttribute(QStringLiteral("to"), m_settings.domain);
    ping.addChild(XmlElement(QStringLiteral("ping"), kPingNs));
    m_connection->sendIq(ping, m_settings.requestTimeoutMs,
                         [this, id](const XmlElement*, const XmppStanzaError& error) {
                             // An error answer to the ping, such as one from a server that does
                             // not support it, still shows that the server got past the message,
                             // so it counts as success. Only silence or a lost connection leaves
                             // the outcome open. If a bounce came first, handleError has already
                             // removed the entry and this call does nothing.
                             if (error.isTimeout() || error.isDisconnected()) {
                                 finish(id, error.imCode(ImCode::Timeout), error.describe());
                             } else {
                                 finish(id, ImCode::Ok, QString()); // no bounce came before the answer
                             }
                         });
}

void XmppMessaging::finish(const QString& id, int code, const QString& description) {
    const auto it = m_pending.find(id);
    if (it == m_pending.end()) {
        return;
    }
    // Copied and erased before a callback runs. The callback may start another send or settle
    // others, which changes m_pending, and a second finish for this id must find nothing.
    const PendingSend pending = *it;
    m_pending.erase(it);
    if (code == ImCode::Ok) {
        pending.onOk();
    } else {
        qCWarning(lcIm) << "send to" << pending.to << "failed:" << description;
        pending.onFail(code, description);
    }
}

void XmppMessaging::failAll(int code, const QString& description) {
    // Works on a snapshot of the ids, as finish erases entries while the loop runs. A send that a
    // callback starts meanwhile is not in the list and is not failed here.
    const QList<QString> ids = m_pending.keys();
    for (const QString& id : ids) {
        finish(id, code, description);
    }
}

void XmppMessaging::handleMessage(const XmlElement& message) {
    const QString type = message.type();
    if (type == QLatin1String("error")) {
        handleError(message);
    } else if (type == QLatin1String("groupchat")) {
        // A stanza without a type is handled like "normal", which is XMPP's default for messages.
        handleGroupMessage(message);
    } else if (type == QLatin1String("chat") || type == QLatin1String("normal") || type.isEmpty()) {
        handlePeerMessage(message);
    } else {
        qCWarning(lcIm) << "dropped a message of type" << type << "from" << message.from();
    }
}

void XmppMessaging::handleError(const XmlElement& message) {
    // Both the id and the address must match, so an error that carries a known id but comes from
    // elsewhere does not fail the send. The resource is cut off first because `to` holds a bare
    // address, and letter case is ignored.
    const auto it = m_pending.constFind(message.id());
    if (it == m_pending.cend() ||
        XmppAddress::bare(message.from()).compare(it->to, Qt::CaseInsensitive) != 0) {
        qCWarning(lcIm) << "dropped an error message from" << message.from() << "for no send under way";
        return;
    }
    const XmppStanzaError error = XmppStanzaError::fromStanza(message);
    finish(message.id(), error.imCode(ImCode::ServerError), error.describe());
}

void XmppMessaging::handleGroupMessage(const XmlElement& message) {
    const std::optional<QString> groupId = m_groups->groupForRoom(message.from());
    if (!groupId) {
        qCWarning(lcIm) << "dropped a group message from" << message.from() << "of no joined group";
        return;
    }
    const QString nick = XmppAddress::resource(message.from());
    // Tested before the nickname, so that a subject change sent by the room itself passes without
    // a log line. A subject together with a body goes on as an ordinary message.
    if (message.child(QStringLiteral("subject")) && !message.child(QStringLiteral("body"))) {
        return; // the room's subject, sent on every join: nothing to show
    }
    // An address without a resource is the room's own, not an occupant's.
    if (nick.isEmpty()) {
        qCWarning(lcIm) << "dropped a notice of group" << *groupId;
        return;
    }
    // The sender is the account the room links to the nickname, not the nickname itself, which an
    // occupant can choose.
    const std::optional<QString> sender = m_groups->occupantUser(*groupId, nick);
    const bool own = sender && *sender == m_session->userId();
    const auto pending = m_pending.constFind(message.id());
    // Settles the send before the content is read, so it succeeds even if the reflection then
    // cannot be decoded. Comparing the group keeps a reflection from one room from confirming a
    // send to another. An own message with an id not pending, for example from another session,
    // still goes on to the followers.
    if (own && pending != m_pending.cend() && pending->groupId == *groupId) {
        finish(message.id(), ImCode::Ok, QString()); // the room reflected our own message
    }
    if (!sender) {
        qCWarning(lcIm) << "dropped a message of group" << *groupId << "from an occupant of unknown address";
        return;
    }
    ImMessage received;
    QString reason;
    if (!readGroupMessage(message, *groupId, *sender, m_session->userId(), received, &reason)) {
        qCWarning(lcIm) << "dropped a message of group" << *groupId << "from" << *sender << ":" << reason;
        return;
    }
    if (!own) {
        deliver(received); // own messages reach only the group's followers
    }
    Q_EMIT groupMessageReceived(received);
}

bool XmppMessaging::readGroupMessage(const XmlElement& message, const QString& groupId, const QString& sender,
                                     const QString& selfId, ImMessage& out, QString* reason) {
    if (!XmppMessageCodec::decodeContent(message, out, reason)) {
        return false;
    }
    out.groupId = groupId;
    out.sender = sender;
    out.senderNickname = XmppAddress::resource(message.from());
    // This is the id the sender gave the stanza; for our own message it equals the key in
    // m_pending. The archive's id is kept apart in serverId.
    out.messageId = message.id();
    out.isSelf = sender == selfId;
    out.status = ImMessageStatus::Sent;
    // The archive's id as the room stamped it: "by" the room's own address (not an occupant's), the
    // last such (the room adds its own last, and drops one "by" itself that the sender wrote).
    const QString room = XmppAddress::bare(message.from());
    // The loop does not stop at a match, so a later stamp replaces an earlier one. Without a match
    // serverId is left untouched.
    for (const XmlElement& child : message.children()) {
        if (child.name() == QLatin1String("stanza-id") && child.xmlns() == kStanzaIdNs &&
            child.attribute(QStringLiteral("by")).compare(room, Qt::CaseInsensitive) == 0) {
            out.serverId = child.attribute(QStringLiteral("id"));
        }
    }
    return true;
}

void XmppMessaging::handlePeerMessage(const XmlElement& message) {
    ImMessage received;
    QString reason;
    if (!readPeerMessage(message, m_settings.domain, m_session->userId(), received, &reason)) {
        qCWarning(lcIm) << "dropped a one-to-one message from" << message.from() << ":" << reason;
        return;
    }
    deliver(received);
}

bool XmppMessaging::readPeerMessage(const XmlElement& message, const QString& domain, const QString& selfId,
                                    ImMessage& out, QString* reason) {
    // Without a sender that userId accepts for `domain` the message is refused, and so is one from
    // this user's own account.
    const std::optional<QString> sender = XmppAddress::userId(message.from(), domain);
    if (!sender || *sender == selfId) {
        *reason = QStringLiteral("not from another account of this server");
        return false;
    }
    if (!XmppMessageCodec::decodeContent(message, out, reason)) {
        return false;
    }
    // The conversation partner is the sender here, and the account id also serves as nickname
    // because no nickname is read from the stanza.
    out.peerId = *sender;
    out.sender = *sender;
    out.senderNickname = *sender;
    out.messageId = message.id();
    return true;
}

void XmppMessaging::deliver(ImMessage& message) {
    message.status = ImMessageStatus::Sent;
    // Recorded before the signal, so that a directly connected slot runs after the store has been
    // given the message.
    m_store->recordIncoming(message);
    Q_EMIT messageReceived(message);
}
