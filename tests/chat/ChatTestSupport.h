#pragma once

#include "chat/JK_LiveChatWiring.h"
#include "chat/TConversationCellData.h"
#include "cloud/im/ImMessage.h"
#include "cloud/im/ImMessageListener.h"
#include "support/LocalHttpServer.h"
#include "support/ServiceEnvironment.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

class ImClient;
class FakeImClient;
class JK_ChatViewController;
class JK_EmojiItem;
class JK_SelectEmojiViewController;

// A settings file of the test's own, so that "ownerAccount" and the like do not meet other tests'.
class ChatSettings {
public:
    ChatSettings();
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The fake messaging client installed as the class's client, logged in as `user` and in `groups`.
bool startFakeSession(FakeImClient& im, const QString& user, const QStringList& groups);

// How many calls of the fake client began with `prefix` ("joinGroup:g1", "loadGroupHistory", ...).
int callCount(const FakeImClient& im, const QString& prefix);

// The picker's emoji named `faceName` ("[微笑]"); null when it offers none of that name.
JK_EmojiItem* emojiNamed(JK_SelectEmojiViewController* picker, const QString& faceName);

// The conversation record of a group, as the live window hands it to the chat.
TConversationCellDataPtr conversationOf(const QString& group);

// Puts the chat view of `group` into `window` (350 x 517, titled "聊天") and shows it; true once the
// window is exposed.
bool showChat(QWidget& window, JK_ChatViewController& chat, const QString& group);

// A group message of the history (status Sent) or arriving now.
ImMessage chatText(const QString& group, const QString& sender, const QString& text, int minutesAgo = 0);
ImMessage chatPicture(const QString& group, const QString& sender, const QString& url, int width, int height);

// Pictures served over loopback http: /<name>.png in the colour and size asked for, anything else
// as text that is no picture.
class PictureServer {
public:
    PictureServer();
    // Listens, and stands as the messaging server's file sharing (where the chat's pictures come
    // from) while it lives.
    bool listen();
    QString pictureUrl(const QColor& color, const QSize& size = QSize(320, 200)) const;
    QString notPictureUrl() const { return m_server.baseUrl() + QStringLiteral("/notes.txt"); }
    static QByteArray png(const QColor& color, const QSize& size);
    static bool writePng(const QString& path, const QColor& color, const QSize& size = QSize(64, 48));

private:
    LocalHttpServer m_server;
    std::unique_ptr<ServiceEnvironment> m_service;
};

// The texts of the toasts a window shows now.
QStringList toastTexts(QWidget* window);

// Answers the next file dialog that runs modally: chooses `path` (an empty path cancels it).
void answerNextFileDialog(const QString& path);

// A stand-in for the live-class window: a 25-pixel top bar with the chat button, its unread label
// and red dot; below it the class area (backView) with the content area (backgroundImageView),
// which holds the stage at its top. It owns the chat wiring and forwards every new message of the
// client to it, as the live window does.
class LiveHostWindow : public QWidget, public ImMessageListener {
    Q_OBJECT
public:
    explicit LiveHostWindow(ImClient* client);
    ~LiveHostWindow() override;

    // Lays the content out for the window's size: letterboxed 1280:695 (margins at the sides when
    // the window is wider), the stage `stageHeight` high across the top of the content.
    void layoutContent(int stageHeight = 300);
    bool isWidthMax() const;

    JK_LiveChatWiring wiring;
    QWidget* backView = nullptr;
    QWidget* backgroundImageView = nullptr;
    QWidget* stage = nullptr;
    QPushButton* messageBtn = nullptr;
    QLabel* messageCountLabel = nullptr;
    QWidget* redPointView = nullptr;

private:
    void onNewMessage(const ImMessage& message) override { wiring.onRecvNewMessage(message); }
    ImClient* m_client = nullptr;
};
