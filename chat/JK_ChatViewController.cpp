/*
 * Runs a group chat: it turns messages of the instant-messaging client into sized models, keeps
 * them oldest first in one array and lets the table draw them from there. History replaces the
 * array, while received messages and texts that were sent are appended; a picture that was sent
 * comes in through a fresh history load. A model must be sized before the table reloads, because
 * the row heights are read from it. Answers from the client can come after the controller is gone,
 * so their callbacks hold it through a QPointer. The conversation decides whether the input side
 * sends or offers to join again.
 */
#include "chat/JK_ChatViewController.h"

#include "chat/JK_ChatPictureFile.h"
#include "chat/JK_ChatTableView.h"
#include "chat/JK_EmojiList.h"
#include "chat/JK_EmojiPopover.h"
#include "chat/JK_EmojiText.h"
#include "chat/JK_MyMessageCell.h"
#include "chat/JK_ReceiverMessageCell.h"
#include "chat/JK_SelectEmojiViewController.h"
#include "cloud/im/ImClient.h"
#include "cloud/im/ImCode.h"
#include "cloud/im/ImErrorTable.h"
#include "cloud/im/ImMessage.h"
#include "cloud/im/XmppUpload.h"
#include "core/BaseView.h"
#include "core/CompletionPopups.h"
#include "core/EMRToast.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/Singleton.h"
#include "core/WidgetFactory.h"
#include "core/WindowKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/PicturesFolder.h"

#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {
// Registration in viewDidLoad and the request in cellForRow must use the same identifiers, since
// an unregistered one yields no cell.
const QString kMyCell = QStringLiteral("JK_MyMessageCell");
const QString kReceiverCell = QStringLiteral("JK_ReceiverMessageCell");
const QString kNoGroup = QStringLiteral("未加入聊天室");

} // namespace

JK_ChatViewController::JK_ChatViewController(QObject* parent) : QObject(parent) {
}

JK_ChatViewController::~JK_ChatViewController() {
    // The pointer is set only after a successful registration and turns null by itself if the
    // client is destroyed first, so the listener is removed only from a client that still exists.
    if (m_listeningTo) {
        m_listeningTo->removeMessageListener(this);
    }
    // The view goes with its controller, also from a window or view that hosts it.
    delete m_popover.data();
    // The view may already have been deleted by a parent widget, in which case the QPointer is
    // null. The filter goes first, so that tearing down the view calls no eventFilter on a
    // controller that is itself being destroyed.
    if (m_view) {
        m_view->removeEventFilter(this);
        delete m_view.data();
    }
}

QWidget* JK_ChatViewController::view() {
    if (!m_view) {
        // The pointer is stored before viewDidLoad runs, because that method and the helpers it
        // calls, such as setIsHidden and layoutView, work on m_view.
        m_view = new QWidget;
        m_view->setObjectName(QStringLiteral("JK_ChatViewController"));
        viewDidLoad();
    }
    return m_view;
}

