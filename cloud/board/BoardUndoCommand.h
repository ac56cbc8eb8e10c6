#pragma once

#include "cloud/board/BoardOperation.h"

#include <QUndoCommand>
#include <functional>

// One operation of the student on the undo stack. Doing it the first time sends the operation;
// undoing and redoing send an undo or redo of it, which every participant applies in the room's
// order.
class BoardUndoCommand : public QUndoCommand {
public:
    // Sends an operation and answers the id it was given.
    using Submit = std::function<QString(BoardOperation op)>;

    BoardUndoCommand(BoardOperation op, Submit submit);
    void redo() override;
    void undo() override;

private:
    BoardOperation m_op;
    Submit m_submit;
    bool m_done = false;
};
