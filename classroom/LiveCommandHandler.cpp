/*
 * Carries out the teacher's commands on the live window and sends the student's answers back. A
 * message is decoded and dispatched by its command type; share commands go through a second
 * dispatch by module, and some of those reply at once. Commands act on the model, the board, the
 * stage and the audio engine, all reached through the window, and leave in its state what other
 * parts read later. Handled messages are collected and deleted from the messaging service in
 * batches.
 */
#include "classroom/LiveCommandHandler.h"

#include "classroom/JK_LiveWindowController.h"
#include "classroom/JK_ShareDrawWindowController.h"
#include "classroom/LiveOwnShare.h"
#include "classroom/LiveRemoteShare.h"
#include "classroom/LiveWindowView.h"
#include "cloud/im/ImClient.h"
#include "cloud/rtc/RtcEngine.h"
#include "core/GH_Tools.h"
#include "core/Singleton.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using Command = ClassroomSignalling::Command;
using Module = ClassroomSignalling::Module;

LiveCommandHandler::LiveCommandHandler(JK_LiveWindowController& window, QObject* parent)
    : QObject(parent), w(window) {
}

// A message that cannot be decoded carries out nothing but still joins the history, so it is
// deleted with the others.
void LiveCommandHandler::handle(const ImMessage& message) {
    ImClient* client = ImClient::sharedInstance();
    client->markConversationRead(
        ImConversationType::Peer, w.model()->ownerAccount(), [] {}, [](int, const QString&) {});
    if (const std::optional<QJsonObject> object = ClassroomSignalling::decodeObject(message.customData)) {
        execute(ClassroomSignalling::commandFromObject(*object), *object);
    }
    m_history.append(message);
    // Equality is enough: the list grows by one per message and is emptied on reaching the limit,
    // so it cannot step past it.
    if (m_history.size() == kHistoryLimit) {
        deleteHistory();
    }
}

void LiveCommandHandler::deleteHistory() {
    if (m_history.isEmpty()) {
        return;
    }
    // The list is copied and emptied before the request goes out, so messages that arrive
    // meanwhile start a new batch. A failed deletion is not tried again, as the messages are
    // already forgotten.
    const QList<ImMessage> messages = m_history;
    m_history.clear();
    ImClient::sharedInstance()->deleteMessages(
        messages, [] {}, [](int, const QString&) {});
}

// Sets the scale the board already has; the value stays the same, and the call is made for what
// the setter does.
void LiveCommandHandler::refreshBoardScale() {
    BoardSeam* board = w.boardView();
    board->setCurrentBoardScale(double(board->currentBoardScale()));
}

// For the on/off commands a state of 1 means on and any other number off. The stage, the engine
// and the views are tested before use, and a command skips whichever is absent while the rest of
// it still runs.
void LiveCommandHandler::execute(const JK_ImControlModel& command, const QJsonObject& object) {
    const qint64 state = ClassroomSignalling::integerValue(command.state());
    const JK_LiveModelPtr& model = w.model();
    LiveWindowView* view = w.views();
    switch (ClassroomSignalling::commandOf(command.type())) {
    case Command::LayoutMode:
        refreshBoardScale();
        // Stored before the layout is applied, so that anything reached from updateUIWIth already
        // finds the new command in the state.
        w.state().lastLayoutModel = command;
        w.updateUIWIth(command, true);
        break;
    case Command::MainSpeakerId:
        if (StageSeam* stage = w.TRTCCustomView()) {
            stage->setImModel(command);
        }
        w.state().lastMainSpeakerModel = command;
        break;
    case Command::StudentHandle: {
        refreshBoardScale();
        const bool allowed = state == 1;
        // The model keeps the permission because a share request turns drawing off for a time, and
        // the end of sharing restores it from openPainting().
        model->setOpenPainting(allowed);
        w.boardView()->setBoardDrawingAllowed(allowed);
        w.boardView()->setIsDrawEnable(allowed);
        break;
    }
    case Command::Mic:
        if (RtcEngine* engine = w.trtcEngine()) {
            // The engine takes the opposite sense: state 1 gives muted = false, state 0 gives
            // muted = true.
            engine->setOwnAudioMuted(state != 1);
        }
        if (StageSeam* stage = w.TRTCCustomView()) {
            stage->setImModel(command);
        }
        break;
    case Command::VolumeMike:
        // Here the state is the volume itself and not a switch, and the command's user id says
        // whose.
        if (RtcEngine* engine = w.trtcEngine()) {
            engine->setRemoteUserVolume(command.userId(), int(state));
        }
        break;
    case Command::VolumeSpeaker:
    case Command::Camera:
    case Command::Cup:
        if (StageSeam* stage = w.TRTCCustomView()) {
            stage->setImModel(command);
        }
        break;
    case Command::SpeedModel: {
        const bool rapid = state == 1;
        model->setOpenRapidMode(rapid);
        if (view) {
            view->rapidModeView->setVisible(rapid);
        }
        GH_Tools::AutomaticAndBlackHudRemoveHudWithText(rapid ? QStringLiteral("已开启急速模式")
                                                              : QStringLiteral("已关闭急速模式"));
        if (StageSeam* stage = w.TRTCCustomView()) {
            stage->setImModel(command);
        }
        break;
    }
    case Command::HandsPermission:
        model->setOpenHandsRaised(state == 1);
        if (view) {
            view->handBtn->setEnabled(state == 1);
        }
        break;
    case Command::RemoveClassroom:
        // Only 1 removes the student; any other state is ignored.
        if (state == 1) {
            w.outClassActionByTeacher(true);
        }
        break;
    case Command::StudentsShare:
        studentsShare(command, object);
        break;
    case Command::TeacherShare:
        // This command carries a word, not a number: only the exact text "yes" counts as sharing,
        // and "1" would not. The flag is set first because teacherShareChanged() is passed no
        // value.
        w.state().teacher_share = command.state() == QLatin1String("yes");
        w.remoteShare()->teacherShareChanged();
        break;
    case Command::Unknown:
        break;
    }
}