void JK_ChatViewController::viewDidLoad() {
    QWidget* v = m_view;
    v->setAccessibleName(QStringLiteral("聊天室"));
    v->setAutoFillBackground(true);
    QPalette palette = v->palette();
    palette.setColor(QPalette::Window, Qt::white);
    v->setPalette(palette);

    m_tableView = new JK_ChatTableView(v);
    m_tableView->setAccessibleName(QStringLiteral("聊天消息"));
    QPalette tablePalette = m_tableView->viewport()->palette();
    tablePalette.setColor(QPalette::Base, NSColor::colorWithHexString(QStringLiteral("#F2F7F7")));
    m_tableView->viewport()->setPalette(tablePalette);
    m_tableView->viewport()->setAutoFillBackground(true);

    m_inputBar = new QWidget(v);
    m_inputBar->setObjectName(QStringLiteral("inputBar"));
    m_emojiBtn = WidgetFactory::imageButton(m_inputBar, QStringLiteral("表情按钮"), QStringLiteral("表情"));
    m_emojiBtn->setIconSize(QSize(22, 22));
    connect(m_emojiBtn, &QPushButton::clicked, this, &JK_ChatViewController::selectEmojiClick);
    m_picBtn = WidgetFactory::imageButton(m_inputBar, QStringLiteral("图片按钮"), QStringLiteral("图片"));
    m_picBtn->setIconSize(QSize(22, 22));
    connect(m_picBtn, &QPushButton::clicked, this, &JK_ChatViewController::selectPicClick);
    m_fieldBox = WidgetFactory::fieldBox(m_inputBar, 4);
    m_msgTextFeild = WidgetFactory::textField(m_fieldBox, QStringLiteral("输入消息"), 13);
    // textEdited reports typing but not setText, so adding an emoji token or putting back an
    // unsent text does not come through here.
    connect(m_msgTextFeild, &QLineEdit::textEdited, this, &JK_ChatViewController::controlTextDidChange);
    m_sendMessageBtn = new QPushButton(QStringLiteral("发送"), m_inputBar);
    m_sendMessageBtn->setCursor(Qt::PointingHandCursor);
    m_sendMessageBtn->setAccessibleName(QStringLiteral("发送"));
    NSButton::setTitleColor(m_sendMessageBtn, Qt::white,
                            NSColor::colorWithHexString(QStringLiteral("#4DC975")), QStringLiteral("发送"), 2,
                            13);
    NSButton::setBackGroundColor(m_sendMessageBtn, NSColor::colorWithHexString(QStringLiteral("#4DC975")), 2);
    connect(m_sendMessageBtn, &QPushButton::clicked, this, &JK_ChatViewController::sendBtnClick);
    // Both setters may have been called before the view existed, when they could only store their
    // values. These two calls apply the stored state to the new controls.
    setIsHidden(m_isHidden);
    updateInputState();

    if (!m_listeningTo) {
        ImClient* client = ImClient::sharedInstance();
        if (client->addMessageListener(this)) {
            m_listeningTo = client;
        }
    }
    // The table has no data source yet, so the reload inside this call finds no rows. Setting the
    // callbacks below does not reload either: the table first asks for rows at the next
    // reloadData, from showHistory, appendModel or setWidth.
    loadMessage();
    m_tableView->registerCell(kMyCell, [] { return new JK_MyMessageCell; });
    m_tableView->registerCell(kReceiverCell, [] { return new JK_ReceiverMessageCell; });
    m_tableView->numberOfRows = [this] { return int(m_historyMessageArray.size()); };
    // The model is used without a null check. That holds because the table asks for heights only
    // within reloadData, for rows below the count it has just read from the same array.
    m_tableView->heightOfRow = [this](int row) { return m_historyMessageArray.value(row)->cellHeight(); };
    m_tableView->viewForRow = [this](int row) { return cellForRow(row); };
    NotificationCenter::defaultCenter()->addObserver(
        this, QStringLiteral("openWindow"),
        [this](const Notification&) { QTimer::singleShot(200, this, &JK_ChatViewController::openWindow); });
    v->installEventFilter(this);
    layoutView();
}

bool JK_ChatViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::Resize) {
        layoutView();
    }
    // The resize is only observed, not consumed: the base class returns false, so the view still
    // handles the event itself.
    return QObject::eventFilter(watched, event);
}

// Places everything by hand from the view's size. At 400 by 300 the table gets the upper 250
// pixels, the send button starts at 328 and the field box runs from 66 to 322, which leaves a gap
// of 6. The qMax calls keep sizes from going negative in a view that is smaller than its fixed
// parts.
void JK_ChatViewController::layoutView() {
    if (!m_view) {
        return;
    }
    const int w = m_view->width();
    const int h = m_view->height();
    m_tableView->setGeometry(0, 0, w, qMax(0, h - kInputHeight));
    m_inputBar->setGeometry(0, qMax(0, h - kInputHeight), w, kInputHeight);
    // The 30 pixel controls start at 10 in the 50 pixel bar. The 24 pixel icon buttons start 3
    // lower, at 13, so they share the same centre line.
    const int y = (kInputHeight - 30) / 2;
    m_emojiBtn->setGeometry(8, y + 3, 24, 24);
    m_picBtn->setGeometry(36, y + 3, 24, 24);
    const int sendWidth = 64;
    m_sendMessageBtn->setGeometry(w - 8 - sendWidth, y, sendWidth, 30);
    const int fieldLeft = 66;
    m_fieldBox->setGeometry(fieldLeft, y, qMax(0, w - 8 - sendWidth - 6 - fieldLeft), 30);
    m_msgTextFeild->setGeometry(6, 1, qMax(0, m_fieldBox->width() - 12), 28);
}

