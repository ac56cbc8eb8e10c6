#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <optional>

// Where the stage's seven tiles go, as pure functions of the stage's size and state. A tile's index
// is its seat; a seat the layout does not use has no frame (the stage parks it out of sight).
//
// Layout types: 1 a big main tile with a column of small tiles on its right, 2 a wide top tile with
// a grid of two columns below, 3 one row of equal tiles along the top, 4 the teacher at the top right
// with a row of students to its left, 5 all seven tiles framing the main tile. Price plan 1 shows
// only the first two tiles in layouts 1 and 2.
class JK_StageLayout {
public:
    static constexpr int kTiles = 7;
    // Where an unused tile is parked: 100 above and left of the stage, without size.
    static constexpr QRectF kParked{-100, -100, 0, 0};

    struct Input {
        QSizeF size;                       // the stage's width W and height H
        qint64 type = 1;                   // layout type 1..5
        qint64 pricePlanType = 0;          // 1: the two-tile variants
        int members = 0;                   // members in the room, the student's own one included
        bool mainSpeakerIsStudent = false; // the student's own camera is the main speaker
        bool mainSpeakerIsTeacher = true;
        bool teacherInRoom = false;
        bool mainSpeakerStudentLeave = false; // tile 0 is kept for a main speaker who is away
    };
    using Frames = std::array<std::optional<QRectF>, kTiles>;

    // The seats in use: tile 0 (the teacher's or main speaker's, a seat also while they are away), one
    // per member, and one more while the main speaker is away; never more than the seven tiles.
    static int seatsInUse(const Input& input);
    static Frames frames(const Input& input);

    // Where the reward cup's picture ends (its bottom-left corner) relative to the centre of the
    // receiving tile: centred on the tile, a little to the right (more in a window wider than 16:9),
    // lower in layout 4.
    static QPointF cupEndOffset(qint64 type, qint64 pricePlanType, bool isWidthMax);

private:
    static void layout1(const Input& in, Frames& f);
    static void layout2(const Input& in, Frames& f);
    static void layout3(const Input& in, Frames& f);
    static void layout4(const Input& in, Frames& f);
    static void layout5(const Input& in, Frames& f);
};
