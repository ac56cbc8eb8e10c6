/*
 * Sets the engine up for the class, joins the room and reacts to the result. enterTRTC needs a
 * model and can run more than once, because onEnterRoom calls it again after a failure that is not
 * a refusal. On success a participating student is signed in, put in a seat and added to the
 * members. Whatever the result, the stage is then asked to update, provided there is a model.
 * m_entered and m_refused remember what must happen only once.
 */
#include "stage/JK_StageRoomEntry.h"

#include "cloud/rtc/RtcEngine.h"
#include "core/EMRToast.h"
#include "core/GetManager.h"
#include "core/Singleton.h"
#include "stage/JK_CommandValue.h"
#include "stage/JK_StageSeating.h"
#include "stage/JK_StageState.h"
#include "stage/JK_TRTCView.h"

#include <QDebug>

JK_StageRoomEntry::JK_StageRoomEntry(JK_TRTCView& stage, JK_StageState& state, JK_StageSeating& seating)
    : m_stage(stage), m_state(state), m_seating(seating) {
}

int JK_StageRoomEntry::mirrorType() {
    return Singleton::defaultSingleton()->isMirror() ? rtc::MirrorOn : rtc::MirrorOff;
}

void JK_StageRoomEntry::enterTRTC() {
    const JK_LiveModelPtr model = m_state.model;
    if (!model) {
        return;
    }
    RtcEngine* engine = RtcEngine::sharedInstance();
    rtc::RoomParams params;
    // An app id that is not a number is sent as 0.
    params.appId = int(JK_CommandValue::integer(model->sdkAppId()).value_or(0));
    params.userId = model->userID();
    params.roomId = model->roomID();
    params.userSig = model->userSig();

    rtc::CameraEncoding encoding;
    encoding.resolution = rtc::Resolution480x270;
    encoding.bitrateKbps = 250;
    encoding.fps = 15;
    encoding.resolutionMode = rtc::kResolutionModeLandscape;
    encoding.minBitrateKbps = 200;
    engine->setCameraEncoding(encoding);
    const qint64 videoCode = JK_CommandValue::integer(model->videoCode()).value_or(0);
    // 0, also used for a value that is not a number, leaves the engine's codec preference alone; 1
    // selects 1 and any other code 0.
    if (videoCode != 0) {
        engine->setPreferredCodec(videoCode == 1 ? 1 : 0);
    }
    engine->setNetworkPreference(1);
    engine->setOutgoingVideoMirrored(false);
    engine->joinRoom(params, rtc::kSceneVideoCall);
    engine->setVoiceLevelReportInterval(200);
    engine->setEventListener(&m_stage);

    rtc::FaceEnhancement face;
    face.style = 1;
    face.beauty = 9.0;
    face.whiteness = 9.0;
    face.ruddiness = 9.0;
    face.sharpness = true;
    engine->setFaceEnhancement(face);

    if (m_state.participating()) {
        engine->startMicrophoneCapture(rtc::AudioQualityDefault);
        engine->startCameraCapture(m_stage.preview());
    } else {
        engine->stopMicrophoneCapture();
        engine->stopCameraCapture();
    }
    engine->setOwnVideoMirrorType(mirrorType());
    if (m_state.participating()) {
        engine->startMicrophoneCapture(rtc::AudioQualityMusic);
    }
    applyStoredDevices();
}

void JK_StageRoomEntry::applyStoredDevices() {
    Singleton* store = Singleton::defaultSingleton();
    RtcDeviceManager& devices = RtcEngine::sharedInstance()->devices();
    const QString camera = store->selectCameraId();
    // An empty id means that nothing was stored, and the device in use stays; the same holds
    // below.
    if (!camera.isEmpty()) {
        devices.makeDeviceCurrent(rtc::Camera, camera);
    }
    const QString microphone = store->selectMicId();
    if (!microphone.isEmpty()) {
        devices.makeDeviceCurrent(rtc::Microphone, microphone);
    }
    const QString speaker = store->selectLoudSpeakerId();
    if (!speaker.isEmpty()) {
        devices.makeDeviceCurrent(rtc::Speaker, speaker);
    }
    // A stored value that is not a number changes nothing. The limits are applied as qint64,
    // before the cast: 5000000000 becomes kMaxVolume, where casting first would turn it into a
    // different number.
    if (const auto level = JK_CommandValue::integer(store->micVoiceValue())) {
        devices.setCurrentDeviceLevel(rtc::Microphone,
                                      int(qBound(qint64(rtc::kMinVolume), *level, qint64(rtc::kMaxVolume))));
    }
    if (const auto level = JK_CommandValue::integer(store->loudSpeakerVoiceValue())) {
        devices.setCurrentDeviceLevel(rtc::Speaker,
                                      int(qBound(qint64(rtc::kMinVolume), *level, qint64(rtc::kMaxVolume))));
    }
}

void JK_StageRoomEntry::signIn() {
    const JK_LiveModelPtr model = m_state.model;
    // Both callbacks are empty, so a failed sign-in is neither repeated nor shown and does not
    // hold up the entry. The model is not checked here; onEnterRoom has done that.
    GetManager::httpManagerWithUrl(
        QStringLiteral("/student/signIn"),
        QJsonObject{{QStringLiteral("classTimetableId"), model->subjectClassID()},
                    {QStringLiteral("classInfoId"), model->roomID()}},
        0, [](const QJsonValue&, const QString&) {}, [](const QString&, int) {});
}

void JK_StageRoomEntry::onEnterRoom(int result) {
    if (!m_state.model) {
        return;
    }
    // Tested before the retry branch, so that a refusal cannot start another attempt.
    if (result == rtc::EnterRefused || result == rtc::EnterBadParams) {
        qWarning().noquote()
            << QStringLiteral("stage: room entry refused (%1); not entered again").arg(result);
        if (!m_refused) {
            m_refused = true;
            EMRToast::Show(kRefusedNotice, m_stage.window());
        }
    } else if (result < 1) {
        qInfo().noquote() << QStringLiteral("stage: room entry failed (%1), entering again").arg(result);
        enterTRTC();
    } else if (m_state.participating()) {
        signIn();
        // Only the first success takes the main speaker from the model; after a later entry the
        // one in force by then stays.
        if (!m_entered) {
            m_state.mainSpeakerUserID =
                m_state.hasMainSpeakerSeat() ? m_state.model->mainSpeakerId() : m_state.model->ownerAccount();
        }
        JK_EnterLiveRoomStudentModel own;
        own.setStudentName(QStringLiteral("我"));
        own.setCupCount(m_state.model->cupCount());
        own.setStudentID(m_state.ownId);
        own.setType(JK_EnterLiveRoomStudentModel::kVideo);
        own.setIsCloseMic(false);
        m_seating.placeOwnCamera(own, mirrorType());
        // A repeated entry finds the student already listed; a second record would count as
        // another member.
        if (m_state.memberIndex(m_state.ownId) < 0) {
            m_state.enterModelArray.append(own);
        }
    }
    if (result >= 1) {
        m_entered = true;
    }
    m_stage.scheduleEmptyTilePass(500);
    m_stage.updateUI();
}