// Changes the group and the input controls only. The messages already listed stay until
// loadMessage is called, so a caller that switches groups has to call it afterwards.
void JK_ChatViewController::setConversation(const TConversationCellDataPtr& conversation) {
    m_conversation = conversation;
    updateInputState();
}

bool JK_ChatViewController::hasGroup() const {
    return m_conversation && !m_conversation->convId.isEmpty();
}

QString JK_ChatViewController::groupId() const {
    return hasGroup() ? m_conversation->convId : QString();
}

// Runs again from viewDidLoad, so returning early before the controls exist loses nothing. Without
// a group the picture button is disabled, but the send button stays enabled because pressing it is
// the way to join again.
void JK_ChatViewController::updateInputState() {
    if (!m_sendMessageBtn) {
        return;
    }
    // Without the chat group nothing can be sent or loaded: the send button offers to join again.
    const QString title = hasGroup() ? QStringLiteral("发送") : QStringLiteral("重新加入");
    m_sendMessageBtn->setText(title);
    m_sendMessageBtn->setAccessibleName(title);
    m_sendMessageBtn->setToolTip(hasGroup() ? QString() : kNoGroup);
    m_sendMessageBtn->setAccessibleDescription(hasGroup() ? QString() : kNoGroup);
    m_msgTextFeild->setPlaceholderText(hasGroup() ? QStringLiteral("输入消息") : kNoGroup);
    m_picBtn->setEnabled(hasGroup());
    m_picBtn->setToolTip(hasGroup() ? QStringLiteral("图片") : kNoGroup);
}

void JK_ChatViewController::setWidth(double width) {
    m_width = width;
    // Cell heights depend on the width, so each model is sized anew before the reload reads its
    // height.
    for (const JK_MessageModelPtr& model : std::as_const(m_historyMessageArray)) {
        resetModel(*model);
    }
    if (m_tableView) {
        m_tableView->reloadData();
        m_tableView->scrollToEndOfDocument();
    }
}

void JK_ChatViewController::setIsHidden(bool hidden) {
    m_isHidden = hidden;
    // The view's own key, wherever it is shown (in the floating chat window or in the class window):
    // Return that the input line or a control of the view lets pass presses the send button.
    if (m_view && m_sendMessageBtn) {
        WindowKeys::setDefaultButton(m_view, hidden ? nullptr : m_sendMessageBtn);
    }
}

void JK_ChatViewController::loadMessage() {
    m_historyMessageArray.clear();
    // The number goes up even when there is no group to load, so an answer still under way for the
    // former group is dropped. If request 1 is open when request 2 starts, the answer to 1 no
    // longer matches and the list waits for 2.
    const quint64 generation = ++m_historyGeneration;
    if (m_tableView) {
        m_tableView->reloadData();
    }
    if (!hasGroup()) {
        return; // no group, no history
    }
    QPointer<JK_ChatViewController> self(this);
    ImClient::sharedInstance()->loadGroupHistory(
        groupId(), kHistoryCount,
        [self, generation](const QList<ImMessage>& newestFirst) {
            // Only the answer to the latest request counts.
            if (self && self->m_historyGeneration == generation) {
                self->showHistory(newestFirst);
            }
        },
        [](int, const QString&) {});
}

void JK_ChatViewController::showHistory(const QList<ImMessage>& newestFirst) {
    // Cleared a second time because messages may have been appended since the request. They would
    // otherwise stand in the list twice if the answer holds them too.
    m_historyMessageArray.clear();
    const QString group = groupId();
    // The answer starts with the newest message, so it is walked backwards to put the newest at
    // the end of the array, which is the bottom of the table.
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        const ImMessage& message = *it;
        // The group is compared with the conversation at the time of the answer, since
        // setConversation can change it without starting a new request. Messages not marked as
        // sent and kinds other than text and image are left out.
        if (message.status != ImMessageStatus::Sent || message.groupId != group ||
            (message.elementType != ImElementType::Text && message.elementType != ImElementType::Image)) {
            continue;
        }
        JK_MessageModelPtr model = messageModel(message, true);
        resetModel(*model);
        m_historyMessageArray.append(model);
    }
    if (m_tableView) {
        m_tableView->reloadData();
        m_tableView->scrollToEndOfDocument();
    }
}

