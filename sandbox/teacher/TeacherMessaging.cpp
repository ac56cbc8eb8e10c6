/*
 * Every send is counted until its result arrives, and leave() uses that count to hold back
 * quitting the groups and logging out until the last result is in. Login comes first, and the chat
 * group is joined from its success callback. Incoming messages take the other direction: they are
 * sorted by group and element type, and become console lines. Callbacks that touch this object
 * check a QPointer first, because the client may answer after it is gone.
 */
#include "TeacherMessaging.h"

#include "StudentMessageReader.h"
#include "TeacherConsole.h"

#include "cloud/im/ImClient.h"
#include "cloud/im/ImCode.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <memory>

TeacherMessaging::TeacherMessaging(ImClient* client, TeacherClassroom classroom, QString password,
                                   TeacherConsole* console, QObject* parent)
    : QObject(parent), m_client(client), m_classroom(std::move(classroom)), m_password(std::move(password)),
      m_console(console) {
    m_client->addMessageListener(this);
    m_client->addSessionListener(this);
}

TeacherMessaging::~TeacherMessaging() {
    // The client is held by QPointer, so one destroyed earlier is simply skipped here.
    if (m_client) {
        m_client->removeMessageListener(this);
        m_client->removeSessionListener(this);
    }
}

// The result comes through done after the join, or after a failed login. Joining is attempted only
// once the login has succeeded.
void TeacherMessaging::start(Done done) {
    m_client->initialise(m_classroom.appId, ImConfig{});
    const QPointer<TeacherMessaging> self(this);
    m_client->login(
        m_classroom.ownerAccount, m_password,
        [this, self, done] {
            // With the object gone there is no group id left to read, so the chain stops here and
            // done is not called.
            if (!self) {
                return;
            }
            m_client->joinGroup(
                m_classroom.chatGroupId, QString(), [done] { done(true); },
                [this, self, done](int code, const QString& description) {
                    // Being a member already, for instance from an earlier session, counts as
                    // joined: no error line, and done gets true.
                    if (self && code != int(ImCode::AlreadyGroupMember)) {
                        m_console->error(QStringLiteral("chat"), QStringLiteral("joining %1 failed: %2 %3")
                                                                     .arg(m_classroom.chatGroupId)
                                                                     .arg(code)
                                                                     .arg(description));
                    }
                    done(code == int(ImCode::AlreadyGroupMember));
                });
        },
        [this, self, done](int code, const QString& description) {
            if (self) {
                m_console->error(QStringLiteral("im"), QStringLiteral("login of %1 failed: %2 %3")
                                                           .arg(m_classroom.ownerAccount)
                                                           .arg(code)
                                                           .arg(description));
            }
            done(false);
        });
}

void TeacherMessaging::sendStarted() {
    ++m_sending;
}

// With two sends open and a leave waiting, the first result takes the count from 2 to 1 and
// nothing happens; the second takes it to 0 and runs the leave. Each sendStarted() therefore needs
// exactly one sendEnded(), on success and on failure alike.
void TeacherMessaging::sendEnded() {
    if (--m_sending == 0) {
        // Emptied before the call, so the stored leave runs once even if it leads to further
        // sends.
        if (auto next = std::exchange(m_afterSends, nullptr)) {
            next();
        }
    }
}

// With no send open, the quitting starts within this call; otherwise the last sendEnded() starts
// it.
void TeacherMessaging::leave(const std::function<void()>& done) {
    if (m_sending > 0) {
        m_afterSends = [this, done] { quitAndLogout(done); };
        return;
    }
    quitAndLogout(done);
}

void TeacherMessaging::quitAndLogout(const std::function<void()>& done) {
    // Without a client or a session there is nothing to quit, and done runs at once, before this
    // call returns.
    if (!m_client || m_client->loginStatus() == ImLoginStatus::LoggedOut) {
        done();
        return;
    }
    // Quitting the groups and logging out run one after the other; a failure does not stop the next.
    auto logout = [client = m_client, done] {
        if (!client) {
            done();
            return;
        }
        client->logout([done] { done(); }, [done](int, const QString&) { done(); });
    };
    // The steps are built last to first, each holding the next: board group, chat group, logout,
    // done. They capture the client and the group id instead of this object, so the chain can
    // finish after it is destroyed. If the client disappears on the way, the remaining steps fall
    // through to done.
    auto quitChat = [client = m_client, group = m_classroom.chatGroupId, logout] {
        if (!client) {
            logout();
            return;
        }
        client->quitGroup(group, logout, [logout](int, const QString&) { logout(); });
    };
    m_client->quitGroup(m_classroom.boardGroupId, quitChat, [quitChat](int, const QString&) { quitChat(); });
}

void TeacherMessaging::sendCommand(const QString& student, const QJsonObject& payload,
                                   const QString& origin) {
    // The student gets the indented form; the compact one keeps the console entry on a single
    // line.
    const QByteArray data = QJsonDocument(payload).toJson(QJsonDocument::Indented);
    const QString compact = QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    const QPointer<TeacherMessaging> self(this);
    // Counted before the client is called, so that a result delivered during the call finds the
    // count raised and does not take it below zero.
    sendStarted();
    m_client->sendPeerCustomMessage(
        data, student,
        [this, self, student, compact] {
            if (self) {
                m_console->line(QStringLiteral("SENT %1 %2").arg(student, compact));
                sendEnded();
            }
        },
        [this, self, student, compact, origin](int code, const QString& description) {
            if (self) {
                m_console->error(origin, QStringLiteral("%1 did not reach %2: %3 %4")
                                             .arg(compact, student)
                                             .arg(code)
                                             .arg(description));
                sendEnded();
            }
        });
}

