#pragma once

#include "cloud/board/BoardListener.h"
#include "cloud/board/BoardTypes.h"
#include "core/JKHomeCourseStudentListModel.h"
#include "core/JK_LiveModel.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class BaseWindowController;
class BoardController;
class BoardFactory;
class GH_BoarderControlView;
class GH_BoderTools;
class JK_AlertWindowController;
class JK_BoardPictures;
class JK_BoardPopover;
class QAbstractButton;
class QMessageBox;

// The class whiteboard inside the live-class window: it makes sure the messaging client is logged
// in, joins the board's group, creates the whiteboard component for the class room, embeds its
// render view and answers its events. It hosts the tool bar (left), the page and zoom bar (bottom)
// and the pen, text and picture popovers, places the render view for the board layouts 2, 3 and 4
// with and without the teacher's drawing permission, and turns tool clicks into board calls.
//
// The live window owns it and drives it through the operations below; it also reads the board
// (boardController) for the drawing permission, the scale and the teardown, where it removes this
// view as the board's listener, shuts the board down and sets the board to none.
class JK_BoardView : public QWidget, public BoardListener {
    Q_OBJECT
public:
    static constexpr int kMaxJoinRetries = 5;
    // Delay before the first retry of a failed group join; each further retry waits twice as long.
    static constexpr int kFirstRetryMs = 1000;

    explicit JK_BoardView(QWidget* parent = nullptr);
    ~JK_BoardView() override;

    // --- Called by the live window ---
    BaseWindowController* windowController() const;
    void setWindowController(BaseWindowController* controller);
    std::function<void()> removeChatBlock;
    void setRemoveChatBlock(std::function<void()> block) { removeChatBlock = std::move(block); }
    JK_LiveModelPtr model() const { return m_model; }
    void setModel(JK_LiveModelPtr model) { m_model = std::move(model); }
    // The class roster; the board takes operations only from the model's teacher and the roster
    // (given at the board's creation, and to the board whenever the roster changes).
    void setStudentListArray(const JKHomeCourseStudentList& roster);
    BoardMembers boardMembers() const;
    bool isInitBoard() const { return m_isInitBoard; }
    // True starts the board: messaging login when logged out, the group join, the board's creation.
    void setIsInitBoard(bool flag);
    qint64 UIType() const { return m_type; }
    qint64 type() const { return m_type; }
    void setUIType(qint64 type);
    bool isDrawEnable() const { return m_isDrawEnable; }
    void setIsDrawEnable(bool flag);
    bool brushPointIfOpen() const { return m_brushPointIfOpen; }
    void setBrushPointIfOpen(bool flag);
    // Shows the scale (percent) in the page and zoom bar; nothing else changes.
    void setCurrentBoardScale(double scale);
    bool isMaxSize() const { return m_isMaxSize; }
    void setIsMaxSize(bool flag);
    JK_AlertWindowController* alertWC() const;
    void setAlertWC(JK_AlertWindowController* alert);
    // The whiteboard component once created, none before and after the teardown.
    BoardController* boardController() const { return m_boardController.get(); }
    void setBoardController(std::unique_ptr<BoardController> controller);

    // What makes the board (a board of the shared messaging client that uploads pictures with the
    // board's credentials, unless one is set).
    void setBoardFactory(std::shared_ptr<BoardFactory> factory) { m_factory = std::move(factory); }
    // The wait before the first retry of a failed group join (tests shorten it).
    void setFirstRetryDelay(int ms) { m_firstRetryMs = ms; }

    // --- The board's parts ---
    // The render view once the board is ready; before that a placeholder that is never shown.
    QWidget* boardView();
    GH_BoderTools* boarderTools();
    GH_BoarderControlView* boardControlView();
    JK_BoardPopover* tuyaPopover();
    JK_BoardPopover* textPopover();
    JK_BoardPopover* picToolPopover();

