#pragma once

#include "cloud/im/ImConfig.h"
#include "cloud/im/ImConversation.h"
#include "cloud/im/ImMessage.h"
#include "cloud/im/ImTypes.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <optional>

class ImGroupListener;
class ImMessageListener;
class ImSessionListener;

// The instant-messaging client the live class talks through: the session, the class groups,
// one-to-one signalling with the teacher, group chat with history, and the unread counts.
//
// Everything runs on the GUI thread. Results come through the callbacks handed to each call,
// asynchronously; failures carry an ImCode and an English description (ImErrorTable gives the
// Chinese text). A listener is registered at most once, however often it is added, and must be
// removed before it is destroyed.
class ImClient : public QObject {
    Q_OBJECT
public:
    explicit ImClient(QObject* parent = nullptr);
    ~ImClient() override;

    // The process-wide client of the class: the installed one, else an XmppImClient configured
    // from the environment, made at first use and owned by the application object.
    static ImClient* sharedInstance();
    // Installs the process-wide client (tests: a fake or a client of their own; not owned);
    // nullptr goes back to the default.
    static void setSharedInstance(ImClient* client);

    // Listeners. `add…` returns false (and changes nothing) for a null or already registered one.
    bool addMessageListener(ImMessageListener* listener);
    void removeMessageListener(ImMessageListener* listener);
    bool hasMessageListener(ImMessageListener* listener) const;
    bool addSessionListener(ImSessionListener* listener);
    void removeSessionListener(ImSessionListener* listener);
    bool hasSessionListener(ImSessionListener* listener) const;
    // Group followers (see ImGroupListener): one listener may follow several groups.
    bool addGroupListener(const QString& groupId, ImGroupListener* listener);
    void removeGroupListener(const QString& groupId, ImGroupListener* listener);
    bool hasGroupListener(const QString& groupId, ImGroupListener* listener) const;

    // Session. The signature is the account's password: it is kept only in memory, for
    // reconnecting, and never logged.
    virtual bool initialise(qint32 appId, const ImConfig& config) = 0;
    virtual void login(const QString& userId, const QString& userSig, ImSuccess onOk, ImFailure onFail) = 0;
    virtual ImLoginStatus loginStatus() const = 0;
    virtual QString loginUser() const = 0;
    virtual void logout(ImSuccess onOk, ImFailure onFail) = 0;

    // Groups. Joining a group the session is already in fails with AlreadyGroupMember (10013);
    // any group operation without a session fails with NotLoggedIn (6014).
    virtual void joinGroup(const QString& groupId, const QString& joinMessage, ImSuccess onOk,
                           ImFailure onFail) = 0;
    virtual void quitGroup(const QString& groupId, ImSuccess onOk, ImFailure onFail) = 0;

    // One-to-one custom message: `payload` is the UTF-8 text of a JSON document.
    virtual void sendPeerCustomMessage(const QByteArray& payload, const QString& receiverId, ImSuccess onOk,
                                       ImFailure onFail) = 0;
    virtual void sendGroupTextMessage(const QString& text, const QString& groupId, ImPriority priority,
                                      ImSuccess onOk, ImFailure onFail) = 0;
    // An image message of a local picture file, or none when the file is no readable picture.
    virtual std::optional<ImMessage> createImageMessage(const QString& filePath) = 0;
    // Sends a message made by the client (text, custom or image) to one receiver or one group
    // (exactly one of the two). An image is uploaded first; `onProgress` follows the upload.
    // `onlineUserOnly` keeps the message out of the group's history.
    virtual void sendMessage(const ImMessage& message, const QString& receiverId, const QString& groupId,
                             ImPriority priority, bool onlineUserOnly, ImProgress onProgress, ImSuccess onOk,
                             ImFailure onFail) = 0;

    // The last `count` messages of a group's history, newest first, each with status Sent.
    virtual void loadGroupHistory(const QString& groupId, int count, ImHistorySuccess onOk,
                                  ImFailure onFail) = 0;
    // A page of up to `count` messages of a group's history in the order the server delivered
    // them, oldest first: from the oldest message when `afterServerId` is empty, else from the
    // message after that one (a `serverId` the layer handed out). Paging until `complete` replays
    // the whole history.
    virtual void loadGroupHistoryPage(const QString& groupId, const QString& afterServerId, int count,
                                      ImHistoryPageSuccess onOk, ImFailure onFail) = 0;

    // Conversations of the logged-in account: the unread count grows with every received message
    // and returns to 0 with a read mark.
    virtual std::optional<ImConversation> conversation(ImConversationType type, const QString& id) const = 0;
    virtual void markConversationRead(ImConversationType type, const QString& id, ImSuccess onOk,
                                      ImFailure onFail) = 0;
    // Deletes messages the layer handed out from its store; deleted group messages stay out of later
    // history loads of this process.
    virtual void deleteMessages(const QList<ImMessage>& messages, ImSuccess onOk, ImFailure onFail) = 0;

protected:
    // Delivery to the listeners, in registration order. A listener removed during a delivery is
    // not called any more.
    void deliverNewMessage(const ImMessage& message);
    // To the followers of the message's group.
    void deliverGroupMessage(const ImMessage& message);
    void deliverKickedOffline();
    void deliverForcedOffline();
    void deliverConnectionLost(int code, const QString& description);
    void deliverReconnected();

private:
    template <typename Call> void forEachSessionListener(Call call);

    QList<ImMessageListener*> m_messageListeners;
    QList<ImSessionListener*> m_sessionListeners;
    QList<QPair<QString, ImGroupListener*>> m_groupListeners;
};