void TeacherMessaging::say(const QString& text, const QString& origin) {
    const QPointer<TeacherMessaging> self(this);
    sendStarted();
    m_client->sendGroupTextMessage(
        text, m_classroom.chatGroupId, ImPriority::Default,
        [this, self, text] {
            if (self) {
                m_console->line(QStringLiteral("SAID %1").arg(text));
                sendEnded();
            }
        },
        [this, self, origin](int code, const QString& description) {
            if (self) {
                m_console->error(
                    origin, QStringLiteral("the chat line was not sent: %1 %2").arg(code).arg(description));
                sendEnded();
            }
        });
}

// A small picture of a blackboard with the time on it, new for every send.
QString TeacherMessaging::makePicture() {
    // Without a temporary directory there is nowhere to write, and the empty path tells
    // sendPicture() so.
    if (!m_pictures.isValid()) {
        return QString();
    }
    QImage image(480, 270, QImage::Format_RGB32);
    image.fill(QColor(0x2F, 0x4F, 0x3F));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(36);
    painter.setFont(font);
    // The margins leave 440 by 160 pixels for the name, from y = 20 to 179. The time below gets
    // 440 by 70, starting at y = 180, so the two areas do not overlap.
    painter.drawText(image.rect().adjusted(20, 20, -20, -90), Qt::AlignCenter | Qt::TextWordWrap,
                     m_classroom.lessonName.isEmpty() ? m_classroom.className : m_classroom.lessonName);
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(20, 180, -20, -20), Qt::AlignCenter,
                     QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")));
    painter.end();
    // The counter gives each picture its own file, so a new one does not overwrite another that is
    // still being sent.
    const QString path =
        QDir(m_pictures.path()).filePath(QStringLiteral("picture-%1.png").arg(++m_pictureCount));
    return image.save(path, "PNG") ? path : QString();
}

void TeacherMessaging::sendPicture(const QString& origin) {
    const QString path = makePicture();
    // A picture that could not be drawn or saved and a message the client could not create end in
    // the same error. Both return before sendStarted(), so the count stays balanced.
    const std::optional<ImMessage> message =
        path.isEmpty() ? std::nullopt : m_client->createImageMessage(path);
    if (!message) {
        m_console->error(origin, QStringLiteral("no picture could be made"));
        return;
    }
    const QPointer<TeacherMessaging> self(this);
    sendStarted();
    m_client->sendMessage(
        *message, QString(), m_classroom.chatGroupId, ImPriority::Default, false, [](int) {},
        [this, self, path] {
            if (self) {
                // The file stays until the result is known, as the client may still be reading it.
                // If this object goes first, the temporary directory removes the file with itself.
                QFile::remove(path);
                m_console->line(QStringLiteral("SHOWED picture"));
                sendEnded();
            }
        },
        [this, self, path, origin](int code, const QString& description) {
            if (self) {
                QFile::remove(path);
                m_console->error(
                    origin, QStringLiteral("the picture was not sent: %1 %2").arg(code).arg(description));
                sendEnded();
            }
        });
}

void TeacherMessaging::onNewMessage(const ImMessage& message) {
    if (message.isGroupMessage()) {
        if (message.groupId != m_classroom.chatGroupId) {
            return; // the board's operations, and other groups
        }
        if (message.elementType == ImElementType::Text) {
            m_console->line(QStringLiteral("CHAT %1 %2").arg(message.sender, message.text));
        } else if (message.elementType == ImElementType::Image) {
            // A picture without an original still gets its line, with nothing after the mark.
            const ImImage* image = message.image(ImImage::Kind::Original);
            m_console->line(
                QStringLiteral("CHAT %1 [picture] %2").arg(message.sender, image ? image->url : QString()));
        }
        return;
    }
    if (message.elementType != ImElementType::Custom) {
        return;
    }
    // A custom message from anyone is printed, but heardFrom() is limited to students of the
    // class.
    m_console->line(StudentMessageReader::lineFor(message.peerId, message.customData));
    if (m_classroom.hasStudent(message.peerId)) {
        Q_EMIT heardFrom(message.peerId);
    }
}

void TeacherMessaging::onKickedOffline() {
    m_console->error(QStringLiteral("im"),
                     QStringLiteral("%1 signed in elsewhere").arg(m_classroom.ownerAccount));
    Q_EMIT sessionEnded();
}

void TeacherMessaging::onForcedOffline() {
    m_console->error(QStringLiteral("im"), QStringLiteral("the server ended the session"));
    Q_EMIT sessionEnded();
}

// Unlike the two endings above, this does not emit sessionEnded(): the session may come back,
// which onReconnected() then reports.
void TeacherMessaging::onConnectionLost(int code, const QString& description) {
    m_console->error(QStringLiteral("im"),
                     QStringLiteral("connection lost (%1 %2); trying again").arg(code).arg(description));
}

void TeacherMessaging::onReconnected() {
    m_console->line(QStringLiteral("IM BACK"));
}
