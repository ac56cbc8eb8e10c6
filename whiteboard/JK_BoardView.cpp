/*
 * Starts a class whiteboard, shows it with its bars and popovers, and turns clicks on them into
 * board calls. A start runs from setIsInitBoard through login and againCreatBoard to creatBoar,
 * with joinFailed repeating the group join; m_start marks the run, so callbacks of an older one
 * drop out. creatBoar registers this view as the board's listener, and onBoardReady later puts the
 * canvas into m_boardView. The getters of the bars and popovers create them on first use, so code
 * that must not create them reads the members.
 */
#include "whiteboard/JK_BoardView.h"

#include "classroom/JK_AlertWindowController.h"
#include "cloud/board/BoardController.h"
#include "cloud/board/ObjectStoreBoardUploader.h"
#include "cloud/board/SceneBoardFactory.h"
#include "cloud/im/ImClient.h"
#include "cloud/im/ImCode.h"
#include "core/BlackHud.h"
#include "core/ChildWindows.h"
#include "core/GH_Tools.h"
#include "core/NSColor.h"
#include "core/Singleton.h"
#include "platform/WidgetStyle.h"
#include "whiteboard/BoardImages.h"
#include "whiteboard/GH_BoarderControlView.h"
#include "whiteboard/GH_BoderTools.h"
#include "whiteboard/JK_BoardHosts.h"
#include "whiteboard/JK_BoardLayout.h"
#include "whiteboard/JK_BoardPictureCredentials.h"
#include "whiteboard/JK_BoardPictures.h"
#include "whiteboard/JK_BoardPopover.h"
#include "whiteboard/JK_GraffitiToolsViewController.h"
#include "whiteboard/JK_PicToolViewController.h"
#include "whiteboard/JK_TextToolsViewController.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

Q_LOGGING_CATEGORY(lcBoardView, "dolmesk.boardview")

namespace {

// The tool bar's entry 3, which SelectTools maps to board tool 12, the same tool that zoom()
// chooses.
constexpr qint64 kZoomMoveTag = GH_BoderTools::kTagBase + 3;
// Matches the initial m_selectToolsColor in the header; change both together.
const QString kDefaultInk = QStringLiteral("#FD2C0A");

} // namespace

JK_BoardView::JK_BoardView(QWidget* parent) : QWidget(parent), m_pictures(new JK_BoardPictures(this)) {
    setAccessibleName(QStringLiteral("白板区域"));
    // Ctrl+V reaches keyPressEvent only with keyboard focus, which a click on the view gives.
    setFocusPolicy(Qt::ClickFocus);
}

// The board is destroyed only after this body, as a member, so it must forget its listener first.
// The popovers are children too; deleting them here takes them off the child list, so QWidget does
// not delete them again.
JK_BoardView::~JK_BoardView() {
    if (m_boardController) {
        m_boardController->removeBoardListener(this);
    }
    delete m_tuyaPopover;
    delete m_textPopover;
    delete m_picToolPopover;
}

BaseWindowController* JK_BoardView::windowController() const {
    return m_windowController;
}

void JK_BoardView::setWindowController(BaseWindowController* controller) {
    m_windowController = controller;
}

JK_AlertWindowController* JK_BoardView::alertWC() const {
    return m_alertWC;
}

void JK_BoardView::setAlertWC(JK_AlertWindowController* alert) {
    m_alertWC = alert;
}

// --- Parts ---

QWidget* JK_BoardView::boardView() {
    if (!m_boardView) {
        auto* placeholder = new QWidget;
        placeholder->setAttribute(Qt::WA_StyledBackground);
        WidgetStyle::set(placeholder, QStringLiteral("background-color"), QStringLiteral("#000000"));
        // The placeholder has no parent, so nothing else would delete it when this view goes.
        // Being the connection's context, it also drops the connection if onBoardReady deletes it
        // earlier.
        connect(this, &QObject::destroyed, placeholder, [placeholder] {
            if (!placeholder->parent()) {
                delete placeholder;
            }
        });
        m_boardView = placeholder;
    }
    return m_boardView;
}

