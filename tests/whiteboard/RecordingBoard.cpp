/*
 * Turns each board command into a line in `calls`, and each event method into a notify() to the
 * registered listeners, so a test can read what a view sent and play the board's side. The factory
 * makes the boards and lists the living ones without owning them. Board and factory point at each
 * other, so whichever is destroyed first removes the link from the other. Calls still unread when
 * a board dies move to the factory's `retired` list. A few commands also change fields that can be
 * read back, such as the tool, the zoom and the drawing permission.
 */
#include "RecordingBoard.h"

#include <QColor>

namespace {
QString flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}
// QColor::name writes lower-case digits; upper-casing them lets records match literals such as
// "#FD2C0A". Alpha is dropped here, while the backdrop records use HexArgb and stay in lower case.
QString hex(const QColor& colour) {
    return colour.name(QColor::HexRgb).toUpper();
}
} // namespace

RecordingBoard::RecordingBoard(RecordingBoardFactory* factory, const BoardAuth& auth, quint32 roomId,
                               const BoardInit& init)
    : auth(auth), roomId(roomId), init(init), members(init.members), m_factory(factory) {
}

RecordingBoard::~RecordingBoard() {
    // Null when the factory was destroyed first; its lists are then gone and must not be touched.
    if (m_factory) {
        m_factory->alive.removeAll(this);
        // Holds just what was not taken before: a board whose records were read and that was then
        // shut down retires with "shutdown" alone.
        m_factory->retired.append(calls);
    }
    // A view may have made the canvas its child and deleted it already; the QPointer is then null
    // and the delete does nothing.
    delete m_canvas.data();
}

QStringList RecordingBoard::take() {
    // Hands the list over and leaves an empty one, so a second take with no command in between
    // gives an empty list.
    return std::exchange(calls, {});
}

void RecordingBoard::ready() {
    notify([](BoardListener* l) { l->onBoardReady(); });
}
void RecordingBoard::error(int code, const QString& message) {
    notify([&](BoardListener* l) { l->onBoardError(code, message); });
}
void RecordingBoard::syncData(const QByteArray& data) {
    notify([&](BoardListener* l) { l->onBoardSyncData(data); });
}
void RecordingBoard::historySynced() {
    notify([](BoardListener* l) { l->onBoardHistorySynced(); });
}
void RecordingBoard::wentTo(const QString& boardId, const QString& fileId) {
    notify([&](BoardListener* l) { l->onBoardWentTo(boardId, fileId); });
}
void RecordingBoard::fileSwitched(const QString& fileId) {
    notify([&](BoardListener* l) { l->onBoardFileSwitched(fileId); });
}
void RecordingBoard::backgroundSet() {
    // The id is fixed, whatever page is current.
    notify([](BoardListener* l) { l->onBoardBackgroundSet(QStringLiteral("default#0")); });
}
void RecordingBoard::imageAdded(const QString& elementId) {
    notify([&](BoardListener* l) { l->onBoardImageAdded(elementId); });
}
void RecordingBoard::imageFileReleased(const QString& path) {
    notify([&](BoardListener* l) { l->onBoardImageFileReleased(path); });
}

