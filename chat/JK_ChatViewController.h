#pragma once

#include "chat/JK_MessageModel.h"
#include "chat/JK_MessageSizer.h"
#include "chat/TConversationCellData.h"
#include "cloud/im/ImConversationStore.h"
#include "cloud/im/ImMessageListener.h"
#include "core/JKHomeCourseStudentListModel.h"
#include "core/OutgoingPicture.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <functional>

class ImClient;
class ImMessage;
class JK_ChatTableView;
class JK_EmojiPopover;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QWidget;

// The class chat view: the chat group's last 100 messages and the new ones above an input line with
// emoji, picture and send buttons. One is embedded below the stage in layout 4, another lives in
// the floating chat window. It listens to the instant-messaging client's new messages from the
// moment its view loads until it is destroyed, and shows only those of its conversation's group.
class JK_ChatViewController : public QObject, public ImMessageListener {
    Q_OBJECT
public:
    explicit JK_ChatViewController(QObject* parent = nullptr);
    ~JK_ChatViewController() override;

    // The view; made, with its history load, on first use.
    QWidget* view();
    bool isViewLoaded() const { return m_view != nullptr; }

    TConversationCellDataPtr conversation() const { return m_conversation; }
    void setConversation(const TConversationCellDataPtr& conversation);
    JKHomeCourseStudentList studentListArray() const { return m_studentListArray; }
    void setStudentListArray(const JKHomeCourseStudentList& list) { m_studentListArray = list; }
    QWidget* window() const { return m_window; }
    void setWindow(QWidget* window) { m_window = window; }
    double width() const { return m_width; }
    // Re-sizes every message for the width, reloads the list and scrolls to its end.
    void setWidth(double width);
    bool isHidden() const { return m_isHidden; }
    // Return in the view sends while the chat is shown (false), nothing while it is hidden.
    void setIsHidden(bool hidden);

    std::function<void(const QString& url)> openChatImageBlock;
    void setOpenChatImageBlock(std::function<void(const QString& url)> block) {
        openChatImageBlock = std::move(block);
    }
    std::function<void(bool)> openNewWindow;
    void setOpenNewWindow(std::function<void(bool)> block) { openNewWindow = std::move(block); }
    // Asked to join the chat group again when the chat has no group and the student presses the send
    // button, which then reads "重新加入".
    std::function<void()> retryJoinBlock;
    void setRetryJoinBlock(std::function<void()> block) { retryJoinBlock = std::move(block); }

    const QList<JK_MessageModelPtr>& historyMessageArray() const { return m_historyMessageArray; }

    JK_ChatTableView* tableView() const { return m_tableView; }
    QLineEdit* msgTextFeild() const { return m_msgTextFeild; }
    QPushButton* sendMessageBtn() const { return m_sendMessageBtn; }
    QPushButton* emojiBtn() const { return m_emojiBtn; }
    QPushButton* picBtn() const { return m_picBtn; }
    // The emoji popover, made on first use.
    JK_EmojiPopover* popover();
    QFileDialog* openPanel() const;

    // Replaces the list by the group's last 100 messages.
    void loadMessage();
    // A new message of the client: a text or picture of the chat group joins the list.
    void onRecvNewMessage(const ImMessage& message);
    // Sizes a message for the current width.
    void resetModel(JK_MessageModel& model);
    const JK_MessageSizer& sizer() const { return m_sizer; }

    // The input side.
    void sendBtnClick();
    void selectPicClick();
    void selectEmojiClick();
    void controlTextDidChange();
    // Answer to "openWindow": the emoji popover is made and placed at the window's content origin,
    // ready to be shown.
    void openWindow();

    // The message as the list shows it, not yet sized. The sender's name comes from the roster
    // (the client's nickname is the user id); so does the picture: for a history message the
    // roster's picture replaces the message's, for a new one it is taken when the message has none.
    JK_MessageModelPtr messageModel(const ImMessage& message, bool fromHistory) const;

    static constexpr int kInputHeight = 50;
    static constexpr int kHistoryCount = 100;
    // The most messages the list holds, as many as the messaging store keeps per conversation.
    static constexpr int kMaxMessages = ImConversationStore::kMaxMessagesPerConversation;
    // The most pixels a side of a picture sent as the student chose it; larger ones are scaled down.
    static constexpr int kMaxPictureSide = 8192;

protected:
    void viewDidLoad();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onNewMessage(const ImMessage& message) override { onRecvNewMessage(message); }
    void showHistory(const QList<ImMessage>& newestFirst);
    void appendModel(const JK_MessageModelPtr& model);
    QWidget* cellForRow(int row);
    void layoutView();
    void updateInputState();
    bool hasGroup() const;
    QString groupId() const;
    void sendPicture(const QString& chosenPath);
    void sendPreparedPicture(const OutgoingPicture::Result& picture);
    void showToast(const QString& text);
    void restoreText(const QString& text);
    static void postResetShareView();

    QPointer<QWidget> m_view;
    TConversationCellDataPtr m_conversation;
    JKHomeCourseStudentList m_studentListArray;
    QPointer<QWidget> m_window;
    double m_width = 0;
    bool m_isHidden = false;
    QList<JK_MessageModelPtr> m_historyMessageArray;
    JK_MessageSizer m_sizer;
    quint64 m_historyGeneration = 0;
    QPointer<ImClient> m_listeningTo; // the client this view was registered with

    JK_ChatTableView* m_tableView = nullptr;
    QWidget* m_inputBar = nullptr;
    QWidget* m_fieldBox = nullptr;
    QLineEdit* m_msgTextFeild = nullptr;
    QPushButton* m_sendMessageBtn = nullptr;
    QPushButton* m_emojiBtn = nullptr;
    QPushButton* m_picBtn = nullptr;
    QPointer<JK_EmojiPopover> m_popover;
    QPointer<QFileDialog> m_openPanel;
};