// True only while the current board view is a direct child of this widget. The placeholder and a
// view detached by creatBoar have no parent, so layout code leaves them alone.
bool JK_BoardView::renderViewShown() const {
    return m_boardView && m_boardView->parentWidget() == this;
}

void JK_BoardView::setZPosition(QWidget* widget, qreal z) {
    widget->setProperty("zPosition", z);
    restack();
}

// Raises the children from the lowest z to the highest, so the last one raised ends on top. A
// child without the property counts as 0, and the stable sort keeps the present stacking order
// among equal values.
void JK_BoardView::restack() {
    QList<QWidget*> children;
    for (QObject* child : this->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Popovers are children as well, but windows of their own; raising them here would reorder
        // top-level windows.
        if (widget && !widget->isWindow()) {
            children.append(widget);
        }
    }
    std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) {
        return a->property("zPosition").toReal() < b->property("zPosition").toReal();
    });
    for (QWidget* widget : children) {
        widget->raise();
    }
    // The label may sit directly in this view, outside the bar, and gets no z value here, so it is
    // raised last to stay above everything else.
    if (m_boarderTools && m_boarderTools->textLabel()->parentWidget() == this) {
        m_boarderTools->textLabel()->raise();
    }
}

GH_BoderTools* JK_BoardView::boarderTools() {
    if (!m_boarderTools) {
        m_boarderTools = new GH_BoderTools(this);
        m_boarderTools->setSupView(this);
        m_boarderTools->setBackgroundColor(QColor(0, 0, 0, 153)); // black at 0.6
        m_boarderTools->setCornerRadius(6);
        m_boarderTools->hide();
        connect(m_boarderTools->toolsButton(), &QPushButton::clicked, this,
                &JK_BoardView::ToosButtonClosOrOpen);
        // The callback may outlive this view, so it holds a guarded pointer and does nothing once
        // the view is gone. The other panel and bar callbacks do the same.
        const QPointer<JK_BoardView> self(this);
        m_boarderTools->setBoarderBlock([self](qint64 index, QAbstractButton* button) {
            if (!self) {
                return;
            }
            // Entries 7 and 8 leave m_toolsType as it was, so onBoardImageAdded hands the bar the
            // entry clicked before them.
            if (index != 7 && index != 8) {
                self->m_toolsType = index;
            }
            self->SelectTools(index, button);
        });
        // The member is set before these two calls, since both reach the bar through
        // m_boarderTools. Neither calls the getter, which would start the creation again.
        setZPosition(m_boarderTools, 14);
        placeBars();
    }
    return m_boarderTools;
}

GH_BoarderControlView* JK_BoardView::boardControlView() {
    if (!m_boardControlView) {
        m_boardControlView = new GH_BoarderControlView(this);
        m_boardControlView->setBackgroundColor(QColor(0, 0, 0, 153));
        m_boardControlView->setCornerRadius(15);
        m_boardControlView->hide();
        const QPointer<JK_BoardView> self(this);
        m_boardControlView->setForwardBlock([self] {
            if (self && self->m_boardController) {
                self->m_boardController->stepBackward();
            }
        });
        m_boardControlView->setBackBlock([self] {
            if (self && self->m_boardController) {
                self->m_boardController->stepForward();
            }
        });
        m_boardControlView->setAmplificationBlock([self] {
            if (self) {
                self->zoom(true);
            }
        });
        m_boardControlView->setNarrowBlcok([self] {
            if (self) {
                self->zoom(false);
            }
        });
        setZPosition(m_boardControlView, 14);
        placeBars();
    }
    return m_boardControlView;
}

