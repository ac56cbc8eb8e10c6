#pragma once

#include "cloud/im/ImClient.h"
#include "cloud/im/ImConversationStore.h"
#include "cloud/im/XmlElement.h"
#include "cloud/im/XmppServerSettings.h"

class XmppConnection;
class XmppGroups;
class XmppHistory;
class XmppMessaging;
class XmppSession;
class XmppUpload;

// The instant-messaging client over XMPP (libstrophe), against the service's Prosody server.
//
// - A user id is the account "<id>@<domain>" (see XmppAddress), the signature its password; the
//   resource is fixed, so a second login of the same account replaces the first, which is then
//   kicked offline.
// - A group is a multi-user chat room on the conference domain (XmppGroups); its history is the
//   room's archive (XmppHistory); pictures go up through HTTP file sharing (XmppUpload).
// - Unread counts and read marks are kept by this client per account, in memory (ImConversationStore).
// - A lost connection is reported to the session listeners and retried with growing pauses
//   (XmppSession); sends fail with ImCode::Disconnected meanwhile.
class XmppImClient : public ImClient {
    Q_OBJECT
public:
    explicit XmppImClient(const XmppServerSettings& settings = XmppServerSettings::fromEnvironment(),
                          QObject* parent = nullptr);
    ~XmppImClient() override;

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

    // The answer to a request (iq get or set) another entity sent: a result to a ping, an error
    // "service-unavailable" to anything else, addressed to its sender with its id. None for an iq
    // that is no request (a result or an error answers no request of ours here).
    static std::optional<XmlElement> answerTo(const XmlElement& iq);

Q_SIGNALS:
    // Another member is now in a group this session is in, or no longer (it left, or its session
    // ended); also for the members already there when the session joins.
    void groupMemberEntered(const QString& groupId, const QString& userId);
    void groupMemberLeft(const QString& groupId, const QString& userId);

private:
    // The caller's callbacks, run later on the event loop and only while this client lives.
    ImSuccess later(ImSuccess callback);
    ImFailure later(ImFailure callback);
    ImHistorySuccess later(ImHistorySuccess callback);
    ImProgress later(ImProgress callback);
    ImHistoryPageSuccess later(ImHistoryPageSuccess callback);
    void post(std::function<void()> call);

    void routeStanza(const XmlElement& stanza);
    void answerIq(const XmlElement& iq);
    void onSessionEnded(int code, const QString& description);
    void onConnectionLost(int code, const QString& description);

    XmppServerSettings m_settings;
    bool m_initialised = false;
    ImConversationStore m_store;
    XmppConnection* m_connection;
    XmppSession* m_session;
    XmppGroups* m_groups;
    XmppUpload* m_upload;
    XmppHistory* m_history;
    XmppMessaging* m_messaging;
};
