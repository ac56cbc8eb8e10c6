/*
 * Keeps a messaging session, its groups, conversations and history in memory, so that code above
 * ImClient can be tested without a server. A request logs a line in m_calls, works out a result
 * code from the current state and hands both callbacks to answer(), which reports from the event
 * loop. Sends pass through recordSend() first, which checks them and keeps the accepted ones in
 * m_sent. Injected messages and session events take the opposite path: they change the state and
 * then call the deliver functions before returning. Requests need initialise() and an answered
 * login() first, and group sends also an answered joinGroup().
 */
#include "fakes/FakeImClient.h"

#include "cloud/im/ImCode.h"

#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimer>

FakeImClient::FakeImClient(QObject* parent) : ImClient(parent) {
}

// Failures queue up per operation and are used in order: after two failNext(JoinGroup, ...) calls,
// the next two joins that would have succeeded fail, and the third succeeds.
void FakeImClient::failNext(Operation operation, int code, const QString& description) {
    m_failures[operation].append({code, description});
}

// The order matters, because loadGroupHistory() takes its messages from the front,
// loadGroupHistoryPage() reverses the list, and a successful group send is put at the front. An
// earlier history of the group is replaced.
void FakeImClient::setHistory(const QString& groupId, const QList<ImMessage>& newestFirst) {
    m_history.insert(groupId, newestFirst);
}

// The type goes into the key so that a peer and a group with the same id keep separate
// conversations and unread counts.
QString FakeImClient::key(ImConversationType type, const QString& id) {
    return QString::number(static_cast<int>(type)) + QLatin1Char(':') + id;
}

// Replaces the whole entry, or creates it, so that conversation() finds it from then on.
void FakeImClient::setUnreadCount(ImConversationType type, const QString& id, qint64 count) {
    m_conversations.insert(key(type, id), ImConversation{type, id, count});
}

// Sorted because a QSet has no dependable order, and tests compare the result with a fixed list.
QStringList FakeImClient::joinedGroups() const {
    QStringList groups(m_groups.cbegin(), m_groups.cend());
    groups.sort();
    return groups;
}

// Forgets only what was recorded. The session, groups, history, queued failures and the id and
// upload counters carry on, so ids handed out later do not repeat earlier ones.
void FakeImClient::clearRecords() {
    m_calls.clear();
    m_sent.clear();
    m_deleted.clear();
}

// The part the message builders share. Local id, status and a group message's server id are left
// to receive(), so a message that is built but not received has none of them filled in here.
ImMessage FakeImClient::incoming(ImElementType type, const QString& sender) {
    ImMessage message;
    message.elementType = type;
    message.sender = sender;
    message.senderNickname = sender;
    message.timestamp = QDateTime::currentDateTimeUtc();
    return message;
}

ImMessage FakeImClient::peerCustomMessage(const QString& sender, const QByteArray& payload) {
    ImMessage message = incoming(ImElementType::Custom, sender);
    // A one-to-one conversation is named after the other side, which for an incoming message is
    // the sender. receive() files the message under this id.
    message.peerId = sender;
    message.customData = payload;
    return message;
}

ImMessage FakeImClient::groupTextMessage(const QString& groupId, const QString& sender, const QString& text) {
    ImMessage message = incoming(ImElementType::Text, sender);
    message.groupId = groupId;
    message.text = text;
    return message;
}

ImMessage FakeImClient::groupImageMessage(const QString& groupId, const QString& sender, const QString& url,
                                          int width, int height) {
    ImMessage message = incoming(ImElementType::Image, sender);
    message.groupId = groupId;
    // All three sizes share one address and the same dimensions, so code that picks any of them
    // finds a usable entry.
    for (const ImImage::Kind kind :
         {ImImage::Kind::Original, ImImage::Kind::Large, ImImage::Kind::Thumbnail}) {
        message.images.append(ImImage{kind, url, width, height, 0});
    }
    return message;
}

