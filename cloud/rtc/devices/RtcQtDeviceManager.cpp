/*
 * Keeps the chosen device and the volume per kind, runs the camera, microphone and loudspeaker
 * tests, and tells watchers when a device list changes. A choice is stored as an id and resolved
 * against Qt's lists each time a device is needed, so an absent device is replaced by a default
 * without losing the choice. Changes of device and volume go to the test objects and out as
 * signals, which the local capture follows. Watching compares stored lists with fresh ones, driven
 * by a timer and by Qt's change signals.
 */
#include "cloud/rtc/devices/RtcQtDeviceManager.h"

#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/RtcVideoView.h"
#include "cloud/rtc/devices/RtcAudioLevelMeter.h"
#include "cloud/rtc/devices/RtcCameraSource.h"
#include "cloud/rtc/devices/RtcSpeakerTest.h"

#include <QMediaDevices>

namespace {

QList<rtc::DeviceInfo> audioDevices(const QList<QAudioDevice>& devices) {
    QList<rtc::DeviceInfo> list;
    for (const QAudioDevice& device : devices) {
        list.append({QString::fromUtf8(device.id()), device.description()});
    }
    return list;
}

// The order is: the device with this id, then the fallback, then the first of the list if the
// fallback is null. The result is null when the fallback is null and the list is empty. An empty
// id normally matches nothing and so leads to the default.
QAudioDevice pick(const QList<QAudioDevice>& devices, const QString& id, const QAudioDevice& fallback) {
    for (const QAudioDevice& device : devices) {
        if (QString::fromUtf8(device.id()) == id) {
            return device;
        }
    }
    return fallback.isNull() && !devices.isEmpty() ? devices.constFirst() : fallback;
}

bool validType(int type) {
    return type == rtc::Microphone || type == rtc::Speaker || type == rtc::Camera;
}

} // namespace

RtcQtDeviceManager::RtcQtDeviceManager(RtcCameraSource* camera, QObject* parent)
    : QObject(parent), m_camera(camera), m_micMeter(new RtcAudioLevelMeter(this)),
      m_speakerTest(new RtcSpeakerTest(this)) {
    // The camera has no entry here, so currentDeviceLevel() gives 0 for it.
    m_levels.insert(rtc::Microphone, rtc::kMaxVolume);
    m_levels.insert(rtc::Speaker, rtc::kMaxVolume);
    connect(&m_micTimer, &QTimer::timeout, this, [this] {
        // A QPointer is null both when no context was given and when the context has been
        // destroyed. m_micHasContext tells the two apart: a test without a context goes on, one
        // whose context is gone ends here.
        if (!m_micCallback || (m_micHasContext && !m_micContext)) {
            stopMicrophoneCheck();
            return;
        }
        // The window equals the timer's interval, so each report covers about the time since the
        // one before.
        m_micCallback(m_micMeter->levelOver(m_micTimer.interval()));
    });
    m_watchTimer.setInterval(kWatchIntervalMs);
    connect(&m_watchTimer, &QTimer::timeout, this, &RtcQtDeviceManager::compareDeviceLists);
}

// A running camera test gives its hold back here, so the camera source must outlive the manager.
RtcQtDeviceManager::~RtcQtDeviceManager() {
    stopCameraCheck();
    stopMicrophoneCheck();
    stopSpeakerCheck();
}

QList<rtc::DeviceInfo> RtcQtDeviceManager::listDevices(int type) const {
    switch (type) {
    case rtc::Microphone:
        return audioDevices(QMediaDevices::audioInputs());
    case rtc::Speaker:
        return audioDevices(QMediaDevices::audioOutputs());
    case rtc::Camera:
        return RtcCameraSource::cameras();
    default:
        RtcLogFiles::warning(QStringLiteral("devices: unknown device type %1").arg(type));
        return {};
    }
}

void RtcQtDeviceManager::makeDeviceCurrent(int type, const QString& deviceId) {
    if (!validType(type)) {
        RtcLogFiles::warning(QStringLiteral("devices: unknown device type %1").arg(type));
        return;
    }
    // Stored before anything else, because currentAudioInput() and currentAudioOutput() below read
    // the choice through chosenId().
    m_current.insert(type, deviceId);
    const QList<rtc::DeviceInfo> list = listDevices(type);
    const bool listed =
        std::any_of(list.cbegin(), list.cend(), [&](const rtc::DeviceInfo& d) { return d.id == deviceId; });
    RtcLogFiles::info(
        QStringLiteral("devices: type %1 current \"%2\"%3")
            .arg(type)
            .arg(deviceId, listed ? QString() : QStringLiteral(" (not listed; the default serves)")));
    if (type == rtc::Camera) {
        m_camera->setDeviceId(deviceId);
    } else if (type == rtc::Speaker) {
        m_speakerTest->setOutput(currentAudioOutput());
    } else if (type == rtc::Microphone && m_micMeter->isRunning()) {
        m_micMeter->start(currentAudioInput());
    }
    Q_EMIT currentDeviceChanged(type);
}

