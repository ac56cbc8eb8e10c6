/*
 * Keeps the listeners in registration order without null or duplicates, so notify() calls each at
 * most once per event; removing an unknown one does nothing.
 */
#include "cloud/board/BoardController.h"

void BoardController::addBoardListener(BoardListener* listener) {
    if (listener && !m_listeners.contains(listener)) {
        m_listeners.append(listener);
    }
}

void BoardController::removeBoardListener(BoardListener* listener) {
    m_listeners.removeAll(listener);
}

bool BoardController::hasBoardListener(BoardListener* listener) const {
    return m_listeners.contains(listener);
}
