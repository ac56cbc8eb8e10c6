/*
 * Fetches parts of a group's message archive and turns the archived entries into messages. A
 * request is registered in m_queries under a fresh id before it is sent. The server delivers the
 * entries as separate message stanzas, which handleMessage() matches to the request by that id and
 * the room's address, decodes with readResult() and collects. The answer to the request then ends
 * it: its entry is taken out of m_queries and given to the caller's callback. load() turns the
 * collected messages round to newest first, while loadPage() keeps the archive's order and adds
 * whether the archive is exhausted.
 */
#include "cloud/im/XmppHistory.h"

#include "cloud/im/ImCode.h"
#include "cloud/im/ImConversationStore.h"
#include "cloud/im/ImLog.h"
#include "cloud/im/XmlElement.h"
#include "cloud/im/XmppAddress.h"
#include "cloud/im/XmppConnection.h"
#include "cloud/im/XmppGroups.h"
#include "cloud/im/XmppMessageCodec.h"
#include "cloud/im/XmppOccupants.h"
#include "cloud/im/XmppSession.h"
#include "cloud/im/XmppStanzaError.h"

#include <algorithm>

namespace {
const QString kMamNs = QStringLiteral("urn:xmpp:mam:2");
const QString kRsmNs = QStringLiteral("http://jabber.org/protocol/rsm");
const QString kForwardNs = QStringLiteral("urn:xmpp:forward:0");
} // namespace

XmppHistory::XmppHistory(const XmppServerSettings& settings, XmppConnection* connection, XmppSession* session,
                         XmppGroups* groups, ImConversationStore* store, QObject* parent)
    : QObject(parent), m_settings(settings), m_connection(connection), m_session(session), m_groups(groups),
      m_store(store) {
}

// Callbacks are called directly: a refused request reaches onFail before this returns. When a
// query fails midway, the caller gets none of its messages, though those already received stay
// recorded in the store.
void XmppHistory::load(const QString& groupId, int count, ImHistorySuccess onOk, ImFailure onFail) {
    if (const int code = m_session->availability(); code != ImCode::Ok) {
        onFail(code, QStringLiteral("no session"));
        return;
    }
    if (!XmppAddress::isValidId(groupId) || count <= 0) {
        onFail(ImCode::InvalidParameter, QStringLiteral("malformed group id or count"));
        return;
    }
    // A count above the limit is cut, not refused: 250 asks for 100, 20 asks for 20. The position
    // stays empty because the page is counted from the archive's end.
    query(groupId, qMin(count, kMaxCount), QString(), true,
          [this, onOk, onFail](const XmlElement*, const XmppStanzaError& error, Query& query) {
              if (!error.condition.isEmpty()) {
                  qCWarning(lcIm) << "history of" << query.groupId << "failed:" << error.describe();
                  onFail(error.imCode(ImCode::ServerError), error.describe());
                  return;
              }
              // Entries were collected oldest first, so m1, m2, m3 is handed out as m3, m2, m1.
              // There may be fewer than asked for, as handleMessage() leaves out unreadable and
              // deleted entries.
              QList<ImMessage> newestFirst;
              newestFirst.reserve(query.chronological.size());
              std::reverse_copy(query.chronological.cbegin(), query.chronological.cend(),
                                std::back_inserter(newestFirst));
              onOk(newestFirst);
          });
}

void XmppHistory::loadPage(const QString& groupId, const QString& after, int count, ImHistoryPageSuccess onOk,
                           ImFailure onFail) {
    if (const int code = m_session->availability(); code != ImCode::Ok) {
        onFail(code, QStringLiteral("no session"));
        return;
    }
    if (!XmppAddress::isValidId(groupId) || count <= 0 || !XmppMessageCodec::isXmlText(after)) {
        onFail(ImCode::InvalidParameter, QStringLiteral("malformed group id, position or count"));
        return;
    }
    query(groupId, qMin(count, kMaxCount), after, false,
          [onOk, onFail](const XmlElement* result, const XmppStanzaError& error, Query& query) {
              if (!error.condition.isEmpty()) {
                  qCWarning(lcIm) << "history page of" << query.groupId << "failed:" << error.describe();
                  onFail(error.imCode(ImCode::ServerError), error.describe());
                  return;
              }
              // The end of the archive is taken from the answer, not from the number of messages:
              // a page may come out short, or even empty, because entries were dropped while more
              // follow.
              onOk(query.chronological, isLastPage(result));
          });
}

