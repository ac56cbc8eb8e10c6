/*
 * Turns engine callbacks into data a test can inspect later. Room, user, video, error and warning
 * callbacks append a formatted line to one shared list, so the order of events across users is
 * kept, while the periodic reports go only into lists of their own. Tests compare whole lines, so
 * the wording and field order built here must change together with the tests. Nothing is removed
 * here, so a repeated event can be told from a first one by its count.
 */
#include "RtcEventRecorder.h"

namespace {

QString onOff(bool on) {
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

RtcEventRecorder::RtcEventRecorder() {
    m_clock.start();
}

// Searches from the newest report backwards, so a user missing from the latest one still gets an
// older level. With reports [bob 10] and then [amy 5], bob gives 10.
int RtcEventRecorder::lastLevelOf(const QString& userId) const {
    for (auto report = levelReports.crbegin(); report != levelReports.crend(); ++report) {
        for (const rtc::VoiceLevel& level : *report) {
            if (level.userId == userId) {
                return level.volume;
            }
        }
    }
    return -1;
}

void RtcEventRecorder::roomEntered(int result) {
    enterResults.append(result);
    enterResultTimes.append(m_clock.elapsed());
    // Only a positive result counts as entered, and its number is left to enterResults; a result
    // of -5 gives "enterFailed -5".
    events.append(result > 0 ? QStringLiteral("entered") : QStringLiteral("enterFailed %1").arg(result));
}

void RtcEventRecorder::roomLeft(int reason) {
    events.append(QStringLiteral("left %1").arg(reason));
}

void RtcEventRecorder::roomReentered() {
    events.append(QStringLiteral("reentered"));
}

void RtcEventRecorder::remoteUserEntered(const QString& userId) {
    events.append(QStringLiteral("userEntered %1").arg(userId));
}

void RtcEventRecorder::remoteUserLeft(const QString& userId, int reason) {
    events.append(QStringLiteral("userLeft %1 %2").arg(userId).arg(reason));
}

void RtcEventRecorder::userCameraAvailable(const QString& userId, bool available) {
    events.append(QStringLiteral("camera %1 %2").arg(userId, onOff(available)));
}

void RtcEventRecorder::userScreenAvailable(const QString& userId, bool available) {
    events.append(QStringLiteral("screen %1 %2").arg(userId, onOff(available)));
}

void RtcEventRecorder::userMicrophoneAvailable(const QString& userId, bool available) {
    events.append(QStringLiteral("microphone %1 %2").arg(userId, onOff(available)));
}

void RtcEventRecorder::firstVideoFrame(const QString& userId, int streamType, int width, int height) {
    // For example "firstFrame bob 1 480x270": user, stream type, then the picture size.
    events.append(
        QStringLiteral("firstFrame %1 %2 %3x%4").arg(userId).arg(streamType).arg(width).arg(height));
}

void RtcEventRecorder::voiceLevels(const QList<rtc::VoiceLevel>& levels, int) {
    levelReports.append(levels);
}

void RtcEventRecorder::statistics(const rtc::Statistics& stats) {
    statisticsReports.append(stats);
}

void RtcEventRecorder::networkQuality(const rtc::QualityInfo& local, const QList<rtc::QualityInfo>& remote) {
    localQualities.append(local);
    remoteQualities.append(remote);
}

void RtcEventRecorder::engineError(int code, const QString&, const QVariantMap&) {
    errors.append(code);
    events.append(QStringLiteral("error %1").arg(code));
}

void RtcEventRecorder::engineWarning(int code, const QString&, const QVariantMap&) {
    warnings.append(code);
    events.append(QStringLiteral("warning %1").arg(code));
}
