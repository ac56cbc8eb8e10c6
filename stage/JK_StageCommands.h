#pragma once

#include "classroom/JK_ImControlModel.h"

#include <QPointF>
#include <QString>

class JK_StageSeating;
class JK_StudentCameraView;
class JK_TRTCView;
struct JK_StageState;

// The teacher's commands on the stage: layout, main speaker, the student's microphone and camera, the
// loudspeaker volume, reward cups and fast mode. A value that is not a number where a number is
// expected makes the command do nothing (it is still remembered as the last command).
class JK_StageCommands {
public:
    JK_StageCommands(JK_TRTCView& stage, JK_StageState& state, JK_StageSeating& seating);

    void setImModel(const JK_ImControlModel& command);
    // Fast mode on: the engine stops receiving the classmates' pictures and their tiles show the
    // camera-closed look. Off: every classmate is shown again as their camera is.
    void startQuicknessMode();
    void cancelQuicknessMode();
    // Plays the cup flying to the tile of the user and then counts it there and in the roster.
    void rewardCup(const QString& userId);
    // Where the cup ends for a tile (the bottom-left corner of the cup picture, in the window's
    // coordinates).
    QPointF cupEndPoint(const JK_StudentCameraView* tile) const;

private:
    void mic(qint64 state);
    void camera(qint64 state);
    void countCup(JK_StudentCameraView* tile, const QString& userId);

    JK_TRTCView& m_stage;
    JK_StageState& m_state;
    JK_StageSeating& m_seating;
};
