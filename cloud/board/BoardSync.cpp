/*
 * Joins a messaging group and passes on its custom messages as board operations. Control runs from
 * start() through login, when no session is open, to join(), replay() and loadPage(), which
 * repeats until the history is through. History and live messages both end in take(), which drops
 * repeats and remembers the last server id, the point where the next page or replay begins. Every
 * callback given to the client holds a guarded pointer and checks m_stopped, because it may run
 * after this object was stopped or deleted.
 */
#include "cloud/board/BoardSync.h"

#include "cloud/im/ImClient.h"
#include "cloud/im/ImCode.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBoardSync, "dolmesk.board.sync")

BoardSync::BoardSync(ImClient* client, QString groupId, BoardAuth auth, QObject* parent)
    : QObject(parent), m_client(client), m_groupId(std::move(groupId)), m_auth(std::move(auth)) {
}

BoardSync::~BoardSync() {
    // The client still lists this object as a listener, so it has to be removed before it goes.
    stop();
}

QString BoardSync::userId() const {
    return m_client ? m_client->loginUser() : QString();
}

void BoardSync::stop() {
    // Final: nothing sets the flag back. Callbacks already handed to the client find it set and do
    // nothing.
    m_stopped = true;
    if (m_client) {
        m_client->removeGroupListener(m_groupId, this);
        m_client->removeSessionListener(this);
    }
}

void BoardSync::start() {
    if (!m_client) {
        emit failed(BoardError::CreateFailed, QStringLiteral("no messaging client"));
        return;
    }
    m_client->addGroupListener(m_groupId, this);
    m_client->addSessionListener(this);
    // An open session is used as it is, but only for the user this board was given; otherwise
    // operations would go out under another name.
    if (m_client->loginStatus() != ImLoginStatus::LoggedOut) {
        if (m_client->loginUser() != m_auth.userId) {
            emit failed(BoardError::LoginFailed,
                        QStringLiteral("the messaging session belongs to another user"));
            return;
        }
        join();
        return;
    }
    const QPointer<BoardSync> self(this);
    m_client->login(
        m_auth.userId, m_auth.userSig,
        [self] {
            if (self && !self->m_stopped) {
                self->join();
            }
        },
        [self](int code, const QString& description) {
            if (self && !self->m_stopped) {
                emit self->failed(BoardError::LoginFailed,
                                  QStringLiteral("login failed (%1): %2").arg(code).arg(description));
            }
        });
}

void BoardSync::join() {
    const QPointer<BoardSync> self(this);
    auto joinedNow = [self] {
        if (!self || self->m_stopped) {
            return;
        }
        // Set before the signal, so a slot of joined() already sees isJoined() as true.
        self->m_joined = true;
        emit self->joined();
        self->replay();
    };
    m_client->joinGroup(
        m_groupId, QString(), joinedNow, [self, joinedNow](int code, const QString& description) {
            if (!self || self->m_stopped) {
                return;
            }
            // Being a member from an earlier visit is as good as having joined.
            if (code == ImCode::AlreadyGroupMember) {
                joinedNow();
                return;
            }
            emit self->failed(
                BoardError::JoinFailed,
                QStringLiteral("joining the board's group failed (%1): %2").arg(code).arg(description));
        });
}

void BoardSync::replay() {
    // Set before the first page is asked for, so live messages queue up in m_waiting from here on.
    m_replaying = true;
    loadPage();
}

void BoardSync::loadPage() {
    const QPointer<BoardSync> self(this);
    m_client->loadGroupHistoryPage(
        m_groupId, m_lastServerId, kPageSize,
        [self](const QList<ImMessage>& page, bool complete) {
            if (!self || self->m_stopped) {
                return;
            }
            for (const ImMessage& message : page) {
                self->take(message);
            }
            // take() has moved m_lastServerId on, so the next call asks for what follows this
            // page. An empty page ends the replay even if not marked complete, since the position
            // would not move and the same request would repeat forever.
            if (!complete && !page.isEmpty()) {
                self->loadPage();
                return;
            }
            self->m_replaying = false;
            // Replaying is already off and the list emptied before these are handed on. Messages
            // that also came with the history are dropped by take().
            const QList<ImMessage> waiting = std::exchange(self->m_waiting, {});
            for (const ImMessage& message : waiting) {
                self->take(message);
            }
            // Announced once; replays after a reconnect do not repeat it.
            if (!self->m_synced) {
                self->m_synced = true;
                emit self->historySynced();
            }
        },
        [self](int code, const QString& description) {
            if (!self || self->m_stopped) {
                return;
            }
            self->m_replaying = false;
            emit self->failed(BoardError::HistoryFailed,
                              QStringLiteral("history failed (%1): %2").arg(code).arg(description));
            // What arrived meanwhile is still delivered. m_synced stays as it was, so if it is
            // false a later successful replay can announce the history.
            const QList<ImMessage> waiting = std::exchange(self->m_waiting, {});
            for (const ImMessage& message : waiting) {
                self->take(message);
            }
        });
}

void BoardSync::onGroupMessage(const ImMessage& message) {
    if (m_stopped) {
        return;
    }
    if (m_replaying) {
        m_waiting.append(message);
        return;
    }
    take(message);
}

void BoardSync::onReconnected() {
    // Before the join has succeeded there is nothing to catch up on, as joining starts a replay
    // itself; a running replay is not started twice.
    if (!m_stopped && m_joined && !m_replaying) {
        replay(); // what was sent while the connection was lost
    }
}

void BoardSync::take(const ImMessage& message) {
    // Recorded before the type is looked at, so a page full of other messages still moves the
    // position on. A message without a server id can be neither recognised as a repeat nor used as
    // a position.
    if (!message.serverId.isEmpty()) {
        if (m_seen.contains(message.serverId)) {
            return;
        }
        m_seen.insert(message.serverId);
        m_lastServerId = message.serverId;
    }
    if (message.elementType != ImElementType::Custom) {
        qCDebug(lcBoardSync) << "ignored a group message that is no operation from" << message.sender;
        return;
    }
    const bool own = message.isSelf || message.sender == userId();
    emit received(message.customData, message.sender, own);
}

void BoardSync::send(const QByteArray& data) {
    if (!m_client || m_stopped) {
        return;
    }
    ImMessage message;
    message.elementType = ImElementType::Custom;
    message.customData = data;
    const QPointer<BoardSync> self(this);
    // Nothing is emitted as received here and a failed operation is not sent again; the caller
    // hears of it through failed().
    m_client->sendMessage(
        message, QString(), m_groupId, ImPriority::Normal, false, {}, {},
        [self](int code, const QString& description) {
            if (self && !self->m_stopped) {
                emit self->failed(
                    BoardError::SendFailed,
                    QStringLiteral("an operation was not sent (%1): %2").arg(code).arg(description));
            }
        });
}