JK_BoardPopover* JK_BoardView::tuyaPopover() {
    if (!m_tuyaPopover) {
        auto* panel = new JK_GraffitiToolsViewController;
        const QPointer<JK_BoardView> self(this);
        panel->setToolSelectBlock([self](qint64 code) {
            if (!self) {
                return;
            }
            // The choice is stored even without a board.
            self->m_selectToolsType = code;
            if (BoardController* board = self->m_boardController.get()) {
                // Code 100 is not a board tool: it stands for tool 4 with another stroke style.
                // Plain code 4 must therefore set its own style, or the one left by 100 would stay
                // in force. applyPen makes the same distinction, so keep the two in step.
                if (code == 100) {
                    board->chooseTool(4);
                    board->setStrokeStyle(BoardStrokeStyle{1, 1, 3});
                } else {
                    board->chooseTool(int(code));
                    if (code == 4) {
                        board->setStrokeStyle(BoardStrokeStyle{1, 1, 1});
                    }
                }
            }
        });
        panel->setToolSizeSelectBlock([self](qint64 size) {
            if (!self) {
                return;
            }
            self->m_selectToolsSize = size;
            if (self->m_boardController) {
                self->m_boardController->setStrokeWidth(int(size));
            }
        });
        panel->setToolColorSelectBlock([self](const QString& hex) {
            if (!self) {
                return;
            }
            self->m_selectToolsColor = NSColor::colorWithHexString(hex);
            if (self->m_boardController) {
                self->m_boardController->setStrokeInk(self->m_selectToolsColor);
            }
            // The getter may create the bar here, so the chosen colour has somewhere to show even
            // if the bar was not made before.
            self->boarderTools()->setTuyaColor(hex);
        });
        m_tuyaPopover = new JK_BoardPopover(panel, this);
    }
    return m_tuyaPopover;
}

JK_BoardPopover* JK_BoardView::textPopover() {
    if (!m_textPopover) {
        auto* panel = new JK_TextToolsViewController;
        const QPointer<JK_BoardView> self(this);
        panel->setTextFontSelectBlock([self](qint64 points) {
            if (!self) {
                return;
            }
            // The panel's points are scaled by 20 for the board: 16 becomes 320, the size
            // SelectTools uses while nothing has been chosen.
            self->m_selectFontSize = points * 20;
            if (self->m_boardController) {
                self->m_boardController->setTextPointSize(int(self->m_selectFontSize));
            }
        });
        panel->setToolColorSelectBlock([self](const QString& hex) {
            if (!self) {
                return;
            }
            self->m_selectTextColor = NSColor::colorWithHexString(hex);
            if (self->m_boardController) {
                self->m_boardController->setTextInk(self->m_selectTextColor);
            }
            self->boarderTools()->setTextColor(hex);
        });
        m_textPopover = new JK_BoardPopover(panel, this);
    }
    return m_textPopover;
}

JK_BoardPopover* JK_BoardView::picToolPopover() {
    if (!m_picToolPopover) {
        auto* panel = new JK_PicToolViewController;
        const QPointer<JK_BoardView> self(this);
        panel->setPicToolSelect([self](qint64 tag) {
            if (!self) {
                return;
            }
            self->picToolPopover()->close(); // before anything of the choice runs
            if (tag == 0) {
                self->screenShot();
            } else if (tag == 1) {
                self->m_pictures->screenShotIntoBoard();
            } else if (tag == 2) {
                self->chooseUserIcon();
            }
        });
        m_picToolPopover = new JK_BoardPopover(panel, this);
    }
    return m_picToolPopover;
}

// --- Start: messaging login, group join, creation ---

void JK_BoardView::setIsInitBoard(bool flag) {
    m_isInitBoard = flag;
    if (!flag) {
        return;
    }
    // A new start: earlier retries stop and the join counts from zero again.
    ++m_start;
    m_againCreatBoardCount = 0;
    m_joinAlertShown = false;
    ImClient* im = ImClient::sharedInstance();
    if (!m_model || !im) {
        gaveUp();
        return;
    }
    // Any status other than LoggedOut skips the login; a join refused for want of one comes back
    // to joinFailed as NotLoggedIn.
    if (im->loginStatus() != ImLoginStatus::LoggedOut) {
        againCreatBoard();
        return;
    }
    const QPointer<JK_BoardView> self(this);
    const quint64 start = m_start;
    im->login(
        m_model->userID(), m_model->userSig(),
        [self, start] {
            if (self && self->m_start == start) {
                self->againCreatBoard();
            }
        },
        [self, start](int code, const QString& description) {
            qCWarning(lcBoardView) << "board start: messaging login failed" << code << description;
            if (self && self->m_start == start) {
                self->gaveUp();
            }
        });
}

