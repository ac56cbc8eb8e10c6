#pragma once

#include "cloud/rtc/RtcEventListener.h"
#include "cloud/rtc/RtcTypes.h"
#include "cloud/rtc/devices/RtcDeviceManager.h"

#include <functional>
#include <memory>

class QWidget;

// The audio/video room engine: one process-wide instance, created at first use and destroyed at
// the end of a class (and created again at the next use). Everything is called on the GUI thread.
//
// Views: a QWidget handed to the engine is a host; the engine puts a video view of its own into it,
// filling it, below the host's other children and transparent to the mouse. The view goes when the
// picture is detached, moved elsewhere, or the host is destroyed.
class RtcEngine {
public:
    using Factory = std::function<std::unique_ptr<RtcEngine>()>;

    virtual ~RtcEngine() = default;

    // The shared instance, created when there is none.
    static RtcEngine* sharedInstance();
    // The shared instance when it exists, else nullptr; never creates one.
    static RtcEngine* currentInstance();
    // Destroys the shared instance (leaving its room, stopping every capture and test).
    static void destroySharedInstance();
    // What sharedInstance() creates; tests install a fake. An empty factory restores the default.
    static void setInstanceFactory(Factory factory);

    // Room events go to this listener (nullptr: none).
    virtual void setEventListener(RtcEventListener* listener) = 0;
    // Enters the room; the result arrives as roomEntered. A call right after a failed entry waits
    // for a back-off that grows with each failure in a row.
    virtual void joinRoom(const rtc::RoomParams& params, int scene) = 0;
    // Leaves the room; roomLeft(0) follows once the server has heard the goodbye (or did not answer
    // it in time).
    virtual void leaveRoom() = 0;

    // Encoder and processing settings.
    virtual void setCameraEncoding(const rtc::CameraEncoding& encoding) = 0;
    // Codec choice: 1 or 0 (the two codecs of the class's video code).
    virtual void setPreferredCodec(int codecType) = 0;
    virtual void setNetworkPreference(int preference) = 0;
    virtual void setOutgoingVideoMirrored(bool mirrored) = 0;
    // Voice levels every intervalMs (0: off).
    virtual void setVoiceLevelReportInterval(int intervalMs) = 0;
    virtual void setFaceEnhancement(const rtc::FaceEnhancement& settings) = 0;

    // Local capture.
    virtual void startMicrophoneCapture(int quality) = 0;
    virtual void stopMicrophoneCapture() = 0;
    virtual void startCameraCapture(QWidget* preview) = 0;
    virtual void stopCameraCapture() = 0;
    virtual void moveOwnVideoTo(QWidget* view) = 0;
    virtual void setOwnVideoMirrorType(int mirrorType) = 0;
    virtual void setOwnAudioMuted(bool muted) = 0;
    virtual void setOwnVideoMuted(bool muted) = 0;

    // Remote media, per user and stream type (rtc::StreamType).
    virtual void setRemoteVideoBlocked(const QString& userId, int streamType, bool blocked) = 0;
    virtual void attachRemoteVideo(const QString& userId, int streamType, QWidget* view) = 0;
    // Moves the user's picture into the view; nothing when it is there already.
    virtual void updateRemoteVideo(const QString& userId, int streamType, QWidget* view) = 0;
    virtual void detachRemoteVideo(const QString& userId, int streamType) = 0;
    virtual void setRemoteVideoFitMode(const QString& userId, int streamType, int fillMode) = 0;
    virtual void setRemoteUserVolume(const QString& userId, int volume) = 0;
    virtual void setOverallPlaybackVolume(int volume) = 0;

    // Own screen share.
    virtual QList<rtc::CaptureSource> listCaptureSources(const QSize& thumbnailSize,
                                                         const QSize& iconSize) = 0;
    virtual void excludeWindowFromCapture(qint64 windowId) = 0;
    virtual void chooseCaptureTarget(const rtc::CaptureSource& source, const QRect& region,
                                     bool captureCursor, bool highlight) = 0;
    virtual void startScreenPublishing(QWidget* preview, int streamType,
                                       const rtc::ScreenEncoding& encoding) = 0;
    virtual void stopScreenPublishing() = 0;

    virtual RtcDeviceManager& devices() = 0;
    // Where the engine writes its log files ("*.xlog").
    virtual QString logDirectory() const = 0;
};