// Takes the message by value, since it fills in ids and status on its own copy. Nothing is added
// to m_history, so a test that wants the message in a later history load has to call setHistory()
// as well.
void FakeImClient::receive(ImMessage message) {
    message.localId = m_nextLocalId++;
    message.status = ImMessageStatus::Sent;
    const ImConversationType type =
        message.isGroupMessage() ? ImConversationType::Group : ImConversationType::Peer;
    const QString id = message.isGroupMessage() ? message.groupId : message.peerId;
    // Creates the conversation on the first message. The count is updated before anything is
    // delivered, so a listener that calls conversation() from its handler already sees this
    // message counted.
    ImConversation& conversation = m_conversations[key(type, id)];
    conversation.type = type;
    conversation.id = id;
    // Messages marked as the user's own do not raise the unread count.
    if (!message.isSelf) {
        ++conversation.unreadCount;
    }
    // A server id set by the test is kept, which lets it choose the position for
    // loadGroupHistoryPage(). Otherwise local id 5 gives "fake-5", and as sends draw on the same
    // counter, the generated ids do not collide.
    if (message.isGroupMessage() && message.serverId.isEmpty()) {
        message.serverId = QStringLiteral("fake-%1").arg(message.localId);
    }
    deliverNewMessage(message);
    if (message.isGroupMessage()) {
        deliverGroupMessage(message);
    }
}

// The state changes before the notice goes out, so a listener that asks for loginStatus() or logs
// in again from its handler finds the session already ended. forceOffline() differs only in the
// notice.
void FakeImClient::kickOffline() {
    m_status = ImLoginStatus::LoggedOut;
    m_groups.clear();
    deliverKickedOffline();
}

void FakeImClient::forceOffline() {
    m_status = ImLoginStatus::LoggedOut;
    m_groups.clear();
    deliverForcedOffline();
}

// Groups and user are kept, so after restoreConnection() sends to a joined group work again
// without a new join. Until then sessionCode() refuses joins, quits, sends and history loads.
void FakeImClient::loseConnection(int code, const QString& description) {
    m_connectionLost = true;
    m_status = ImLoginStatus::LoggingIn;
    deliverConnectionLost(code, description);
}

void FakeImClient::restoreConnection() {
    m_connectionLost = false;
    m_status = ImLoginStatus::LoggedIn;
    deliverReconnected();
}

// Every callback-style request ends here. The result is fixed at the time of the call, but the
// callbacks and onSuccess run later, so state changed in onSuccess is not visible right after the
// request returns.
void FakeImClient::answer(Operation operation, int code, const QString& description, ImSuccess onOk,
                          ImFailure onFail, std::function<void()> onSuccess) {
    QList<Failure>& scripted = m_failures[operation];
    Failure result{code, description};
    // A call refused for its own reasons leaves the queue alone, so a scripted failure waits for
    // the first call that would have succeeded.
    if (code == ImCode::Ok && !scripted.isEmpty()) {
        result = scripted.takeFirst();
    }
    // With this as context, a pending answer is dropped when the client is destroyed, so the
    // lambdas that capture this cannot run on a dead object.
    QTimer::singleShot(0, this, [result, onOk, onFail, onSuccess] {
        if (result.code != ImCode::Ok) {
            if (onFail) {
                onFail(result.code, result.description);
            }
            return;
        }
        // The state changes before the caller hears of success, so onOk can build on it, for
        // example by sending to the group it has just joined.
        if (onSuccess) {
            onSuccess();
        }
        if (onOk) {
            onOk();
        }
    });
}

int FakeImClient::sessionCode() const {
    // Has to come first: loseConnection() also sets LoggingIn, which the check below would report
    // as NotLoggedIn.
    if (m_connectionLost) {
        return ImCode::Disconnected;
    }
    return m_status == ImLoginStatus::LoggedIn ? ImCode::Ok : ImCode::NotLoggedIn;
}

// Session problems outrank bad parameters, and those outrank missing membership, so a test that
// breaks several rules at once gets the first code in that order.
int FakeImClient::sendCode(const QString& receiverId, const QString& groupId) const {
    if (const int code = sessionCode(); code != ImCode::Ok) {
        return code;
    }
    // Exactly one target must be given. The two isEmpty() results are equal when both ids are set
    // or both are missing, and either case is refused.
    if (receiverId.isEmpty() == groupId.isEmpty()) {
        return ImCode::InvalidParameter;
    }
    return !groupId.isEmpty() && !m_groups.contains(groupId) ? ImCode::NotGroupMember : ImCode::Ok;
}

bool FakeImClient::initialise(qint32 appId, const ImConfig& config) {
    m_calls.append(QStringLiteral("initialise:%1").arg(appId));
    m_initialised = true;
    m_appId = appId;
    m_config = config;
    return true;
}

