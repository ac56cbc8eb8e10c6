/*
 * Builds a see-through, click-through window and gives it a whiteboard of its own. Loading the
 * window sets its look and first geometry, then creates the board from the class model, so the
 * model has to be set before that. The board later reports back through onBoardReady, which puts
 * its canvas into the window and turns local drawing off. m_boardController is the state the
 * methods share: it is null before creation, after a refused user id and after closeOverlay, and
 * the board methods do nothing then.
 */
#include "classroom/JK_ShareDrawWindowController.h"

#include "classroom/ClassroomSignalling.h"
#include "classroom/LiveLayoutGeometry.h"
#include "cloud/board/BoardController.h"
#include "cloud/board/SceneBoardFactory.h"
#include "cloud/im/ImClient.h"
#include "core/AppConfig.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <limits>

namespace {

// The wait between the full-screen geometry set while loading and the frame that applyFrame
// computes.
constexpr int kFrameDelayMs = 500;

} // namespace

JK_ShareDrawWindowController::JK_ShareDrawWindowController(QObject* parent) : BaseWindowController(parent) {
}

JK_ShareDrawWindowController::~JK_ShareDrawWindowController() {
    // The board holds this object as a listener, so it has to be detached before the members go.
    // After an earlier closeOverlay the board part is skipped.
    closeOverlay();
}

BaseWindow* JK_ShareDrawWindowController::makeWindow() {
    // The flags act at the window-system level: input passes to whatever lies beneath, and showing
    // the overlay does not take the keyboard focus from the window in use.
    auto* w = new BaseWindow(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                          Qt::WindowDoesNotAcceptFocus);
    w->setWindowTitle(QStringLiteral("Dolmesk共享画板"));
    return w;
}

void JK_ShareDrawWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    setUpUI();
    configBoardView();
}

void JK_ShareDrawWindowController::setUpUI() {
    QWidget* w = window();
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setAutoFillBackground(false);
    w->setStyleSheet(QStringLiteral("background: transparent;"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        w->setGeometry(screen->geometry());
    }
    // The timer's context object already cancels the call when the controller is destroyed; the
    // QPointer checks the same thing once more inside the call.
    QPointer<JK_ShareDrawWindowController> self(this);
    QTimer::singleShot(kFrameDelayMs, this, [self] {
        if (self) {
            self->applyFrame();
        }
    });
}

void JK_ShareDrawWindowController::applyFrame() {
    // The primary screen is asked for again, because it can have changed or gone during the delay.
    // Without one the window keeps the geometry it has.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        window()->setGeometry(LiveLayoutGeometry::overlayFrame(screen->geometry()).toRect());
        window()->update();
    }
}

void JK_ShareDrawWindowController::configBoardView() {
    // A default model stands in for a missing one, so that the getters below have an object to
    // read.
    const JK_LiveModelPtr model = m_model ? m_model : std::make_shared<JK_LiveModel>();
    creatBoar(model->sdkAppId(), model->userID(), model->userSig(), model->roomID());
}

// The leading 1 keeps zeros at the front significant, so different ids give different rooms: "7"
// gives 17 and "007" gives 1007. Ids of up to nine digits fit, the largest giving 1999999999; ten
// digits give at least 10000000000, which is above the 32-bit maximum of 4294967295, and yield
// nothing.
std::optional<quint32> JK_ShareDrawWindowController::roomNumber(const QString& userId) {
    if (userId.isEmpty()) {
        return std::nullopt;
    }
    // Checked by hand because toULongLong ignores surrounding white space: "23 " would otherwise
    // be read as 123 and share the room of "23".
    for (const QChar c : userId) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qulonglong room = (QStringLiteral("1") + userId).toULongLong(&ok);
    // ok is false for numbers beyond 64 bits; the comparison catches those between 32 and 64 bits,
    // such as 19999999999 from the id "9999999999".
    if (!ok || room > std::numeric_limits<quint32>::max()) {
        return std::nullopt;
    }
    return quint32(room);
}

QString JK_ShareDrawWindowController::fileHost() {
    return AppConfig::value(QStringLiteral("live/fileHost"), QStringLiteral("https://file.dolmesk.com"));
}

