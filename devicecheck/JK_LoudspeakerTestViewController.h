#pragma once

#include "devicecheck/DeviceTestPage.h"

class QLabel;
class QPushButton;
class QSlider;

// The wizard's loudspeaker page: the loudspeakers the engine lists (its last one first), the test
// clip played by the engine's loudspeaker test on request or at once on the loudspeaker chosen in
// the popup, the loudspeaker's volume, and the question whether the clip can be heard. Answers: 1
// heard; 0 not heard; 3 not heard and no loudspeaker listed. It stores nothing: the loudspeaker it
// makes current and the volume it sets stay in the engine.
class JK_LoudspeakerTestViewController : public DeviceTestPage {
    Q_OBJECT
public:
    explicit JK_LoudspeakerTestViewController(QObject* parent = nullptr);
    ~JK_LoudspeakerTestViewController() override;

    QList<rtc::DeviceInfo> speakerDeviceArray() const;
    bool isTestRunning() const { return m_testRunning; }

    QPushButton* playBtn() const { return m_playBtn; }
    QSlider* slider() const { return m_slider; }
    QLabel* volumeLabel() const { return m_volumeLabel; }
    QPushButton* canHearBtn() const { return positiveButton(); }
    QPushButton* cantHearBtn() const { return negativeButton(); }

    void setStopTest(bool stop) override;
    void getSpeakerDevice();
    // The popup's choice: loudspeaker `index` of speakerDeviceArray(), which plays the clip at once.
    void popBtnSelect(int index);
    void playClick();
    void sliderAction();
    void canListenClick();
    void cantListenClick();

protected:
    void viewDidLoad() override;
    void buildContent(QWidget* panel) override;
    void devicesChanged() override { getSpeakerDevice(); }

private:
    void stopSpeakerTest();

    bool m_testRunning = false;
    QPushButton* m_playBtn = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_volumeLabel = nullptr;
};
