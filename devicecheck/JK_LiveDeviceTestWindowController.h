#pragma once

#include "devicecheck/PreClassCheckWindow.h"

class BaseView;
class DeviceChoiceForm;
class DeviceLevelMeter;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class RtcEngine;

// The pre-class device check of a regular student, opened by the live-class window over itself
// before the class is entered. The student chooses camera, loudspeaker and microphone, sees the
// camera picture, plays the test clip and watches the microphone level; every choice and volume is
// applied to the engine at once and written to the session store, where the stage's room entry
// finds it. Nothing is judged.
//
// The enter button, and the window's own close button, stop every test, turn the meter grey and
// call the enter callback once (which closes this window and enters the class), then drop the
// device manager (PreClassCheckWindow).
//
// The engine (the process-wide instance) must be handed over before the window loads.
class JK_LiveDeviceTestWindowController : public PreClassCheckWindow {
    Q_OBJECT
public:
    explicit JK_LiveDeviceTestWindowController(QObject* parent = nullptr);
    ~JK_LiveDeviceTestWindowController() override;

    void setTrtcEngine(RtcEngine* trtcEngine);
    RtcEngine* trtcEngine() const { return m_trtcEngine; }
    QList<rtc::DeviceInfo> cameraArray() const;
    QList<rtc::DeviceInfo> MicDeviceArray() const;

    BaseView* cameraBackView() const { return m_cameraBackView; }
    BaseView* loudspeakerBackview() const { return m_loudspeakerBackview; }
    BaseView* micBackView() const { return m_micBackView; }
    QComboBox* cameraPopUBtn() const { return m_cameraPopUBtn; }
    QComboBox* loudspeakerPopUpBtn() const { return m_loudspeakerPopUpBtn; }
    QComboBox* micPopUpBtn() const { return m_micPopUpBtn; }
    QWidget* cameraTestView() const { return m_cameraTestView; }
    QLabel* cameraTestImageView() const { return m_cameraTestImageView; }
    QLabel* cameraTestImageLabel() const { return m_cameraTestImageLabel; }
    QSlider* loudSpeakerVolumeSlider() const { return m_loudSpeakerVolumeSlider; }
    QSlider* micVolumeSlider() const { return m_micVolumeSlider; }
    QLabel* loudSpeakerVolumeLabel() const { return m_loudSpeakerVolumeLabel; }
    QLabel* micVolumeLabel() const { return m_micVolumeLabel; }
    QWidget* micWaveView() const { return m_micWaveView; }
    DeviceLevelMeter* levelMeter() const { return m_meter; }
    QPushButton* enterBtn() const { return m_enterBtn; }

    // The popups' choices (-1: without a sender, the first device).
    void cameraPopBtnSelect(int index = -1);
    void speakerPopBtnSelect(int index = -1);
    void micPopBtnSelect(int index = -1);
    void sliderAction();
    void micVolumeSilder();
    void resetWave();

protected:
    QSize defaultWindowSize() const override { return QSize(560, 620); }
    void windowDidLoad() override;

private:
    void buildWindow();
    void setAVDevice();
    void getSpeakerDevice();
    void getMicDevice();
    void setUpUI();
    void showCameraListed(bool any);

    RtcEngine* m_trtcEngine = nullptr;
    BaseView* m_cameraBackView = nullptr;
    BaseView* m_loudspeakerBackview = nullptr;
    BaseView* m_micBackView = nullptr;
    QComboBox* m_cameraPopUBtn = nullptr;
    QComboBox* m_loudspeakerPopUpBtn = nullptr;
    QComboBox* m_micPopUpBtn = nullptr;
    QWidget* m_cameraTestView = nullptr;
    QLabel* m_cameraTestImageView = nullptr;
    QLabel* m_cameraTestImageLabel = nullptr;
    QSlider* m_loudSpeakerVolumeSlider = nullptr;
    QSlider* m_micVolumeSlider = nullptr;
    QLabel* m_loudSpeakerVolumeLabel = nullptr;
    QLabel* m_micVolumeLabel = nullptr;
    QWidget* m_micWaveView = nullptr;
    DeviceLevelMeter* m_meter = nullptr;
    QPushButton* m_enterBtn = nullptr;
};
