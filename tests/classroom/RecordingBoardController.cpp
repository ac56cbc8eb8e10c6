/*
 * Turns board construction, destruction and readiness into things a test can see or trigger. The
 * factory lends its own call list to each board, so the entries of successive boards follow one
 * another in one log, and the factory must outlive its boards.
 */
#include "RecordingBoardController.h"

#include "cloud/board/BoardListener.h"

RecordingBoardController::RecordingBoardController(QStringList* calls, const BoardAuth& auth, quint32 roomId,
                                                   const BoardInit& init)
    : m_calls(calls), m_canvas(new QWidget) {
    *m_calls << QStringLiteral("create %1 %2 %3 %4 ratio %5 brush %6 scaleTool %7 cursor %8x%9")
                    .arg(auth.appId)
                    .arg(auth.userId, auth.userSig)
                    .arg(roomId)
                    .arg(init.ratio)
                    .arg(init.brushThickness)
                    .arg(init.scaleToolEnabled)
                    .arg(init.cursorSize.value(0))
                    .arg(init.cursorSize.value(1));
}

RecordingBoardController::~RecordingBoardController() {
    *m_calls << "destroyed";
    // The pointer is null if a parent widget has already deleted the canvas, and deleting null
    // does nothing.
    delete m_canvas.data();
}

// Construction does not raise this event, so the test decides when listeners hear it.
void RecordingBoardController::ready() {
    notify([](BoardListener* l) { l->onBoardReady(); });
}

std::unique_ptr<BoardController> RecordingBoardFactory::createBoard(const BoardAuth& auth, quint32 roomId,
                                                                    const BoardInit& init) {
    auto board = std::make_unique<RecordingBoardController>(&calls, auth, roomId, init);
    last = board.get();
    return board;
}
