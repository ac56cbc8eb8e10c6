#pragma once

#include "classroom/BoardSeam.h"
#include "classroom/StageSeam.h"

#include <functional>
#include <memory>

// How the live window makes the stage and the board. The window uses the seams' own makers unless it
// is given others (tests record calls).
struct LiveNeighbours {
    std::function<std::unique_ptr<StageSeam>(const QRect& frame, qint64 type)> makeStage = &StageSeam::make;
    std::function<std::unique_ptr<BoardSeam>()> makeBoard = &BoardSeam::make;
};
