#include "cloud/im/ImConversationStore.h"

void ImConversationStore::setAccount(const QString& userId) {
    m_account = userId;
}

QString ImConversationStore::key(ImConversationType type, const QString& id) {
    return QString::number(static_cast<int>(type)) + QLatin1Char(':') + id;
}

void ImConversationStore::ensureConversation(ImConversationType type, const QString& id) {
    Conversation& conversation = m_accounts[m_account].conversations[key(type, id)];
    conversation.summary.type = type;
    conversation.summary.id = id;
}

ImConversationStore::Conversation& ImConversationStore::conversationFor(const ImMessage& message) {
    const ImConversationType type =
        message.isGroupMessage() ? ImConversationType::Group : ImConversationType::Peer;
    const QString id = message.isGroupMessage() ? message.groupId : message.peerId;
    ensureConversation(type, id);
    return m_accounts[m_account].conversations[key(type, id)];
}

void ImConversationStore::keep(Conversation& conversation, const ImMessage& message) {
    if (message.isGroupMessage()) {
        return; // group messages live in the group's archive
    }
    conversation.messages.append(message);
    if (conversation.messages.size() > kMaxMessagesPerConversation) {
        conversation.messages.removeFirst();
    }
}

void ImConversationStore::recordIncoming(ImMessage& message) {
    message.localId = m_nextLocalId++;
    Conversation& conversation = conversationFor(message);
    if (!message.isSelf) {
        ++conversation.summary.unreadCount;
    }
    keep(conversation, message);
}

void ImConversationStore::recordOutgoing(ImMessage& message) {
    message.localId = m_nextLocalId++;
    keep(conversationFor(message), message);
}

void ImConversationStore::recordHistory(ImMessage& message) {
    message.localId = m_nextLocalId++;
}

std::optional<ImConversation> ImConversationStore::conversation(ImConversationType type,
                                                                const QString& id) const {
    const auto account = m_accounts.constFind(m_account);
    if (account == m_accounts.cend()) {
        return std::nullopt;
    }
    const auto it = account->conversations.constFind(key(type, id));
    if (it == account->conversations.cend()) {
        return std::nullopt;
    }
    return it->summary;
}

void ImConversationStore::markRead(ImConversationType type, const QString& id) {
    ensureConversation(type, id);
    m_accounts[m_account].conversations[key(type, id)].summary.unreadCount = 0;
}

int ImConversationStore::remove(const QList<ImMessage>& messages) {
    Account& account = m_accounts[m_account];
    int known = 0;
    for (const ImMessage& message : messages) {
        if (message.localId == 0) {
            continue; // never handed out by the layer
        }
        if (message.isGroupMessage()) {
            if (!message.serverId.isEmpty()) {
                account.deletedServerIds.insert(message.serverId);
            }
            ++known;
            continue;
        }
        for (Conversation& conversation : account.conversations) {
            const qsizetype removed = conversation.messages.removeIf(
                [&](const ImMessage& stored) { return stored.localId == message.localId; });
            if (removed > 0) {
                ++known;
                break;
            }
        }
    }
    return known;
}

bool ImConversationStore::isDeleted(const QString& serverId) const {
    const auto account = m_accounts.constFind(m_account);
    return account != m_accounts.cend() && !serverId.isEmpty() &&
           account->deletedServerIds.contains(serverId);
}