// Makes at most one board at a time: a call while one exists returns at once. The room is worked
// out before anything is built, so a refused id leaves no half-made board behind.
void JK_ShareDrawWindowController::creatBoar(const QString& appId, const QString& userId,
                                             const QString& userSig, qint32 roomId) {
    Q_UNUSED(roomId) // the overlay's room comes from the user id
    if (m_boardController) {
        return;
    }
    const std::optional<quint32> room = roomNumber(userId);
    if (!room) {
        // Refused instead of wrapping into another student's room.
        qWarning().noquote() << "classroom: no drawing overlay board for the user id" << userId
                             << "(not a number that gives a room of 32 bits)";
        return;
    }
    BoardAuth auth;
    auth.appId = int(ClassroomSignalling::integerValue(appId));
    auth.userId = userId;
    auth.userSig = userSig;
    BoardInit init;
    init.scaleToolEnabled = false;
    init.ratio = QStringLiteral("1280:720");
    init.brushThickness = 20;
    init.cursorSize = {24, 24};
    // The student's own room: the class's teacher draws into it and the student clears it.
    init.members.teachers = {userId};
    if (m_model && !m_model->ownerAccount().isEmpty()) {
        init.members.teachers.append(m_model->ownerAccount());
    }
    // A factory given through setBoardFactory is kept; the default is made only when a board is
    // first needed.
    if (!m_factory) {
        m_factory = std::make_shared<SceneBoardFactory>(ImClient::sharedInstance(), nullptr);
    }
    m_boardController = m_factory->createBoard(auth, *room, init);
    if (!m_boardController) {
        return;
    }
    m_boardController->setSyncEnabled(true);
    // The board gets a plain pointer to this object, which closeOverlay takes back before it
    // destroys the board.
    m_boardController->addBoardListener(this);
    if (QWidget* canvas = m_boardController->canvasView()) {
        canvas->setAttribute(Qt::WA_TranslucentBackground);
        canvas->setAutoFillBackground(false);
    }
}

void JK_ShareDrawWindowController::onBoardReady() {
    if (!m_boardController) {
        return;
    }
    // Pictures of the service's file hosts that fail are tried at their object-store mirrors.
    const QString host = fileHost();
    // Each of the four hosts gets two mirrors. For i = 3, file3 is given file3-accelerate with the
    // argument 2 and file3-region with 1.
    for (int i = 1; i <= 4; ++i) {
        const QString primary = QStringLiteral("https://file%1.dolmesk.com").arg(i);
        m_boardController->addFallbackHost(primary,
                                           QStringLiteral("https://file%1-accelerate.dolmesk.com").arg(i), 2);
        m_boardController->addFallbackHost(primary,
                                           QStringLiteral("https://file%1-region.dolmesk.com").arg(i), 1);
    }
    QWidget* canvas = m_boardController->canvasView();
    // A repeated ready call with the same canvas skips the adoption but applies the settings below
    // again. Qt hides a widget when its parent changes, hence the show() at the end.
    if (canvas && canvas != m_boardView) {
        m_boardView = canvas;
        canvas->setParent(window());
        canvas->setGeometry(window()->rect());
        canvas->setAttribute(Qt::WA_TranslucentBackground);
        canvas->setAttribute(Qt::WA_TransparentForMouseEvents);
        canvas->show();
    }
    m_boardController->setGlobalBackdrop(Qt::transparent);
    m_boardController->setContainerBackdrop(Qt::transparent);
    m_boardController->setPageBackdrop(Qt::transparent);
    // Turns drawing off for the local user; clear() lifts this for the length of one wipe.
    m_boardController->setDrawingAllowed(false);
    m_boardController->setAspectRatio(QStringLiteral("1280:720"));
    BoardCursorSpec pen;
    pen.kind = QStringLiteral("url");
    pen.url = host + QStringLiteral("/live-icon/1.5.6/tming.png");
    pen.offsetY = 20;
    m_boardController->setToolCursorImage(1, pen);
}

void JK_ShareDrawWindowController::onBoardSyncData(const QByteArray& data) {
    // The board ignores what it produced itself; its operations already travel through its group.
    if (m_boardController) {
        m_boardController->applySyncData(data);
    }
}

// The permission is put back to the value it had and not simply set to false, so a clear leaves it
// as it was found.
void JK_ShareDrawWindowController::clear() {
    if (m_boardController) {
        // The overlay never takes the student's drawing; its clear is the program's own change.
        const bool allowed = m_boardController->isDrawingAllowed();
        m_boardController->setDrawingAllowed(true);
        m_boardController->wipeBoard();
        m_boardController->setDrawingAllowed(allowed);
    }
}

bool JK_ShareDrawWindowController::eventFilter(QObject* watched, QEvent* event) {
    // Only a close that comes from the window system is spontaneous. The window()->close() in
    // closeOverlay is not, so it passes through and does close the window. isWindowLoaded() is
    // tested before window() is called.
    if (event->type() == QEvent::Close && event->spontaneous() && isWindowLoaded() && watched == window()) {
        event->ignore();
        QPointer<JK_ShareDrawWindowController> self(this);
        // Emitted from the event loop, after the close event has been dealt with, because a
        // receiver may close the overlay in answer to the signal.
        QTimer::singleShot(0, this, [self] {
            if (self) {
                emit self->closeRequested();
            }
        });
        // Returning true keeps the event from the window, and the ignore() above marks the close
        // as refused; together they leave the overlay open.
        return true;
    }
    return BaseWindowController::eventFilter(watched, event);
}

// Can be called more than once: the board part runs only while there is a board, and the window
// part only if the window was loaded, so closing never calls window() on an unloaded one.
void JK_ShareDrawWindowController::closeOverlay() {
    if (m_boardController) {
        // The listener goes first, so that nothing arrives while the board shuts down.
        m_boardController->removeBoardListener(this);
        m_boardController->shutdown();
        m_boardController.reset();
    }
    if (isWindowLoaded()) {
        window()->hide();
        window()->close();
    }
}
