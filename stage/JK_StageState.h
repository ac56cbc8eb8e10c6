#pragma once

#include "classroom/JK_ImControlModel.h"
#include "core/JKHomeCourseStudentListModel.h"
#include "core/JK_LiveModel.h"
#include "stage/JK_EnterLiveRoomStudentModel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class JK_StudentCameraView;

// What the stage knows about its class, shared by the stage and the parts it is made of (room
// entry, room events, seating, commands, full view, own screen share). GUI thread only.
//
// Ids are compared as exact text; an empty id never matches anyone.
struct JK_StageState {
    JK_LiveModelPtr model;
    JKHomeCourseStudentList studentListArray;
    // Layout type 1..5.
    qint64 type = 1;
    QString mainSpeakerUserID;
    // The seven tiles; a tile's index is its seat, tile 0 the main seat.
    QList<JK_StudentCameraView*> StudentCameraArray;
    // The members in the room: the student's own member and every admitted classmate, once each.
    QList<JK_EnterLiveRoomStudentModel> enterModelArray;
    JK_ImControlModel imModel;
    // Seconds left on the teacher-absence countdown.
    int time = kCountdownSeconds;
    // Its length (tests shorten it).
    int countdownSeconds = kCountdownSeconds;
    bool teacherInRoom = false;
    // The classmate who is main speaker is away while tile 0 stays theirs.
    bool mainSpeakerStudentLeave = false;
    // Tile 0 is shown over the whole window.
    bool isScreen = false;
    double windowWidth = 1280;
    double windowHeight = 720;
    double studentHeight = 240;
    bool isMaxSize = false;
    bool isWidthMax = false;
    QString nStudentId;
    // Fast mode as handed over before the class model (the model's flag rules once it is there).
    bool openRapidMode = false;
    QPointer<QWidget> backWindow;
    QPointer<QTimer> timer;
    // The student's own id (the current child), read when the class is set.
    QString ownId;

    std::function<void()> backBlock;
    std::function<void(const QString&)> netWorkCheckBlock;
    std::function<void(bool, const QString&)> screenShareBolck;
    std::function<void(bool)> teacherLeaveBlock;

    static constexpr int kCountdownSeconds = 180;

    QString teacherId() const { return model ? model->ownerAccount() : QString(); }
    // The student's own user id in the room.
    QString ownRoomId() const { return model ? model->userID() : QString(); }
    // A regular, participating student (not an auditor).
    bool participating() const { return model && model->classStudentType() == 1; }
    bool isTeacher(const QString& id) const { return !id.isEmpty() && id == teacherId(); }
    bool isSelf(const QString& id) const { return !id.isEmpty() && id == ownId; }
    bool mainSpeakerIsTeacher() const { return isTeacher(mainSpeakerUserID); }
    bool mainSpeakerIsStudent() const { return isSelf(mainSpeakerUserID); }
    bool mainSpeakerIsClassmate() const {
        return !mainSpeakerUserID.isEmpty() && !mainSpeakerIsTeacher() && !mainSpeakerIsStudent();
    }
    // Layouts 1 and 5 have a main speaker; in 2, 3 and 4 the teacher always holds tile 0.
    bool hasMainSpeakerSeat() const { return type == 1 || type == 5; }

    // Index of the member with the id in enterModelArray, or -1.
    int memberIndex(const QString& id) const;
    // The first tile whose member has the id, or nullptr.
    JK_StudentCameraView* tileOf(const QString& id) const;
    // The first roster entry with the id, or nullptr.
    std::shared_ptr<JKHomeCourseStudentListModel> rosterEntry(const QString& id) const;
};
