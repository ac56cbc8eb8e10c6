/*
 * Turns the engine's room events into changes of the members, the tiles and the callbacks held in
 * the stage's state. Most handlers update the member's record, then the tile, and leave the layout
 * to the stage, at once or after a delay. m_subStreams holds who is sending a second picture and
 * m_sharesOn whose share was reported as on, so that announcement and stream may come in either
 * order. While m_reconnecting is set, a teacher's leaving is not announced but judged later in
 * onRoomReentered. Otherwise it starts a countdown that ends in the stage's callBackBlock.
 */
#include "stage/JK_StageRoomEvents.h"

#include "cloud/rtc/RtcEngine.h"
#include "core/EMRToast.h"
#include "stage/JK_CommandValue.h"
#include "stage/JK_StageSeating.h"
#include "stage/JK_StageState.h"
#include "stage/JK_StudentCameraView.h"
#include "stage/JK_TRTCView.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <climits>

JK_StageRoomEvents::JK_StageRoomEvents(JK_TRTCView& stage, JK_StageState& state, JK_StageSeating& seating)
    : m_stage(stage), m_state(state), m_seating(seating) {
}

bool JK_StageRoomEvents::isTeacherShareUser(const QString& userId) const {
    // For a teacher "17" this is "share_17". Without the check for an empty id, a user named just
    // "share_" would match before the teacher is known.
    return !m_state.teacherId().isEmpty() && userId == QStringLiteral("share_") + m_state.teacherId();
}

bool JK_StageRoomEvents::isNotAPerson(const QString& userId) const {
    return isTeacherShareUser(userId) || userId.startsWith(QStringLiteral("patrol")) ||
           userId.startsWith(QStringLiteral("audit"));
}

void JK_StageRoomEvents::reportShare(bool on, const QString& userId) {
    if (on) {
        m_sharesOn.insert(userId);
    } else {
        m_sharesOn.remove(userId);
    }
    // The set is up to date before the callback runs, and the callback is called through a copy,
    // so it may replace the stored one meanwhile.
    const auto block = m_state.screenShareBolck;
    if (block) {
        block(on, userId);
    }
}

void JK_StageRoomEvents::reportTeacherLeave(bool left) {
    const auto block = m_state.teacherLeaveBlock;
    if (block) {
        block(left);
    }
}

void JK_StageRoomEvents::onRemoteUserEnterRoom(const QString& userId) {
    if (!isNotAPerson(userId)) {
        if (m_state.isTeacher(userId)) {
            m_state.teacherInRoom = true;
            stopCountdown();
        }
        // Only users on the roster become members, and one who is already listed is not added
        // twice.
        if (const auto entry = m_state.rosterEntry(userId); entry && m_state.memberIndex(userId) < 0) {
            JK_EnterLiveRoomStudentModel member;
            member.setStudentID(entry->studentID());
            member.setStudentName(entry->name());
            member.setType(JK_EnterLiveRoomStudentModel::kCameraOff);
            member.setCupCount(entry->cupCount());
            member.setIsCloseMic(false);
            m_state.enterModelArray.append(member);
            if (userId == m_state.mainSpeakerUserID) {
                // The seat kept for the speaker is given up as the member is added, since
                // seatsInUse counts one for each.
                m_state.mainSpeakerStudentLeave = false;
            }
        }
        m_seating.playStudenCamerWithUserID(userId, JK_EnterLiveRoomStudentModel::kVideo);
        QTimer::singleShot(500, &m_stage, [stage = &m_stage] { stage->updateUI(); });
    }
    m_stage.scheduleEmptyTilePass(2000);
    if (m_state.isTeacher(userId)) {
        reportTeacherLeave(false);
    }
}

