/*
 * Stands in for the sound and camera devices of the device-check windows by keeping lists, choices
 * and levels per device type and noting requests in calls. Starting a check stores its callback,
 * which also marks it as running, and the raise functions then play the hardware's part by calling
 * it. Watchers and check callbacks are tied to context objects and fall silent once those are
 * destroyed.
 */
#include "FakeRtcDeviceManager.h"

#include <algorithm>

void FakeRtcDeviceManager::raiseMicrophoneLevel(int level) {
    // A null context pointer has two meanings: none was given, so the callback may run, or it has
    // been destroyed, so it must not. m_micHasContext tells them apart. The loudspeaker report
    // works the same way.
    if (m_micCallback && (m_micContext || !m_micHasContext)) {
        m_micCallback(level);
    }
}

void FakeRtcDeviceManager::raiseSpeakerReport(int level, bool finished) {
    if (m_speakerCallback && (m_speakerContext || !m_speakerHasContext)) {
        m_speakerCallback(level, finished);
    }
}

void FakeRtcDeviceManager::setDevices(int type, const QList<rtc::DeviceInfo>& devices) {
    const bool changed = m_devices.value(type) != devices;
    m_devices.insert(type, devices);
    if (!changed) {
        return;
    }
    // Loops over a copy, because a callback may watch or unwatch and so change m_watchers. The new
    // list is already stored, so listDevices() is up to date inside the callback.
    const QList<Watcher> watchers = m_watchers;
    for (const Watcher& w : watchers) {
        if (w.context) {
            w.callback(type);
        }
    }
}

int FakeRtcDeviceManager::watcherCount() const {
    return int(
        std::count_if(m_watchers.cbegin(), m_watchers.cend(), [](const Watcher& w) { return w.context; }));
}

QList<rtc::DeviceInfo> FakeRtcDeviceManager::listDevices(int type) const {
    return m_devices.value(type);
}

void FakeRtcDeviceManager::makeDeviceCurrent(int type, const QString& deviceId) {
    calls.append(QStringLiteral("makeDeviceCurrent %1 %2").arg(type).arg(deviceId));
    m_current.insert(type, deviceId);
}

// The choice is kept by id. When that device is unplugged the first one in the list stands in, and
// when it returns it is current again. With no devices the result is a default DeviceInfo.
rtc::DeviceInfo FakeRtcDeviceManager::currentDevice(int type) const {
    const QList<rtc::DeviceInfo> list = m_devices.value(type);
    for (const rtc::DeviceInfo& device : list) {
        if (device.id == m_current.value(type)) {
            return device;
        }
    }
    return list.isEmpty() ? rtc::DeviceInfo{} : list.constFirst();
}

void FakeRtcDeviceManager::setCurrentDeviceLevel(int type, int volume) {
    calls.append(QStringLiteral("setCurrentDeviceLevel %1 %2").arg(type).arg(volume));
    m_levels.insert(type, volume);
}

int FakeRtcDeviceManager::currentDeviceLevel(int type) const {
    // Levels belong to the type, not to a single device, and start at the maximum.
    return m_levels.value(type, rtc::kMaxVolume);
}

void FakeRtcDeviceManager::startCameraCheck(QWidget* view) {
    calls.append(QStringLiteral("startCameraCheck"));
    m_cameraView = view;
}

void FakeRtcDeviceManager::stopCameraCheck() {
    calls.append(QStringLiteral("stopCameraCheck"));
    m_cameraView = nullptr;
}

void FakeRtcDeviceManager::startMicrophoneCheck(int intervalMs, QObject* context, LevelCallback callback) {
    calls.append(QStringLiteral("startMicrophoneCheck %1").arg(intervalMs));
    m_micInterval = intervalMs;
    m_micContext = context;
    m_micHasContext = context != nullptr;
    m_micCallback = std::move(callback);
}

void FakeRtcDeviceManager::stopMicrophoneCheck() {
    calls.append(QStringLiteral("stopMicrophoneCheck"));
    // Dropping the callback is what ends the check: later raised levels go nowhere.
    m_micCallback = nullptr;
}

void FakeRtcDeviceManager::startSpeakerCheck(const QString& soundFile, QObject* context,
                                             SpeakerCallback callback) {
    calls.append(QStringLiteral("startSpeakerCheck"));
    m_speakerFile = soundFile;
    m_speakerContext = context;
    m_speakerHasContext = context != nullptr;
    m_speakerCallback = std::move(callback);
}

void FakeRtcDeviceManager::stopSpeakerCheck() {
    calls.append(QStringLiteral("stopSpeakerCheck"));
    m_speakerCallback = nullptr;
}

void FakeRtcDeviceManager::watchDevices(QObject* context, DevicesChangedCallback callback) {
    if (!context || !callback) {
        return;
    }
    // Leaves one entry per context, so watching again replaces the callback instead of reporting
    // twice.
    unwatchDevices(context);
    m_watchers.append({context, std::move(callback)});
}

void FakeRtcDeviceManager::unwatchDevices(QObject* context) {
    // Also clears out entries whose context has been destroyed.
    m_watchers.removeIf([context](const Watcher& w) { return !w.context || w.context == context; });
}