QString RtcQtDeviceManager::chosenId(int type) const {
    return m_current.value(type);
}

rtc::DeviceInfo RtcQtDeviceManager::currentDevice(int type) const {
    const QList<rtc::DeviceInfo> list = listDevices(type);
    for (const rtc::DeviceInfo& device : list) {
        if (device.id == chosenId(type)) {
            return device;
        }
    }
    // The audio kinds go through the same choice as the tests and the capture, so the name shown
    // is the device in use. For a camera the first of the list stands in, as in
    // RtcCameraSource::startDevice().
    if (type == rtc::Microphone || type == rtc::Speaker) {
        const QAudioDevice device = type == rtc::Microphone ? currentAudioInput() : currentAudioOutput();
        return device.isNull() ? rtc::DeviceInfo{}
                               : rtc::DeviceInfo{QString::fromUtf8(device.id()), device.description()};
    }
    return list.isEmpty() ? rtc::DeviceInfo{} : list.constFirst();
}

QAudioDevice RtcQtDeviceManager::currentAudioInput() const {
    return pick(QMediaDevices::audioInputs(), chosenId(rtc::Microphone), QMediaDevices::defaultAudioInput());
}

QAudioDevice RtcQtDeviceManager::currentAudioOutput() const {
    return pick(QMediaDevices::audioOutputs(), chosenId(rtc::Speaker), QMediaDevices::defaultAudioOutput());
}

void RtcQtDeviceManager::setCurrentDeviceLevel(int type, int volume) {
    if (type != rtc::Microphone && type != rtc::Speaker) {
        RtcLogFiles::warning(QStringLiteral("devices: no volume for device type %1").arg(type));
        return;
    }
    // The bounded value is what gets stored, applied and signalled, so listeners never see one out
    // of range.
    const int level = qBound(rtc::kMinVolume, volume, rtc::kMaxVolume);
    m_levels.insert(type, level);
    if (type == rtc::Microphone) {
        m_micMeter->setVolume(level);
    } else {
        m_speakerTest->setVolume(level);
    }
    Q_EMIT deviceLevelChanged(type, level);
}

int RtcQtDeviceManager::currentDeviceLevel(int type) const {
    return m_levels.value(type, 0);
}

void RtcQtDeviceManager::startCameraCheck(QWidget* view) {
    stopCameraCheck();
    if (!view) {
        return;
    }
    m_cameraView = new RtcVideoView(view);
    m_cameraView->setMirrored(m_previewMirrored);
    // The view is the receiver, so deleting it also ends the connection. Connecting before
    // acquire() means that no picture of a fresh start is missed.
    connect(m_camera, &RtcCameraSource::picture, m_cameraView, &RtcVideoView::setPicture);
    m_camera->acquire();
    RtcLogFiles::info(QStringLiteral("devices: camera test started%1")
                          .arg(m_camera->isRunning() ? QString() : QStringLiteral(" without a camera")));
}

void RtcQtDeviceManager::stopCameraCheck() {
    if (!m_cameraView) {
        return;
    }
    delete m_cameraView;
    m_camera->release();
    RtcLogFiles::info(QStringLiteral("devices: camera test stopped"));
}

void RtcQtDeviceManager::setPreviewMirrored(bool mirrored) {
    m_previewMirrored = mirrored;
    if (m_cameraView) {
        m_cameraView->setMirrored(mirrored);
    }
}

// A running test is replaced. Without a microphone, or when the meter does not start, the callback
// is not kept and is never called.
void RtcQtDeviceManager::startMicrophoneCheck(int intervalMs, QObject* context, LevelCallback callback) {
    stopMicrophoneCheck();
    const QAudioDevice input = currentAudioInput();
    if (input.isNull()) {
        RtcLogFiles::info(QStringLiteral("devices: microphone test without a microphone"));
        return;
    }
    m_micMeter->setVolume(currentDeviceLevel(rtc::Microphone));
    if (!m_micMeter->start(input)) {
        return;
    }
    m_micCallback = std::move(callback);
    m_micContext = context;
    m_micHasContext = context != nullptr;
    // Intervals below 50 ms are raised: a request for 20 reports every 50 ms.
    m_micTimer.start(qMax(50, intervalMs));
    RtcLogFiles::info(QStringLiteral("devices: microphone test every %1 ms").arg(m_micTimer.interval()));
}