void JK_StageRoomEvents::onRemoteUserLeaveRoom(const QString& userId, int reason) {
    m_subStreams.remove(userId); // what the user sent went with them
    if (isTeacherShareUser(userId)) {
        reportShare(false, userId);
    } else {
        const int index = m_state.memberIndex(userId);
        if (index >= 0) {
            m_state.enterModelArray.removeAt(index);
        }
        JK_StudentCameraView* tile = m_state.tileOf(userId);
        if (tile) {
            tile->setIsReduction(true);
            tile->setIsPlayStudentCamera(false);
            tile->setModel(JK_EnterLiveRoomStudentModel());
            tile->setIsCloseMic(true); // as a new tile: the next person's microphone is unknown
        }
        if (m_state.isTeacher(userId)) {
            m_state.teacherInRoom = false;
            if (tile) {
                tile->teacherMaskView()->show();
            }
            // Out of reach with the own connection: not a teacher who left (see onRoomReentered).
            if (!m_reconnecting) {
                announceTeacherGone(reason);
            }
        } else if (userId == m_state.mainSpeakerUserID) {
            // Tile 0 stays kept for the main speaker.
            m_state.mainSpeakerStudentLeave = true;
        } else if (tile) {
            auto& tiles = m_state.StudentCameraArray;
            // The empty tile moves to the end so that the later ones close up: with A, B, C, D and
            // B leaving, the order becomes A, C, D, B.
            tiles.append(tiles.takeAt(tiles.indexOf(tile)));
        }
    }
    m_stage.scheduleEmptyTilePass(500);
    m_stage.updateUI();
    if (m_state.isTeacher(userId) && !m_reconnecting) {
        reportTeacherLeave(true);
    }
}

void JK_StageRoomEvents::onConnectionLost() {
    // A second loss before the room is entered again keeps the first answer, because a leave event
    // may have cleared teacherInRoom since.
    if (!m_reconnecting) {
        m_teacherInRoomAtLoss = m_state.teacherInRoom;
    }
    m_reconnecting = true;
    qInfo().noquote() << QStringLiteral("stage: own connection lost; the engine enters again");
    EMRToast::Show(kReconnectingNotice, m_stage.window());
}

void JK_StageRoomEvents::onRoomReentered() {
    if (!m_reconnecting) {
        return;
    }
    m_reconnecting = false;
    qInfo().noquote() << QStringLiteral("stage: room entered again (teacher %1)")
                             .arg(m_state.teacherInRoom ? QStringLiteral("there") : QStringLiteral("away"));
    // True only if the teacher was there at the loss and is not there now; the message held back
    // in onRemoteUserLeaveRoom is given here.
    if (m_teacherInRoomAtLoss && !m_state.teacherInRoom) {
        // The teacher left while the student was away.
        announceTeacherGone(rtc::LeftDropped);
        reportTeacherLeave(true);
    }
}

void JK_StageRoomEvents::showClassLostNotice() {
    QWidget* window = QApplication::activeWindow();
    // No window is active while another application has the focus; the first visible window or
    // dialog is taken then, and popups and tool tips are passed over.
    if (!window) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = top->windowType();
            if (top->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
                window = top;
                break;
            }
        }
    }
    EMRToast::Show(kClassLostNotice, window);
}

void JK_StageRoomEvents::announceTeacherGone(int reason) {
    startCountdown();
    // Reason 0 says that the class is over, any other that the teacher may come back; the
    // countdown runs in both cases.
    EMRToast::Show(reason != 0 ? QStringLiteral("老师已退出课堂，请耐性等待老师重新进入")
                               : QStringLiteral("本次课堂已结束!"),
                   m_stage.window());
}

void JK_StageRoomEvents::startCountdown() {
    stopCountdown();
    m_state.time = m_state.countdownSeconds;
    auto* timer = new QTimer(&m_stage);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, &m_stage, [stage = &m_stage] { stage->timeji(); });
    timer->start();
    m_state.timer = timer;
}

void JK_StageRoomEvents::stopCountdown() {
    m_stage.setTimer(nullptr);
}