// One attempt at joining and creating, called by the first start and by each retry. A model
// already in the group goes straight to creatBoar.
void JK_BoardView::againCreatBoard() {
    if (!m_model) {
        return;
    }
    if (m_model->inTiwGroup()) {
        creatBoar(m_model->sdkAppId(), m_model->userID(), m_model->userSig(), quint32(m_model->roomID()));
        return;
    }
    ImClient* im = ImClient::sharedInstance();
    if (!im) {
        gaveUp();
        return;
    }
    const QPointer<JK_BoardView> self(this);
    const quint64 start = m_start;
    im->joinGroup(
        m_model->grounpID(), QString(),
        [self, start] {
            // The model is tested again because setModel may have cleared it while the join was
            // under way.
            if (self && self->m_start == start && self->m_model) {
                self->m_againCreatBoardCount = 0;
                self->creatBoar(self->m_model->sdkAppId(), self->m_model->userID(), self->m_model->userSig(),
                                quint32(self->m_model->roomID()));
            }
        },
        [self, start](int code, const QString& description) {
            qCWarning(lcBoardView) << "board group join failed" << code << description;
            if (self && self->m_start == start) {
                self->joinFailed(code, start);
            }
        });
}

void JK_BoardView::joinFailed(int code, quint64 start) {
    // Being a member already is what the join was for, so it counts as success and the board is
    // created.
    if (code == ImCode::AlreadyGroupMember) {
        m_againCreatBoardCount = 0;
        creatBoar(m_model->sdkAppId(), m_model->userID(), m_model->userSig(), quint32(m_model->roomID()));
        return;
    }
    // Retries of one start can fail several times; only the first failure opens an alert, and
    // setIsInitBoard clears the flag for the next start.
    if (!m_joinAlertShown) {
        m_joinAlertShown = true;
        showAlert(QStringLiteral("白板加群失败%1").arg(code));
    }
    // A retry repeats the join but not the login, so NotLoggedIn ends the chain at once. Otherwise
    // the sixth failure in a row ends it, after five retries.
    if (code == ImCode::NotLoggedIn || m_againCreatBoardCount >= kMaxJoinRetries) {
        gaveUp();
        return;
    }
    ++m_againCreatBoardCount;
    // The wait doubles with each retry: with a first delay of 1000 ms it is 1000, 2000, 4000, 8000
    // and 16000 ms. The count is raised first, so the shift starts at 0.
    const int delay = m_firstRetryMs << (m_againCreatBoardCount - 1);
    // The timer has this view as its context and is dropped with it, so a plain this is enough
    // here, unlike in the messaging callbacks.
    QTimer::singleShot(delay, this, [this, start] {
        if (m_start == start) {
            againCreatBoard();
        }
    });
}

// Reports the failure and schedules nothing more; another attempt takes a new
// setIsInitBoard(true). The notice goes over this view's window only while the view is visible.
void JK_BoardView::gaveUp() {
    const QString text = QStringLiteral("白板加载失败");
    if (isVisible()) {
        BlackHud::show(window(), text);
    } else {
        GH_Tools::AutomaticAndBlackHudRemoveHudWithText(text);
    }
}

QMessageBox* JK_BoardView::showAlert(const QString& text) {
    auto* alert =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("提示"), text, QMessageBox::NoButton, window());
    alert->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    // The box deletes itself on closing, so callers may keep it only in a guarded pointer.
    // m_errorAlert turns null that way, which lets onBoardError show the next alert.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAccessibleName(text);
    // open() returns at once, so board events and join retries go on while the alert is up.
    alert->open();
    return alert;
}

// Replaces the whole roster, skipping null entries and empty IDs. A running board gets the new
// member list immediately; otherwise creatBoar passes it on.
void JK_BoardView::setStudentListArray(const JKHomeCourseStudentList& roster) {
    m_rosterIds.clear();
    for (const auto& entry : roster) {
        if (entry && !entry->studentID().isEmpty()) {
            m_rosterIds.append(entry->studentID());
        }
    }
    if (m_boardController) {
        m_boardController->setMembers(boardMembers());
    }
}

