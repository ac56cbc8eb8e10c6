/*
 * Keeps the order of the tile array in step with who is in the room and who is main speaker.
 * seatPlan turns the shared state into seat numbers and reseat sorts the tiles by them, so callers
 * write the state or a tile's record before they call reseat. A tile is judged free in two ways:
 * by its playing flag when someone is placed, and by an empty student id when tiles are sorted.
 * Code that fills or frees a tile therefore has to set both.
 */
#include "stage/JK_StageSeating.h"

#include "cloud/rtc/RtcEngine.h"
#include "stage/JK_StageState.h"
#include "stage/JK_StudentCameraView.h"
#include "stage/JK_TRTCView.h"

#include <QDebug>

JK_StageSeating::JK_StageSeating(JK_TRTCView& stage, JK_StageState& state) : m_stage(stage), m_state(state) {
}

// The reserved seats run from 0 without a gap, so firstClassmate is also their number, and reseat
// sizes its list by it. A seat of -1 means nobody holds that role: an auditor with a classmate as
// main speaker gets mainSpeaker 0, teacher 1, own -1 and classmates from 2.
JK_StageSeating::SeatPlan JK_StageSeating::seatPlan() const {
    SeatPlan plan;
    const bool participating = m_state.participating();
    if (m_state.hasMainSpeakerSeat() && m_state.mainSpeakerIsStudent()) {
        plan.own = 0;
        plan.teacher = 1;
        plan.firstClassmate = 2;
    } else if (m_state.hasMainSpeakerSeat() && m_state.mainSpeakerIsClassmate()) {
        plan.mainSpeaker = 0;
        plan.teacher = 1;
        plan.own = participating ? 2 : -1;
        plan.firstClassmate = participating ? 3 : 2;
    } else {
        plan.teacher = 0;
        plan.own = participating ? 1 : -1;
        plan.firstClassmate = participating ? 2 : 1;
    }
    return plan;
}

// The teacher's record is built from the stage state instead of the roster; without a class model
// the name stays empty.
JK_EnterLiveRoomStudentModel JK_StageSeating::teacherRecord(qint64 memberType) const {
    JK_EnterLiveRoomStudentModel record;
    record.setStudentID(m_state.teacherId());
    record.setStudentName(m_state.model ? m_state.model->teacherName() : QString());
    record.setType(memberType);
    return record;
}

bool JK_StageSeating::isEmpty(int index) const {
    return m_state.StudentCameraArray.at(index)->model().studentID().isEmpty();
}

JK_StudentCameraView* JK_StageSeating::firstFreeTile(int from) const {
    const auto& tiles = m_state.StudentCameraArray;
    for (int i = qMax(0, from); i < tiles.size(); ++i) {
        if (!tiles.at(i)->isPlayStudentCamera()) {
            return tiles.at(i);
        }
    }
    return nullptr;
}

