#pragma once

#include "cloud/rtc/devices/RtcDeviceManager.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// A device manager for tests of the device-check windows: the device lists are what the test sets,
// every call is recorded as a line ("makeDeviceCurrent 2 cam-1", "startMicrophoneCheck 500"), and
// the test raises the test callbacks itself.
class FakeRtcDeviceManager : public RtcDeviceManager {
public:
    QStringList calls;

    // Sets a kind's devices; watchers are told when the list changed.
    void setDevices(int type, const QList<rtc::DeviceInfo>& devices);
    int watcherCount() const;
    QString currentId(int type) const { return m_current.value(type); }
    QWidget* cameraCheckView() const { return m_cameraView; }
    bool microphoneCheckRunning() const { return bool(m_micCallback); }
    bool speakerCheckRunning() const { return bool(m_speakerCallback); }
    QString speakerCheckFile() const { return m_speakerFile; }
    int microphoneCheckInterval() const { return m_micInterval; }

    // Calls the running microphone test's callback (when its context is still there).
    void raiseMicrophoneLevel(int level);
    // Calls the running loudspeaker test's callback.
    void raiseSpeakerReport(int level, bool finished);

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

private:
    struct Watcher {
        QPointer<QObject> context;
        DevicesChangedCallback callback;
    };

    QHash<int, QList<rtc::DeviceInfo>> m_devices;
    QHash<int, QString> m_current;
    QHash<int, int> m_levels;
    QPointer<QWidget> m_cameraView;
    LevelCallback m_micCallback;
    QPointer<QObject> m_micContext;
    bool m_micHasContext = false;
    int m_micInterval = 0;
    SpeakerCallback m_speakerCallback;
    QPointer<QObject> m_speakerContext;
    bool m_speakerHasContext = false;
    QString m_speakerFile;
    QList<Watcher> m_watchers;
};