void FakeImClient::login(const QString& userId, const QString& userSig, ImSuccess onOk, ImFailure onFail) {
    m_calls.append(QStringLiteral("login:") + userId);
    int code = ImCode::Ok;
    if (!m_initialised) {
        code = ImCode::NotInitialised;
    } else if (userId.isEmpty() || userSig.isEmpty()) {
        // Empty credentials are refused before the account check, and neither refusal touches the
        // running session.
        code = ImCode::InvalidParameter;
    } else if (m_status != ImLoginStatus::LoggedOut && userId != m_user) {
        code = ImCode::AccountBusy;
    }
    // LoggingIn shows at once, while LoggedIn and the user name follow with the answer. A refused
    // call leaves the status as it was.
    if (code == ImCode::Ok) {
        m_status = ImLoginStatus::LoggingIn;
    }
    answer(
        Operation::Login, code, QStringLiteral("login refused"), std::move(onOk),
        [this, onFail](int failure, const QString& description) {
            // A login that had started falls back to LoggedOut. When a second account is refused
            // while the first is logged in, the status is still LoggedIn and m_user is set, so the
            // first session survives.
            if (m_user.isEmpty() || m_status == ImLoginStatus::LoggingIn) {
                m_status = ImLoginStatus::LoggedOut;
            }
            if (onFail) {
                onFail(failure, description);
            }
        },
        [this, userId] {
            m_user = userId;
            m_status = ImLoginStatus::LoggedIn;
        });
}

ImLoginStatus FakeImClient::loginStatus() const {
    return m_status;
}

// m_user outlives the session, so the status decides whether a name is shown. While the connection
// is lost the status is LoggingIn and the user is still reported.
QString FakeImClient::loginUser() const {
    return m_status == ImLoginStatus::LoggedOut ? QString() : m_user;
}

// The session ends right away and not with the answer, so a scripted Logout failure reaches onFail
// with the client already logged out.
void FakeImClient::logout(ImSuccess onOk, ImFailure onFail) {
    m_calls.append(QStringLiteral("logout"));
    m_status = ImLoginStatus::LoggedOut;
    m_connectionLost = false;
    m_groups.clear();
    answer(Operation::Logout, ImCode::Ok, QString(), std::move(onOk), std::move(onFail));
}

void FakeImClient::joinGroup(const QString& groupId, const QString& joinMessage, ImSuccess onOk,
                             ImFailure onFail) {
    Q_UNUSED(joinMessage)
    m_calls.append(QStringLiteral("joinGroup:") + groupId);
    int code = sessionCode();
    if (code == ImCode::Ok && groupId.isEmpty()) {
        code = ImCode::InvalidParameter;
    } else if (code == ImCode::Ok && m_groups.contains(groupId)) {
        code = ImCode::AlreadyGroupMember;
    }
    // Membership begins with the answer: a group send made straight after joinGroup() still gets
    // NotGroupMember.
    answer(Operation::JoinGroup, code, QStringLiteral("join refused"), std::move(onOk), std::move(onFail),
           [this, groupId] {
               m_groups.insert(groupId);
               // An existing conversation is reused, so messages received before the join keep
               // their unread count.
               ImConversation& conversation = m_conversations[key(ImConversationType::Group, groupId)];
               conversation.type = ImConversationType::Group;
               conversation.id = groupId;
           });
}

void FakeImClient::quitGroup(const QString& groupId, ImSuccess onOk, ImFailure onFail) {
    m_calls.append(QStringLiteral("quitGroup:") + groupId);
    int code = sessionCode();
    if (code == ImCode::Ok && !m_groups.contains(groupId)) {
        code = ImCode::NotGroupMember;
    }
    // Only the membership goes. The group's conversation and history remain, and conversation()
    // still finds it.
    answer(Operation::QuitGroup, code, QStringLiteral("quit refused"), std::move(onOk), std::move(onFail),
           [this, groupId] { m_groups.remove(groupId); });
}

