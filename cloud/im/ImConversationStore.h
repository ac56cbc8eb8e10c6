#pragma once

#include "cloud/im/ImConversation.h"
#include "cloud/im/ImMessage.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <optional>

// The conversations of each account logged in during this process, kept in memory: unread counts,
// read marks and the one-to-one messages handed out (so that they can be deleted). A later login
// of the same account finds its conversations again; nothing is written to disk.
class ImConversationStore {
public:
    static constexpr int kMaxMessagesPerConversation = 500;

    void setAccount(const QString& userId);
    // Gives the message its local id, stores it when it is one-to-one, and counts it unread unless
    // it is the account's own.
    void recordIncoming(ImMessage& message);
    // Gives the message its local id and stores it when it is one-to-one.
    void recordOutgoing(ImMessage& message);
    // Gives a message read from a group's history its local id.
    void recordHistory(ImMessage& message);
    void ensureConversation(ImConversationType type, const QString& id);

    std::optional<ImConversation> conversation(ImConversationType type, const QString& id) const;
    void markRead(ImConversationType type, const QString& id);
    // Removes the messages from the store and keeps their archive ids out of later history loads.
    // Returns how many of them the layer had handed out.
    int remove(const QList<ImMessage>& messages);
    bool isDeleted(const QString& serverId) const;

private:
    struct Conversation {
        ImConversation summary;
        QList<ImMessage> messages;
    };
    struct Account {
        QHash<QString, Conversation> conversations;
        QSet<QString> deletedServerIds;
    };

    static QString key(ImConversationType type, const QString& id);
    Conversation& conversationFor(const ImMessage& message);
    void keep(Conversation& conversation, const ImMessage& message);

    QHash<QString, Account> m_accounts;
    QString m_account;
    quint64 m_nextLocalId = 1;
};