void JK_ChatViewController::onRecvNewMessage(const ImMessage& message) {
    if (message.elementType != ImElementType::Text && message.elementType != ImElementType::Image) {
        return;
    }
    // Only the class's chat group: other groups (the board's) and one-to-one messages stay out.
    if (!hasGroup() || message.groupId != groupId()) {
        return;
    }
    JK_MessageModelPtr model = messageModel(message, false);
    resetModel(*model);
    appendModel(model);
}

void JK_ChatViewController::appendModel(const JK_MessageModelPtr& model) {
    m_historyMessageArray.append(model);
    // The list keeps what the messaging store keeps; the oldest messages go first.
    if (m_historyMessageArray.size() > kMaxMessages) {
        // Removing from the front shifts the row of each remaining message. The table keeps its
        // cells by row number, so the full reload below is needed rather than adding a single row.
        m_historyMessageArray.remove(0, m_historyMessageArray.size() - kMaxMessages);
    }
    if (m_tableView) {
        m_tableView->reloadData();
        m_tableView->scrollToEndOfDocument();
    }
}

JK_MessageModelPtr JK_ChatViewController::messageModel(const ImMessage& message, bool fromHistory) const {
    auto model = std::make_shared<JK_MessageModel>();
    model->timestamp = message.timestamp;
    model->sender = message.sender;
    model->isSelf = message.isSelf;
    std::shared_ptr<JKHomeCourseStudentListModel> member;
    // A message without a sender matches nobody, even if a roster entry has an empty id. The first
    // entry with the sender's id wins.
    for (const auto& entry : m_studentListArray) {
        if (entry && !message.sender.isEmpty() && entry->studentID() == message.sender) {
            member = entry;
            break;
        }
    }
    // The name is chosen in order: the fixed word for the user's own messages, then the roster
    // name, then the nickname, and last the bare sender id. A member with an empty roster name
    // falls through to the nickname.
    if (message.isSelf) {
        model->name = QStringLiteral("我");
    } else if (member && !member->name().isEmpty()) {
        model->name = member->name();
    } else {
        model->name = message.senderNickname.isEmpty() ? message.sender : message.senderNickname;
    }
    model->headerUrl = message.senderFaceUrl;
    if (member && (fromHistory || model->headerUrl.isEmpty())) {
        model->headerUrl = member->headPic();
    }
    model->elementType = qint64(message.elementType);
    if (message.elementType == ImElementType::Text) {
        model->text = message.text;
    } else if (const ImImage* image = message.image(ImImage::Kind::Thumbnail)) {
        // The third size (the thumbnail) when the message has three, else the one it has; a click
        // opens the large size.
        const ImImage& shown = message.images.size() > 2 ? message.images.at(2) : *image;
        model->imageUrl = shown.url;
        model->largeImageUrl = message.image(ImImage::Kind::Large)->url;
        model->picWidth = shown.width;
        model->picHeight = shown.height;
    }
    return model;
}

// The width is 0 until setWidth is called; models sized before that are sized again there.
void JK_ChatViewController::resetModel(JK_MessageModel& model) {
    m_sizer.size(model, m_width);
}

QWidget* JK_ChatViewController::cellForRow(int row) {
    const JK_MessageModelPtr model = m_historyMessageArray.value(row);
    if (!model) {
        return nullptr;
    }
    // The cast relies on viewDidLoad, which registers both identifiers with message cells before
    // it sets viewForRow. A cell taken from the pool still has its former message and click
    // action, so both are set on each call.
    auto* cell = static_cast<JK_MessageCell*>(
        m_tableView->makeViewWithIdentifier(model->isSelf ? kMyCell : kReceiverCell));
    cell->setMessage(model);
    QPointer<JK_ChatViewController> self(this);
    cell->setImageClickAction([self](const QString& url) {
        if (!self) {
            return;
        }
        // The two blocks are looked up at the time of the click, so blocks set after the cell was
        // filled are used as well. The window block runs before the picture is opened.
        if (self->openNewWindow) {
            self->openNewWindow(true);
        }
        if (self->openChatImageBlock) {
            self->openChatImageBlock(url);
        }
    });
    return cell;
}

