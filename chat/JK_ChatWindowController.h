#pragma once

#include "chat/TConversationCellData.h"
#include "core/BaseWindowController.h"
#include "core/JKHomeCourseStudentListModel.h"

#include <QPointer>
#include <functional>

class JK_ChatViewController;
class QFrame;
class QLabel;
class QPushButton;

// The floating chat window of the live class (every layout but 4): a small child window with its
// own chat view below a 33-pixel strip that holds the close control. The live window hands it the
// conversation, the roster and its callbacks; the chat view gets them once, when it is built one
// turn of the event loop after the window loaded.
class JK_ChatWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_ChatWindowController(QObject* parent = nullptr);
    ~JK_ChatWindowController() override;

    JK_ChatViewController* chatVC() const { return m_chatVC; }

    TConversationCellDataPtr conversation() const { return m_conversation; }
    // Stored for the chat view's set-up. A chat view built without a group (the join had failed)
    // takes the first conversation that comes later and loads its history.
    void setConversation(const TConversationCellDataPtr& conversation);
    JKHomeCourseStudentList studentListArray() const { return m_studentListArray; }
    void setStudentListArray(const JKHomeCourseStudentList& list) { m_studentListArray = list; }
    bool isHidden() const { return m_isHidden; }
    void setIsHidden(bool hidden) { m_isHidden = hidden; }

    std::function<void(const QString& url)> openChatImageBlock;
    void setOpenChatImageBlock(std::function<void(const QString& url)> block) {
        openChatImageBlock = std::move(block);
    }
    std::function<void(bool)> openNewWindow;
    void setOpenNewWindow(std::function<void(bool)> block) { openNewWindow = std::move(block); }
    std::function<void()> closeAction;
    void setCloseAction(std::function<void()> action) { closeAction = std::move(action); }
    // Handed to the chat view (JK_ChatViewController::setRetryJoinBlock).
    std::function<void()> retryJoinBlock;
    void setRetryJoinBlock(std::function<void()> block) { retryJoinBlock = std::move(block); }

    // Builds the chat view (one turn of the event loop after the window loaded).
    void setUpUI();
    // Answer to "openWindow": the chat view's emoji popover is made ready at once.
    void openWindow();
    // The close control: closeAction, then the window closes.
    void closeChatWIndow();

    QPushButton* closeBtn() const { return m_closeBtn; }

    static constexpr int kWidth = 350;
    static constexpr int kHeight = 550;
    static constexpr int kTopStrip = 33;

protected:
    BaseWindow* makeWindow() override;
    QSize defaultWindowSize() const override { return QSize(kWidth, kHeight); }
    void windowDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutWindow();

    QPointer<JK_ChatViewController> m_chatVC;
    TConversationCellDataPtr m_conversation;
    JKHomeCourseStudentList m_studentListArray;
    bool m_isHidden = false;
    QWidget* m_topStrip = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QFrame* m_outline = nullptr;
};
