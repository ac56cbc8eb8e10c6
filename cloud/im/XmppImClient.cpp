/*
 * Joins the parts of the XMPP client into one interface. Requests go to the part in charge with
 * their callbacks wrapped by later(), so that callers are answered from the event loop and not
 * from inside their own call. In the other direction, routeStanza() hands each incoming stanza to
 * history, messaging or groups, or answers it itself, and the parts' signals are posted on to the
 * listeners. History, messaging and this class share one conversation store, which follows the
 * account that logs in. When the connection or the session ends, groups are told first, then
 * pending sends and uploads are failed.
 */
#include "cloud/im/XmppImClient.h"

#include "cloud/im/ImCode.h"
#include "cloud/im/ImLog.h"
#include "cloud/im/XmppAddress.h"
#include "cloud/im/XmppConnection.h"
#include "cloud/im/XmppGroups.h"
#include "cloud/im/XmppHistory.h"
#include "cloud/im/XmppMessaging.h"
#include "cloud/im/XmppSession.h"
#include "cloud/im/XmppUpload.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTimer>

namespace {
const QString kPingNs = QStringLiteral("urn:xmpp:ping");
const QString kStanzasNs = QStringLiteral("urn:ietf:params:xml:ns:xmpp-stanzas");
} // namespace

// Members are constructed in the order the header declares them, whatever this list says. Each
// part takes pointers to earlier ones, as messaging does to groups and upload, so moving a
// declaration could hand over a pointer not yet set.
XmppImClient::XmppImClient(const XmppServerSettings& settings, QObject* parent)
    : ImClient(parent), m_settings(settings), m_connection(new XmppConnection(this)),
      m_session(new XmppSession(settings, m_connection, this)),
      m_groups(new XmppGroups(settings, m_connection, m_session, this)),
      m_upload(new XmppUpload(settings, m_connection, this)),
      m_history(new XmppHistory(settings, m_connection, m_session, m_groups, &m_store, this)),
      m_messaging(new XmppMessaging(settings, m_connection, m_session, m_groups, m_upload, &m_store, this)) {
    connect(m_connection, &XmppConnection::stanzaReceived, this, &XmppImClient::routeStanza);
    // Done at once instead of being posted, so that the store belongs to the new account before
    // further stanzas are recorded in it.
    connect(m_session, &XmppSession::loggedIn, this, [this] { m_store.setAccount(m_session->userId()); });
    connect(m_session, &XmppSession::connectionLost, this, &XmppImClient::onConnectionLost);
    // Listeners hear of the reconnection only when the rejoin of all groups has been answered, not
    // as soon as the session is back.
    connect(m_session, &XmppSession::reconnected, this,
            [this] { m_groups->rejoinAll([this] { post([this] { deliverReconnected(); }); }); });
    connect(m_session, &XmppSession::ended, this, &XmppImClient::onSessionEnded);
    connect(m_session, &XmppSession::kicked, this, [this] { post([this] { deliverKickedOffline(); }); });
    connect(m_session, &XmppSession::forcedOffline, this,
            [this] { post([this] { deliverForcedOffline(); }); });
    // Gives a group its conversation on joining, without waiting for a first message.
    connect(m_groups, &XmppGroups::joined, this, [this](const QString& groupId) {
        m_store.ensureConversation(ImConversationType::Group, groupId);
    });
    // The ids are captured by value, as the signal's references need not outlive the call that
    // emitted them. The same holds for the other posted events below.
    connect(m_groups, &XmppGroups::occupantEntered, this,
            [this](const QString& groupId, const QString& userId) {
                post([this, groupId, userId] { Q_EMIT groupMemberEntered(groupId, userId); });
            });
    connect(m_groups, &XmppGroups::occupantLeft, this, [this](const QString& groupId, const QString& userId) {
        post([this, groupId, userId] { Q_EMIT groupMemberLeft(groupId, userId); });
    });
    connect(m_messaging, &XmppMessaging::messageReceived, this,
            [this](const ImMessage& message) { post([this, message] { deliverNewMessage(message); }); });
    connect(m_messaging, &XmppMessaging::groupMessageReceived, this,
            [this](const ImMessage& message) { post([this, message] { deliverGroupMessage(message); }); });
}

XmppImClient::~XmppImClient() = default;

