#pragma once

#include "cloud/im/ImMessage.h"
#include "cloud/im/ImTypes.h"
#include "cloud/im/XmppServerSettings.h"

#include <QHash>
#include <QObject>
#include <functional>

class ImConversationStore;
class XmlElement;
class XmppConnection;
class XmppGroups;
class XmppSession;
struct XmppStanzaError;

// Group history from the room's message archive (XEP-0313): the last messages, newest first.
// A message's sender is the real address the archive recorded for it.
class XmppHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxCount = 100;

    XmppHistory(const XmppServerSettings& settings, XmppConnection* connection, XmppSession* session,
                XmppGroups* groups, ImConversationStore* store, QObject* parent = nullptr);

    void load(const QString& groupId, int count, ImHistorySuccess onOk, ImFailure onFail);
    // A page of the archive, oldest first, after the archive id `after` (from the start when empty).
    void loadPage(const QString& groupId, const QString& after, int count, ImHistoryPageSuccess onOk,
                  ImFailure onFail);
    // Takes an archive result message; false when the stanza is none.
    bool handleMessage(const XmlElement& message);

    // An archive result (<result xmlns="urn:xmpp:mam:2">) of group `groupId` read into a message:
    // its sender the real address the archive recorded, of `domain` (`selfId` is this session's
    // user). False, with the reason, when it holds no group message of such a sender.
    static bool readResult(const XmlElement& result, const QString& groupId, const QString& domain,
                           const QString& selfId, ImMessage& out, QString* reason);
    // Whether the answer to a page's query says the archive has no more after it.
    static bool isLastPage(const XmlElement* answer);

private:
    struct Query {
        QString groupId;
        QString roomJid;
        QList<ImMessage> chronological;
    };

    // Sends an archive query; `done` gets the query's messages when it ends.
    void
    query(const QString& groupId, int count, const QString& after, bool newest,
          std::function<void(const XmlElement* result, const XmppStanzaError& error, Query& query)> done);

    XmppServerSettings m_settings;
    XmppConnection* m_connection;
    XmppSession* m_session;
    XmppGroups* m_groups;
    ImConversationStore* m_store;
    QHash<QString, Query> m_queries;
};
