#pragma once

#include "classroom/JK_ImControlModel.h"

#include <QRectF>
#include <QString>

// The values and flags of one live window, named as everywhere in the class window. They live on the
// GUI thread and belong to the window. The chat's own flags and its unread count are kept by the
// chat (JK_LiveChatWiring).
struct LiveWindowState {
    // Geometry: the content's size as of the last re-fit, the layout shown and the one to return to
    // after the own screen share, whether the window is maximised and whether the background spans
    // the content's full width.
    double windowWidth = 0;
    double windowHeight = 0;
    qint64 type = 0;
    qint64 lastType = 0;
    bool isMaxSize = true;
    bool isWidthMax = false;
    double navLeft = 0;
    double navRight = 0;
    double navTop = 0;

    // Flags.
    bool isSetHidden = false;    // the settings window is not shown
    bool isFloating = false;     // kept above other windows
    bool isScreenShare = false;  // a remote screen share is on display
    bool isShareStudent = false; // ... and it is a classmate's
    bool viewFollow = false;     // the teacher's last follow command
    bool teacher_share = false;  // the share view covers the whole background, not only the board
    bool isShareSelf = false;    // the student's own screen is being shared
    bool teacherLeaved = false;  // the teacher is not in the room
    bool boardStarted = false;   // the class board was started
    bool isMovable = false;      // the window can be dragged

    // Remembered commands and ids.
    JK_ImControlModel lastLayoutModel;
    JK_ImControlModel lastMainSpeakerModel;
    QString shareUserId;

    // Counters.
    qint64 liveTimeSeconds = 0;
    qint64 selfEnterSeconds = 0;
    qint64 enterClassTime = 0;
    qint64 screenShareTimeSeconds = 0;
};
