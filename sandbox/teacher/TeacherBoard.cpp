/*
 * Drives a SceneBoard as a user would, by sending mouse, input method and key events to its view.
 * start() builds the board and keeps the callback; the board's listener calls then decide when it
 * runs: after the history, after the switch to the lesson file, or on a fatal error. draw()
 * chooses a tool, plays the gesture and puts the Mouse tool back. It needs the board that start()
 * creates and shutdown() destroys.
 */
#include "TeacherBoard.h"

#include "TeacherConsole.h"

#include "cloud/board/BoardTypes.h"
#include "cloud/board/SceneBoard.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// The render view is as large as the page, so that view and page points are the same.
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 720;

const QStringList& greetings() {
    static const QStringList texts{QStringLiteral("同学们好"), QStringLiteral("请看黑板"),
                                   QStringLiteral("我们一起读"), QStringLiteral("真棒！")};
    return texts;
}

} // namespace

TeacherBoard::TeacherBoard(ImClient* client, TeacherClassroom classroom, QString password,
                           TeacherConsole* console, QObject* parent)
    : QObject(parent), m_client(client), m_classroom(std::move(classroom)), m_password(std::move(password)),
      m_console(console) {
}

TeacherBoard::~TeacherBoard() {
    shutdown();
}

// The callback is only stored here. It runs later through finishStart(), from
// onBoardHistorySynced(), onBoardFileSwitched() or onBoardError().
void TeacherBoard::start(Done done) {
    m_started = std::move(done);
    BoardAuth auth;
    auth.appId = m_classroom.appId;
    auth.userId = m_classroom.ownerAccount;
    auth.userSig = m_password;
    BoardInit init;
    init.scaleToolEnabled = false;
    init.members.teachers = {m_classroom.ownerAccount};
    for (const TeacherClassroom::Student& student : m_classroom.students) {
        init.members.students.append(student.userId);
    }
    m_board = std::make_unique<SceneBoard>(m_client, nullptr, auth, quint32(m_classroom.roomId), init);
    // SceneBoard derives its group from the room number, while the classroom names one of its own.
    // A difference is reported but does not stop the start.
    if (SceneBoard::groupFor(quint32(m_classroom.roomId)) != m_classroom.boardGroupId) {
        m_console->error(
            QStringLiteral("board"),
            QStringLiteral("the class's board group %1 is not the board's %2")
                .arg(m_classroom.boardGroupId, SceneBoard::groupFor(quint32(m_classroom.roomId))));
    }
    m_board->addBoardListener(this);
    m_board->setDrawingAllowed(true);
    QWidget* view = m_board->canvasView();
    view->setWindowTitle(QStringLiteral("%1 · 白板").arg(m_classroom.teacherName));
    view->resize(kViewWidth, kViewHeight);
    view->show();
}

void TeacherBoard::shutdown() {
    if (m_board) {
        // The listener goes first, so that the closing board no longer calls into this object,
        // which may itself be in its destructor.
        m_board->removeBoardListener(this);
        m_board->shutdown();
        // The empty pointer makes a second shutdown() do nothing, as when the destructor follows
        // an explicit call, and makes draw() report that there is no board.
        m_board.reset();
    }
}

void TeacherBoard::finishStart(bool ok) {
    // The callback is taken out before it is called, so it runs at most once for each start(),
    // even if another board event arrives during the call.
    if (auto done = std::exchange(m_started, nullptr)) {
        done(ok);
    }
}

void TeacherBoard::onBoardError(int code, const QString& message) {
    m_console->error(QStringLiteral("board"), QStringLiteral("%1 %2").arg(code).arg(message));
    // Only these codes end a pending start as failed. Other errors, and errors after the start has
    // finished, are just written to the console.
    if (m_started && (code == BoardError::LoginFailed || code == BoardError::JoinFailed ||
                      code == BoardError::HistoryFailed || code == BoardError::CreateFailed)) {
        finishStart(false);
    }
}

void TeacherBoard::onBoardHistorySynced() {
    const QString file = m_board->currentFileId();
    // A "default" file with one page counts as the blank board, so the lesson file is added and
    // the start stays pending until onBoardFileSwitched() reports it. With two pages, or another
    // current file, the start finishes at once.
    if (file == QLatin1String("default") && m_board->pageInfo(file).pageCount == 1) {
        m_board->addFile(kLessonFile, kLessonPages); // shown once the group hands it back
        return;
    }
    finishStart(true);
}