// The client is the timer's context object: the call runs in its thread and is dropped if the
// client is destroyed first. The zero delay still means a return to the event loop, so a listener
// may call back into the client without re-entering the part that reported.
void XmppImClient::post(std::function<void()> call) {
    QTimer::singleShot(0, this, std::move(call));
}

// Wrapping posts nothing yet; that happens when the wrapper is called. An empty callback becomes a
// wrapper that does nothing, so the parts can call what they are given without testing it.
ImSuccess XmppImClient::later(ImSuccess callback) {
    return [this, callback] {
        if (callback) {
            post(callback);
        }
    };
}

ImFailure XmppImClient::later(ImFailure callback) {
    return [this, callback](int code, const QString& description) {
        if (callback) {
            post([callback, code, description] { callback(code, description); });
        }
    };
}

// The posted call holds its own list, since the reference is gone by the time it runs. Qt's lists
// share their data, so this copies no messages.
ImHistorySuccess XmppImClient::later(ImHistorySuccess callback) {
    return [this, callback](const QList<ImMessage>& messages) {
        if (callback) {
            post([callback, messages] { callback(messages); });
        }
    };
}

// Reports are not merged: each percentage is posted as a call of its own.
ImProgress XmppImClient::later(ImProgress callback) {
    return [this, callback](int percent) {
        if (callback) {
            post([callback, percent] { callback(percent); });
        }
    };
}

ImHistoryPageSuccess XmppImClient::later(ImHistoryPageSuccess callback) {
    return [this, callback](const QList<ImMessage>& messages, bool complete) {
        if (callback) {
            post([callback, messages, complete] { callback(messages, complete); });
        }
    };
}

// Sets the log level and opens the way for login(), which checks the flag; it contacts no server
// and cannot fail.
bool XmppImClient::initialise(qint32 appId, const ImConfig& config) {
    Q_UNUSED(appId) // one server per installation: the application id selects nothing here
    setImLogLevel(config.logLevel);
    m_initialised = true;
    return true;
}

void XmppImClient::login(const QString& userId, const QString& userSig, ImSuccess onOk, ImFailure onFail) {
    if (!m_initialised) {
        // Even this immediate refusal goes through later(), so onFail runs after login() has
        // returned, as with any other failure.
        later(std::move(onFail))(ImCode::NotInitialised, QStringLiteral("initialise first"));
        return;
    }
    m_session->login(userId, userSig, later(std::move(onOk)), later(std::move(onFail)));
}

ImLoginStatus XmppImClient::loginStatus() const {
    return m_session->status();
}

// Only the logged-out status gives an empty string; in every other status, including while a login
// is under way, the session's user id is returned.
QString XmppImClient::loginUser() const {
    return m_session->status() == ImLoginStatus::LoggedOut ? QString() : m_session->userId();
}

void XmppImClient::logout(ImSuccess onOk, ImFailure onFail) {
    m_session->logout(later(std::move(onOk)), later(std::move(onFail)));
}

void XmppImClient::joinGroup(const QString& groupId, const QString& joinMessage, ImSuccess onOk,
                             ImFailure onFail) {
    Q_UNUSED(joinMessage) // rooms admit without an application
    m_groups->join(groupId, later(std::move(onOk)), later(std::move(onFail)));
}

void XmppImClient::quitGroup(const QString& groupId, ImSuccess onOk, ImFailure onFail) {
    m_groups->quit(groupId, later(std::move(onOk)), later(std::move(onFail)));
}

// The empty group id marks the message as one for a single receiver, and the empty braces stand
// for no progress callback. sendGroupTextMessage() does the reverse, with an empty receiver.
void XmppImClient::sendPeerCustomMessage(const QByteArray& payload, const QString& receiverId, ImSuccess onOk,
                                         ImFailure onFail) {
    ImMessage message;
    message.elementType = ImElementType::Custom;
    message.customData = payload;
    m_messaging->send(message, receiverId, QString(), false, {}, later(std::move(onOk)),
                      later(std::move(onFail)));
}

void XmppImClient::sendGroupTextMessage(const QString& text, const QString& groupId, ImPriority priority,
                                        ImSuccess onOk, ImFailure onFail) {
    Q_UNUSED(priority)
    ImMessage message;
    message.elementType = ImElementType::Text;
    message.text = text;
    m_messaging->send(message, QString(), groupId, false, {}, later(std::move(onOk)),
                      later(std::move(onFail)));
}