    // --- State ---
    qint64 againCreatBoardCount() const { return m_againCreatBoardCount; }
    qint64 boardScale() const { return m_boardScale; }
    qint64 toolsType() const { return m_toolsType; }
    qint64 selectToolsType() const { return m_selectToolsType; }
    qint64 selectToolsSize() const { return m_selectToolsSize; }
    QColor selectToolsColor() const { return m_selectToolsColor; }
    QColor selectTextColor() const { return m_selectTextColor; }
    qint64 selectFontSize() const { return m_selectFontSize; }
    QImage screenshotImage() const { return m_screenshotImage; }
    void setScreenshotImage(const QImage& image) { m_screenshotImage = image; }
    JK_BoardPictures* pictures() const { return m_pictures; }

    // --- Steps and actions ---
    void againCreatBoard();
    void creatBoar(const QString& appId, const QString& userId, const QString& userSig, quint32 roomId);
    // A click of the tool bar (index 0 to 10) on its button.
    void SelectTools(qint64 index, QAbstractButton* button);
    void ToosButtonClosOrOpen();
    void screenShot();
    void uploadImageToBoard();
    void chooseUserIcon();
    void keyDown(QKeyEvent* event);

    // --- The board's events ---
    void onBoardReady() override;
    void onBoardError(int code, const QString& message) override;
    void onBoardSyncData(const QByteArray& data) override;
    void onBoardHistorySynced() override;
    void onBoardWentTo(const QString& boardId, const QString& fileId) override;
    void onBoardFileSwitched(const QString& fileId) override;
    void onBoardBackgroundSet(const QString& boardId) override;
    void onBoardImageAdded(const QString& elementId) override;
    void onBoardImageFileReleased(const QString& localPath) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void joinFailed(int code, quint64 start);
    void gaveUp();
    // A warning with one button "确定" over the board's window.
    QMessageBox* showAlert(const QString& text);
    void showPageText(const QString& fileId);
    void placeRenderView();
    void placeBars();
    // Children in the order of their z positions (render view, tool bar, page and zoom bar).
    void restack();
    void setZPosition(QWidget* widget, qreal z);
    void applyPen();
    void zoom(bool in);
    void showPopover(JK_BoardPopover* popover, QAbstractButton* button);
    void closePopovers();
    bool renderViewShown() const;

    QPointer<BaseWindowController> m_windowController;
    QPointer<JK_AlertWindowController> m_alertWC;
    JK_LiveModelPtr m_model;
    QStringList m_rosterIds;
    std::shared_ptr<BoardFactory> m_factory;
    std::unique_ptr<BoardController> m_boardController;
    QPointer<QWidget> m_boardView;
    GH_BoderTools* m_boarderTools = nullptr;
    GH_BoarderControlView* m_boardControlView = nullptr;
    JK_BoardPopover* m_tuyaPopover = nullptr;
    JK_BoardPopover* m_textPopover = nullptr;
    JK_BoardPopover* m_picToolPopover = nullptr;
    JK_BoardPictures* m_pictures;
    QPointer<QMessageBox> m_errorAlert;

    bool m_isInitBoard = false;
    qint64 m_againCreatBoardCount = 0;
    quint64 m_start = 0;           // generation of the start chain; a new start cancels retries
    bool m_joinAlertShown = false; // one join alert per start
    bool m_isDrawEnable = false;
    qint64 m_type = 0;
    bool m_isMaxSize = false;
    bool m_brushPointIfOpen = false;
    qint64 m_boardScale = 0;
    qint64 m_toolsType = 0;
    qint64 m_selectToolsType = 1;
    qint64 m_selectToolsSize = 20;
    QColor m_selectToolsColor{QStringLiteral("#FD2C0A")};
    QColor m_selectTextColor; // none until chosen
    qint64 m_selectFontSize = 0;
    QImage m_screenshotImage;
    bool m_toolBarOpen = true;
    int m_firstRetryMs = kFirstRetryMs;
};
