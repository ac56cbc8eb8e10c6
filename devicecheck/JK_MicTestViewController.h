#pragma once

#include "devicecheck/DeviceTestPage.h"

class DeviceLevelMeter;
class QLabel;
class QPushButton;

// The wizard's microphone page: the microphones the engine lists, the engine's microphone test on
// the chosen one with its level on a meter of 25 bars, and the question whether the level moves
// when the student speaks. Answers: 1 it moves; 0 it does not; 3 it does not and no microphone is
// listed. It stores nothing: the microphone it makes current stays current in the engine.
//
// Each time the page is shown the test runs on the microphone chosen before (the first one until
// the user chooses another, or when the chosen one is gone); it stops, and the meter turns grey,
// when the wizard stops the page's test (setStopTest(true)) or the page is answered.
class JK_MicTestViewController : public DeviceTestPage {
    Q_OBJECT
public:
    explicit JK_MicTestViewController(QObject* parent = nullptr);
    ~JK_MicTestViewController() override;

    QList<rtc::DeviceInfo> MicDeviceArray() const;
    QString selectMicId() const { return m_selectMicId; }
    bool isTestRunning() const { return m_testRunning; }

    QWidget* volumeBackView() const { return m_volumeBackView; }
    DeviceLevelMeter* levelMeter() const { return m_meter; }
    QPushButton* playBtn() const { return m_playBtn; }
    QPushButton* canHearBtn() const { return positiveButton(); }
    QPushButton* cantHearBtn() const { return negativeButton(); }

    void setStopTest(bool stop) override;
    void getMicDevice();
    // Without an index (-1): the microphone chosen before, else the first; else microphone `index`
    // of MicDeviceArray(). Runs the microphone test on it.
    void popBtnSelect(int index = -1);
    void resetWave();
    void canListenClick();
    void cantListenClick();

protected:
    void viewDidLoad() override;
    void buildContent(QWidget* panel) override;
    void pageWillAppear() override { popBtnSelect(); }
    void devicesChanged() override;

private:
    void stopMicTest();

    QString m_selectMicId;
    bool m_testRunning = false;
    QWidget* m_volumeBackView = nullptr;
    DeviceLevelMeter* m_meter = nullptr;
    QPushButton* m_playBtn = nullptr;
};