// Builds the message to show and send, without uploading anything: the images have no URLs yet.
// The path is made absolute so that a later upload does not depend on the working directory.
std::optional<ImMessage> XmppImClient::createImageMessage(const QString& filePath) {
    QImageReader reader(filePath);
    QSize size = reader.size();
    if (!reader.canRead()) {
        return std::nullopt;
    }
    if (!size.isValid()) {
        size = reader.read().size(); // formats that do not state their size up front
    }
    // Also catches a failed decode above, whose null image measures 0 by 0.
    if (size.isEmpty()) {
        return std::nullopt;
    }
    ImMessage message;
    message.elementType = ImElementType::Image;
    message.status = ImMessageStatus::Sending;
    message.isSelf = true;
    message.sender = m_session->userId();
    message.timestamp = QDateTime::currentDateTimeUtc();
    message.localImagePath = QFileInfo(filePath).absoluteFilePath();
    const qint64 bytes = QFileInfo(filePath).size();
    // All three kinds start with the measures of the file, so a 4000 by 3000 picture is listed
    // three times at that size. XmppImageUpload takes the first entry as the original and sets the
    // URLs, and the size of a smaller copy, when sending.
    for (const ImImage::Kind kind :
         {ImImage::Kind::Original, ImImage::Kind::Large, ImImage::Kind::Thumbnail}) {
        message.images.append(ImImage{kind, QString(), size.width(), size.height(), bytes});
    }
    return message;
}

void XmppImClient::sendMessage(const ImMessage& message, const QString& receiverId, const QString& groupId,
                               ImPriority priority, bool onlineUserOnly, ImProgress onProgress,
                               ImSuccess onOk, ImFailure onFail) {
    Q_UNUSED(priority)
    m_messaging->send(message, receiverId, groupId, onlineUserOnly, later(std::move(onProgress)),
                      later(std::move(onOk)), later(std::move(onFail)));
}

void XmppImClient::loadGroupHistory(const QString& groupId, int count, ImHistorySuccess onOk,
                                    ImFailure onFail) {
    m_history->load(groupId, count, later(std::move(onOk)), later(std::move(onFail)));
}

// afterServerId is the serverId of the last message of the page before; an empty one starts at the
// oldest message.
void XmppImClient::loadGroupHistoryPage(const QString& groupId, const QString& afterServerId, int count,
                                        ImHistoryPageSuccess onOk, ImFailure onFail) {
    m_history->loadPage(groupId, afterServerId, count, later(std::move(onOk)), later(std::move(onFail)));
}

std::optional<ImConversation> XmppImClient::conversation(ImConversationType type, const QString& id) const {
    return m_store.conversation(type, id);
}

// Read marks live in this client's store, so success is reported without asking the server. That
// is why it also works while the connection is being restored; only the logged-out state is
// refused.
void XmppImClient::markConversationRead(ImConversationType type, const QString& id, ImSuccess onOk,
                                        ImFailure onFail) {
    if (m_session->status() == ImLoginStatus::LoggedOut) {
        later(std::move(onFail))(ImCode::NotLoggedIn, QStringLiteral("not logged in"));
        return;
    }
    if (!XmppAddress::isValidId(id)) {
        later(std::move(onFail))(ImCode::InvalidParameter, QStringLiteral("malformed conversation id"));
        return;
    }
    m_store.markRead(type, id);
    later(std::move(onOk))();
}

// Removes messages from this client's store only; the room's archive keeps them, and XmppHistory
// skips them when they are loaded again. An empty list succeeds.
void XmppImClient::deleteMessages(const QList<ImMessage>& messages, ImSuccess onOk, ImFailure onFail) {
    if (m_session->status() == ImLoginStatus::LoggedOut) {
        later(std::move(onFail))(ImCode::NotLoggedIn, QStringLiteral("not logged in"));
        return;
    }
    const int known = m_store.remove(messages);
    // The removal has already run and is not undone by the failure: with 5 messages given and 3
    // known, the caller reads "2 of 5 messages unknown".
    if (known < messages.size()) {
        later(std::move(onFail))(
            ImCode::MessageNotFound,
            QStringLiteral("%1 of %2 messages unknown").arg(messages.size() - known).arg(messages.size()));
        return;
    }
    later(std::move(onOk))();
}

