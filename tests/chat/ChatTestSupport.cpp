#include "ChatTestSupport.h"

#include "chat/JK_ChatViewController.h"
#include "chat/JK_EmojiItem.h"
#include "chat/JK_SelectEmojiViewController.h"
#include "cloud/im/ImClient.h"
#include "fakes/FakeImClient.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

ChatSettings::ChatSettings() {
    // The variable is set for the whole process and stays set after this object is gone, so
    // construct it before anything reads the settings path.
    qputenv("DOLMESK_SETTINGS_FILE", m_dir.filePath(QStringLiteral("settings.ini")).toUtf8());
}

// Login and joins run one after another, each waiting up to 5 seconds for its callback to set a
// flag. Only that flag is watched, so a refusal also ends as a timeout and returns false. The
// client stays installed as the shared instance either way, so the caller must keep it alive.
bool startFakeSession(FakeImClient& im, const QString& user, const QStringList& groups) {
    ImClient::setSharedInstance(&im);
    im.initialise(1400000000, ImConfig{});
    bool loggedIn = false;
    im.login(user, QStringLiteral("sig"), [&loggedIn] { loggedIn = true; }, {});
    if (!QTest::qWaitFor([&loggedIn] { return loggedIn; }, 5000)) {
        return false;
    }
    for (const QString& group : groups) {
        bool joined = false;
        im.joinGroup(group, QString(), [&joined] { joined = true; }, {});
        if (!QTest::qWaitFor([&joined] { return joined; }, 5000)) {
            return false;
        }
    }
    // Comes after the joins so that setup traffic is not mixed with what the test records later.
    im.clearRecords();
    return true;
}

// Matching is case-sensitive and by prefix, so a bare call name counts that call whatever text
// follows it. An empty prefix counts every call.
int callCount(const FakeImClient& im, const QString& prefix) {
    int n = 0;
    for (const QString& call : im.calls()) {
        n += call.startsWith(prefix) ? 1 : 0;
    }
    return n;
}

JK_EmojiItem* emojiNamed(JK_SelectEmojiViewController* picker, const QString& faceName) {
    for (JK_EmojiItem* item : picker->items()) {
        if (item->emojiDic().value(QStringLiteral("face_name")) == faceName) {
            return item;
        }
    }
    return nullptr;
}

TConversationCellDataPtr conversationOf(const QString& group) {
    auto record = std::make_shared<TConversationCellData>();
    record->convId = group;
    record->title = QStringLiteral("聊天室");
    return record;
}

