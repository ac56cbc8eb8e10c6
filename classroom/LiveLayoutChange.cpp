/*
 * Carries out a layout change in two parts: an immediate one that places board, stage and chat,
 * and delayed steps that finish it. LiveLayoutGeometry computes the areas, and this code applies
 * them to the widgets and records the result in the window's shared state. The stage is raised
 * after the board has been placed, so it stays on top where the two overlap. Each change takes a
 * new generation number, and a delayed step runs only if its number is still the current one. The
 * resize path, placeForRefit, works from the recorded type instead of a command.
 */
#include "classroom/LiveLayoutChange.h"

#include "chat/JK_LiveChatWiring.h"
#include "classroom/ClassroomSignalling.h"
#include "classroom/JK_LiveWindowController.h"
#include "classroom/LiveLayoutGeometry.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveRemoteShare.h"
#include "classroom/LiveWindowView.h"
#include "cloud/im/ImClient.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

LiveLayoutChange::LiveLayoutChange(JK_LiveWindowController& window, QObject* parent)
    : QObject(parent), w(window) {
}

// Runs the step after the delay unless a newer change or cancelPending has moved the generation
// on, or the class has been left. The steps capture this object directly, which holds because the
// checks come first.
template <typename Step> void LiveLayoutChange::later(int ms, quint64 generation, Step step) {
    QPointer<LiveLayoutChange> self(this);
    QTimer::singleShot(ms, this, [self, generation, step] {
        if (self && generation == self->m_generation && !self->w.leaving()->hasLeft()) {
            step();
        }
    });
}

QSizeF LiveLayoutChange::backgroundSize() const {
    LiveWindowView* view = w.views();
    return view ? QSizeF(view->backgroundImageView->size()) : QSizeF();
}

QRectF LiveLayoutChange::backgroundFrame() const {
    LiveWindowView* view = w.views();
    return view ? QRectF(view->backgroundImageView->geometry()) : QRectF();
}

bool LiveLayoutChange::isBoardAttached() const {
    BoardSeam* board = w.existingBoardView();
    return board && w.views() && board->view()->parentWidget() == w.views()->backgroundImageView;
}

void LiveLayoutChange::attachBoard() {
    if (isBoardAttached() || !w.views()) {
        return;
    }
    QWidget* board = w.boardView()->view();
    board->setParent(w.views()->backgroundImageView);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    board->show();
}

void LiveLayoutChange::raiseStage() {
    if (StageSeam* stage = w.TRTCCustomView()) {
        stage->view()->raise();
    }
}

QRectF LiveLayoutChange::boardFrameInBackView() const {
    BoardSeam* board = w.existingBoardView();
    const QRectF frame = board ? QRectF(board->view()->geometry()) : QRectF();
    // The board's geometry is relative to the background, so the background's offset is added: a
    // board at (0,0) in a background at (0,25) gives (0,25). Without a board the result is an
    // empty rectangle at that offset.
    return frame.translated(backgroundFrame().topLeft());
}

void LiveLayoutChange::placeOpeningLayout(qint64 layoutMode) {
    // For a 1280 x 695 background in layout 2 the board is 695 x 1.3381, about 930 wide, and the
    // stage gets the remaining 350; with price plan type 1 the factor 1.4748 gives about 1025 and
    // 255.
    const LiveLayoutGeometry::Areas a =
        LiveLayoutGeometry::areas(layoutMode, backgroundSize(), w.model()->pricePlanType());
    if (StageSeam* stage = w.TRTCCustomView()) {
        stage->view()->setGeometry(a.stage.toRect());
    }
    if ((a.type == 2 || a.type == 3) && a.board) {
        w.boardView()->view()->setGeometry(a.board->toRect());
    }
    raiseStage();
}

void LiveLayoutChange::startBoard() {
    LiveWindowState& s = w.state();
    if (s.boardStarted) {
        return;
    }
    // A logged-out client cannot start the board yet, so boardStarted stays false for the login to
    // find.
    if (ImClient::sharedInstance()->loginStatus() == ImLoginStatus::LoggedOut) {
        // The renewed login starts the board when it succeeds.
        w.ImInitAndLogin();
        return;
    }
    w.boardView()->setIsInitBoard(true);
    s.boardStarted = true;
}

void LiveLayoutChange::placeBoard(qint64 value, const QRectF& frame) {
    BoardSeam* board = w.boardView();
    if (!isBoardAttached()) {
        // The first time the board comes into the background (a class opened in layout 1, 4 or 5).
        board->setModel(w.model());
        attachBoard();
        board->view()->setGeometry(frame.toRect());
        board->view()->show();
        startBoard();
    } else {
        board->view()->setGeometry(frame.toRect());
        board->view()->show();
        board->view()->raise();
    }
    // The board receives the layout value as sent, not the type derived from it: an unlisted value
    // such as 7 is placed like layout 4, yet passed on as 7.
    board->setUIType(value);
}

