// The messaging session's readers of what the server sends once the session is up, routed as the
// client routes each stanza (items separated by "--" lines, XML text as the server sends it):
// - a message: an archive result of the joined group (the history's wrappers: result, forwarded,
//   the message and the sender the archive stated), else a group message under an occupant's
//   nickname, or a one-to-one message;
// - a presence of the joined group's room: its occupants' nicknames mapped to their accounts;
// - an iq: a request is answered; an answer is read as the answer to the requests under way (an
//   upload slot asked of the upload component, a history page asked of the room).
// The session is user "10021" of domain "localhost", in group "chat_8801"; the service is set up
// as the sandbox's (the API at https://api.example.com, the messaging server on 127.0.0.1 with its
// file sharing at port 5280). Findings: a sender or occupant that is no account of this server, a
// nickname taken for an account, an occupant that leaves under a nickname it did not hold, an
// answer that does not go back to the requester, an answer accepted from elsewhere, an upload slot
// with an address outside the service's own or a header other than a slot may set, an archive id
// the room did not stamp.
#include "FuzzInput.h"
#include "FuzzXmpp.h"
#include "cloud/im/ImMessage.h"
#include "cloud/im/XmppAddress.h"
#include "cloud/im/XmppConnection.h"
#include "cloud/im/XmppHistory.h"
#include "cloud/im/XmppImClient.h"
#include "cloud/im/XmppMessaging.h"
#include "cloud/im/XmppOccupants.h"
#include "cloud/im/XmppStanzaError.h"
#include "cloud/im/XmppUpload.h"
#include "platform/NetworkPolicy.h"

#include <QHash>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxStanzas = 64;
const QString kDomain = QStringLiteral("localhost");
const QString kSelf = QStringLiteral("10021");
const QString kSelfJid = QStringLiteral("10021@localhost");
const QString kGroup = QStringLiteral("chat_8801");
const QString kRoom = QStringLiteral("chat_8801@conference.localhost");
const QString kUploadDomain = QStringLiteral("upload.localhost");
const QString kMamNs = QStringLiteral("urn:xmpp:mam:2");

[[noreturn]] void finding(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::abort();
}

// An account of this server that the sender's stated address names.
void checkAccount(const QString& user, const QString& what) {
    if (!XmppAddress::isValidId(user)) {
        finding(QStringLiteral("%1 \"%2\" is no account").arg(what, user));
    }
}

bool fromRoom(const XmlElement& stanza) {
    return XmppAddress::bare(stanza.from()).compare(kRoom, Qt::CaseInsensitive) == 0;
}

// The archive id the room stamped on a message: the last stanza-id "by" the room itself.
QString roomStamp(const XmlElement& message) {
    QString id;
    for (const XmlElement& child : message.children()) {
        if (child.name() == QLatin1String("stanza-id") && child.xmlns() == QLatin1String("urn:xmpp:sid:0") &&
            child.attribute(QStringLiteral("by")).compare(kRoom, Qt::CaseInsensitive) == 0) {
            id = child.attribute(QStringLiteral("id"));
        }
    }
    return id;
}

class Session {
public:
    void take(const XmlElement& stanza) {
        if (stanza.name() == QLatin1String("message")) {
            message(stanza);
        } else if (stanza.name() == QLatin1String("presence")) {
            presence(stanza);
        } else if (stanza.name() == QLatin1String("iq")) {
            iq(stanza);
        }
    }

private:
    void message(const XmlElement& message) {
        ImMessage out;
        QString reason;
        if (const XmlElement* result = message.child(QStringLiteral("result"), kMamNs)) {
            if (fromRoom(message) && XmppHistory::readResult(*result, kGroup, kDomain, kSelf, out, &reason)) {
                checkAccount(out.sender, QStringLiteral("an archived message's sender"));
                if (out.groupId != kGroup || out.isSelf != (out.sender == kSelf)) {
                    finding(QStringLiteral("an archived message of %1 taken as %2's")
                                .arg(out.sender, out.groupId));
                }
            }
            return;
        }
        const QString type = message.type();
        if (type == QLatin1String("groupchat")) {
            if (!fromRoom(message)) {
                return;
            }
            const QString nick = XmppAddress::resource(message.from());
            const std::optional<QString> sender = m_occupants.user(nick);
            if (nick.isEmpty() || !sender) {
                return;
            }
            if (XmppMessaging::readGroupMessage(message, kGroup, *sender, kSelf, out, &reason)) {
                if (out.sender != m_mirror.value(nick) || out.senderNickname != nick) {
                    finding(
                        QStringLiteral("a group message under \"%1\" taken from %2").arg(nick, out.sender));
                }
                if (out.serverId != roomStamp(message)) {
                    finding(QStringLiteral("a server id \"%1\" the room did not stamp").arg(out.serverId));
                }
            }
        } else if (type == QLatin1String("chat") || type == QLatin1String("normal") || type.isEmpty()) {
            if (XmppMessaging::readPeerMessage(message, kDomain, kSelf, out, &reason)) {
                checkAccount(out.sender, QStringLiteral("a one-to-one message's sender"));
                if (out.sender == kSelf ||
                    XmppAddress::domain(message.from()).compare(kDomain, Qt::CaseInsensitive)) {
                    finding(QStringLiteral("a one-to-one message from %1 taken").arg(message.from()));
                }
            }
        } else if (type == QLatin1String("error")) {
            XmppStanzaError::fromStanza(message).describe();
        }
    }