void JK_StageRoomEvents::timeji() {
    // The end comes one tick after zero: from 3 the ticks leave 2, 1 and 0, and the fourth calls
    // back. callBackBlock comes last, with the time already reset for the next countdown.
    if (m_state.time != 0) {
        --m_state.time;
        return;
    }
    stopCountdown();
    m_state.time = m_state.countdownSeconds;
    m_stage.callBackBlock();
}

void JK_StageRoomEvents::onUserVideoAvailable(const QString& userId, bool available) {
    // The teacher callback may delete the stage; this pointer tells, and the handler then returns
    // without using the stage or its state again.
    QPointer<JK_TRTCView> alive(&m_stage);
    if (m_state.isTeacher(userId)) {
        reportTeacherLeave(false);
        if (!alive) {
            return;
        }
    }
    const int index = m_state.memberIndex(userId);
    if (available) {
        if (isTeacherShareUser(userId)) {
            reportShare(true, userId);
            return;
        }
        if (index >= 0) {
            m_state.enterModelArray[index].setType(JK_EnterLiveRoomStudentModel::kVideo);
            m_state.enterModelArray[index].setIsCloseMic(false);
        }
        m_seating.playStudenCamerWithUserID(userId, JK_EnterLiveRoomStudentModel::kVideo);
        // In fast mode muteClassmates has to run again, because the call above has just started a
        // picture.
        if (m_state.model && m_state.model->openRapidMode()) {
            QTimer::singleShot(500, &m_stage, [this] { m_seating.muteClassmates(); });
        }
        return;
    }
    if (index >= 0) {
        m_state.enterModelArray[index].setType(JK_EnterLiveRoomStudentModel::kCameraOff);
    }
    if (JK_StudentCameraView* tile = m_state.tileOf(userId)) {
        JK_EnterLiveRoomStudentModel record = tile->model();
        record.setType(JK_EnterLiveRoomStudentModel::kCameraOff);
        tile->setModel(record);
    }
    RtcEngine::sharedInstance()->detachRemoteVideo(userId, rtc::CameraStream);
}

void JK_StageRoomEvents::onUserSubStreamAvailable(const QString& userId, bool available) {
    qInfo().noquote() << QStringLiteral("stage: sub stream of %1 %2 (announced: %3)")
                             .arg(userId, available ? QStringLiteral("on") : QStringLiteral("off"),
                                  m_state.nStudentId);
    if (available) {
        // Kept for every sender, shown or not: onShareAnnounced looks here when the announcement
        // comes after the stream.
        m_subStreams.insert(userId);
    } else {
        m_subStreams.remove(userId);
    }
    // Only the teacher's share and the classmate the teacher announced are shown.
    const bool announced = m_state.isTeacher(userId) || isTeacherShareUser(userId) ||
                           (!m_state.nStudentId.isEmpty() && userId == m_state.nStudentId);
    // The second half ends a share whose user is no longer the announced one: 7 is shown, 9 is
    // announced, and 7's stop is still reported.
    if (announced || (!available && m_sharesOn.contains(userId))) {
        reportShare(available, userId);
    }
}

void JK_StageRoomEvents::onShareAnnounced(const QString& userId) {
    // Starts the share if the stream was there before the announcement; if it comes later,
    // onUserSubStreamAvailable does it.
    if (!userId.isEmpty() && m_subStreams.contains(userId) && !m_sharesOn.contains(userId)) {
        reportShare(true, userId);
    }
}

void JK_StageRoomEvents::onFirstVideoFrame(const QString& userId, int streamType, int, int) {
    // A first frame handed on late, after its stream has gone, starts no share.
    if (m_state.isTeacher(userId) && streamType == rtc::ScreenStream && m_subStreams.contains(userId)) {
        // onUserSubStreamAvailable may have reported this share already, so the callback has to
        // accept a repeated start.
        reportShare(true, userId);
    }
}