// The window and conversation are handed over before view() is first asked for here. Reparenting
// makes the window the view's owner, and setWidth repeats the 350 used in the geometry. Returns
// false if the window is not exposed in time.
bool showChat(QWidget& window, JK_ChatViewController& chat, const QString& group) {
    window.setWindowTitle(QStringLiteral("聊天"));
    window.resize(350, 517);
    chat.setWindow(&window);
    chat.setConversation(conversationOf(group));
    QWidget* view = chat.view();
    view->setParent(&window);
    view->setGeometry(0, 0, 350, 517);
    chat.setWidth(350);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

ImMessage chatText(const QString& group, const QString& sender, const QString& text, int minutesAgo) {
    ImMessage message = FakeImClient::groupTextMessage(group, sender, text);
    message.status = ImMessageStatus::Sent;
    // Backdates the message: 5 minutes ago becomes -300 seconds, and 0 means now.
    message.timestamp = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    return message;
}

ImMessage chatPicture(const QString& group, const QString& sender, const QString& url, int width,
                      int height) {
    ImMessage message = FakeImClient::groupImageMessage(group, sender, url, width, height);
    message.status = ImMessageStatus::Sent;
    return message;
}

PictureServer::PictureServer() {
    m_server.setHandler([](const LocalHttpServer::Request& request) {
        // /<rrggbb>-<width>x<height>.png
        const QString path = QString::fromLatin1(request.path);
        LocalHttpServer::Response response;
        if (path.endsWith(QLatin1String(".png"))) {
            // For "/ff0000-40x30.png", mid(1) drops the slash and chopped(4) the suffix, leaving
            // "ff0000" and "40x30". value() returns an empty string for a missing part instead of
            // asserting.
            const QStringList parts = path.mid(1).chopped(4).split(QLatin1Char('-'));
            const QStringList size = parts.value(1).split(QLatin1Char('x'));
            response.contentType = "image/png";
            response.body = png(QColor(QLatin1Char('#') + parts.value(0)),
                                QSize(size.value(0).toInt(), size.value(1).toInt()));
        } else {
            response.contentType = "text/plain";
            response.body = "these are notes, not a picture";
        }
        return response;
    });
}

bool PictureServer::listen() {
    if (!m_server.listen()) {
        return false;
    }
    // Built only after listening succeeds, because the port it is given is read from the running
    // server.
    m_service = std::make_unique<ServiceEnvironment>(std::nullopt, QStringLiteral("127.0.0.1"),
                                                     QString::number(m_server.port()));
    return true;
}

QString PictureServer::pictureUrl(const QColor& color, const QSize& size) const {
    // name() gives "#rrggbb"; the "#" is cut because it would start a URL fragment, and the
    // request handler puts it back.
    return QStringLiteral("%1/%2-%3x%4.png")
        .arg(m_server.baseUrl(), color.name().mid(1))
        .arg(size.width())
        .arg(size.height());
}

QByteArray PictureServer::png(const QColor& color, const QSize& size) {
    // A default-constructed QSize is -1 by -1, hence invalid, and yields an 8 by 8 picture.
    QImage image(size.isValid() ? size : QSize(8, 8), QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool PictureServer::writePng(const QString& path, const QColor& color, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

// Searches all descendants by object name, so hidden toasts count too. A null window gives an
// empty list.
QStringList toastTexts(QWidget* window) {
    QStringList texts;
    if (!window) {
        return texts;
    }
    for (QWidget* toast : window->findChildren<QWidget*>(QStringLiteral("EMRToast"))) {
        for (QLabel* label : toast->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                texts << label->text();
            }
        }
    }
    return texts;
}

// Call this before the action that opens the dialog, since a modal exec() blocks the caller while
// its nested event loop keeps this timer ticking. The timer stays armed until a modal file dialog
// is visible, answers that one, then removes itself. An empty path cancels the dialog.
void answerNextFileDialog(const QString& path) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        // Stopped before answering, so no further tick can answer again. Deletion is deferred
        // because this lambda is running from the timer's own signal.
        poll->stop();
        poll->deleteLater();
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            // As a student types it: the folder, then the name in the name field (selectFile leaves a
            // focused name field alone).
            const QFileInfo file(path);
            dialog->setDirectory(file.absolutePath());
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                name->setText(file.fileName());
            }
            // accept() is protected in QFileDialog but public in QDialog; being virtual, it still
            // runs the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    poll->start();
}

LiveHostWindow::LiveHostWindow(ImClient* client) : m_client(client) {
    setWindowTitle(QStringLiteral("课堂"));
    resize(1280, 720);
    messageBtn = new QPushButton(QStringLiteral("聊天"), this);
    messageBtn->setAccessibleName(QStringLiteral("聊天"));
    messageBtn->setGeometry(1000, 0, 60, 25);
    messageCountLabel = new QLabel(QStringLiteral("(0)"), this);
    messageCountLabel->setGeometry(1062, 0, 40, 25);
    redPointView = new QWidget(this);
    // Overlaps the button's right edge and, being created later, is stacked above it.
    redPointView->setGeometry(1052, 2, 6, 6);
    redPointView->hide();
    backView = new QWidget(this);
    backgroundImageView = new QWidget(backView);
    stage = new QWidget(backgroundImageView);
    QObject::connect(messageBtn, &QPushButton::clicked, &wiring, &JK_LiveChatWiring::messageClick);
    wiring.setWindow(this);
    wiring.setBackView(backView);
    wiring.setBackgroundImageView(backgroundImageView);
    wiring.setTRTCCustomView(stage);
    wiring.setMessageBtn(messageBtn);
    wiring.setMessageCountLabel(messageCountLabel);
    wiring.setRedPointView(redPointView);
    // Runs after the wiring has its widgets, because it also passes the window sizes to the
    // wiring.
    layoutContent();
    if (m_client) {
        m_client->addMessageListener(this);
    }
}

// Unregisters so the client holds no pointer to a destroyed window; a non-null client must
// therefore outlive it.
LiveHostWindow::~LiveHostWindow() {
    if (m_client) {
        m_client->removeMessageListener(this);
    }
}

bool LiveHostWindow::isWidthMax() const {
    // 1024x768 gives 1.33 and is true; 1280x720 gives about 1.778 and is false.
    return double(width()) / double(height()) <= 1.77;
}

void LiveHostWindow::layoutContent(int stageHeight) {
    backView->setGeometry(0, 25, width(), height() - 25);
    const int h = backView->height();
    const int w = backView->width();
    // Wide windows get content at a 1280:695 ratio, centred. At 1600x720, h is 695 and the content
    // 1280 wide, leaving 160 on each side. Otherwise it fills the width.
    const int contentWidth = isWidthMax() ? w : qRound(h * 1280.0 / 695.0);
    backgroundImageView->setGeometry((w - contentWidth) / 2, 0, contentWidth, h);
    stage->setGeometry(0, 0, contentWidth, stageHeight);
    wiring.setWindowWidth(width());
    wiring.setWindowHeight(height());
    wiring.setIsWidthMax(isWidthMax());
}