void LiveLayoutChange::updateUIWIth(const JK_ImControlModel& command, bool isImChange) {
    if (!w.views() || w.leaving()->hasLeft()) {
        return;
    }
    // Taking a new number here, before anything is scheduled, cancels the steps of the previous
    // change.
    const quint64 generation = ++m_generation;
    LiveWindowState& s = w.state();
    const qint64 value = ClassroomSignalling::integerValue(command.state());
    if (isImChange) {
        s.lastType = value;
    }
    const LiveLayoutGeometry::Areas a =
        LiveLayoutGeometry::areas(value, backgroundSize(), w.model()->pricePlanType());
    StageSeam* stage = w.TRTCCustomView();
    if (a.board) {
        placeBoard(value, *a.board);
    } else if (BoardSeam* board = w.existingBoardView()) {
        // Layouts 1 and 5 only hide the board. It stays attached, so a later board layout just
        // places and shows it again.
        board->view()->hide();
    }
    if (stage) {
        stage->view()->setGeometry(a.stage.toRect());
    }
    raiseStage();
    // During the own share the recorded type is kept, although the areas above were placed for the
    // new value. The chat, share and drawing steps below read the recorded type, so they must
    // follow this.
    if (!s.isShareSelf) {
        s.type = a.type;
    }
    w.handChatValues();
    chatStep();
    if (stage) {
        stage->setImModel(command);
    }
    shareStep(generation);
    later(w.delays().layoutFollowUp, generation, [this] {
        if (StageSeam* stage = w.TRTCCustomView()) {
            stage->changeUI();
        }
    });
    w.boardView()->setIsMaxSize(s.isMaxSize);
    later(w.delays().drawPermission, generation, [this] {
        // Type and painting permission are read when the step fires, so a permission changed
        // during the delay counts.
        const qint64 type = w.state().type;
        const bool boardLayout = type == 2 || type == 3 || type == 4;
        w.boardView()->setIsDrawEnable(boardLayout && w.model()->openPainting());
    });
}

void LiveLayoutChange::chatStep() {
    JK_LiveChatWiring* chat = w.chat();
    if (!chat) {
        return;
    }
    // Layout 4 embeds the chat below the stage (the floating window closes); any other layout takes
    // the embedded chat away, and the chat button opens the floating window again.
    if (w.state().type == 4) {
        chat->embedChatVC();
    } else {
        chat->unembedChatVC();
    }
}

void LiveLayoutChange::shareStep(quint64 generation) {
    LiveWindowState& s = w.state();
    if (s.isScreenShare) {
        w.remoteShare()->insertShareView();
        w.remoteShare()->pinShareView();
    } else {
        s.teacher_share = false;
    }
    if (s.type == 4) {
        // Placed with a delay, after chatStep has embedded the chat; placeChatColumn does nothing
        // if the panel is missing or hidden by then.
        later(w.delays().layoutFollowUp, generation, [this] { placeChatColumn(); });
    }
}

void LiveLayoutChange::placeChatColumn() {
    QWidget* panel = w.chatPanel();
    if (!panel || panel->isHidden()) {
        return;
    }
    w.chat()->placeChatVC();
    panel->raise();
}

void LiveLayoutChange::placeForRefit() {
    LiveWindowState& s = w.state();
    StageSeam* stage = w.TRTCCustomView();
    // Type 0 means no layout has been recorded yet; windowType would turn it into 4 and lay the
    // window out wrongly.
    if (!stage || s.type == 0) {
        return;
    }
    const QSizeF bg = backgroundSize();
    const LiveLayoutGeometry::Areas a = LiveLayoutGeometry::areas(s.type, bg, w.model()->pricePlanType());
    const int type = LiveLayoutGeometry::windowType(s.type);
    if (type == 1) {
        stage->view()->setGeometry(QRect(QPoint(0, 0), bg.toSize()));
    } else if (type == 3 && s.isShareSelf) {
        // With the own share in layout 3 the stage fills the whole background. The board is raised
        // over its other siblings and keeps its frame, then raiseStage puts the stage above it.
        if (BoardSeam* board = w.existingBoardView()) {
            board->view()->raise();
        }
        stage->view()->setGeometry(QRect(QPoint(0, 0), bg.toSize()));
    } else if (type == 4 && s.isShareSelf) {
        // With the own share in layout 4 a resize leaves the frames and the stacking order
        // untouched.
        return;
    } else {
        if (a.board && isBoardAttached()) {
            w.boardView()->view()->setGeometry(a.board->toRect());
        }
        stage->view()->setGeometry(a.stage.toRect());
        if (type == 4) {
            placeChatColumn();
        }
    }
    raiseStage();
}