void XmppImClient::routeStanza(const XmlElement& stanza) {
    if (stanza.name() == QLatin1String("message")) {
        // History comes first because archive results are message stanzas too. It claims those it
        // drops as well, so an old or misdirected result does not surface as a new message.
        if (!m_history->handleMessage(stanza)) {
            m_messaging->handleMessage(stanza);
        }
    } else if (stanza.name() == QLatin1String("presence")) {
        // handlePresence() does the work and must stay on the left of the condition. Presence from
        // the account's own address belongs to no room but is expected, so it is passed over
        // without a warning.
        if (!m_groups->handlePresence(stanza) &&
            XmppAddress::bare(stanza.from()).compare(m_session->bareJid(), Qt::CaseInsensitive) != 0) {
            qCWarning(lcIm) << "ignored a presence of type" << stanza.type() << "from" << stanza.from();
        }
    } else if (stanza.name() == QLatin1String("iq")) {
        answerIq(stanza);
    } else {
        qCWarning(lcIm) << "dropped an unexpected" << stanza.name() << "stanza";
    }
}

// Results and errors are logged and left unanswered: XMPP forbids replying to them, and two sides
// doing so could go on without end.
void XmppImClient::answerIq(const XmlElement& iq) {
    const std::optional<XmlElement> reply = answerTo(iq);
    if (!reply) {
        qCWarning(lcIm) << "dropped an iq" << iq.type() << "answering no request under way" << iq.id();
        return;
    }
    if (reply->type() == QLatin1String("error")) {
        // A request may come without a child element, so the payload can be null here.
        const XmlElement* payload = iq.firstChild();
        qCWarning(lcIm) << "refused an iq" << iq.type() << (payload ? payload->xmlns() : QString()) << "from"
                        << iq.from();
    }
    m_connection->send(*reply);
}

std::optional<XmlElement> XmppImClient::answerTo(const XmlElement& iq) {
    const QString type = iq.type();
    if (type != QLatin1String("get") && type != QLatin1String("set")) {
        return std::nullopt;
    }
    XmlElement reply(QStringLiteral("iq"));
    reply.setAttribute(QStringLiteral("id"), iq.id());
    // A request without a sender comes from the account's own server, and a reply without "to"
    // goes back there.
    if (!iq.from().isEmpty()) {
        reply.setAttribute(QStringLiteral("to"), iq.from());
    }
    const XmlElement* payload = iq.firstChild();
    // All three must match: a ping sent as "set", or one in another namespace, is refused like any
    // unknown request. The result needs no content of its own.
    if (type == QLatin1String("get") && payload && payload->name() == QLatin1String("ping") &&
        payload->xmlns() == kPingNs) {
        reply.setAttribute(QStringLiteral("type"), QStringLiteral("result"));
    } else {
        // XMPP requires an answer to every get and set, so an unsupported one is refused instead
        // of ignored, which would leave the sender waiting for its timeout. The type "cancel" says
        // that trying again will not help.
        reply.setAttribute(QStringLiteral("type"), QStringLiteral("error"));
        XmlElement& error = reply.addChild(XmlElement(QStringLiteral("error")));
        error.setAttribute(QStringLiteral("type"), QStringLiteral("cancel"));
        error.addChild(XmlElement(QStringLiteral("service-unavailable"), kStanzasNs));
    }
    return reply;
}

// The parts are brought up to date before the notice is posted, so a listener reacting to it finds
// groups no longer joined and pending sends already failed. Groups get connectionLost() here, not
// sessionEnded(), because they are to be joined again on reconnection.
void XmppImClient::onConnectionLost(int code, const QString& description) {
    m_groups->connectionLost();
    m_messaging->failAll(code, description);
    m_upload->abortAll(code, description);
    post([this, code, description] { deliverConnectionLost(code, description); });
}

// Posts no notice of its own: being kicked or forced offline is announced through the session's
// separate signals.
void XmppImClient::onSessionEnded(int code, const QString& description) {
    m_groups->sessionEnded(code, description);
    m_messaging->failAll(code, description);
    m_upload->abortAll(code, description);
}