BoardMembers JK_BoardView::boardMembers() const {
    BoardMembers members;
    // Without a model or an owner account the teacher list stays empty.
    if (m_model && !m_model->ownerAccount().isEmpty()) {
        members.teachers = {m_model->ownerAccount()};
    }
    members.students = m_rosterIds;
    return members;
}

// Takes ownership and destroys the previous board; null leaves the view without one. It does not
// shut the old board down or register this view with the new one, so that is up to the caller.
void JK_BoardView::setBoardController(std::unique_ptr<BoardController> controller) {
    if (m_boardController && m_boardController != controller) {
        m_boardController->removeBoardListener(this);
    }
    m_boardController = std::move(controller);
}

void JK_BoardView::creatBoar(const QString& appId, const QString& userId, const QString& userSig,
                             quint32 roomId) {
    // The popovers are made now (and shown and closed once where the board stands).
    for (JK_BoardPopover* popover : {textPopover(), tuyaPopover(), picToolPopover()}) {
        // geometry() is in the parent's coordinates, so the parent must go along as the reference
        // view.
        if (isVisible() && parentWidget()) {
            popover->showRelativeToRect(geometry(), parentWidget(), JK_BoardPopover::Edge::MinX);
        }
        popover->close();
    }
    if (m_boardController) {
        // A repeated creation replaces the board: the listener goes first, then the board.
        m_boardController->removeBoardListener(this);
        m_boardController->shutdown();
        m_boardController.reset();
    }
    // The old canvas may still exist after the shutdown. Without a parent it no longer counts as
    // shown, and onBoardReady deletes it once a different canvas arrives.
    if (m_boardView) {
        m_boardView->hide();
        m_boardView->setParent(nullptr);
    }
    // A factory set through setBoardFactory is kept; the default one is made once and serves later
    // creations too.
    if (!m_factory) {
        auto uploader = std::make_shared<ObjectStoreBoardUploader>(JK_BoardPictureCredentials::source());
        m_factory = std::make_shared<SceneBoardFactory>(ImClient::sharedInstance(), uploader);
    }
    BoardInit init;
    init.scaleToolEnabled = false;
    init.brushThickness = 20;
    init.cursorSize = {24, 24};
    init.members = boardMembers();
    // toInt() yields 0 for an app ID that is not a number.
    m_boardController = m_factory->createBoard(BoardAuth{appId.toInt(), userId, userSig}, roomId, init);
    if (!m_boardController) {
        gaveUp();
        return;
    }
    // Only a layout type still at 0 is taken from the model, so one set earlier is kept. No canvas
    // is shown at this point, so the call just stores the type and onBoardReady applies the frame.
    if (m_type == 0 && m_model) {
        setUIType(m_model->layoutMode());
    }
    m_boardController->setSyncEnabled(true);
    m_boardController->addBoardListener(this);
    // Each creation puts the pen back to tool 1, width 20 and the default ink. These are only
    // stored here; applyPen sends them when the pen entry is clicked. The text choices are left as
    // they are.
    m_selectToolsType = 1;
    m_selectToolsSize = 20;
    m_selectToolsColor = NSColor::colorWithHexString(kDefaultInk);
    boarderTools()->setVisible(m_isDrawEnable);
    boardControlView()->setVisible(m_isDrawEnable);
    m_boardController->setDrawingAllowed(m_isDrawEnable);
    m_boardController->setVideoControlsShown(m_isDrawEnable);
}

// --- The board's events ---

