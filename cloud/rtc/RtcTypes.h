#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantMap>

// Codes and plain data of the audio/video engine (RtcEngine, RtcDeviceManager, RtcEventListener).
namespace rtc {

// Device kinds of the device manager.
enum DeviceType : int { Microphone = 0, Speaker = 1, Camera = 2 };

// Video streams of a room user: the camera's small stream and the screen-share sub stream.
// (The teacher's screen can also arrive as the separate user "share_" + teacher id on stream 1.)
enum StreamType : int { CameraStream = 1, ScreenStream = 2 };

// Room scene: the only one, a video call.
constexpr int kSceneVideoCall = 0;

// Encoder resolution codes.
enum ResolutionCode : int { Resolution480x270 = 106, Resolution1280x720 = 112 };
constexpr int kResolutionModeLandscape = 0;
// The picture size of a resolution code (480 x 270 for an unknown code).
QSize sizeOfResolution(int code);

// Local audio quality codes.
enum AudioQuality : int { AudioQualityDefault = 2, AudioQualityMusic = 3 };

// Screen-capture source kinds.
enum CaptureSourceType : int { CaptureWindow = 0, CaptureScreen = 1 };

// Local render mirror types (the encoder mirror is a separate switch).
enum MirrorType : int { MirrorOn = 1, MirrorOff = 2 };

// Remote render fill modes.
enum FillMode : int { FillCrop = 0, FillFit = 1 };

// Network quality: 0 unknown, 1 excellent ... 5 very bad, 6 down.
enum NetworkQuality : int {
    QualityUnknown = 0,
    QualityExcellent = 1,
    QualityGood = 2,
    QualityPoor = 3,
    QualityBad = 4,
    QualityVeryBad = 5,
    QualityDown = 6
};

// Room-entry results: positive is success (the time the entry took, in ms, at least 1).
enum EnterResult : int {
    EnterRefused = -1,     // the room server refused the user id or signature
    EnterUnreachable = -2, // the room server could not be reached (after the engine's own retries)
    EnterTimedOut = -3,    // the room server did not answer the entry in time
    EnterBadParams = -4    // empty user id, signature or room
};

// Reasons of leaving (own exit and remote users).
enum LeaveReason : int { LeftNormally = 0, LeftDropped = 1, LeftConnectionLost = 2 };

// Error and warning codes delivered to the listener.
enum ErrorCode : int {
    ErrorRoomLost = -1001,     // the room server connection is gone and re-entering failed
    ErrorCameraFailed = -1301, // the camera could not be opened
    ErrorMicrophoneFailed = -1302,
    // The own room server connection is gone (closed, keep-alives unanswered, or a media connection
    // failed); every member is reported as left (rtc::LeftDropped) right after it, and the room is
    // entered again: RtcEventListener::roomReentered, or ErrorRoomLost and roomLeft when that fails.
    WarningRoomReconnecting = 1001,
    WarningNoCamera = 1111,
    WarningNoMicrophone = 1112
};

// Volume range of devices and playback.
constexpr int kMinVolume = 0;
constexpr int kMaxVolume = 100;

struct DeviceInfo {
    QString id;
    QString name;
    bool operator==(const DeviceInfo&) const = default;
};

struct RoomParams {
    int appId = 0;
    QString userId;
    qint32 roomId = 0;
    QString userSig; // a secret: never logged
};

struct CameraEncoding {
    int resolution = Resolution480x270;
    int bitrateKbps = 250;
    int fps = 15;
    int resolutionMode = kResolutionModeLandscape;
    int minBitrateKbps = 200;
};

struct ScreenEncoding {
    int resolution = Resolution1280x720;
    int bitrateKbps = 1200;
    int fps = 15;
};

struct FaceEnhancement {
    int style = 1;
    double beauty = 0;
    double whiteness = 0;
    double ruddiness = 0;
    bool sharpness = false;
};

struct CaptureSource {
    int type = CaptureScreen;
    qint64 id = 0; // a window id (type 0) or a screen index (type 1)
    QString name;  // windows: "<title>-<application> (<process id>)"
    QImage thumbnail;
    QImage icon;
};

struct VoiceLevel {
    QString userId; // empty: the local user
    int volume = 0; // 0..100
};

struct QualityInfo {
    QString userId; // empty: the local user
    int quality = QualityUnknown;
    int rttMs = -1; // the measured round trip to the room server; -1 when unknown
};

struct StreamStatistics {
    QString userId; // empty: the local user
    int streamType = CameraStream;
    int width = 0;
    int height = 0;
    int frameRate = 0;
    int videoBitrateKbps = 0;
};

struct Statistics {
    int rttMs = -1;
    QList<StreamStatistics> local;
    QList<StreamStatistics> remote;
};

} // namespace rtc
