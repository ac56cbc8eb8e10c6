/*
 * Keeps the device popups, volume sliders and running tests of one window in step with the
 * engine's device manager. A user's pick goes straight to choose(); a change of devices goes
 * through devicesChanged(), which lists the kind again and falls back to chooseStored() and
 * choose() if the chosen device is gone. Starting and choosing use manager(), which takes the
 * manager if needed, while stopping uses held(), so that ending a test never takes one. The
 * constructor only connects things: lists and volumes stay unfilled until refresh() or the listing
 * methods and showVolumes() are called.
 */
#include "devicecheck/DeviceChoiceForm.h"

#include "devicecheck/DeviceLevelMeter.h"
#include "devicecheck/DevicePopup.h"
#include "devicecheck/StoredDevices.h"

DeviceChoiceForm::DeviceChoiceForm(const Controls& controls, QObject* parent)
    : QObject(parent), m_controls(controls), m_manager(this, [this](int type) { devicesChanged(type); }) {
    const struct {
        int type;
        QComboBox* box;
        QString none;
    } kinds[] = {{rtc::Camera, controls.cameraPopup, QStringLiteral("没有检测到摄像头")},
                 {rtc::Speaker, controls.speakerPopup, QStringLiteral("没有检测到扬声器")},
                 {rtc::Microphone, controls.micPopup, QStringLiteral("没有检测到麦克风")}};
    // A kind without a popup gets no entry in m_popups; later calls for it find a null popup and
    // return early.
    for (const auto& kind : kinds) {
        if (!kind.box) {
            continue;
        }
        auto* popup = new DevicePopup(kind.box, kind.none, kind.type == rtc::Speaker, this);
        m_popups.insert(kind.type, popup);
        // The type is captured by value because `kind` refers to a local array that is gone when
        // the signal arrives.
        connect(popup, &DevicePopup::chosen, this,
                [this, type = kind.type](int index) { choose(type, index); });
    }
    for (int type : {int(rtc::Speaker), int(rtc::Microphone)}) {
        if (QSlider* s = slider(type)) {
            connect(s, &QSlider::valueChanged, this, [this, type] { volumeMoved(type); });
        }
    }
}

DeviceChoiceForm::~DeviceChoiceForm() {
    // Whatever this form still runs stops with it.
    if (RtcDeviceManager* devices = m_manager.held()) {
        // Only tests this form has marked as running are stopped here, whereas stopTests() goes by
        // the kinds shown.
        if (m_micRunning) {
            devices->stopMicrophoneCheck();
        }
        if (m_speakerPlaying) {
            devices->stopSpeakerCheck();
        }
        if (m_cameraRunning) {
            devices->stopCameraCheck();
        }
    }
}

DevicePopup* DeviceChoiceForm::popup(int type) const {
    return m_popups.value(type);
}

QList<rtc::DeviceInfo> DeviceChoiceForm::devices(int type) const {
    DevicePopup* p = popup(type);
    return p ? p->devices() : QList<rtc::DeviceInfo>();
}

// The camera has no volume, so it gives nullptr here and in volumeLabel().
QSlider* DeviceChoiceForm::slider(int type) const {
    if (type == rtc::Speaker) {
        return m_controls.speakerSlider;
    }
    return type == rtc::Microphone ? m_controls.micSlider.data() : nullptr;
}

QLabel* DeviceChoiceForm::volumeLabel(int type) const {
    if (type == rtc::Speaker) {
        return m_controls.speakerLabel;
    }
    return type == rtc::Microphone ? m_controls.micLabel.data() : nullptr;
}

void DeviceChoiceForm::listDevices(int type) {
    DevicePopup* p = popup(type);
    if (!p) {
        return;
    }
    RtcDeviceManager* devices = manager();
    // Without a manager the list is empty, so the popup shows its "none" text and a camera listing
    // reports false.
    p->setDevices(devices ? devices->listDevices(type) : QList<rtc::DeviceInfo>());
    if (type == rtc::Camera) {
        emit cameraListed(!p->isEmpty());
    }
}

void DeviceChoiceForm::chooseStored(int type) {
    DevicePopup* p = popup(type);
    if (!p || p->isEmpty()) {
        return;
    }
    // A stored device that the engine no longer lists is not handed to it: the first one serves.
    const int stored = p->indexOf(StoredDevices::deviceId(type));
    // With devices A and B and B stored, this chooses 1; if the stored one is not listed, -1 goes
    // on and choose() turns it into 0.
    choose(type, stored >= 0 ? stored : -1);
}

void DeviceChoiceForm::choose(int type, int index) {
    DevicePopup* p = popup(type);
    RtcDeviceManager* devices = manager();
    if (!p || p->isEmpty() || !devices) {
        return;
    }
    // An index outside the list falls back to the first device: 5 in a list of three becomes 0.
    if (index < 0 || index >= p->size()) {
        index = 0;
    }
    const QString id = p->at(index).id;
    p->select(index);
    // Recorded before the manager is told, so a devicesChanged() set off by the next call would
    // already find the new id.
    m_chosen.insert(type, id);
    devices->makeDeviceCurrent(type, id);
    // This also runs after a fallback to the first device, whose id then replaces the stored one.
    StoredDevices::setDeviceId(type, id);
    if (type == rtc::Camera && m_controls.cameraView) {
        devices->startCameraCheck(m_controls.cameraView);
        m_cameraRunning = true;
    } else if (type == rtc::Microphone) {
        startMicrophoneTest();
    }
}

