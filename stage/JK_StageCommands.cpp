/*
 * Carries out the teacher's commands on the stage: setImModel() records the command, reads its
 * number and picks the action by type. Microphone and camera commands change the student's own
 * tile, layout, main speaker and quickness mode go to the stage view, and a cup starts an
 * animation that counts the award when it ends. Tiles and roster are reached through the shared
 * state.
 */
#include "stage/JK_StageCommands.h"

#include "cloud/rtc/RtcEngine.h"
#include "stage/JK_CommandValue.h"
#include "stage/JK_CupAnimationView.h"
#include "stage/JK_StageLayout.h"
#include "stage/JK_StageSeating.h"
#include "stage/JK_StageState.h"
#include "stage/JK_StudentCameraView.h"
#include "stage/JK_TRTCView.h"

#include <QDebug>
#include <QPointer>

// Holds references only, so stage, state and seating must outlive this object.
JK_StageCommands::JK_StageCommands(JK_TRTCView& stage, JK_StageState& state, JK_StageSeating& seating)
    : m_stage(stage), m_state(state), m_seating(seating) {
}

void JK_StageCommands::setImModel(const JK_ImControlModel& command) {
    m_state.imModel = command;
    const QString type = command.type();
    const std::optional<qint64> value = JK_CommandValue::integer(command.state());
    const bool numeric = value.has_value();
    // The two named types carry an id instead of a number. All other types end here when the
    // number is missing, which is what makes each *value below valid; a new command that carries
    // text must be added to this condition.
    if (!numeric && type != QStringLiteral("mainSpeakerId") && type != QStringLiteral("cup")) {
        if (type == QStringLiteral("layoutMode") || type == QStringLiteral("mic") ||
            type == QStringLiteral("camera") || type == QStringLiteral("volumeSpeaker") ||
            type == QStringLiteral("speedModel")) {
            qInfo().noquote() << QStringLiteral("stage: %1 without a number ignored").arg(type);
        }
        return;
    }
    if (type == QStringLiteral("layoutMode")) {
        if (*value >= 1 && *value <= 5) {
            m_stage.exChangUI(m_state.teacherId(), *value);
        }
    } else if (type == QStringLiteral("mainSpeakerId")) {
        // The id is used as text, so only an empty one is refused, and a layout without a main
        // speaker seat ignores the command.
        if (m_state.hasMainSpeakerSeat() && !command.state().isEmpty()) {
            m_stage.exchangMainSpeaker(command.state());
        }
    } else if (type == QStringLiteral("mic")) {
        mic(*value);
    } else if (type == QStringLiteral("camera")) {
        camera(*value);
    } else if (type == QStringLiteral("volumeSpeaker")) {
        // Clamped as a 64-bit number before the cast, since a value beyond the range of int could
        // otherwise turn into a wrong volume.
        RtcEngine::sharedInstance()->setOverallPlaybackVolume(
            int(qBound(qint64(rtc::kMinVolume), *value, qint64(rtc::kMaxVolume))));
    } else if (type == QStringLiteral("cup")) {
        rewardCup(command.userId());
    } else if (type == QStringLiteral("speedModel")) {
        if (*value == 1) {
            m_stage.startQuicknessMode();
        } else {
            m_stage.cancelQuicknessMode();
        }
    }
}

void JK_StageCommands::mic(qint64 state) {
    JK_StudentCameraView* own = m_state.tileOf(m_state.ownId);
    if (!own) {
        return;
    }
    // Just 1 opens the microphone; 0, 2 or any other number closes it and sets the tile's volume
    // to 0.
    if (state == 1) {
        own->setIsCloseMic(false);
    } else {
        own->setIsCloseMic(true);
        own->setVolum(0);
    }
}

void JK_StageCommands::camera(qint64 state) {
    JK_StudentCameraView* own = m_state.tileOf(m_state.ownId);
    if (!own) {
        return;
    }
    // Changes a copy of the tile's record, so that name, id and cup count stay as they are when it
    // is set again.
    JK_EnterLiveRoomStudentModel record = own->model();
    record.setType(state != 0 ? JK_EnterLiveRoomStudentModel::kVideo
                              : JK_EnterLiveRoomStudentModel::kCameraOff);
    own->setModel(record);
    own->setIsCloseMic(own->isCloseMic());
    RtcEngine::sharedInstance()->setOwnVideoMuted(state == 0);
}