void TeacherBoard::onBoardFileSwitched(const QString& fileId) {
    if (fileId == kLessonFile) {
        // Later switches back to the lesson file also come through here, but by then the callback
        // is gone and nothing happens.
        finishStart(true);
    }
}

void TeacherBoard::draw(const QString& what, const QString& origin) {
    if (!m_board) {
        m_console->error(origin, QStringLiteral("there is no board"));
        return;
    }
    // Each drawing a little lower and to the right of the one before, round the page.
    const QPoint shift((m_drawings % 5) * 40, (m_drawings % 7) * 30);
    // Counted after the shift is taken, so the first drawing is not moved. The sixth has x back at
    // 0 but y at 150, and the pattern repeats only after 35 drawings.
    ++m_drawings;
    if (what == QLatin1String("stroke")) {
        m_board->chooseTool(BoardTool::Pen);
        m_board->setStrokeInk(QColor(0xFD, 0x2C, 0x0A));
        m_board->setStrokeWidth(20);
        QList<QPoint> wave;
        // This gives 31 points, from x 120 to 480 and within 40 of y 170. With the largest shift,
        // 160 by 180, the wave still ends at x 640 and above y 390, inside the page.
        for (int x = 0; x <= 360; x += 12) {
            wave.append(QPoint(120 + x, 170 + int(40 * std::sin(x / 40.0))) + shift);
        }
        drag(wave);
    } else if (what == QLatin1String("shape")) {
        m_board->chooseTool(BoardTool::Rectangle);
        m_board->setStrokeInk(QColor(0x00, 0x98, 0xF0));
        drag({QPoint(640, 120) + shift, QPoint(760, 200) + shift, QPoint(900, 300) + shift});
    } else if (what == QLatin1String("text")) {
        m_board->chooseTool(BoardTool::Text);
        m_board->setTextInk(QColor(0x2E, 0x30, 0x38));
        m_board->setTextPointSize(720);
        // The click has to come before typeText(), which looks for the text item that is open for
        // editing and fails if there is none.
        click(QPoint(160, 420) + shift);
        if (!typeText(greetings().at(m_texts++ % greetings().size()))) {
            m_console->error(origin, QStringLiteral("the board took no text"));
            return;
        }
    } else if (what == QLatin1String("page")) {
        const QString file = m_board->currentFileId();
        const BoardPageInfo info = m_board->pageInfo(file);
        // Goes one page on and wraps at the end: of 5 pages, index 1 leads to 2 and index 4 to 0.
        m_board->gotoPage(file, info.pageIndex + 1 < info.pageCount ? info.pageIndex + 1 : 0);
    } else {
        m_console->error(origin, QStringLiteral("nothing to draw called \"%1\"").arg(what));
        return;
    }
    m_board->chooseTool(BoardTool::Mouse);
    m_console->line(QStringLiteral("DREW %1").arg(what));
}

void TeacherBoard::drag(const QList<QPoint>& path) {
    // QGraphicsView takes its mouse input through the viewport, so the events go there and not to
    // the view itself. The cast relies on the canvas being a QGraphicsView.
    QWidget* viewport = static_cast<QGraphicsView*>(m_board->canvasView())->viewport();
    const auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButton button,
                                 Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        // sendEvent() delivers before it returns, so the event can live on the stack, and the
        // whole gesture has been delivered before draw() changes the tool.
        QCoreApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, path.first(), Qt::LeftButton, Qt::LeftButton);
    for (const QPoint& at : path.mid(1)) {
        // Qt's convention for a move is that no button caused it while the left one is still held;
        // on release the left button is the cause and none is held.
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, path.last(), Qt::LeftButton, Qt::NoButton);
}

void TeacherBoard::click(QPoint at) {
    // With a single point there are no moves, just a press and a release at the same place.
    drag({at});
}

// What an input method hands to the text being written, then Enter, which ends it.
bool TeacherBoard::typeText(const QString& text) {
    auto* view = static_cast<QGraphicsView*>(m_board->canvasView());
    QGraphicsTextItem* typing = nullptr;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* textItem = qgraphicsitem_cast<QGraphicsTextItem*>(item);
        // Finished texts on the page may be text items too; the editable flag is what marks the
        // one being written.
        if (textItem && (textItem->textInteractionFlags() & Qt::TextEditable)) {
            typing = textItem;
        }
    }
    if (!typing) {
        return false;
    }
    QInputMethodEvent input;
    input.setCommitString(text);
    view->scene()->sendEvent(typing, &input);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    return true;
}