// The input side.

void JK_ChatViewController::postResetShareView() {
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("ResetShareView"));
}

void JK_ChatViewController::showToast(const QString& text) {
    EMRToast::Show(text, m_view ? m_view->window() : nullptr);
}

void JK_ChatViewController::restoreText(const QString& text) {
    // What was typed since the send stays after the text that did not go out.
    if (m_msgTextFeild) {
        // If "hello" fails after "abc" has been typed, the field reads "helloabc".
        m_msgTextFeild->setText(text + m_msgTextFeild->text());
    }
}

void JK_ChatViewController::controlTextDidChange() {
    postResetShareView();
}

void JK_ChatViewController::sendBtnClick() {
    postResetShareView();
    if (!hasGroup()) {
        if (retryJoinBlock) {
            retryJoinBlock();
        } else {
            showToast(kNoGroup);
        }
        return;
    }
    const QString text = m_msgTextFeild ? m_msgTextFeild->text() : QString();
    // Only a text of length zero is refused here; one made of spaces alone is passed on to the
    // client.
    if (text.isEmpty()) {
        showToast(QStringLiteral("不能发送空消息哦~"));
        return;
    }
    // The field is emptied before the answer comes, so the next message can be typed meanwhile.
    // The callbacks hold their own copy of the text, and the failure one puts it back.
    m_msgTextFeild->clear();
    QPointer<JK_ChatViewController> self(this);
    ImClient::sharedInstance()->sendGroupTextMessage(
        text, groupId(), ImPriority::Default,
        [self, text] {
            if (!self) {
                return;
            }
            // The row is built from the captured text and the local clock, as the success callback
            // brings no message with it. It appears only once the send has succeeded.
            auto model = std::make_shared<JK_MessageModel>();
            model->timestamp = QDateTime::currentDateTime();
            model->elementType = JK_MessageModel::kText;
            model->isSelf = true;
            model->name = QStringLiteral("我");
            model->headerUrl = Singleton::defaultSingleton()->StudentHeaderImage();
            model->text = text;
            self->resetModel(*model);
            self->appendModel(model);
        },
        [self, text](int code, const QString& description) {
            if (self) {
                self->restoreText(text);
                self->showToast(ImErrorTable::textFor(code, description));
            }
        });
}

void JK_ChatViewController::selectPicClick() {
    postResetShareView();
    if (!hasGroup()) {
        showToast(kNoGroup);
        return;
    }
    if (openNewWindow) {
        openNewWindow(true);
    }
    // The panel is kept after it closes, so that openPanel can still return it, and is deleted
    // when the next one is made.
    delete m_openPanel.data();
    m_openPanel = new QFileDialog(m_view ? m_view->window() : nullptr, QStringLiteral("选择图片"),
                                  PicturesFolder::path());
    m_openPanel->setFileMode(QFileDialog::ExistingFile);
    m_openPanel->setNameFilter(QStringLiteral("图片 (*.jpg *.jpeg *.png)"));
    m_openPanel->setAccessibleName(QStringLiteral("选择图片"));
    QPointer<JK_ChatViewController> self(this);
    QPointer<QFileDialog> panel = m_openPanel;
    // exec runs its own event loop, in which the controller or the panel can be destroyed. That is
    // why both are held in local QPointers, and why no member may be touched before self has been
    // checked.
    const int answer = panel->exec();
    CompletionPopups::closeAll(panel);
    if (!self) {
        return; // the chat went while the panel was up
    }
    if (openNewWindow) {
        // Called for a cancelled choice too, so each openNewWindow(true) from this method is
        // paired with a false while the controller lives.
        openNewWindow(false);
    }
    const QStringList chosen = panel ? panel->selectedFiles() : QStringList();
    if (answer != QDialog::Accepted || chosen.isEmpty()) {
        return;
    }
    sendPicture(chosen.first());
}

