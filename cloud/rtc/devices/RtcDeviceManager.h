#pragma once

#include "cloud/rtc/RtcTypes.h"

#include <QObject>
#include <functional>

class QWidget;

// The local devices of the audio/video engine: lists, current device and volume per kind
// (rtc::DeviceType), and the three device tests. Used on the GUI thread; test callbacks arrive
// there too, and stop when their context object is destroyed.
class RtcDeviceManager {
public:
    using LevelCallback = std::function<void(int level)>;
    // level: the playback volume while the clip plays; finished: the clip ended or failed.
    using SpeakerCallback = std::function<void(int level, bool finished)>;
    // type: the kind (rtc::DeviceType) whose list changed.
    using DevicesChangedCallback = std::function<void(int type)>;

    virtual ~RtcDeviceManager() = default;

    // The devices of a kind, each with id and name; an empty list when there is none.
    virtual QList<rtc::DeviceInfo> listDevices(int type) const = 0;
    // Makes a device current by id. An id that is not listed is kept as well; the system's
    // default device of that kind serves in its place until it appears.
    virtual void makeDeviceCurrent(int type, const QString& deviceId) = 0;
    // The current device: the one made current, else the system default; empty id when none.
    virtual rtc::DeviceInfo currentDevice(int type) const = 0;
    // Volume 0..100 of the current microphone (type 0) or loudspeaker (type 1).
    virtual void setCurrentDeviceLevel(int type, int volume) = 0;
    virtual int currentDeviceLevel(int type) const = 0;

    // Draws the current camera into the view (nothing when there is no camera).
    virtual void startCameraCheck(QWidget* view) = 0;
    virtual void stopCameraCheck() = 0;
    // Reports the current microphone's level 0..100 every intervalMs.
    virtual void startMicrophoneCheck(int intervalMs, QObject* context, LevelCallback callback) = 0;
    virtual void stopMicrophoneCheck() = 0;
    // Plays the sound file (a path, ":/..." or "qrc:/...") on the current loudspeaker.
    virtual void startSpeakerCheck(const QString& soundFile, QObject* context, SpeakerCallback callback) = 0;
    virtual void stopSpeakerCheck() = 0;

    // Calls back whenever a device of a kind appears or goes (plugged in or out), until the context
    // object is destroyed or unwatchDevices(context) is called. A context watches at most once: a
    // second call replaces its callback.
    virtual void watchDevices(QObject* context, DevicesChangedCallback callback) = 0;
    virtual void unwatchDevices(QObject* context) = 0;

    // The bundled loudspeaker test clip.
    static QString testClipPath() { return QStringLiteral(":/sounds/speaker-test.mp3"); }
};
