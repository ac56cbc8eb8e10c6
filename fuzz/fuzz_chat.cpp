// The class chat's reader: message stanzas of the chat group (items separated by "--" lines) read
// by the messaging layer's codec, built into the chat's message models, sized for the chat's width
// and shown in its list, which is then drawn. Pictures and avatars are never fetched here: every
// request goes to a closed port on loopback.
#include "FuzzInput.h"
#include "FuzzXmpp.h"
#include "chat/JK_ChatViewController.h"
#include "chat/TConversationCellData.h"
#include "cloud/im/ImMessage.h"
#include "cloud/im/XmppMessageCodec.h"

#include <QCoreApplication>
#include <QImage>
#include <QNetworkProxy>
#include <QWidget>

namespace {

constexpr int kMaxMessages = 300;
const QString kGroup = QStringLiteral("chat_8801");

std::optional<ImMessage> messageOf(const QByteArray& text, int index) {
    const std::optional<XmlElement> element = FuzzXmpp::stanza(text);
    if (!element) {
        return std::nullopt;
    }
    ImMessage message;
    QString reason;
    if (!XmppMessageCodec::decodeContent(*element, message, &reason)) {
        return std::nullopt;
    }
    message.groupId = kGroup;
    message.sender = QStringLiteral("1002%1").arg(index % 3);
    message.senderNickname = message.sender;
    message.senderFaceUrl = element->attribute(QStringLiteral("face"));
    message.isSelf = index % 3 == 0;
    message.status = ImMessageStatus::Sent;
    return message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(true);
    static const bool offline = [] {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
        return true;
    }();
    Q_UNUSED(offline)
    JK_ChatViewController chat;
    QWidget* view = chat.view();
    auto conversation = std::make_shared<TConversationCellData>();
    conversation->convId = kGroup;
    chat.setConversation(conversation);
    view->resize(300, 400);
    chat.setWidth(300);
    int index = 0;
    for (const QByteArray& item : FuzzInput::items(data, size, kMaxMessages)) {
        if (const std::optional<ImMessage> message = messageOf(item, index++)) {
            chat.onRecvNewMessage(*message);
        }
    }
    chat.setWidth(260);
    QImage image(300, 400, QImage::Format_ARGB32_Premultiplied);
    view->render(&image);
    QCoreApplication::processEvents();
    return 0;
}