void LiveCommandHandler::studentsShare(const JK_ImControlModel& command, const QJsonObject& object) {
    switch (ClassroomSignalling::moduleOf(command.modules())) {
    case Module::StartSharingRequest:
        // Only the board is blocked while the request is open; the model's permission stays
        // untouched, so it can be restored later.
        w.boardView()->setBoardDrawingAllowed(false);
        w.ownShare()->showShareRequest();
        break;
    case Module::EndSharingRequest:
    // Both endings restore drawing, withdraw an open request and end the student's own share. The
    // whole end also wipes the overlay's board and hides the remote share.
    case Module::WholeSharingEnd: {
        w.boardView()->setBoardDrawingAllowed(w.model()->openPainting());
        w.ownShare()->removeShareRequest();
        w.closeShareSureClick();
        if (ClassroomSignalling::moduleOf(command.modules()) == Module::WholeSharingEnd) {
            // Asked for only after the own share was closed, so there may be no overlay left to
            // clear.
            if (JK_ShareDrawWindowController* overlay = w.shareDrawView()) {
                overlay->clear();
            }
            w.remoteShare()->hideForWholeEnd();
        }
        break;
    }
    case Module::ViewFollow: {
        const bool follow = ClassroomSignalling::boolValue(command.state());
        // The flag is stored at once, while the share view follows after the delay. Each command
        // queues its own call with its own value, so two in quick succession are both carried out.
        // The window is guarded separately, since the timer's context covers only this handler.
        w.state().viewFollow = follow;
        Singleton::defaultSingleton()->setIsFollow(follow);
        QPointer<JK_LiveWindowController> window(&w);
        QTimer::singleShot(w.delays().follow, this, [window, follow] {
            if (window) {
                window->remoteShare()->follow(follow);
            }
        });
        break;
    }
    case Module::ShareStudentId:
        if (StageSeam* stage = w.TRTCCustomView()) {
            // Read from the whole JSON object and not from the command model, which is why the
            // object is passed down to here.
            stage->setNStudentId(ClassroomSignalling::shareStudentId(object));
        }
        break;
    case Module::GetStudentsDevice:
        sendMessageToTeacher();
        break;
    case Module::QueryStudentState:
        sendSelfStateToTeacher();
        break;
    case Module::Unknown:
        break;
    }
}

// Common path of all answers to the teacher. Without a known teacher the answer is dropped
// silently; a failed send is logged and not repeated.
void LiveCommandHandler::send(const QByteArray& payload, const char* what) {
    const QString teacher = w.model()->ownerAccount();
    if (teacher.isEmpty()) {
        return;
    }
    // Copied into a string that the callback owns, so the later log line does not depend on the
    // caller's pointer.
    const QString name = QString::fromLatin1(what);
    ImClient::sharedInstance()->sendPeerCustomMessage(
        payload, teacher, [] {},
        [name](int code, const QString& description) {
            qWarning().noquote() << "classroom: the" << name << "did not reach the teacher:" << code
                                 << description;
        });
}

// Two ids are in play: the roster name is looked up by the student id, while the report itself
// carries the model's user id.
void LiveCommandHandler::sendMessageToTeacher() {
    const QString name =
        ClassroomSignalling::rosterName(w.studentListArray(), Singleton::defaultSingleton()->studentID());
    send(ClassroomSignalling::deviceReport(w.model()->userID(), name), "device report");
}

void LiveCommandHandler::sendSelfStateToTeacher() {
    send(ClassroomSignalling::stateReply(), "state reply");
}

void LiveCommandHandler::sendRaisedHand() {
    send(ClassroomSignalling::raisedHand(), "raised hand");
}

// Sends refusals as well as acceptances, so the teacher's side gets an answer either way.
void LiveCommandHandler::sendShareAnswer(bool accepted) {
    send(ClassroomSignalling::shareAnswer(accepted), "share answer");
}
