#pragma once

#include "cloud/rtc/devices/RtcDeviceManager.h"

#include <QAudioDevice>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

class RtcAudioLevelMeter;
class RtcCameraSource;
class RtcSpeakerTest;
#include "cloud/rtc/RtcVideoView.h"

// The device manager on Qt Multimedia: microphones and loudspeakers from QMediaDevices, cameras
// from RtcCameraSource. A kind without devices gives an empty list and its tests do nothing.
class RtcQtDeviceManager : public QObject, public RtcDeviceManager {
    Q_OBJECT
public:
    explicit RtcQtDeviceManager(RtcCameraSource* camera, QObject* parent = nullptr);
    ~RtcQtDeviceManager() override;

    QList<rtc::DeviceInfo> listDevices(int type) const override;
    void makeDeviceCurrent(int type, const QString& deviceId) override;
    rtc::DeviceInfo currentDevice(int type) const override;
    void setCurrentDeviceLevel(int type, int volume) override;
    int currentDeviceLevel(int type) const override;
    void startCameraCheck(QWidget* view) override;
    void stopCameraCheck() override;
    void startMicrophoneCheck(int intervalMs, QObject* context, LevelCallback callback) override;
    void stopMicrophoneCheck() override;
    void startSpeakerCheck(const QString& soundFile, QObject* context, SpeakerCallback callback) override;
    void stopSpeakerCheck() override;
    void watchDevices(QObject* context, DevicesChangedCallback callback) override;
    void unwatchDevices(QObject* context) override;

    // How often the device lists are compared while someone watches them (the system's own change
    // signals are not delivered by every audio back end).
    static constexpr int kWatchIntervalMs = 1000;

    // The Qt devices behind the current microphone and loudspeaker (null when there is none).
    QAudioDevice currentAudioInput() const;
    QAudioDevice currentAudioOutput() const;
    // The local picture's mirror for the camera test view.
    void setPreviewMirrored(bool mirrored);
    bool isCameraCheckRunning() const { return m_cameraView != nullptr; }
    bool isMicrophoneCheckRunning() const { return m_micTimer.isActive(); }

Q_SIGNALS:
    void currentDeviceChanged(int type);
    void deviceLevelChanged(int type, int volume);
    // A kind's device list changed (only noticed while someone watches).
    void devicesChanged(int type);

private:
    QString chosenId(int type) const;
    void compareDeviceLists();

    struct Watcher {
        QPointer<QObject> context;
        DevicesChangedCallback callback;
    };

    RtcCameraSource* m_camera;
    QHash<int, QString> m_current;
    QHash<int, int> m_levels;
    QPointer<RtcVideoView> m_cameraView;
    bool m_previewMirrored = false;
    RtcAudioLevelMeter* m_micMeter;
    QTimer m_micTimer;
    QPointer<QObject> m_micContext;
    bool m_micHasContext = false;
    LevelCallback m_micCallback;
    RtcSpeakerTest* m_speakerTest;
    QList<Watcher> m_watchers;
    QHash<int, QList<rtc::DeviceInfo>> m_watchedLists;
    QTimer m_watchTimer;
};