void RtcQtDeviceManager::stopMicrophoneCheck() {
    m_micTimer.stop();
    m_micMeter->stop();
    m_micCallback = nullptr;
    m_micContext = nullptr;
}

void RtcQtDeviceManager::startSpeakerCheck(const QString& soundFile, QObject* context,
                                           SpeakerCallback callback) {
    const QAudioDevice output = currentAudioOutput();
    if (output.isNull()) {
        RtcLogFiles::info(QStringLiteral("devices: loudspeaker test without a loudspeaker"));
        if (callback) {
            // The caller still hears that the test is over, but from the event loop, after this
            // method has returned. With a context as receiver, the call is dropped if that object
            // is destroyed first.
            QTimer::singleShot(0, context ? context : this, [callback] { callback(0, true); });
        }
        return;
    }
    m_speakerTest->start(soundFile, output, currentDeviceLevel(rtc::Speaker), context, std::move(callback));
}

void RtcQtDeviceManager::stopSpeakerCheck() {
    m_speakerTest->stop();
}

void RtcQtDeviceManager::watchDevices(QObject* context, DevicesChangedCallback callback) {
    if (!context || !callback) {
        return;
    }
    // Removing the old entry first lets a second call replace the callback. If it was the sole
    // watcher, this also stops the timer, and the lists below are taken afresh.
    unwatchDevices(context);
    m_watchers.append({context, std::move(callback)});
    if (!m_watchTimer.isActive()) {
        // The lists as they are now are the base for comparing; without them the first comparison
        // would report present devices as new. Later watchers share this base while the timer
        // runs.
        for (int type : {int(rtc::Microphone), int(rtc::Speaker), int(rtc::Camera)}) {
            m_watchedLists.insert(type, listDevices(type));
        }
        // The system's own notices where the back end gives them; the timer in any case.
        auto* system = findChild<QMediaDevices*>(QString(), Qt::FindDirectChildrenOnly);
        // The QMediaDevices child outlives the watching and is found again at the next start, so
        // its signals are not connected twice.
        if (!system) {
            system = new QMediaDevices(this);
            connect(system, &QMediaDevices::audioInputsChanged, this,
                    &RtcQtDeviceManager::compareDeviceLists);
            connect(system, &QMediaDevices::audioOutputsChanged, this,
                    &RtcQtDeviceManager::compareDeviceLists);
            connect(system, &QMediaDevices::videoInputsChanged, this,
                    &RtcQtDeviceManager::compareDeviceLists);
        }
        m_watchTimer.start();
    }
}

void RtcQtDeviceManager::unwatchDevices(QObject* context) {
    m_watchers.removeIf([context](const Watcher& w) { return !w.context || w.context == context; });
    if (m_watchers.isEmpty()) {
        m_watchTimer.stop();
    }
}

void RtcQtDeviceManager::compareDeviceLists() {
    // Qt's change signals stay connected after the last watcher has gone, so this method can be
    // called with nobody to tell and must end early.
    m_watchers.removeIf([](const Watcher& w) { return !w.context; });
    if (m_watchers.isEmpty()) {
        m_watchTimer.stop();
        return;
    }
    for (int type : {int(rtc::Microphone), int(rtc::Speaker), int(rtc::Camera)}) {
        const QList<rtc::DeviceInfo> now = listDevices(type);
        // The lists are compared in order, so the same devices in another order count as a change.
        if (now == m_watchedLists.value(type)) {
            continue;
        }
        // Stored before the signal and the callbacks, so a comparison set off by one of them does
        // not report this change again.
        m_watchedLists.insert(type, now);
        RtcLogFiles::info(
            QStringLiteral("devices: type %1 now lists %2 device(s)").arg(type).arg(now.size()));
        Q_EMIT devicesChanged(type);
        // A callback may add or remove watchers: call the ones present now, while they last.
        const QList<Watcher> watchers = m_watchers;
        for (const Watcher& w : watchers) {
            // The copy holds QPointers too, so a context destroyed by an earlier callback in this
            // loop is skipped.
            if (w.context) {
                w.callback(type);
            }
        }
    }
}