// The common end of the three send functions. A refused send is answered but not put in m_sent,
// while one that fails by script is kept there with its code.
void FakeImClient::recordSend(Operation operation, ImMessage message, const QString& receiverId,
                              const QString& groupId, ImSuccess onOk, ImFailure onFail) {
    int code = sendCode(receiverId, groupId);
    // Custom payloads must parse as JSON, and an empty one does not, so it is refused with
    // InvalidPayload.
    if (code == ImCode::Ok && message.elementType == ImElementType::Custom) {
        QJsonParseError error;
        QJsonDocument::fromJson(message.customData, &error);
        code = error.error == QJsonParseError::NoError ? ImCode::Ok : ImCode::InvalidPayload;
    }
    if (code == ImCode::Ok && message.elementType == ImElementType::Text && message.text.isEmpty()) {
        code = ImCode::InvalidParameter;
    }
    if (code != ImCode::Ok) {
        answer(operation, code, QStringLiteral("send refused"), std::move(onOk), std::move(onFail));
        return;
    }
    // Sender, targets, status and time are set here, so whatever the caller had in these fields is
    // overwritten.
    message.sender = m_user;
    message.isSelf = true;
    message.groupId = groupId;
    message.peerId = receiverId;
    message.status = ImMessageStatus::Sent;
    message.timestamp = QDateTime::currentDateTimeUtc();
    // The answer finds its entry by position, which stays right when more sends are appended
    // before it arrives.
    const qsizetype index = m_sent.size();
    m_sent.append(Sent{operation, receiverId, groupId, message, ImCode::Ok});
    answer(
        operation, ImCode::Ok, QString(), std::move(onOk),
        [this, index, onFail](int failure, const QString& description) {
            m_sent[index].resultCode = failure;
            if (onFail) {
                onFail(failure, description);
            }
        },
        [this, message, groupId] {
            // Only a successful group send enters the history, so a scripted failure leaves no
            // trace there. The copy gets its own ids, the entry in m_sent does not.
            if (!groupId.isEmpty()) {
                ImMessage archived = message;
                archived.localId = m_nextLocalId++;
                archived.serverId = QStringLiteral("fake-%1").arg(archived.localId);
                // At the front, because the history is kept newest first.
                m_history[groupId].prepend(archived);
                deliverGroupMessage(archived); // the group reflects it to its followers
            }
        });
}

void FakeImClient::sendPeerCustomMessage(const QByteArray& payload, const QString& receiverId, ImSuccess onOk,
                                         ImFailure onFail) {
    m_calls.append(QStringLiteral("sendPeerCustomMessage:") + receiverId);
    ImMessage message;
    message.elementType = ImElementType::Custom;
    message.customData = payload;
    recordSend(Operation::SendPeerCustom, message, receiverId, QString(), std::move(onOk), std::move(onFail));
}

void FakeImClient::sendGroupTextMessage(const QString& text, const QString& groupId, ImPriority priority,
                                        ImSuccess onOk, ImFailure onFail) {
    Q_UNUSED(priority)
    m_calls.append(QStringLiteral("sendGroupTextMessage:") + groupId);
    ImMessage message;
    message.elementType = ImElementType::Text;
    message.text = text;
    recordSend(Operation::SendGroupText, message, QString(), groupId, std::move(onOk), std::move(onFail));
}

// Works at once and without a session. The picture is really decoded, since canRead() looks only
// at the start of the data; a missing, damaged or empty picture ends as an empty size and gives
// nullopt.
std::optional<ImMessage> FakeImClient::createImageMessage(const QString& filePath) {
    m_calls.append(QStringLiteral("createImageMessage"));
    QImageReader reader(filePath);
    const QSize size = reader.canRead() ? reader.read().size() : QSize();
    if (size.isEmpty()) {
        return std::nullopt;
    }
    ImMessage message;
    message.elementType = ImElementType::Image;
    message.status = ImMessageStatus::Sending;
    message.localImagePath = QFileInfo(filePath).absoluteFilePath();
    for (const ImImage::Kind kind :
         {ImImage::Kind::Original, ImImage::Kind::Large, ImImage::Kind::Thumbnail}) {
        // The address stays empty until sendMessage() fills it in.
        message.images.append(
            ImImage{kind, QString(), size.width(), size.height(), QFileInfo(filePath).size()});
    }
    return message;
}

void FakeImClient::sendMessage(const ImMessage& message, const QString& receiverId, const QString& groupId,
                               ImPriority priority, bool onlineUserOnly, ImProgress onProgress,
                               ImSuccess onOk, ImFailure onFail) {
    Q_UNUSED(priority)
    Q_UNUSED(onlineUserOnly)
    m_calls.append(QStringLiteral("sendMessage:") + (groupId.isEmpty() ? receiverId : groupId));
    ImMessage uploaded = message;
    if (uploaded.elementType == ImElementType::Image) {
        // Each image send takes a new number, even one that is refused afterwards: the first
        // picture.png gets "1.png" after the base address, the next "2.png". All sizes share it.
        const QString url = m_uploadBaseUrl + QString::number(++m_uploads) + QLatin1Char('.') +
                            QFileInfo(message.localImagePath).suffix();
        for (ImImage& image : uploaded.images) {
            image.url = url;
        }
        if (onProgress) {
            // Queued before recordSend() queues the answer, so the progress is reported before
            // success or failure.
            QTimer::singleShot(0, this, [onProgress] { onProgress(100); });
        }
    }
    recordSend(Operation::SendMessage, uploaded, receiverId, groupId, std::move(onOk), std::move(onFail));
}

