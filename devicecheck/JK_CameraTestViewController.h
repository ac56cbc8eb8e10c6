#pragma once

#include "devicecheck/DeviceTestPage.h"

class QLabel;
class QPushButton;

// The wizard's camera page: the cameras the engine lists, the current one's picture (the engine's
// camera test), another camera chosen in the popup, the mirror toggle, and the question whether
// the picture can be seen. Answers: 1 seen; 0 not seen; 3 not seen and no camera listed. It stores
// nothing: the camera it makes current stays current in the engine.
//
// Each time the page is shown it lists the cameras afresh and shows the camera chosen before (the
// first one until the user chooses another, or when the chosen one is gone). The picture runs
// until the wizard stops the page's test (setStopTest(true)).
class JK_CameraTestViewController : public DeviceTestPage {
    Q_OBJECT
public:
    explicit JK_CameraTestViewController(QObject* parent = nullptr);
    ~JK_CameraTestViewController() override;

    QList<rtc::DeviceInfo> cameraArray() const;
    QString selectCameraId() const { return m_selectCameraId; }
    bool isMirrorStyle() const { return m_isMirrorStyle; }
    bool isTestRunning() const { return m_testRunning; }

    QWidget* captureView() const { return m_captureView; }
    QLabel* emptyImageV() const { return m_emptyImageV; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    QPushButton* canSeeBtn() const { return positiveButton(); }
    QPushButton* cantSeeBtn() const { return negativeButton(); }
    QPushButton* mirrorStyleBtn() const { return m_mirrorStyleBtn; }

    void setStopTest(bool stop) override;
    // Lists the cameras and runs the picture of the chosen (else the first) camera.
    void setAVDevice();
    // The popup's choice: camera `index` of cameraArray().
    void popBtnSelect(int index);
    void mirrorStyle();
    void canSeeClick();
    void cantSeeClick();

protected:
    void buildContent(QWidget* panel) override;
    void pageWillAppear() override { setAVDevice(); }
    void devicesChanged() override;

private:
    void useCamera(const QString& id);
    void stopCameraTest();

    QString m_selectCameraId;
    bool m_isMirrorStyle = false;
    bool m_testRunning = false;
    QWidget* m_captureView = nullptr;
    QLabel* m_emptyImageV = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QPushButton* m_mirrorStyleBtn = nullptr;
};