void JK_ChatViewController::sendPicture(const QString& chosenPath) {
    // The picture is made ready off the GUI thread: the chosen file itself when the messaging
    // service takes it as it is, else a JPEG of it scaled down.
    const OutgoingPicture::Limits limits{XmppUpload::kMaxFileBytes, kMaxPictureSide};
    OutgoingPicture::prepare(
        [chosenPath, limits] {
            // This part runs off the GUI thread, so it captures the path and limits by value and
            // nothing of the controller.
            return OutgoingPicture::fromFile(chosenPath, limits, &JK_ChatPictureFile::write);
        },
        this, [this](const OutgoingPicture::Result& picture) { sendPreparedPicture(picture); });
}

void JK_ChatViewController::sendPreparedPicture(const OutgoingPicture::Result& picture) {
    // Only Ready goes on to the send; the other outcomes end here with a toast that names the
    // reason.
    switch (picture.outcome) {
    case OutgoingPicture::Outcome::Ready:
        break;
    case OutgoingPicture::Outcome::NotAPicture:
        showToast(QStringLiteral("所选文件不是图片，未发送"));
        return;
    case OutgoingPicture::Outcome::TooLarge:
        showToast(ImErrorTable::textFor(ImCode::FileTooLarge, QStringLiteral("picture too large")));
        return;
    case OutgoingPicture::Outcome::WriteFailed:
        showToast(QStringLiteral("图片保存失败，未发送"));
        return;
    }
    // Only a file made for this send is removed after it.
    const QString path = picture.path;
    // Empty when the student's chosen file is sent as it is, so the removals below never receive
    // the path of that file.
    const QString ownFile = picture.written ? path : QString();
    ImClient* client = ImClient::sharedInstance();
    const std::optional<ImMessage> message = client->createImageMessage(path);
    if (!message) {
        JK_ChatPictureFile::remove(ownFile);
        showToast(ImErrorTable::textFor(ImCode::InvalidImage, QStringLiteral("no readable picture")));
        return;
    }
    QPointer<JK_ChatViewController> self(this);
    client->sendMessage(
        *message, QString(), groupId(), ImPriority::Default, false, [](int) {},
        [self, ownFile] {
            // The made file is removed before self is checked, here and on failure, so it does not
            // stay on disk when the chat has closed during the send.
            JK_ChatPictureFile::remove(ownFile);
            if (self) {
                // Unlike a text, the picture is not appended by hand: the history is loaded again,
                // which replaces the whole list.
                self->loadMessage();
            }
        },
        [self, ownFile](int code, const QString& description) {
            JK_ChatPictureFile::remove(ownFile);
            if (self) {
                self->showToast(ImErrorTable::textFor(code, description));
            }
        });
}

QFileDialog* JK_ChatViewController::openPanel() const {
    return m_openPanel;
}

JK_EmojiPopover* JK_ChatViewController::popover() {
    if (!m_popover) {
        // Calling view() makes the view if needed, and as its child the popover is deleted with
        // it. The QPointer then turns null and the next call makes another.
        m_popover = new JK_EmojiPopover(view());
        QPointer<JK_ChatViewController> self(this);
        m_popover->contentViewController()->setSelectEmojiClick([self](const QVariantMap& emoji) {
            // The token goes to the end of the input, wherever the cursor is.
            if (self && self->m_msgTextFeild) {
                // An entry without a face_name gives an empty string and leaves the text as it
                // was.
                self->m_msgTextFeild->setText(self->m_msgTextFeild->text() +
                                              emoji.value(QStringLiteral("face_name")).toString());
            }
        });
    }
    return m_popover;
}

void JK_ChatViewController::selectEmojiClick() {
    postResetShareView();
    popover()->showRelativeToRect(m_emojiBtn->rect(), m_emojiBtn, JK_EmojiPopover::MaxY);
}

void JK_ChatViewController::openWindow() {
    // The window set by setWindow comes first, otherwise the one that holds the view. Without
    // either, the popover is still made but not placed.
    QWidget* content = m_window ? m_window.data() : (m_view ? m_view->window() : nullptr);
    JK_EmojiPopover* p = popover();
    p->ensurePolished();
    // A popover that is already open keeps its place, so a late timer call does not move it away
    // from the emoji button.
    if (content && !p->isVisible()) {
        p->move(p->placeFor(QRect(), content, JK_EmojiPopover::MaxY));
    }
}
