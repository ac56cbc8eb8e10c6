#pragma once

#include "cloud/board/BoardTypes.h"

#include <memory>

class BoardController;

// Makes the whiteboard of one room: "create (authentication parameters, room id, initialisation
// parameters)".
class BoardFactory {
public:
    virtual ~BoardFactory() = default;
    virtual std::unique_ptr<BoardController> createBoard(const BoardAuth& auth, quint32 roomId,
                                                         const BoardInit& init) = 0;
};