void FakeImClient::loadGroupHistory(const QString& groupId, int count, ImHistorySuccess onOk,
                                    ImFailure onFail) {
    m_calls.append(QStringLiteral("loadGroupHistory:%1:%2").arg(groupId).arg(count));
    int code = sessionCode();
    if (code == ImCode::Ok && (groupId.isEmpty() || count <= 0)) {
        code = ImCode::InvalidParameter;
    }
    // The success callback carries the messages, so it is called from onSuccess and the plain onOk
    // stays empty. The history is read when the answer runs, so a change made in between is
    // included.
    answer(Operation::LoadHistory, code, QStringLiteral("history refused"), {}, std::move(onFail),
           [this, groupId, count, onOk] {
               if (onOk) {
                   onOk(m_history.value(groupId).mid(0, count));
               }
           });
}

void FakeImClient::loadGroupHistoryPage(const QString& groupId, const QString& afterServerId, int count,
                                        ImHistoryPageSuccess onOk, ImFailure onFail) {
    m_calls.append(QStringLiteral("loadGroupHistoryPage:%1:%2:%3").arg(groupId, afterServerId).arg(count));
    // Pages run from oldest to newest, the reverse of the stored order.
    QList<ImMessage> chronological(m_history.value(groupId).crbegin(), m_history.value(groupId).crend());
    qsizetype start = 0;
    if (!afterServerId.isEmpty()) {
        // An id that is not found leaves start at -1, which is refused below as InvalidParameter.
        // Without an id, paging starts at the oldest message.
        start = -1;
        for (qsizetype i = 0; i < chronological.size(); ++i) {
            if (chronological[i].serverId == afterServerId) {
                start = i + 1;
            }
        }
    }
    int code = sessionCode();
    if (code == ImCode::Ok && (groupId.isEmpty() || count <= 0 || start < 0)) {
        code = ImCode::InvalidParameter;
    }
    // For ids a, b, c, d after b, start is 2: a count of 1 gives c and is not complete (2 + 1 <
    // 4), a count of 2 gives c and d and is. After d the page is empty and complete. qMax keeps
    // the position valid for an unknown id, whose page is not reported.
    const QList<ImMessage> page = chronological.mid(qMax<qsizetype>(0, start), count);
    const bool complete = start + page.size() >= chronological.size();
    answer(Operation::LoadHistory, code, QStringLiteral("history refused"), {}, std::move(onFail),
           [page, complete, onOk] {
               if (onOk) {
                   onOk(page, complete);
               }
           });
}

// Known conversations are those that setUnreadCount(), receive(), a successful join or marking as
// read has created; others give nullopt.
std::optional<ImConversation> FakeImClient::conversation(ImConversationType type, const QString& id) const {
    const auto it = m_conversations.constFind(key(type, id));
    if (it == m_conversations.cend()) {
        return std::nullopt;
    }
    return *it;
}

void FakeImClient::markConversationRead(ImConversationType type, const QString& id, ImSuccess onOk,
                                        ImFailure onFail) {
    m_calls.append(QStringLiteral("markConversationRead:") + id);
    // Only LoggedOut refuses, so unlike sends and history loads this also works while the
    // connection is lost.
    const int code = m_status == ImLoginStatus::LoggedOut ? int(ImCode::NotLoggedIn) : int(ImCode::Ok);
    answer(Operation::MarkRead, code, QStringLiteral("not logged in"), std::move(onOk), std::move(onFail),
           [this, type, id] { setUnreadCount(type, id, 0); });
}

// Records the messages for deleted() when the answer succeeds. The history is not changed, so a
// later load still returns them.
void FakeImClient::deleteMessages(const QList<ImMessage>& messages, ImSuccess onOk, ImFailure onFail) {
    m_calls.append(QStringLiteral("deleteMessages:%1").arg(messages.size()));
    const int code = m_status == ImLoginStatus::LoggedOut ? int(ImCode::NotLoggedIn) : int(ImCode::Ok);
    answer(Operation::DeleteMessages, code, QStringLiteral("not logged in"), std::move(onOk),
           std::move(onFail), [this, messages] { m_deleted.append(messages); });
}