// Recorded and nothing more: listeners, canvas and the factory's list stay as they are until the
// board is destroyed.
void RecordingBoard::shutdown() {
    calls << QStringLiteral("shutdown");
}
void RecordingBoard::setSyncEnabled(bool enabled) {
    calls << QStringLiteral("setSyncEnabled ") + flag(enabled);
}
void RecordingBoard::applySyncData(const QByteArray& data) {
    calls << QStringLiteral("applySyncData ") + QString::fromUtf8(data);
}
QWidget* RecordingBoard::canvasView() {
    // Made on first use, without a parent, and then the same widget on later calls. If its parent
    // has deleted it, the next call makes a new one.
    if (!m_canvas) {
        m_canvas = new QWidget;
        m_canvas->setObjectName(QStringLiteral("recordingCanvas"));
    }
    return m_canvas;
}
void RecordingBoard::addFallbackHost(const QString& domain, const QString& backup, int priority) {
    calls << QStringLiteral("addFallbackHost %1 %2 %3").arg(domain, backup).arg(priority);
}
// Keeps the flag but refuses nothing by it: insertImageFile is still recorded while drawing is
// off, so a test can see whether the view itself held the command back.
void RecordingBoard::setDrawingAllowed(bool allowed) {
    drawingAllowed = allowed;
    calls << QStringLiteral("setDrawingAllowed ") + flag(allowed);
}
void RecordingBoard::setVideoControlsShown(bool shown) {
    calls << QStringLiteral("setVideoControlsShown ") + flag(shown);
}
void RecordingBoard::setHandwritingMode(bool on) {
    calls << QStringLiteral("setHandwritingMode ") + flag(on);
}
// The parameter `tool` hides the member of that name; the current tool does not change.
void RecordingBoard::setToolCursorImage(int tool, const BoardCursorSpec& cursor) {
    calls << QStringLiteral("setToolCursorImage %1 %2 %3 %4 %5")
                 .arg(tool)
                 .arg(cursor.kind, cursor.url)
                 .arg(cursor.offsetX)
                 .arg(cursor.offsetY);
}
void RecordingBoard::setSystemCursorShown(bool shown) {
    calls << QStringLiteral("setSystemCursorShown ") + flag(shown);
}
void RecordingBoard::setToolCaption(const QString& text, const BoardCaptionStyle& style, int tool) {
    calls << QStringLiteral("setToolCaption %1 %2 %3 %4 %5")
                 .arg(text)
                 .arg(style.position)
                 .arg(style.size)
                 .arg(style.colour)
                 .arg(tool);
}
void RecordingBoard::setOwnerNameShown(bool shown) {
    calls << QStringLiteral("setOwnerNameShown ") + flag(shown);
}
void RecordingBoard::setAspectRatio(const QString& ratio) {
    calls << QStringLiteral("setAspectRatio ") + ratio;
}
// HexArgb puts the alpha first: opaque red is recorded as "#ffff0000".
void RecordingBoard::setGlobalBackdrop(const QColor& colour) {
    calls << QStringLiteral("setGlobalBackdrop ") + colour.name(QColor::HexArgb);
}
void RecordingBoard::setContainerBackdrop(const QColor& colour) {
    calls << QStringLiteral("setContainerBackdrop ") + colour.name(QColor::HexArgb);
}
void RecordingBoard::setPageBackdrop(const QColor& colour) {
    calls << QStringLiteral("setPageBackdrop ") + colour.name(QColor::HexArgb);
}
void RecordingBoard::chooseTool(int code) {
    tool = code;
    calls << QStringLiteral("chooseTool %1").arg(code);
}
void RecordingBoard::setStrokeStyle(const BoardStrokeStyle& style) {
    calls << QStringLiteral("setStrokeStyle %1 %2 %3")
                 .arg(style.lineType)
                 .arg(style.startArrowType)
                 .arg(style.endArrowType);
}
void RecordingBoard::setStrokeWidth(int thickness) {
    calls << QStringLiteral("setStrokeWidth %1").arg(thickness);
}
void RecordingBoard::setStrokeInk(const QColor& colour) {
    calls << QStringLiteral("setStrokeInk ") + hex(colour);
}
void RecordingBoard::setTextPointSize(int size) {
    calls << QStringLiteral("setTextPointSize %1").arg(size);
}
void RecordingBoard::setTextInk(const QColor& colour) {
    calls << QStringLiteral("setTextInk ") + hex(colour);
}
void RecordingBoard::eraseContent(bool includeBackground, bool selectionOnly) {
    // Background first, then selection: "eraseContent 0 1" keeps the background and erases the
    // selection.
    calls << QStringLiteral("eraseContent %1 %2").arg(flag(includeBackground), flag(selectionOnly));
}
void RecordingBoard::wipeBoard() {
    calls << QStringLiteral("wipeBoard");
}
void RecordingBoard::undoLastAction() {
    calls << QStringLiteral("undo");
}
void RecordingBoard::redoLastAction() {
    calls << QStringLiteral("redo");
}
void RecordingBoard::stepBackward() {
    calls << QStringLiteral("stepBackward");
}
void RecordingBoard::stepForward() {
    calls << QStringLiteral("stepForward");
}
void RecordingBoard::setZoomPercent(int percent) {
    // The stored zoom is clamped but the record keeps the number asked for: 650 leaves zoom at 600
    // and records "setZoomPercent 650", so a caller that does not clamp shows up in the calls.
    zoom = qBound(100, percent, 600);
    calls << QStringLiteral("setZoomPercent %1").arg(percent);
}
void RecordingBoard::insertImageFile(const QString& localPath, int kind) {
    calls << QStringLiteral("insertImageFile %1 %2").arg(localPath).arg(kind);
}

RecordingBoardFactory::~RecordingBoardFactory() {
    // The boards belong to whoever received them and may outlive the factory. Clearing their
    // pointer keeps their destructors away from the lists that die here.
    for (RecordingBoard* board : std::as_const(alive)) {
        board->m_factory = nullptr;
    }
}

std::unique_ptr<BoardController> RecordingBoardFactory::createBoard(const BoardAuth& auth, quint32 roomId,
                                                                    const BoardInit& init) {
    // Counts creations and does not go down when a board dies, so a replaced board still shows.
    ++created;
    auto board = std::make_unique<RecordingBoard>(this, auth, roomId, init);
    // A raw pointer, taken out again by the board's destructor. Appending at the end makes last()
    // the newest living board.
    alive.append(board.get());
    return board;
}