void JK_StageSeating::playStudenCamerWithUserID(const QString& userId, qint64 memberType) {
    RtcEngine* engine = RtcEngine::sharedInstance();
    // Lifts the block that muteClassmates may have set, before it is known whether the member gets
    // a tile.
    engine->setRemoteVideoBlocked(userId, rtc::CameraStream, false);

    const SeatPlan plan = seatPlan();
    const bool teacher = m_state.isTeacher(userId);
    // Stays -1 for an ordinary classmate, who has no reserved seat and takes the first free tile
    // after the reserved ones.
    int seat = -1;
    JK_EnterLiveRoomStudentModel record;
    if (teacher) {
        seat = plan.teacher;
        record = teacherRecord(memberType);
    } else {
        const auto entry = m_state.rosterEntry(userId);
        if (!entry) {
            return; // neither the teacher nor a classmate of the roster
        }
        record.setStudentID(entry->studentID());
        record.setStudentName(entry->name());
        record.setCupCount(entry->cupCount());
        record.setType(memberType);
        if (plan.mainSpeaker >= 0 && userId == m_state.mainSpeakerUserID) {
            seat = plan.mainSpeaker;
        }
    }

    JK_StudentCameraView* tile = m_state.tileOf(userId);
    if (tile) {
        // Already seated: the same tile shows the new state.
        if (!teacher) {
            // A seated classmate keeps the record on the tile and only the member type changes, so
            // the roster values read above are not used here.
            JK_EnterLiveRoomStudentModel present = tile->model();
            present.setType(memberType);
            record = present;
        }
        tile->setIsPlayStudentCamera(true);
        tile->setModel(record);
        tile->setIsCloseMic(tile->isCloseMic());
        engine->updateRemoteVideo(userId, rtc::CameraStream, tile);
    } else {
        // The reserved seat is used directly if its tile is not playing. Otherwise any free tile
        // will do, since the reseat below moves it into place. An ordinary classmate is searched
        // for from firstClassmate on, which leaves the seats of absent people alone: with a
        // participating student and the teacher as main speaker, the search starts at tile 2.
        if (seat >= 0 && !m_state.StudentCameraArray.at(seat)->isPlayStudentCamera()) {
            tile = m_state.StudentCameraArray.at(seat);
        } else {
            tile = firstFreeTile(seat >= 0 ? 0 : plan.firstClassmate);
        }
        if (!tile) {
            qInfo() << "stage: no free tile for" << userId;
            return;
        }
        tile->setIsPlayStudentCamera(true);
        tile->setModel(record);
        tile->setIsCloseMic(tile->isCloseMic());
        // A member whose camera is off still takes a tile, but no picture is attached to it.
        if (memberType != JK_EnterLiveRoomStudentModel::kCameraOff) {
            engine->attachRemoteVideo(userId, rtc::CameraStream, tile);
        }
    }
    // Needed when the person sits elsewhere than the reserved seat, for instance a classmate who
    // already had a tile further back.
    if (seat >= 0 && m_state.StudentCameraArray.indexOf(tile) != seat) {
        reseat();
    }
    if (teacher) {
        engine->setRemoteVideoFitMode(userId, rtc::CameraStream, rtc::FillCrop);
    }
}

JK_StudentCameraView* JK_StageSeating::placeOwnCamera(const JK_EnterLiveRoomStudentModel& ownMember,
                                                      int mirrorType) {
    const SeatPlan plan = seatPlan();
    // An auditor has no own seat in the plan (-1), which becomes seat 0 here.
    const int seat = qMax(0, plan.own);
    JK_StudentCameraView* tile = m_state.tileOf(ownMember.studentID());
    if (!tile) {
        JK_StudentCameraView* atSeat = m_state.StudentCameraArray.at(seat);
        tile = !atSeat->isPlayStudentCamera() ? atSeat : firstFreeTile(0);
        if (!tile) {
            tile = atSeat;
        }
    }
    // The record has to be on the tile before reseat, which finds the own tile by its student id.
    // The returned pointer stays valid, because reseat changes only the order of the tiles.
    tile->setModel(ownMember);
    tile->setIsPlayStudentCamera(true);
    tile->setIsCloseMic(false);
    RtcEngine* engine = RtcEngine::sharedInstance();
    engine->setOwnVideoMirrorType(mirrorType);
    engine->moveOwnVideoTo(tile);
    tile->setSetMaskPosition(true);
    reseat();
    return tile;
}

// An index out of range is ignored, including the -1 that indexOf gives for someone without a
// tile.
void JK_StageSeating::swapTiles(int a, int b) {
    auto& tiles = m_state.StudentCameraArray;
    if (a >= 0 && b >= 0 && a < tiles.size() && b < tiles.size()) {
        tiles.swapItemsAt(a, b);
    }
}

void JK_StageSeating::moveToEnd(int index) {
    auto& tiles = m_state.StudentCameraArray;
    if (index >= 0 && index < tiles.size()) {
        tiles.append(tiles.takeAt(index));
    }
}

void JK_StageSeating::moveToFront(int index) {
    auto& tiles = m_state.StudentCameraArray;
    // Index 0 is already in front and -1 means no tile, so both leave the order as it is.
    if (index > 0 && index < tiles.size()) {
        tiles.prepend(tiles.takeAt(index));
    }
}

void JK_StageSeating::exChangUI(qint64 layoutType) {
    // Layout and main speaker are both set before reseat, because seatPlan reads them.
    m_state.type = layoutType;
    m_state.mainSpeakerUserID = m_state.teacherId();
    reseat();
    m_stage.scheduleEmptyTilePass(500);
    m_stage.updateUI();
}

