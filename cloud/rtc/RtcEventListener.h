#pragma once

#include "cloud/rtc/RtcTypes.h"

// What the audio/video engine reports about its room. Every call arrives on the GUI thread. The
// stage implements it; each default does nothing, so a listener overrides only what it uses. A
// listener that is also a QObject is dropped by the engine when it is destroyed.
class RtcEventListener {
public:
    virtual ~RtcEventListener() = default;

    // The room was entered (result > 0: the time it took in ms) or not (result < 1, rtc::EnterResult).
    virtual void roomEntered(int /*result*/) {}
    // The own user left the room (rtc::LeaveReason).
    virtual void roomLeft(int /*reason*/) {}
    // The own connection to the room server came back after engineWarning(WarningRoomReconnecting):
    // the room was entered again, and its members were reported as entered just before.
    virtual void roomReentered() {}
    virtual void remoteUserEntered(const QString& /*userId*/) {}
    // reason: rtc::LeftNormally (0) when the user left on purpose, else non-zero.
    virtual void remoteUserLeft(const QString& /*userId*/, int /*reason*/) {}
    virtual void userCameraAvailable(const QString& /*userId*/, bool /*available*/) {}
    virtual void userScreenAvailable(const QString& /*userId*/, bool /*available*/) {}
    virtual void userMicrophoneAvailable(const QString& /*userId*/, bool /*available*/) {}
    // The first picture of a user's stream since it became available.
    virtual void firstVideoFrame(const QString& /*userId*/, int /*streamType*/, int /*width*/,
                                 int /*height*/) {}
    // Levels 0..100 of the local user (empty id) and of every remote user with a microphone on.
    virtual void voiceLevels(const QList<rtc::VoiceLevel>& /*levels*/, int /*totalVolume*/) {}
    virtual void statistics(const rtc::Statistics& /*stats*/) {}
    // The local entry has an empty user id and carries the measured round trip.
    virtual void networkQuality(const rtc::QualityInfo& /*local*/,
                                const QList<rtc::QualityInfo>& /*remote*/) {}
    virtual void engineError(int /*code*/, const QString& /*message*/, const QVariantMap& /*extra*/) {}
    virtual void engineWarning(int /*code*/, const QString& /*message*/, const QVariantMap& /*extra*/) {}
};