void JK_StageRoomEvents::onUserAudioAvailable(const QString& userId, bool available) {
    const int index = m_state.memberIndex(userId);
    if (index >= 0) {
        m_state.enterModelArray[index].setIsCloseMic(!available);
    }
    if (JK_StudentCameraView* tile = m_state.tileOf(userId)) {
        tile->setIsCloseMic(!available);
    }
}

void JK_StageRoomEvents::onUserVoiceVolume(const QList<rtc::VoiceLevel>& levels, int /*totalVolume*/) {
    const auto& tiles = m_state.StudentCameraArray;
    for (const rtc::VoiceLevel& entry : levels) {
        const uint level = uint(qBound(rtc::kMinVolume, entry.volume, rtc::kMaxVolume));
        if (!entry.userId.isEmpty()) {
            for (JK_StudentCameraView* tile : tiles) {
                if (tile->model().studentID() == entry.userId) {
                    tile->setVolum(level);
                }
            }
            continue;
        }
        // An entry without a user id is the student's own voice. As main speaker the student is
        // shown in tile 0, which is set from the event loop and only if it still exists by then.
        if (m_state.hasMainSpeakerSeat() && m_state.mainSpeakerIsStudent()) {
            QPointer<JK_StudentCameraView> main(tiles.value(0));
            QTimer::singleShot(0, &m_stage, [main, level] {
                if (main) {
                    main->setVolum(level);
                }
            });
            continue;
        }
        // Looks at the last command only. A state that is not a number gives no value, which is
        // not equal to 0, so the microphone does not count as closed.
        const bool micClosedByTeacher = m_state.imModel.type() == QStringLiteral("mic") &&
                                        JK_CommandValue::integer(m_state.imModel.state()) == 0;
        for (JK_StudentCameraView* tile : tiles) {
            if (m_state.isSelf(tile->model().studentID())) {
                tile->setVolum(micClosedByTeacher ? 0 : level);
            }
        }
    }
}

void JK_StageRoomEvents::onStatistics(const rtc::Statistics& statistics) {
    // Re-attaches pictures that stalled.
    for (const rtc::StreamStatistics& entry : statistics.remote) {
        // Only camera streams that currently deliver nothing are attached again, at each report,
        // to the tile that shows the user.
        if (entry.streamType != rtc::CameraStream || entry.videoBitrateKbps != 0 || entry.userId.isEmpty()) {
            continue;
        }
        for (JK_StudentCameraView* tile : m_state.StudentCameraArray) {
            if (tile->model().studentID() == entry.userId) {
                RtcEngine::sharedInstance()->updateRemoteVideo(entry.userId, rtc::CameraStream, tile);
            }
        }
    }
}

QString JK_StageRoomEvents::delayFigure(const rtc::QualityInfo& local) {
    if (local.quality == rtc::QualityDown) {
        return QStringLiteral("不可用");
    }
    // Without a usable level or round trip the figure is empty, and onNetworkQuality then does not
    // call the callback.
    if (local.quality < rtc::QualityExcellent || local.quality > rtc::QualityVeryBad || local.rttMs < 0) {
        return QString();
    }
    // The level is made of the round trip and the loss: a lossy network with a short round trip is
    // still a bad one, and its figure is of its level's band (the caption's colour follows it).
    const auto [least, most] = local.quality <= rtc::QualityGood   ? std::pair{0, 99}
                               : local.quality == rtc::QualityPoor ? std::pair{100, 300}
                                                                   : std::pair{301, INT_MAX};
    // A poor network with a round trip of 40 shows 100, a good one with 150 shows 99.
    return QString::number(qBound(least, local.rttMs, most));
}

void JK_StageRoomEvents::onNetworkQuality(const rtc::QualityInfo& local, const QList<rtc::QualityInfo>&) {
    if (!local.userId.isEmpty()) {
        return;
    }
    const QString figure = delayFigure(local);
    const auto block = m_state.netWorkCheckBlock;
    if (!figure.isEmpty() && block) {
        block(figure);
    }
}