void JK_BoardView::onBoardReady() {
    BoardController* board = m_boardController.get();
    if (!board) {
        return;
    }
    for (const JK_BoardHosts::Backup& backup : JK_BoardHosts::backupDomains()) {
        board->addFallbackHost(backup.domain, backup.backup, backup.priority);
    }
    QWidget* render = board->canvasView();
    if (!render) {
        return;
    }
    // Only a view without a parent is deleted here; one that has a parent belongs to that parent.
    if (m_boardView && m_boardView != render && !m_boardView->parent()) {
        delete m_boardView.data();
    }
    m_boardView = render;
    m_boardScale = board->zoomPercent();
    // The canvas needs m_boardView set and this view as parent before placeRenderView, which
    // otherwise returns without placing it.
    render->setParent(this);
    render->setProperty("zPosition", 0);
    render->show();
    boardControlView()->setScaleRatio(QStringLiteral("%1%").arg(m_boardScale));
    placeRenderView();
    board->setDrawingAllowed(m_isDrawEnable);
    board->setVideoControlsShown(m_isDrawEnable);
    board->setToolCursorImage(1,
                              BoardCursorSpec{QStringLiteral("url"), JK_BoardHosts::penCursorUrl(), 0, 20});
    board->setToolCursorImage(2,
                              BoardCursorSpec{QStringLiteral("url"), JK_BoardHosts::eraserCursorUrl(), 0, 0});
    board->setSystemCursorShown(true);
    board->setToolCaption(Singleton::defaultSingleton()->studentName(),
                          BoardCaptionStyle{1, 1000, QStringLiteral("#2991B5")}, 1);
    board->setOwnerNameShown(false);
    // Lowers the tool bar from 14 to 11, below the page bar but above the canvas at 0. The
    // property is set directly because restack() runs once at the end.
    boarderTools()->setProperty("zPosition", 11);
    boardControlView();
    placeBars();
    restack();
}

void JK_BoardView::onBoardError(int code, const QString& message) {
    qCWarning(lcBoardView) << "board error" << code << message;
    if (!m_errorAlert) { // one alert at a time; the rest are only logged
        m_errorAlert = showAlert(QStringLiteral("白板错误回调%1").arg(code));
    }
}

void JK_BoardView::onBoardSyncData(const QByteArray& data) {
    // The board has sent its operation to the others through the room's group; feeding it back
    // into the board that made it would apply it twice.
    Q_UNUSED(data)
}

void JK_BoardView::onBoardHistorySynced() {
    if (m_boardController) {
        showPageText(m_boardController->currentFileId());
    }
}

void JK_BoardView::onBoardWentTo(const QString& boardId, const QString& fileId) {
    Q_UNUSED(boardId)
    showPageText(fileId);
}

void JK_BoardView::onBoardFileSwitched(const QString& fileId) {
    showPageText(fileId);
}

void JK_BoardView::onBoardBackgroundSet(const QString& boardId) {
    Q_UNUSED(boardId)
    if (m_boardController) {
        // Sends the permission again after a background change, so the board and m_isDrawEnable
        // agree.
        m_boardController->setDrawingAllowed(m_isDrawEnable);
    }
}

void JK_BoardView::onBoardImageAdded(const QString& elementId) {
    Q_UNUSED(elementId)
    boarderTools()->setToolsType(m_toolsType);
}

void JK_BoardView::onBoardImageFileReleased(const QString& localPath) {
    m_pictures->release(localPath);
}

void JK_BoardView::showPageText(const QString& fileId) {
    if (!m_boardController) {
        return;
    }
    const BoardPageInfo info = m_boardController->pageInfo(fileId);
    if (info.pageCount <= 0) {
        return; // no such file
    }
    // The page index counts from 0, so index 2 of 10 pages reads "3  /  10".
    boardControlView()->setPageCount(QStringLiteral("%1  /  %2").arg(info.pageIndex + 1).arg(info.pageCount));
}

// --- Layout and drawing permission ---

void JK_BoardView::placeRenderView() {
    if (!renderViewShown()) {
        return;
    }
    // The frame depends on the layout type, the drawing permission and this view's size, so a
    // change of any of them must lead here. Where the layout gives no frame, the canvas keeps its
    // geometry.
    if (const std::optional<QRectF> frame = JK_BoardLayout::renderView(m_type, m_isDrawEnable, size())) {
        m_boardView->setGeometry(frame->toRect());
    }
}

