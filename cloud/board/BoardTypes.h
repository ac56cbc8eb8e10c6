#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// Values the class board and the share overlay hand to the whiteboard component, and what it
// hands back. Plain data.

// Who the board runs as: the instant-messaging identity of the participant.
struct BoardAuth {
    int appId = 0;
    QString userId;
    QString userSig;
};

// Who takes part in the board's room (instant-messaging user ids): those who lead it (a class's
// teacher, its `ownerAccount`) and its students (the class roster). Operations of anyone else are
// refused; a student may only do what a student's own tools can do.
struct BoardMembers {
    QStringList teachers;
    QStringList students;
};

// Creation settings.
struct BoardInit {
    bool scaleToolEnabled = true; // wheel zoom in the render view
    QString ratio;                // "W:H" of the page; empty: 1280:720
    int brushThickness = 20;      // 1..100
    QList<int> cursorSize;        // {width, height} of tool cursors in pixels; empty: 24 x 24
    BoardMembers members;         // without any, only the board's own user counts (as a student)
};

// Tool codes.
namespace BoardTool {
constexpr int Mouse = 0;
constexpr int Pen = 1;
constexpr int Eraser = 2;
constexpr int Line = 4;
constexpr int Ellipse = 5;
constexpr int Rectangle = 6;
constexpr int FilledEllipse = 7;
constexpr int FilledRectangle = 8;
constexpr int PointSelect = 9;
constexpr int BoxSelect = 10;
constexpr int Text = 11;
constexpr int ZoomMove = 12;
bool isKnown(int code);
bool isShape(int code); // 4..8: drawn by dragging from one corner to the other
} // namespace BoardTool

// Line style of lines and shapes. Line types: 1 solid, 2 dashed, 3 dotted. Arrow types: 1 none,
// 2 open head, 3 filled head.
struct BoardStrokeStyle {
    int lineType = 1;
    int startArrowType = 1;
    int endArrowType = 1;
};

// A tool's cursor: kind "url" with a picture address (http/https) and the hot spot's offset from
// the picture's top-left corner.
struct BoardCursorSpec {
    QString kind;
    QString url;
    int offsetX = 0;
    int offsetY = 0;
};

// The caption drawn beside the pointer of one tool. Position 1: right of and below the hot spot;
// other codes: above it. Size: font size in hundredths of a point (1000 = 10 pt).
struct BoardCaptionStyle {
    int position = 1;
    int size = 1000;
    QString colour = QStringLiteral("#2991B5");
};

// A file's pages: the index of the shown page (from 0) and the count.
struct BoardPageInfo {
    int pageIndex = 0;
    int pageCount = 0;
};

// Codes of the component's error event.
namespace BoardError {
constexpr int CreateFailed = 1001;  // bad creation values or no messaging client
constexpr int LoginFailed = 1002;   // the messaging session could not be opened
constexpr int JoinFailed = 1003;    // the board's group could not be joined
constexpr int HistoryFailed = 1004; // the group's history could not be replayed
constexpr int SendFailed = 1005;    // an operation did not reach the group
constexpr int PictureFailed = 1006; // a picture could not be read, uploaded or loaded
} // namespace BoardError
