// The class chat's reader: message stanzas of the chat group (items separated by "--" lines) read
// by the messaging layer's codec, built into the chat's message models, sized for the chat's width
// and shown in its list, which is then drawn. Pictures and avatars are never fetched here: every
// request goes to a closed port on loopback.
#include "FuzzInput.h"
#include "chat/JK_ChatViewController.h"
#include "chat/TConversationCellData.h"
#include "cloud/im/ImMessage.h"
#include "cloud/im/StropheXml.h"
#include "cloud/im/XmppMessageCodec.h"

#include <QCoreApplication>
#include <QImage>
#include <QNetworkProxy>
#include <QWidget>
#include <strophe.h>

namespace {

constexpr int kMaxMessages = 300;
const QString kGroup = QStringLiteral("chat_8801");

std::optional<ImMessage> messageOf(xmpp_ctx_t* context, const QByteArray& text, int index) {
    if (text.contains('\0')) {
        return std::nullopt;
    }
    xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(context, text.constData());
    if (!stanza) {
        return std::nullopt;
    }
    const XmlElement element = StropheXml::toElement(stanza);
    xmpp_stanza_release(stanza);
    ImMessage message;
    QString reason;
    if (element.isNull() || !XmppMessageCodec::decodeContent(element, message, &reason)) {
        return std::nullopt;
    }
    message.groupId = kGroup;
    message.sender = QStringLiteral("1002%1").arg(index % 3);
    message.senderNickname = message.sender;
    message.senderFaceUrl = element.attribute(QStringLiteral("face"));
    message.isSelf = index % 3 == 0;
    message.status = ImMessageStatus::Sent;
    return message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(true);
    static xmpp_ctx_t* context = [] {
        xmpp_initialize();
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
        return xmpp_ctx_new(nullptr, nullptr);
    }();
    JK_ChatViewController chat;
    QWidget* view = chat.view();
    auto conversation = std::make_shared<TConversationCellData>();
    conversation->convId = kGroup;
    chat.setConversation(conversation);
    view->resize(300, 400);
    chat.setWidth(300);
    int index = 0;
    for (const QByteArray& item : FuzzInput::items(data, size, kMaxMessages)) {
        if (const std::optional<ImMessage> message = messageOf(context, item, index++)) {
            chat.onRecvNewMessage(*message);
        }
    }
    chat.setWidth(260);
    QImage image(300, 400, QImage::Format_ARGB32_Premultiplied);
    view->render(&image);
    QCoreApplication::processEvents();
    return 0;
}