// Places only the bars that exist. Both getters call this during creation, so using them here
// would make one bar as a side effect of the other.
void JK_BoardView::placeBars() {
    if (m_boarderTools) {
        m_boarderTools->setGeometry(JK_BoardLayout::toolBar(m_toolBarOpen, size()).toRect());
    }
    if (m_boardControlView) {
        m_boardControlView->setGeometry(JK_BoardLayout::pageBar(size()).toRect());
    }
}

void JK_BoardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeRenderView();
    placeBars();
}

// Stores the type even when no canvas is shown, for onBoardReady to use later.
void JK_BoardView::setUIType(qint64 type) {
    m_type = type;
    if (!renderViewShown()) {
        return;
    }
    // Puts the canvas above other children of equal z; the restack in setZPosition then lifts the
    // bars over it again.
    m_boardView->raise();
    setZPosition(boardControlView(), 16);
    placeRenderView();
}

void JK_BoardView::setIsDrawEnable(bool flag) {
    m_isDrawEnable = flag;
    if (flag) {
        boarderTools()->show();
        boardControlView()->show();
        if (m_boardController) {
            m_boardController->setDrawingAllowed(true);
            m_boardController->setVideoControlsShown(true);
        }
        // The canvas frame depends on the permission, so it is computed again. The other branch
        // reaches the same step through setUIType.
        if (renderViewShown()) {
            placeRenderView();
            restack();
        }
    } else {
        boarderTools()->hide();
        boardControlView()->hide();
        // An open popover would otherwise still offer tools after the permission is gone.
        closePopovers();
        if (m_boardController) {
            m_boardController->setDrawingAllowed(false);
            m_boardController->setVideoControlsShown(false);
        }
        setUIType(m_type);
    }
}

void JK_BoardView::setBrushPointIfOpen(bool flag) {
    m_brushPointIfOpen = flag;
    if (m_boardController) {
        m_boardController->setHandwritingMode(flag);
    }
}

void JK_BoardView::setCurrentBoardScale(double scale) {
    // Rounds to whole percent, so 149.6 shows as "150%". m_boardScale does not change.
    boardControlView()->setScaleRatio(QString::asprintf("%.0f%%", scale));
}

void JK_BoardView::setIsMaxSize(bool flag) {
    m_isMaxSize = flag;
    placeRenderView();
    placeBars();
}

void JK_BoardView::ToosButtonClosOrOpen() {
    GH_BoderTools* tools = boarderTools();
    // isHidden() tells whether the tools themselves were hidden. isVisible() would also be false
    // while a parent is hidden, and the toggle would then go the wrong way.
    m_toolBarOpen = tools->toolsView()->isHidden();
    tools->toolsView()->setVisible(m_toolBarOpen);
    boardControlView()->setVisible(m_toolBarOpen);
    tools->toolsButton()->setIcon(
        BoardImages::icon(m_toolBarOpen ? QStringLiteral("Toos_Open") : QStringLiteral("Toos_Close")));
    tools->toolsButton()->setAccessibleName(m_toolBarOpen ? QStringLiteral("收起工具栏")
                                                          : QStringLiteral("展开工具栏"));
    tools->toolsButton()->setToolTip(tools->toolsButton()->accessibleName());
    // The bar's geometry depends on m_toolBarOpen, so it is placed again after the switch.
    placeBars();
}

void JK_BoardView::zoom(bool in) {
    // Marks the entry even without a board, so the bar's selection changes before the early
    // return.
    boarderTools()->setSelectTag(kZoomMoveTag);
    BoardController* board = m_boardController.get();
    if (!board) {
        return;
    }
    board->chooseTool(12);
    const int scale = board->zoomPercent();
    board->setZoomPercent(in ? JK_BoardLayout::zoomedIn(scale) : JK_BoardLayout::zoomedOut(scale));
    // Show what the board took.
    m_boardScale = board->zoomPercent();
    boardControlView()->setScaleRatio(QStringLiteral("%1%").arg(m_boardScale));
}

// --- Tools ---

