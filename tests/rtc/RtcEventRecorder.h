#pragma once

#include "cloud/rtc/RtcEventListener.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

// Records every engine event, in order, as a line ("entered 12", "userEntered bob", ...) and keeps
// the last values of the periodic reports.
class RtcEventRecorder : public QObject, public RtcEventListener {
    Q_OBJECT
public:
    RtcEventRecorder();

    QStringList events;
    QList<int> enterResults;
    QList<qint64> enterResultTimes; // ms since the recorder was made
    QList<QList<rtc::VoiceLevel>> levelReports;
    QList<rtc::QualityInfo> localQualities;
    QList<QList<rtc::QualityInfo>> remoteQualities;
    QList<rtc::Statistics> statisticsReports;
    QList<int> errors;
    QList<int> warnings;

    int count(const QString& event) const { return int(events.count(event)); }
    bool has(const QString& event) const { return events.contains(event); }
    // The last voice level reported for the user (-1 when none).
    int lastLevelOf(const QString& userId) const;

    void roomEntered(int result) override;
    void roomLeft(int reason) override;
    void roomReentered() override;
    void remoteUserEntered(const QString& userId) override;
    void remoteUserLeft(const QString& userId, int reason) override;
    void userCameraAvailable(const QString& userId, bool available) override;
    void userScreenAvailable(const QString& userId, bool available) override;
    void userMicrophoneAvailable(const QString& userId, bool available) override;
    void firstVideoFrame(const QString& userId, int streamType, int width, int height) override;
    void voiceLevels(const QList<rtc::VoiceLevel>& levels, int totalVolume) override;
    void statistics(const rtc::Statistics& stats) override;
    void networkQuality(const rtc::QualityInfo& local, const QList<rtc::QualityInfo>& remote) override;
    void engineError(int code, const QString& message, const QVariantMap& extra) override;
    void engineWarning(int code, const QString& message, const QVariantMap& extra) override;

private:
    QElapsedTimer m_clock;
};