// Needs both a manager and a meter; without either, m_micRunning stays as it was and
// resumeMicrophoneTest() can try again later.
void DeviceChoiceForm::startMicrophoneTest() {
    RtcDeviceManager* devices = manager();
    if (!devices || !m_controls.meter) {
        return;
    }
    devices->startMicrophoneCheck(500, m_controls.meter, m_controls.meter->levelCallback());
    m_micRunning = true;
}

void DeviceChoiceForm::resumeMicrophoneTest() {
    // The flag keeps refresh() from starting the test a second time when choose() has just started
    // it.
    if (!m_micRunning && !m_chosen.value(rtc::Microphone).isEmpty() && !devices(rtc::Microphone).isEmpty()) {
        startMicrophoneTest();
    }
}

void DeviceChoiceForm::showVolumes() {
    for (int type : {int(rtc::Speaker), int(rtc::Microphone)}) {
        QSlider* s = slider(type);
        QLabel* label = volumeLabel(type);
        if (!s || !label) {
            continue;
        }
        // Without the blocker setValue() would reach volumeMoved(), and merely showing a volume
        // would set it on the device and store it.
        const QSignalBlocker quiet(s);
        const QString stored = StoredDevices::volume(type);
        if (!stored.isEmpty()) {
            s->setValue(stored.toInt());
            label->setText(stored);
        } else {
            RtcDeviceManager* devices = manager();
            // With no manager the slider goes to its maximum. The label then reads the slider's
            // value back, so it shows the level after clamping: 120 on a slider ending at 100
            // reads 100.
            s->setValue(devices ? devices->currentDeviceLevel(type) : s->maximum());
            label->setText(QString::number(s->value()));
        }
    }
}

void DeviceChoiceForm::volumeMoved(int type) {
    QSlider* s = slider(type);
    QLabel* label = volumeLabel(type);
    if (!s || !label) {
        return;
    }
    const QString text = QStringLiteral("%1").arg(s->value());
    label->setText(text);
    // The volume is stored below even when there is no manager to set it on.
    if (RtcDeviceManager* devices = manager()) {
        devices->setCurrentDeviceLevel(type, s->value());
    }
    StoredDevices::setVolume(type, label->text());
}

void DeviceChoiceForm::playSpeaker() {
    RtcDeviceManager* devices = manager();
    if (!devices) {
        return;
    }
    if (!m_speakerPlaying) {
        // The callback may outlive the form, so it holds a guarded pointer instead of `this`.
        QPointer<DeviceChoiceForm> self(this);
        devices->startSpeakerCheck(RtcDeviceManager::testClipPath(), this, [self](int, bool finished) {
            // At the clip's end the button offers to play it again.
            if (self && finished) {
                self->setSpeakerPlaying(false);
            }
        });
        setSpeakerPlaying(true);
    } else {
        devices->stopSpeakerCheck();
        setSpeakerPlaying(false);
    }
}

void DeviceChoiceForm::setSpeakerPlaying(bool playing) {
    // Repeated calls with the same state emit nothing, so a stop followed by a late end-of-clip
    // report signals once.
    if (playing != m_speakerPlaying) {
        m_speakerPlaying = playing;
        emit speakerTestChanged(playing);
    }
}

void DeviceChoiceForm::stopTests() {
    // The tests of the kinds this form shows.
    if (RtcDeviceManager* devices = m_manager.held()) {
        if (m_popups.contains(rtc::Microphone)) {
            devices->stopMicrophoneCheck();
        }
        if (m_popups.contains(rtc::Speaker)) {
            devices->stopSpeakerCheck();
        }
        if (m_controls.cameraView) {
            devices->stopCameraCheck();
        }
    }
    // The flags are cleared even when no manager is held, since a test does not outlive its
    // engine; a cleared microphone flag lets resumeMicrophoneTest() start again.
    m_micRunning = false;
    m_cameraRunning = false;
    setSpeakerPlaying(false);
    if (m_controls.meter) {
        m_controls.meter->resetWave();
    }
}

void DeviceChoiceForm::refresh() {
    for (int type : {int(rtc::Camera), int(rtc::Speaker), int(rtc::Microphone)}) {
        devicesChanged(type);
    }
    // Comes last because it needs the microphone list and choice that the loop has just brought up
    // to date.
    resumeMicrophoneTest();
}

void DeviceChoiceForm::devicesChanged(int type) {
    DevicePopup* p = popup(type);
    if (!p) {
        return;
    }
    const QString before = m_chosen.value(type);
    listDevices(type);
    if (p->isEmpty()) {
        // Forgetting the choice sends the next device that appears through chooseStored().
        m_chosen.remove(type);
        if (RtcDeviceManager* devices = m_manager.held()) {
            if (type == rtc::Microphone && m_micRunning) {
                devices->stopMicrophoneCheck();
                m_micRunning = false;
                if (m_controls.meter) {
                    m_controls.meter->resetWave();
                }
            } else if (type == rtc::Camera && m_cameraRunning) {
                devices->stopCameraCheck();
                m_cameraRunning = false;
            }
        }
        return;
    }
    // Looked up by id because the row may have moved: B at row 1 of A, B is at row 0 once A is
    // gone. A device still listed is only selected again; choose() is not called, so nothing is
    // stored or started.
    const int kept = before.isEmpty() ? -1 : p->indexOf(before);
    if (kept >= 0) {
        p->select(kept);
    } else {
        chooseStored(type);
    }
}
