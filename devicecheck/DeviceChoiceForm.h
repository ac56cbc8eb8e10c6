#pragma once

#include "cloud/rtc/RtcTypes.h"
#include "devicecheck/DeviceLevelMeter.h"
#include "devicecheck/DeviceManagerHandle.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QSlider>

class DevicePopup;
class RtcEngine;

// The device choice the pre-class checks and the in-class settings share, for the kinds a window
// shows: per kind a popup of the engine's devices (loudspeakers in reverse order, the engine's last
// one first). The device stored in the session store is chosen while the engine still lists it;
// otherwise the first device is chosen, shown and stored. Every choice is made current at once and
// stored. The volume sliders show the stored volume (else the engine's); each move sets the
// current device's volume and stores it. The microphone test runs on the chosen microphone with
// its level on the meter; where the window has a picture view the camera test draws the chosen
// camera into it. A kind whose devices appear or go is listed again, and a kind that had no device
// (or lost the chosen one) gets its device chosen as above.
class DeviceChoiceForm : public QObject {
    Q_OBJECT
public:
    // The window's controls of the kinds it shows (the others stay empty). They may go with the
    // window before the form.
    struct Controls {
        QPointer<QComboBox> cameraPopup;
        QPointer<QWidget> cameraView; // none: no camera test
        QPointer<QComboBox> speakerPopup;
        QPointer<QSlider> speakerSlider;
        QPointer<QLabel> speakerLabel;
        QPointer<QComboBox> micPopup;
        QPointer<QSlider> micSlider;
        QPointer<QLabel> micLabel;
        QPointer<DeviceLevelMeter> meter;
    };

    DeviceChoiceForm(const Controls& controls, QObject* parent);
    ~DeviceChoiceForm() override;

    DeviceManagerHandle& handle() { return m_manager; }
    // The device manager, taken now when not held (nullptr once its engine is gone).
    RtcDeviceManager* manager() { return m_manager.take(); }

    DevicePopup* popup(int type) const;
    QList<rtc::DeviceInfo> devices(int type) const;
    // The device chosen of a kind (empty id when none).
    QString chosenId(int type) const { return m_chosen.value(type); }

    // Lists a kind's devices into its popup.
    void listDevices(int type);
    // The stored device of a kind while it is listed, else the first one.
    void chooseStored(int type);
    // Device `index` of a kind's popup; -1 (no sender): the first one. Nothing for an empty list.
    void choose(int type, int index);
    // Shows the stored volumes, else the engine's, on the sliders and their labels.
    void showVolumes();
    // A volume slider moved: its label, the current device's volume and the stored value follow.
    void volumeMoved(int type);

    // The test clip on the current loudspeaker: on, or off again.
    void playSpeaker();
    bool isStartSpeakerTest() const { return m_speakerPlaying; }
    // Runs the microphone test on the chosen microphone again when it is not running.
    void resumeMicrophoneTest();
    bool isMicrophoneTestRunning() const { return m_micRunning; }
    bool isCameraTestRunning() const { return m_cameraRunning; }
    // Stops the microphone, loudspeaker and camera tests of the kinds the form shows (the camera
    // test only where it has a picture view) and turns the meter grey.
    void stopTests();
    // Lists every kind again (keeping the choices still listed, choosing where a kind lost its
    // device or has one again) and runs the microphone test again.
    void refresh();

signals:
    // Whether the camera popup lists a camera (after every listing).
    void cameraListed(bool any);
    // The test clip started or stopped (also by itself at its end).
    void speakerTestChanged(bool playing);

private:
    void devicesChanged(int type);
    void startMicrophoneTest();
    void setSpeakerPlaying(bool playing);
    QSlider* slider(int type) const;
    QLabel* volumeLabel(int type) const;

    Controls m_controls;
    DeviceManagerHandle m_manager;
    QHash<int, DevicePopup*> m_popups;
    QHash<int, QString> m_chosen;
    bool m_speakerPlaying = false;
    bool m_micRunning = false;
    bool m_cameraRunning = false;
};
