/*
 * Turns undo stack steps into operations sent through one callback.
 */
#include "cloud/board/BoardUndoCommand.h"

BoardUndoCommand::BoardUndoCommand(BoardOperation op, Submit submit)
    : m_op(std::move(op)), m_submit(std::move(submit)) {
}

void BoardUndoCommand::redo() {
    // QUndoStack::push() calls redo() at once, so the first call sends the operation itself and
    // keeps its id for later.
    if (!m_done) {
        m_done = true;
        m_op.id = m_submit(m_op);
        return;
    }
    BoardOperation redo;
    redo.type = BoardOperation::Redo;
    redo.ids = {m_op.id};
    m_submit(redo);
}

void BoardUndoCommand::undo() {
    BoardOperation undo;
    undo.type = BoardOperation::Undo;
    undo.ids = {m_op.id};
    m_submit(undo);
}