    void presence(const XmlElement& presence) {
        if (!fromRoom(presence)) {
            return;
        }
        const XmppOccupants::Presence read = XmppOccupants::read(presence, kDomain);
        if (read.kind == XmppOccupants::Presence::Kind::Error) {
            XmppStanzaError::fromStanza(presence).imCode(0);
            return;
        }
        if (read.kind == XmppOccupants::Presence::Kind::Unavailable && read.self) {
            m_occupants.clear(); // the own occupant left: the room is over
            m_mirror.clear();
            return;
        }
        const std::optional<QString> before =
            m_mirror.contains(read.nick) ? std::optional<QString>(m_mirror.value(read.nick)) : std::nullopt;
        const XmppOccupants::Change change = m_occupants.take(read);
        if (read.user) {
            checkAccount(*read.user, QStringLiteral("an occupant"));
        }
        if (change.left && change.left != before) {
            finding(
                QStringLiteral("%1 left under \"%2\", which it did not hold").arg(*change.left, read.nick));
        }
        if (change.entered && (change.entered != read.user || read.self)) {
            finding(QStringLiteral("%1 entered under \"%2\"").arg(*change.entered, read.nick));
        }
        if (read.kind == XmppOccupants::Presence::Kind::Available && read.user) {
            m_mirror.insert(read.nick, *read.user);
        } else {
            m_mirror.remove(read.nick);
        }
        if (m_occupants.user(read.nick) != (m_mirror.contains(read.nick)
                                                ? std::optional<QString>(m_mirror.value(read.nick))
                                                : std::nullopt)) {
            finding(
                QStringLiteral("\"%1\" mapped to another account than its presence stated").arg(read.nick));
        }
    }

    void iq(const XmlElement& iq) {
        const QString type = iq.type();
        if (type == QLatin1String("get") || type == QLatin1String("set")) {
            const std::optional<XmlElement> answer = XmppImClient::answerTo(iq);
            if (!answer || answer->id() != iq.id() || answer->to() != iq.from() ||
                (answer->type() != QLatin1String("result") && answer->type() != QLatin1String("error"))) {
                finding(QStringLiteral("a request of %1 not answered to it").arg(iq.from()));
            }
            return;
        }
        if (type != QLatin1String("result") && type != QLatin1String("error")) {
            if (XmppImClient::answerTo(iq)) {
                finding(QStringLiteral("an answer to an iq %1").arg(type));
            }
            return;
        }
        // The answers to the requests under way: a slot of the upload component, a history page.
        if (XmppConnection::answersFrom(kUploadDomain, iq.from(), kSelfJid, kDomain)) {
            if (iq.from().compare(kUploadDomain, Qt::CaseInsensitive) != 0) {
                finding(QStringLiteral("an upload slot taken from %1").arg(iq.from()));
            }
            if (type == QLatin1String("result")) {
                slot(iq);
            } else {
                XmppStanzaError::fromStanza(iq).imCode(0);
            }
        }
        if (XmppConnection::answersFrom(kRoom, iq.from(), kSelfJid, kDomain)) {
            XmppHistory::isLastPage(&iq);
        }
    }

    static void slot(const XmlElement& answer) {
        const std::optional<XmppUpload::Slot> slot = XmppUpload::readSlot(answer);
        if (!slot) {
            return;
        }
        if (!FuzzXmpp::isSandboxPicture(slot->get)) {
            finding(QStringLiteral("an upload slot's address taken: %1").arg(slot->get.toString()));
        }
        if (!NetworkPolicy::isAllowedUrl(slot->put)) {
            finding(QStringLiteral("an upload slot's address taken: %1").arg(slot->put.toString()));
        }
        for (const auto& [name, value] : slot->headers) {
            const QByteArray lower = name.toLower();
            if ((lower != "authorization" && lower != "cookie" && lower != "expires") ||
                value.contains('\r') || value.contains('\n')) {
                finding(QStringLiteral("an upload slot's header taken: %1").arg(QString::fromLatin1(name)));
            }
        }
    }

    XmppOccupants m_occupants;
    QHash<QString, QString> m_mirror; // what the presences stated, nickname -> account
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    FuzzXmpp::useSandboxService();
    Session session;
    for (const QByteArray& item : FuzzInput::items(data, size, kMaxStanzas)) {
        if (const std::optional<XmlElement> stanza = FuzzXmpp::stanza(item)) {
            session.take(*stanza);
        }
    }
    return 0;
}
