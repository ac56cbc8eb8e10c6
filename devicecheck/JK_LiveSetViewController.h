#pragma once

#include "core/BaseViewController.h"

#include <QList>
#include <functional>

#include "cloud/rtc/RtcTypes.h"

class BaseView;
class DeviceChoiceForm;
class DeviceLevelMeter;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class RtcDeviceManager;

// The content of the in-class settings window: camera, loudspeaker and microphone popups, the two
// volumes, the microphone level and whether the student's own picture is mirrored. Every change is
// applied to the engine at once (a camera chosen becomes the class's camera; no camera picture is
// shown here) and written to the session store for the next class.
class JK_LiveSetViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit JK_LiveSetViewController(QObject* parent = nullptr);
    ~JK_LiveSetViewController() override;

    void setCompleteClick(std::function<void()> completeClick) { m_completeClick = std::move(completeClick); }

    // The device manager of the process-wide engine while the page holds it.
    RtcDeviceManager* manager() const;
    QList<rtc::DeviceInfo> cameraArray() const;
    QList<rtc::DeviceInfo> speakerDeviceArray() const;
    QList<rtc::DeviceInfo> MicDeviceArray() const;
    bool isMirror() const { return m_isMirror; }
    DeviceChoiceForm* form() const { return m_form; }

    BaseView* cameraBackView() const { return m_cameraBackView; }
    BaseView* loudspeakerBackview() const { return m_loudspeakerBackview; }
    BaseView* micBackView() const { return m_micBackView; }
    QComboBox* cameraPopUBtn() const { return m_cameraPopUBtn; }
    QComboBox* loudspeakerPopUpBtn() const { return m_loudspeakerPopUpBtn; }
    QComboBox* micPopUpBtn() const { return m_micPopUpBtn; }
    QSlider* loudSpeakerVolumeSlider() const { return m_loudSpeakerVolumeSlider; }
    QSlider* micVolumeSlider() const { return m_micVolumeSlider; }
    QLabel* loudSpeakerVolumeLabel() const { return m_loudSpeakerVolumeLabel; }
    QLabel* micVolumeLabel() const { return m_micVolumeLabel; }
    QWidget* micWaveView() const { return m_micWaveView; }
    DeviceLevelMeter* levelMeter() const { return m_meter; }
    QPushButton* isMirrorSelectBtn() const { return m_isMirrorSelectBtn; }
    QPushButton* doneBtn() const { return m_doneBtn; }

    // The popups' choices (-1: without a sender, the first device).
    void cameraPopBtnSelect(int index = -1);
    void speakerPopBtnSelect(int index = -1);
    void micPopBtnSelect(int index = -1);
    void sliderAction();
    void micVolumeSilder();
    // The mirror switch: flips the mirroring of the picture the others see and of the own picture.
    void setMirror();
    // The done button: the tests stop, the meter turns grey, then the done callback runs.
    void enterClick();

    // The window closes: the tests stop and the device manager is let go.
    void stopTests();
    // The window is shown again: the lists are refreshed and the microphone test runs again.
    void resumeTests();

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    void buildView();
    void setUpUI();

    std::function<void()> m_completeClick;
    bool m_isMirror = false;
    DeviceChoiceForm* m_form = nullptr;
    BaseView* m_cameraBackView = nullptr;
    BaseView* m_loudspeakerBackview = nullptr;
    BaseView* m_micBackView = nullptr;
    QComboBox* m_cameraPopUBtn = nullptr;
    QComboBox* m_loudspeakerPopUpBtn = nullptr;
    QComboBox* m_micPopUpBtn = nullptr;
    QSlider* m_loudSpeakerVolumeSlider = nullptr;
    QSlider* m_micVolumeSlider = nullptr;
    QLabel* m_loudSpeakerVolumeLabel = nullptr;
    QLabel* m_micVolumeLabel = nullptr;
    QWidget* m_micWaveView = nullptr;
    DeviceLevelMeter* m_meter = nullptr;
    QPushButton* m_isMirrorSelectBtn = nullptr;
    QPushButton* m_doneBtn = nullptr;
};
