#pragma once

#include "stage/JK_EnterLiveRoomStudentModel.h"

#include <QString>

class JK_StudentCameraView;
class JK_TRTCView;
struct JK_StageState;

// Who sits in which tile. A tile's index is its seat: placement fills seats, and a change of main
// speaker or layout reorders the tiles so that each person's tile, with its picture, moves to the
// seat the seat table gives that person.
//
// Seat table (layout types 1 and 5 have a main speaker in tile 0; in 2, 3 and 4 it is the teacher):
//   main speaker the student:   tile 0 own camera, tile 1 teacher, classmates from tile 2
//   main speaker the teacher:   tile 0 teacher, tile 1 own camera (an auditor has none), then classmates
//   main speaker a classmate X: tile 0 X, tile 1 teacher, tile 2 own camera, then classmates
// A reserved seat stays free while its person is away, so that the others keep their seats. When
// all seven tiles are taken, the last classmate seated gives up the tile for a reserved seat; a
// classmate named main speaker who is in the room without a tile then takes it.
class JK_StageSeating {
public:
    JK_StageSeating(JK_TRTCView& stage, JK_StageState& state);

    struct SeatPlan {
        int teacher = -1;
        int own = -1;
        int mainSpeaker = -1; // a classmate as main speaker
        int firstClassmate = 1;
    };
    SeatPlan seatPlan() const;

    // Places or refreshes a remote member (member type 3 video, 2 camera off) and attaches the
    // member's picture. A classmate who is not in the roster gets no tile; nor does anyone once the
    // seven tiles are taken. Someone already seated keeps that one tile.
    void playStudenCamerWithUserID(const QString& userId, qint64 memberType);
    // Puts the student's own camera into its seat (after a successful room entry).
    JK_StudentCameraView* placeOwnCamera(const JK_EnterLiveRoomStudentModel& ownMember, int mirrorType);
    // A layout change: the teacher becomes main speaker.
    void exChangUI(qint64 layoutType);
    // A change of main speaker (layouts 1 and 5).
    void exchangMainSpeaker(const QString& newMainSpeaker);
    // Moves every seated person to the seat the table gives them for the present layout and main
    // speaker; classmates keep their order, free tiles go to the end.
    void reseat();
    // Fast mode: every classmate's tile shows the camera-closed look and the engine stops receiving
    // their pictures; free tiles show the empty-seat look.
    void muteClassmates();

private:
    JK_EnterLiveRoomStudentModel teacherRecord(qint64 memberType) const;
    JK_StudentCameraView* firstFreeTile(int from) const;
    void swapTiles(int a, int b);
    void moveToEnd(int index);
    void moveToFront(int index);
    bool isEmpty(int index) const;
    // A classmate named main speaker who is in the room without a tile is seated in the main seat.
    void seatMainSpeaker();
    // The tile is nobody's any more: its picture detached, the empty look shown.
    void vacate(JK_StudentCameraView* tile);

    JK_TRTCView& m_stage;
    JK_StageState& m_state;
};
