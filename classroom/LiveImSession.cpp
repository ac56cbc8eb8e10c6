/*
 * Connects the shared messaging client to one class, from login through message intake to logout.
 * A login that succeeds tells the teacher, marks the conversation read, sets up the chat and, for
 * a layout with a board, starts the board. Incoming messages go to the chat first and then either
 * to the command handler or to the board's scale. Three fields guard the late answers: m_login
 * tells the newest login from older ones, m_listening keeps the listener registration single, and
 * m_ended shuts everything off for good, since nothing resets it.
 */
#include "classroom/LiveImSession.h"

#include "chat/JK_LiveChatWiring.h"
#include "classroom/ClassroomSignalling.h"
#include "classroom/JK_LiveWindowController.h"
#include "classroom/LiveCommandHandler.h"
#include "cloud/im/ImClient.h"
#include "cloud/im/ImMessage.h"
#include "core/EMRToast.h"

#include <QDebug>
#include <QMessageBox>
#include <QPointer>

LiveImSession::LiveImSession(JK_LiveWindowController& window, QObject* parent) : QObject(parent), w(window) {
}

LiveImSession::~LiveImSession() {
    endListening();
}

void LiveImSession::ImInitAndLogin() {
    if (m_ended) {
        return;
    }
    ImClient* client = ImClient::sharedInstance();
    // A layout change can ask for a login again while this object is already registered, so only
    // the first pass adds the listeners.
    if (!m_listening) {
        client->addSessionListener(this);
        client->addMessageListener(this);
        m_listening = true;
    }
    ImConfig config;
    config.logLevel = 3;
    const JK_LiveModelPtr& model = w.model();
    client->initialise(qint32(ClassroomSignalling::integerValue(model->sdkAppId())), config);

    // Only the newest login's answer counts.
    const quint64 login = ++m_login;
    m_loggedIn = false;
    // The client may answer after this object is gone, so the callbacks hold a guarded pointer and
    // test it before reading any member.
    QPointer<LiveImSession> self(this);
    client->login(
        model->userID(), model->userSig(),
        [self, login] {
            if (self && !self->m_ended && login == self->m_login) {
                self->loginSucceeded();
            }
        },
        [self, login](int code, const QString&) {
            if (!self || self->m_ended || login != self->m_login || !self->w.isWindowLoaded()) {
                return;
            }
            // The box is opened without blocking and deletes itself on closing, so no one has to
            // keep the pointer.
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("提示"),
                                        QStringLiteral("im登录失败%1").arg(code), QMessageBox::NoButton,
                                        self->w.window());
            box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
            box->setWindowModality(Qt::WindowModal);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
}

void LiveImSession::loginSucceeded() {
    m_loggedIn = true;
    w.sendMessageToTeacher();
    ImClient::sharedInstance()->markConversationRead(
        ImConversationType::Peer, w.model()->ownerAccount(), [] { qDebug().noquote() << "标记已读成功"; },
        [](int, const QString&) { qDebug().noquote() << "标记已读失败"; });
    w.initChatVC();
    // A layout with the board, unless a layout change during the login has started it already.
    const qint64 type = w.state().type;
    // boardStarted is shared with LiveLayoutChange::startBoard; whichever comes first sets it, and
    // the other then leaves the board alone.
    if ((type == 2 || type == 3 || type == 4) && !w.state().boardStarted) {
        BoardSeam* board = w.boardView();
        board->setModel(w.model());
        board->setIsInitBoard(true);
        w.state().boardStarted = true;
    }
}

void LiveImSession::endListening() {
    if (!m_listening) {
        return;
    }
    // Clearing the flag makes a second call do nothing, as when the destructor runs after
    // endSession.
    m_listening = false;
    ImClient* client = ImClient::sharedInstance();
    client->removeMessageListener(this);
    client->removeSessionListener(this);
}

void LiveImSession::endSession(std::function<void()> loggedOut) {
    // The flag is set and the login number moved on before the client is called, so an answer
    // still under way, or one that comes during the logout, finds the session closed.
    m_ended = true;
    ++m_login;
    endListening();
    ImClient* client = ImClient::sharedInstance();
    client->quitGroup(
        w.model()->chatGroupId(), [] {}, [](int, const QString&) {});
    // Both callbacks capture only loggedOut and not this object, so the caller is told even if the
    // session has been destroyed meanwhile.
    client->logout(
        [loggedOut] {
            if (loggedOut) {
                loggedOut();
            }
        },
        [loggedOut](int, const QString&) {
            if (loggedOut) {
                loggedOut();
            }
        });
}

void LiveImSession::onNewMessage(const ImMessage& message) {
    if (m_ended) {
        return;
    }
    // The chat's unread badge comes first.
    if (JK_LiveChatWiring* chat = w.chat()) {
        chat->onRecvNewMessage(message);
    }
    const JK_LiveModelPtr& model = w.model();
    if (ClassroomSignalling::isTeacherCommand(message, model->ownerAccount())) {
        w.commands()->handle(message);
        // A teacher's command ends here and is never also read as a board zoom.
        return;
    }
    // The board's zoom steers the class: the teacher's only, one per message.
    if (ClassroomSignalling::isBoardZoomSource(message, model->ownerAccount(), model->grounpID())) {
        // Custom data that yields no scale leaves the board's zoom as it is.
        if (const std::optional<qint64> scale = ClassroomSignalling::zoomScale(message.customData)) {
            w.boardView()->setCurrentBoardScale(double(*scale));
        }
    }
}

void LiveImSession::onKickedOffline() {
    if (m_ended) {
        return;
    }
    EMRToast::Show(QStringLiteral("异地登录"));
    w.outClassActionByTeacher(false);
}

void LiveImSession::onForcedOffline() {
    if (m_ended) {
        return;
    }
    w.outClassActionByTeacher(false);
}