// Works in two stages: the swaps decide the order in which the classmates end up, then reseat puts
// the reserved people into their exact seats. Naming the present main speaker again skips the
// swaps but still reseats. For a new speaker who is away the swaps may find no tile; reseat then
// holds seat 0 free for them.
void JK_StageSeating::exchangMainSpeaker(const QString& newMainSpeaker) {
    const QString old = m_state.mainSpeakerUserID;
    // No main speaker yet counts as the teacher.
    const bool oldTeacher = m_state.isTeacher(old) || old.isEmpty();
    const bool oldStudent = m_state.isSelf(old);
    const int newIndex = m_state.StudentCameraArray.indexOf(m_state.tileOf(newMainSpeaker));
    if (newMainSpeaker != old) {
        if (m_state.isTeacher(newMainSpeaker)) {
            swapTiles(0, 1);
            // The old speaker was a classmate B. From B, teacher, own, A the first swap gives
            // teacher, B, own, A and this one teacher, own, B, A. If B was away, tile 2 is now the
            // empty one and goes to the end.
            if (!oldStudent && !oldTeacher && m_state.participating()) {
                swapTiles(1, 2);
                if (isEmpty(2)) {
                    moveToEnd(2);
                }
            }
        } else if (m_state.isSelf(newMainSpeaker)) {
            if (oldTeacher) {
                swapTiles(0, 1);
            } else {
                // From B, teacher, own, A this gives own, teacher, B, A, so the former speaker
                // becomes the first classmate.
                swapTiles(0, 2);
                if (isEmpty(2)) {
                    moveToEnd(2);
                }
            }
        } else if (oldTeacher || oldStudent) {
            if (oldStudent) {
                // Brings the teacher back in front of the own camera, so that moving the new
                // speaker to the front leaves both in table order: own, teacher, A, B becomes
                // teacher, own, A, B and then B, teacher, own, A.
                swapTiles(0, 1);
            }
            const int at = m_state.StudentCameraArray.indexOf(m_state.tileOf(newMainSpeaker));
            moveToFront(at);
        } else if (newIndex > 0) {
            // One classmate follows another: the two trade tiles, and if the former speaker was
            // away, the empty tile does not stay among the classmates.
            swapTiles(0, newIndex);
            if (isEmpty(newIndex)) {
                moveToEnd(newIndex);
            }
        }
    }
    // Set before reseat, which looks for the new speaker's tile by this id; seatMainSpeaker comes
    // after it because it relies on seat 0 having been made free.
    m_state.mainSpeakerUserID = newMainSpeaker;
    reseat();
    seatMainSpeaker();
    m_stage.updateUI();
}

void JK_StageSeating::seatMainSpeaker() {
    if (!m_state.hasMainSpeakerSeat() || !m_state.mainSpeakerIsClassmate()) {
        return;
    }
    const QString speaker = m_state.mainSpeakerUserID;
    const int member = m_state.memberIndex(speaker);
    if (member < 0 || m_state.tileOf(speaker)) {
        return; // away (the seat stays free for them), or seated already
    }
    const JK_EnterLiveRoomStudentModel record = m_state.enterModelArray.at(member);
    playStudenCamerWithUserID(speaker, record.type());
    if (JK_StudentCameraView* tile = m_state.tileOf(speaker)) {
        // Placement leaves the tile's microphone flag as it was, so the member's own value is
        // applied afterwards.
        tile->setIsCloseMic(record.isCloseMic());
    }
}

void JK_StageSeating::vacate(JK_StudentCameraView* tile) {
    // Read first, since the id is needed for the detach and is gone once the empty record is set.
    const QString id = tile->model().studentID();
    if (!id.isEmpty()) {
        RtcEngine::sharedInstance()->detachRemoteVideo(id, rtc::CameraStream);
    }
    tile->setIsReduction(true);
    tile->setIsPlayStudentCamera(false);
    tile->setModel(JK_EnterLiveRoomStudentModel());
    tile->setIsCloseMic(true);
}