void JK_StageCommands::startQuicknessMode() {
    // With an empty roster there is nobody to mute, but the pass over empty tiles is still
    // scheduled.
    if (!m_state.enterModelArray.isEmpty()) {
        m_seating.muteClassmates();
    }
    m_stage.scheduleEmptyTilePass(500);
}

void JK_StageCommands::cancelQuicknessMode() {
    // Iterates over a copy, so the loop stays valid even if seating someone changes the roster.
    const QList<JK_EnterLiveRoomStudentModel> members = m_state.enterModelArray;
    for (const JK_EnterLiveRoomStudentModel& member : members) {
        const QString id = member.studentID();
        if (id == m_state.ownRoomId() || m_state.isSelf(id)) {
            continue;
        }
        // Shown as their camera is: a camera that is off keeps the camera-closed look.
        const qint64 type = member.type() == JK_EnterLiveRoomStudentModel::kCameraOff
                                ? JK_EnterLiveRoomStudentModel::kCameraOff
                                : JK_EnterLiveRoomStudentModel::kVideo;
        m_seating.playStudenCamerWithUserID(id, type);
    }
    m_stage.scheduleEmptyTilePass(500);
}

// The tile must lie inside the stage's window for the mapping to work. A 160 x 90 tile at (100,
// 50) has its centre at (180, 95), to which the layout's offset is added; without a class model
// the plan counts as 0.
QPointF JK_StageCommands::cupEndPoint(const JK_StudentCameraView* tile) const {
    QWidget* window = m_stage.window();
    const QPointF centre =
        QPointF(tile->mapTo(window, QPoint(0, 0))) + QPointF(tile->width(), tile->height()) / 2;
    const qint64 plan = m_state.model ? m_state.model->pricePlanType() : 0;
    return centre + JK_StageLayout::cupEndOffset(m_state.type, plan, m_state.isWidthMax);
}

void JK_StageCommands::rewardCup(const QString& userId) {
    QWidget* window = m_stage.window();
    JK_StudentCameraView* tile = nullptr;
    for (JK_StudentCameraView* candidate : m_state.StudentCameraArray) {
        // Tiles without a person have an empty id, so an empty userId must not match, or the cup
        // would go to a vacant tile.
        if (!userId.isEmpty() && candidate->model().studentID() == userId) {
            tile = candidate;
            break;
        }
    }
    // Nobody's tile: the cup flies to the window's bottom-left corner and counts nowhere.
    const QPointF end = tile ? cupEndPoint(tile) : QPointF(0, window->height());
    QPointer<JK_TRTCView> stage(&m_stage);
    QPointer<JK_StudentCameraView> remembered(tile);
    JK_CupAnimationView::showAnimationWithWindowWidth(window->width(), window->height(), window, end,
                                                      [this, stage, remembered, userId] {
                                                          // Stage or tile may be gone when the flight ends;
                                                          // the members behind this are used only while both
                                                          // still exist.
                                                          if (stage && remembered) {
                                                              countCup(remembered, userId);
                                                          }
                                                      });
}

// The tile may show someone else by the end of the flight, so its id is checked again. If it still
// matches, a count of 3 becomes 4 on the tile and the roster takes over that 4. If not, count
// stays -1, the tile is left alone and the roster entry adds one to its own number.
void JK_StageCommands::countCup(JK_StudentCameraView* tile, const QString& userId) {
    qint64 count = -1;
    if (tile->model().studentID() == userId) {
        count = tile->model().cupCount() + 1;
        tile->setCupCount(count);
    }
    for (const auto& entry : m_state.studentListArray) {
        if (entry && entry->studentID() == userId) {
            // Someone who left during the flight still gets the cup in the roster.
            entry->setCupCount(count >= 0 ? count : entry->cupCount() + 1);
        }
    }
    // The student's own cups live in the class model too.
    if (count >= 0 && m_state.isSelf(userId) && m_state.model) {
        m_state.model->setCupCount(count);
    }
}
