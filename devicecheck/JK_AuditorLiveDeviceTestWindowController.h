#pragma once

#include "devicecheck/PreClassCheckWindow.h"

class BaseView;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// The pre-class check of a student who only watches and listens, opened by the live-class window
// over itself before the class is entered: the loudspeaker, its volume and the test clip. Like the
// full check it applies every choice to the engine at once and writes the loudspeaker and its
// volume to the session store, so that the stage's room entry uses what the student just chose; it
// shows the stored loudspeaker (while the engine lists it) and volume when it opens.
//
// The enter button, and the window's own close button, stop the test clip and call the enter
// callback once (which closes this window and enters the class; PreClassCheckWindow).
class JK_AuditorLiveDeviceTestWindowController : public PreClassCheckWindow {
    Q_OBJECT
public:
    explicit JK_AuditorLiveDeviceTestWindowController(QObject* parent = nullptr);
    ~JK_AuditorLiveDeviceTestWindowController() override;

    BaseView* loudspeakerBackview() const { return m_loudspeakerBackview; }
    QComboBox* loudspeakerPopUpBtn() const { return m_loudspeakerPopUpBtn; }
    QSlider* loudSpeakerVolumeSlider() const { return m_loudSpeakerVolumeSlider; }
    QLabel* loudSpeakerVolumeLabel() const { return m_loudSpeakerVolumeLabel; }
    QPushButton* enterBtn() const { return m_enterBtn; }

    // The popup's choice (-1: without a sender, the first loudspeaker).
    void speakerPopBtnSelect(int index = -1);
    void sliderAction();

protected:
    QSize defaultWindowSize() const override { return QSize(520, 266); }
    void windowDidLoad() override;

private:
    void setUpUI();
    void getSpeakerDevice();

    BaseView* m_loudspeakerBackview = nullptr;
    QComboBox* m_loudspeakerPopUpBtn = nullptr;
    QSlider* m_loudSpeakerVolumeSlider = nullptr;
    QLabel* m_loudSpeakerVolumeLabel = nullptr;
    QPushButton* m_enterBtn = nullptr;
};
