#pragma once

#include "FakeRtcDeviceManager.h"
#include "cloud/rtc/RtcEngine.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

// An audio/video engine for tests of the stage and the class windows. It records every call as a
// line, in order ("joinRoom 1400 stu1 42 0", "attachRemoteVideo t1 1", "setOwnAudioMuted 1"), keeps
// what it was given (room parameters, views, volumes), and lets the test raise the engine's events
// through listener(). Install it as the shared instance with install(); uninstall() restores the
// real one.
class FakeRtcEngine : public RtcEngine {
public:
    FakeRtcEngine();
    ~FakeRtcEngine() override;

    // Makes RtcEngine::sharedInstance() create FakeRtcEngine objects; created() is the latest.
    static void install();
    static void uninstall();
    static FakeRtcEngine* created();
    static int destroyedCount();

    QStringList calls;
    FakeRtcDeviceManager deviceManager;
    rtc::RoomParams roomParams;
    rtc::CameraEncoding cameraEncoding;
    rtc::ScreenEncoding screenEncoding;
    rtc::FaceEnhancement faceEnhancement;
    QList<rtc::CaptureSource> captureSources;
    QRect captureRegion;
    QHash<QString, int> userVolumes;
    int playbackVolume = rtc::kMaxVolume;

    // When set, a view a picture is attached to (or moved into) shows the picture this gives for the
    // user (the own camera: the empty user id), drawn as the real engine draws it.
    std::function<QImage(const QString& userId)> testPictures;

    RtcEventListener* listener() const;
    // The view a user's stream is attached to (nullptr when none, or when it was destroyed).
    QWidget* viewOf(const QString& userId, int streamType) const;
    QWidget* ownView() const { return m_ownView; }
    int callCount(const QString& prefix) const;

    void setEventListener(RtcEventListener* listener) override;
    void joinRoom(const rtc::RoomParams& params, int scene) override;
    void leaveRoom() override;
    void setCameraEncoding(const rtc::CameraEncoding& encoding) override;
    void setPreferredCodec(int codecType) override;
    void setNetworkPreference(int preference) override;
    void setOutgoingVideoMirrored(bool mirrored) override;
    void setVoiceLevelReportInterval(int intervalMs) override;
    void setFaceEnhancement(const rtc::FaceEnhancement& settings) override;
    void startMicrophoneCapture(int quality) override;
    void stopMicrophoneCapture() override;
    void startCameraCapture(QWidget* preview) override;
    void stopCameraCapture() override;
    void moveOwnVideoTo(QWidget* view) override;
    void setOwnVideoMirrorType(int mirrorType) override;
    void setOwnAudioMuted(bool muted) override;
    void setOwnVideoMuted(bool muted) override;
    void setRemoteVideoBlocked(const QString& userId, int streamType, bool blocked) override;
    void attachRemoteVideo(const QString& userId, int streamType, QWidget* view) override;
    void updateRemoteVideo(const QString& userId, int streamType, QWidget* view) override;
    void detachRemoteVideo(const QString& userId, int streamType) override;
    void setRemoteVideoFitMode(const QString& userId, int streamType, int fillMode) override;
    void setRemoteUserVolume(const QString& userId, int volume) override;
    void setOverallPlaybackVolume(int volume) override;
    QList<rtc::CaptureSource> listCaptureSources(const QSize& thumbnailSize, const QSize& iconSize) override;
    void excludeWindowFromCapture(qint64 windowId) override;
    void chooseCaptureTarget(const rtc::CaptureSource& source, const QRect& region, bool captureCursor,
                             bool highlight) override;
    void startScreenPublishing(QWidget* preview, int streamType,
                               const rtc::ScreenEncoding& encoding) override;
    void stopScreenPublishing() override;
    RtcDeviceManager& devices() override { return deviceManager; }
    QString logDirectory() const override { return m_logDirectory; }
    void setLogDirectory(const QString& folder) { m_logDirectory = folder; }

private:
    void record(const QString& call) { calls.append(call); }
    void showTestPicture(const QString& userId, QWidget* view);

    RtcEventListener* m_listener = nullptr;
    QPointer<QObject> m_listenerObject;
    bool m_listenerIsObject = false;
    QHash<QString, QPointer<QWidget>> m_views;
    QPointer<QWidget> m_ownView;
    QString m_logDirectory;
    QHash<QString, QPointer<QWidget>> m_pictureViews;
};