void JK_BoardView::showPopover(JK_BoardPopover* popover, QAbstractButton* button) {
    // The button's geometry is in its parent's coordinates, hence the parent as anchor. Without a
    // button the empty rectangle puts the popover 8 pixels to the right of the tool bar's left
    // edge, if the screen has room.
    QWidget* anchor = button ? button->parentWidget() : static_cast<QWidget*>(boarderTools());
    const QRect rect = button ? button->geometry() : QRect();
    popover->showRelativeToRect(rect, anchor, JK_BoardPopover::Edge::MaxX);
    if (removeChatBlock) {
        removeChatBlock();
    }
}

void JK_BoardView::closePopovers() {
    // Reads the members, since the getters would create popovers only to close them.
    for (JK_BoardPopover* popover : {m_tuyaPopover, m_textPopover, m_picToolPopover}) {
        if (popover) {
            popover->close();
        }
    }
}

// Sends the stored pen tool, width and ink to the board, so a click on the pen entry brings back
// the last choices made in the popover.
void JK_BoardView::applyPen() {
    BoardController* board = m_boardController.get();
    if (!board) {
        return;
    }
    if (m_selectToolsType == 100) {
        board->chooseTool(4);
        board->setStrokeStyle(BoardStrokeStyle{1, 1, 3});
    } else {
        board->chooseTool(int(m_selectToolsType));
        if (m_selectToolsType == 4) {
            board->setStrokeStyle(BoardStrokeStyle{1, 1, 1});
        }
    }
    board->setStrokeWidth(int(m_selectToolsSize));
    board->setStrokeInk(m_selectToolsColor);
}

void JK_BoardView::SelectTools(qint64 index, QAbstractButton* button) {
    // Any tool click first detaches the alert window if it is still attached to this window.
    if (m_alertWC && m_alertWC->isWindowLoaded()) {
        QWidget* alert = m_alertWC->window();
        if (ChildWindows::isAttached(window(), alert)) {
            ChildWindows::detach(window(), alert);
        }
    }
    BoardController* board = m_boardController.get();
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 8: {
        // Indexed by the entry: 0 gives tool 9, 1 gives 0, 2 gives 10, 3 gives 12 and 8 gives 2.
        // The zeros at 4 to 7 only fill the gap, as those entries have cases of their own.
        static constexpr int kCodes[] = {9, 0, 10, 12, 0, 0, 0, 0, 2};
        if (board) {
            board->chooseTool(kCodes[index]);
        }
        break;
    }
    case 4:
        // The pen is applied before the popover opens, so it works even if the popover is closed
        // without a choice.
        applyPen();
        showPopover(tuyaPopover(), button);
        break;
    case 5:
        if (board) {
            board->chooseTool(11);
            // A stored size of 0 means none was chosen yet, and so does an invalid colour; the
            // defaults are then 320 and the pen's default ink.
            board->setTextPointSize(m_selectFontSize != 0 ? int(m_selectFontSize) : 320);
            board->setTextInk(m_selectTextColor.isValid() ? m_selectTextColor
                                                          : NSColor::colorWithHexString(kDefaultInk));
        }
        showPopover(textPopover(), button);
        break;
    case 6:
        // The picture popover opens without a board too; each of its choices starts in m_pictures.
        showPopover(picToolPopover(), button);
        break;
    case 7:
        if (board) {
            board->eraseContent(false, true);
        }
        break;
    case 9:
        if (board) {
            board->undoLastAction();
        }
        break;
    case 10:
        if (board) {
            board->redoLastAction();
        }
        break;
    default:
        break;
    }
}

// --- Pictures ---

void JK_BoardView::screenShot() {
    m_pictures->screenShot();
}

void JK_BoardView::uploadImageToBoard() {
    m_pictures->upload(m_screenshotImage);
}

void JK_BoardView::chooseUserIcon() {
    m_pictures->chooseUserIcon();
}

void JK_BoardView::keyDown(QKeyEvent* event) {
    // Tests the Ctrl bit alone, so Ctrl+V with a further modifier such as Shift also pastes.
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_V) {
        m_pictures->paste();
    }
}

void JK_BoardView::keyPressEvent(QKeyEvent* event) {
    keyDown(event);
    event->accept(); // no key goes further
}
