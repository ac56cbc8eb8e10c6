#pragma once

#include "cloud/im/ImClient.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

// An ImClient for tests of the code above the instant-messaging layer. It answers like the real
// client (codes included: 6013 before initialise, 6014 without login, 10013 for a group already
// joined, 10007 for sends to a group not joined, 6015 while the connection is "lost"), always
// asynchronously, and lets a test script failures, inject incoming messages and session events,
// and inspect every call and send.
class FakeImClient : public ImClient {
    Q_OBJECT
public:
    enum class Operation {
        Login,
        Logout,
        JoinGroup,
        QuitGroup,
        SendPeerCustom,
        SendGroupText,
        SendMessage,
        LoadHistory,
        MarkRead,
        DeleteMessages,
    };
    Q_ENUM(Operation)

    // One send the client accepted for sending, with the outcome it reported.
    struct Sent {
        Operation operation = Operation::SendMessage;
        QString receiverId;
        QString groupId;
        ImMessage message; // elementType with customData, text or images (with their address)
        int resultCode = 0;
    };

    explicit FakeImClient(QObject* parent = nullptr);

    // Scripting: the next call of `operation` fails with `code` (queued per operation; later
    // calls succeed again).
    void failNext(Operation operation, int code,
                  const QString& description = QStringLiteral("scripted failure"));
    void setHistory(const QString& groupId, const QList<ImMessage>& newestFirst);
    void setUnreadCount(ImConversationType type, const QString& id, qint64 count);
    // The address an uploaded picture gets (by default http://127.0.0.1/fake-upload/<n>.<suffix>).
    void setUploadBaseUrl(const QString& baseUrl) { m_uploadBaseUrl = baseUrl; }

    // Injecting. `receive` hands the message to the listeners at once (like the real client it
    // gives it a local id and counts it unread in its conversation); a group message also goes to
    // the group's followers. A group send that succeeds is archived (with a server id) and
    // reflected to the group's followers, as a room does.
    void receive(ImMessage message);
    void kickOffline();
    void forceOffline();
    void loseConnection(int code = 6015, const QString& description = QStringLiteral("connection lost"));
    void restoreConnection();

    // Inspecting.
    bool isInitialised() const { return m_initialised; }
    qint32 appId() const { return m_appId; }
    ImConfig config() const { return m_config; }
    QStringList calls() const { return m_calls; } // "login:<user>", "joinGroup:<group>", ...
    const QList<Sent>& sent() const { return m_sent; }
    const QList<ImMessage>& deleted() const { return m_deleted; }
    QStringList joinedGroups() const;
    void clearRecords();

    // Messages as the real client hands them out.
    static ImMessage peerCustomMessage(const QString& sender, const QByteArray& payload);
    static ImMessage groupTextMessage(const QString& groupId, const QString& sender, const QString& text);
    static ImMessage groupImageMessage(const QString& groupId, const QString& sender, const QString& url,
                                       int width, int height);

    bool initialise(qint32 appId, const ImConfig& config) override;
    void login(const QString& userId, const QString& userSig, ImSuccess onOk, ImFailure onFail) override;
    ImLoginStatus loginStatus() const override;
    QString loginUser() const override;
    void logout(ImSuccess onOk, ImFailure onFail) override;
    void joinGroup(const QString& groupId, const QString& joinMessage, ImSuccess onOk,
                   ImFailure onFail) override;
    void quitGroup(const QString& groupId, ImSuccess onOk, ImFailure onFail) override;
    void sendPeerCustomMessage(const QByteArray& payload, const QString& receiverId, ImSuccess onOk,
                               ImFailure onFail) override;
    void sendGroupTextMessage(const QString& text, const QString& groupId, ImPriority priority,
                              ImSuccess onOk, ImFailure onFail) override;
    std::optional<ImMessage> createImageMessage(const QString& filePath) override;
    void sendMessage(const ImMessage& message, const QString& receiverId, const QString& groupId,
                     ImPriority priority, bool onlineUserOnly, ImProgress onProgress, ImSuccess onOk,
                     ImFailure onFail) override;
    void loadGroupHistory(const QString& groupId, int count, ImHistorySuccess onOk,
                          ImFailure onFail) override;
    void loadGroupHistoryPage(const QString& groupId, const QString& afterServerId, int count,
                              ImHistoryPageSuccess onOk, ImFailure onFail) override;
    std::optional<ImConversation> conversation(ImConversationType type, const QString& id) const override;
    void markConversationRead(ImConversationType type, const QString& id, ImSuccess onOk,
                              ImFailure onFail) override;
    void deleteMessages(const QList<ImMessage>& messages, ImSuccess onOk, ImFailure onFail) override;

private:
    struct Failure {
        int code = 0;
        QString description;
    };

    // Answers later: the scripted failure of `operation`, else `code` (0 = success).
    void answer(Operation operation, int code, const QString& description, ImSuccess onOk, ImFailure onFail,
                std::function<void()> onSuccess = {});
    int sessionCode() const;
    int sendCode(const QString& receiverId, const QString& groupId) const;
    void recordSend(Operation operation, ImMessage message, const QString& receiverId, const QString& groupId,
                    ImSuccess onOk, ImFailure onFail);
    static QString key(ImConversationType type, const QString& id);
    static ImMessage incoming(ImElementType type, const QString& sender);

    bool m_initialised = false;
    qint32 m_appId = 0;
    ImConfig m_config;
    ImLoginStatus m_status = ImLoginStatus::LoggedOut;
    bool m_connectionLost = false;
    QString m_user;
    QSet<QString> m_groups;
    QHash<Operation, QList<Failure>> m_failures;
    QHash<QString, QList<ImMessage>> m_history;
    QHash<QString, ImConversation> m_conversations;
    QString m_uploadBaseUrl = QStringLiteral("http://127.0.0.1/fake-upload/");
    QStringList m_calls;
    QList<Sent> m_sent;
    QList<ImMessage> m_deleted;
    quint64 m_nextLocalId = 1;
    int m_uploads = 0;
};
