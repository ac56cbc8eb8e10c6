#pragma once

#include "chat/JK_ChatViewController.h"
#include "chat/JK_ChatWindowController.h"
#include "chat/JK_CheckBigImageWindowController.h"
#include "chat/TConversationCellData.h"
#include "core/BaseWindowController.h"
#include "core/JKHomeCourseStudentListModel.h"
#include "core/JK_LiveModel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>

class ImMessage;

// The chat half of the live-class window: joining the class chat group after each instant-messaging
// login, the chat embedded below the stage (layout type 4) or in the floating chat window behind the
// chat button (other types), the unread count beside that button, and the picture viewer. The live
// window owns one, hands it its window, views, model and roster and the values it keeps up to date,
// and calls its operations; the chat's own windows report back to it.
class JK_LiveChatWiring : public QObject {
    Q_OBJECT
public:
    explicit JK_LiveChatWiring(QObject* parent = nullptr);
    ~JK_LiveChatWiring() override;

    // What the live window hands over once its interface is built.
    void setWindow(QWidget* window) { m_window = window; }
    QWidget* window() const { return m_window; }
    // The view that receives the embedded chat, the class content area and the stage. The embedded
    // chat follows the content area and the stage when they move or change size.
    void setBackView(QWidget* view) { m_backView = view; }
    void setBackgroundImageView(QWidget* view);
    void setTRTCCustomView(QWidget* view);
    void setMessageBtn(QAbstractButton* button) { m_messageBtn = button; }
    void setMessageCountLabel(QLabel* label) { m_messageCountLabel = label; }
    void setRedPointView(QWidget* view) { m_redPointView = view; }
    // The in-class settings window's controller, once it exists (held weakly).
    void setSetWindowController(BaseWindowController* controller) { m_setWindowController = controller; }
    void setModel(const JK_LiveModelPtr& model) { m_model = model; }
    JK_LiveModelPtr model() const { return m_model; }
    void setStudentListArray(const JKHomeCourseStudentList& list) { m_studentListArray = list; }
    JKHomeCourseStudentList studentListArray() const { return m_studentListArray; }

    // Values of the live window, handed over whenever it changes them.
    void setType(qint64 type) { m_type = type; }
    qint64 type() const { return m_type; }
    void setWindowWidth(double width) { m_windowWidth = width; }
    double windowWidth() const { return m_windowWidth; }
    void setWindowHeight(double height) { m_windowHeight = height; }
    double windowHeight() const { return m_windowHeight; }
    void setIsWidthMax(bool widthMax) { m_isWidthMax = widthMax; }
    bool isWidthMax() const { return m_isWidthMax; }

    // The chat's state.
    JK_ChatViewController* chatVC() const { return m_chatVC; }
    JK_ChatWindowController* chatWindowController() const { return m_chatWindowController; }
    JK_CheckBigImageWindowController* bigImageWindowController() const { return m_bigImageWindowController; }
    TConversationCellDataPtr data() const { return m_data; }
    qint64 unreadCout() const { return m_unreadCout; }
    void setUnreadCout(qint64 count) { m_unreadCout = count; }
    bool isChatVCHidden() const { return m_isChatVCHidden; }
    void setIsChatVCHidden(bool hidden) { m_isChatVCHidden = hidden; }
    bool isOpenNewWindow() const { return m_isOpenNewWindow; }
    void setIsOpenNewWindow(bool open) { m_isOpenNewWindow = open; }

    // Joins the class chat group and builds the chat; after every successful login.
    void initChatVC();
    // The chat button: clears the unread count and shows or hides the chat.
    void messageClick();
    // Moves the floating chat window beside the class content (kept where it is while a picture or
    // the file dialog is up), and inside the live window where it fits; on every resize of the live
    // window.
    void resetChatWCFrame();
    // Shows a chat picture in the viewer, above the live window.
    void openChatImage(const QString& url);
    // The unread count: the live window calls it first for every new message it receives.
    void onRecvNewMessage(const ImMessage& message);

    // The chat halves of the live window's layout changes.
    // To layout type 4: the floating window closes and the embedded chat shows below the stage.
    void embedChatVC();
    // To any other type: the embedded chat hides (the chat counts as hidden) and the chat button
    // works again.
    void unembedChatVC();
    // Places the embedded chat below the stage and hands it its width.
    void placeChatVC();
    // Detaches the floating chat window from the live window and closes it.
    void closeChatWindow();

    // The sheet of a failed join, while it is up.
    QMessageBox* joinFailureAlert() const { return m_joinFailureAlert; }

    static constexpr double kChatWidthPerStageHeight = 1.6327;
    static constexpr int kChatWindowWidth = 350;
    static constexpr int kChatWindowHeight = 550;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chatSetUp();
    void showJoinFailure(int code);
    void buildChatVC();
    void prepareChatWindow(bool attach);
    void chatWindowClosed();
    void showUnread(const QString& text, bool dot);
    QWidget* settingsWindow() const;
    JKHomeCourseStudentList chatRoster() const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_backView;
    QPointer<QWidget> m_backgroundImageView;
    QPointer<QWidget> m_TRTCCustomView;
    QPointer<QAbstractButton> m_messageBtn;
    QPointer<QLabel> m_messageCountLabel;
    QPointer<QWidget> m_redPointView;
    QPointer<BaseWindowController> m_setWindowController;
    JK_LiveModelPtr m_model;
    JKHomeCourseStudentList m_studentListArray;
    qint64 m_type = 0;
    double m_windowWidth = 1280;
    double m_windowHeight = 720;
    bool m_isWidthMax = false;

    QPointer<JK_ChatViewController> m_chatVC;
    QPointer<JK_ChatWindowController> m_chatWindowController;
    QPointer<JK_CheckBigImageWindowController> m_bigImageWindowController;
    TConversationCellDataPtr m_data;
    qint64 m_unreadCout = 0;
    bool m_isChatVCHidden = true;
    // The chat closes its floating window itself (not the window manager).
    bool m_closingChatWindow = false;
    bool m_isOpenNewWindow = false;
    quint64 m_joinGeneration = 0;
    QPointer<QMessageBox> m_joinFailureAlert;
};