void XmppHistory::query(const QString& groupId, int count, const QString& after, bool newest,
                        std::function<void(const XmlElement*, const XmppStanzaError&, Query&)> done) {
    const QString queryId = m_connection->nextId();
    const QString roomJid = m_groups->roomJid(groupId);
    // Registered before the request goes out, since handleMessage() drops results whose id it does
    // not find here.
    m_queries.insert(queryId, Query{groupId, roomJid, {}});

    XmlElement iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("set"));
    iq.setAttribute(QStringLiteral("to"), roomJid);
    XmlElement& queryElement = iq.addChild(XmlElement(QStringLiteral("query"), kMamNs));
    queryElement.setAttribute(QStringLiteral("queryid"), queryId);
    XmlElement& set = queryElement.addChild(XmlElement(QStringLiteral("set"), kRsmNs));
    set.addTextChild(QStringLiteral("max"), QString::number(count));
    if (newest) {
        set.addChild(XmlElement(QStringLiteral("before"))); // the last page: the newest messages
    } else if (!after.isEmpty()) {
        // The entry with this id is itself excluded, so passing the last serverId of one page
        // continues with the next message. Without the element the archive is read from its start.
        set.addTextChild(QStringLiteral("after"), after);
    }
    m_connection->sendIq(iq, m_settings.requestTimeoutMs,
                         [this, queryId, done](const XmlElement* result, const XmppStanzaError& error) {
                             // Taken out on success and failure alike, so results still arriving
                             // under this id are dropped. The query is a local here: `done` gets a
                             // reference valid only during the call.
                             Query query = m_queries.take(queryId);
                             done(result, error, query);
                         });
}

// True means the stanza was an archive result, even if it was then dropped. Returning false for a
// dropped one would let the client pass it on as a live message.
bool XmppHistory::handleMessage(const XmlElement& message) {
    const XmlElement* result = message.child(QStringLiteral("result"), kMamNs);
    if (!result) {
        return false;
    }
    const auto it = m_queries.find(result->attribute(QStringLiteral("queryid")));
    if (it == m_queries.end()) {
        qCWarning(lcIm) << "dropped an archive result of no query under way";
        return true;
    }
    // Knowing the query id is not enough: the result must come from the very room that was asked.
    // Only the bare address counts, and letter case is ignored.
    if (XmppAddress::bare(message.from()).compare(it->roomJid, Qt::CaseInsensitive) != 0) {
        qCWarning(lcIm) << "dropped an archive result not sent by the group" << it->groupId;
        return true;
    }
    ImMessage entry;
    QString reason;
    if (!readResult(*result, it->groupId, m_settings.domain, m_session->userId(), entry, &reason)) {
        qCWarning(lcIm) << "dropped a history entry of" << it->groupId << ":" << reason;
        return true;
    }
    // The archive still holds messages deleted in this client, so they are filtered here and reach
    // neither the store nor the caller.
    if (!m_store->isDeleted(entry.serverId)) {
        m_store->recordHistory(entry);
        it->chronological.append(entry);
    }
    return true;
}

// Without an answer, a <fin> element or its attribute this is false, so a caller does not take a
// failed or unclear answer for the end. XML booleans may be written "true" or "1".
bool XmppHistory::isLastPage(const XmlElement* answer) {
    const XmlElement* fin = answer ? answer->child(QStringLiteral("fin"), kMamNs) : nullptr;
    const QString complete = fin ? fin->attribute(QStringLiteral("complete")) : QString();
    return complete == QLatin1String("true") || complete == QLatin1String("1");
}

// `reason` must not be null, as it is written without a check. `out` is complete only when this
// returns true.
bool XmppHistory::readResult(const XmlElement& result, const QString& groupId, const QString& domain,
                             const QString& selfId, ImMessage& out, QString* reason) {
    const XmlElement* forwarded = result.child(QStringLiteral("forwarded"), kForwardNs);
    const XmlElement* inner = forwarded ? forwarded->child(QStringLiteral("message")) : nullptr;
    if (!inner || inner->type() != QLatin1String("groupchat")) {
        *reason = QStringLiteral("no group message inside");
        return false;
    }
    // The sender is settled before the content is decoded; an entry without a usable real address
    // is refused rather than attributed to its nickname.
    const std::optional<QString> sender = XmppAddress::userId(XmppOccupants::statedRealJid(*inner), domain);
    if (!sender) {
        *reason = QStringLiteral("the archive holds no sender address of this server");
        return false;
    }
    if (!XmppMessageCodec::decodeContent(*inner, out, reason)) {
        return false;
    }
    // The time comes from the forwarding wrapper, not from the message inside it.
    out.timestamp = XmppMessageCodec::timestampOf(*forwarded);
    // Two different ids: serverId is the archive's own, used as the position in loadPage() and for
    // the deletion check, while messageId is the one the message stanza itself carries.
    out.serverId = result.attribute(QStringLiteral("id"));
    out.messageId = inner->id();
    out.groupId = groupId;
    out.sender = *sender;
    // The part after the slash of the occupant's address: "room@host/anna" gives "anna". It is
    // kept beside the sender and plays no part in deciding isSelf.
    out.senderNickname = XmppAddress::resource(inner->from());
    out.isSelf = *sender == selfId;
    out.status = ImMessageStatus::Sent;
    return true;
}