// Each tile is taken out of rest as it is assigned, so none can end up in two seats. The order is
// rebuilt from three parts: reserved seats, seated classmates in their present order, free tiles.
void JK_StageSeating::reseat() {
    const SeatPlan plan = seatPlan();
    QList<JK_StudentCameraView*> rest = m_state.StudentCameraArray;
    const QList<JK_StudentCameraView*> before = rest;
    const auto takeWith = [&rest](const std::function<bool(const QString&)>& holds) -> JK_StudentCameraView* {
        for (int i = 0; i < rest.size(); ++i) {
            if (holds(rest.at(i)->model().studentID())) {
                return rest.takeAt(i);
            }
        }
        return nullptr;
    };
    const auto isFree = [](const JK_StudentCameraView* tile) { return tile->model().studentID().isEmpty(); };

    // A null entry marks a reserved seat whose person has no tile; the loop below finds a tile for
    // it.
    QList<JK_StudentCameraView*> reserved(plan.firstClassmate, nullptr);
    if (plan.teacher >= 0) {
        reserved[plan.teacher] = takeWith([this](const QString& id) { return m_state.isTeacher(id); });
    }
    if (plan.own >= 0) {
        reserved[plan.own] = takeWith([this](const QString& id) { return m_state.isSelf(id); });
    }
    if (plan.mainSpeaker >= 0) {
        const QString speaker = m_state.mainSpeakerUserID;
        reserved[plan.mainSpeaker] = takeWith([&speaker](const QString& id) { return id == speaker; });
    }
    // A reserved seat of someone away keeps the free tile it has, else takes the first free one.
    for (int seat = 0; seat < reserved.size(); ++seat) {
        if (reserved.at(seat)) {
            continue;
        }
        JK_StudentCameraView* present = before.at(seat);
        // The tile now at this seat may already have gone to another reserved person, so it is
        // kept only if it is still in rest.
        if (rest.contains(present) && isFree(present)) {
            rest.removeOne(present);
            reserved[seat] = present;
            continue;
        }
        for (int i = 0; i < rest.size(); ++i) {
            if (isFree(rest.at(i))) {
                reserved[seat] = rest.takeAt(i);
                break;
            }
        }
        if (!reserved.at(seat) && !rest.isEmpty()) {
            // All seven taken: the last classmate seated gives up the tile, which stays free for
            // the person of this seat.
            reserved[seat] = rest.takeLast();
            vacate(reserved[seat]);
        }
    }
    QList<JK_StudentCameraView*> seated = reserved;
    QList<JK_StudentCameraView*> free;
    for (JK_StudentCameraView* tile : rest) {
        (isFree(tile) ? free : seated).append(tile);
    }
    // Only the order of the pointers changes, so people keep their tile and the picture in it; the
    // layout and speaker changes call updateUI afterwards.
    m_state.StudentCameraArray = seated + free;
    // True while the seat of a classmate as main speaker is held for someone who is not in the
    // room; worked out anew on each reseat.
    m_state.mainSpeakerStudentLeave = m_state.hasMainSpeakerSeat() && m_state.mainSpeakerIsClassmate() &&
                                      m_state.memberIndex(m_state.mainSpeakerUserID) < 0;
}

void JK_StageSeating::muteClassmates() {
    RtcEngine* engine = RtcEngine::sharedInstance();
    const auto& tiles = m_state.StudentCameraArray;
    for (int i = 0; i < tiles.size(); ++i) {
        JK_StudentCameraView* tile = tiles.at(i);
        JK_EnterLiveRoomStudentModel record = tile->model();
        const QString id = record.studentID();
        // The test for an empty id matters when the own room id is empty too: a free tile would
        // otherwise match it and miss the empty-seat look below.
        if (m_state.isTeacher(id) || m_state.isSelf(id) || (!id.isEmpty() && id == m_state.ownRoomId())) {
            continue;
        }
        if (id.isEmpty()) {
            tile->setIsReduction(true);
            // Tile 0 also shows the teacher mask when it is free.
            if (i == 0) {
                tile->teacherMaskView()->show();
            }
            continue;
        }
        // The record is a copy, so the change reaches the tile only through setModel. The block
        // lasts until playStudenCamerWithUserID is called for this member.
        record.setType(JK_EnterLiveRoomStudentModel::kCameraOff);
        tile->setIsCloseMic(tile->isCloseMic());
        tile->setModel(record);
        engine->setRemoteVideoBlocked(id, rtc::CameraStream, true);
    }
}
