#pragma once

#include "core/BaseWindowController.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>

class BaseView;
class BaseViewController;
class DeviceWindowBar;
class JK_CameraTestViewController;
class JK_DeviceTestResultViewController;
class JK_HomeWindowController;
class JK_LoudspeakerTestViewController;
class JK_MicTestViewController;
class QPushButton;

// The device-test wizard: four tabs shown one after the other (camera, loudspeaker, microphone,
// result). Each test page's answer moves on to the next tab and is kept as the device's status
// ("0" camera, "1" loudspeaker, "2" microphone; 1 works, 0 does not, 3 no device). After a passed
// check the wizard closes; after a failed one it starts again at the camera tab. Only the page shown
// runs its test; every way of closing the window stops the tests and brings the home window back.
//
// The tab bar only marks the current step; the pages fill the window below its top 125 points.
class JK_SubDeviceTestWindowController : public BaseWindowController {
    Q_OBJECT
public:
    static constexpr int kTopBand = 125;

    explicit JK_SubDeviceTestWindowController(QObject* parent = nullptr);
    ~JK_SubDeviceTestWindowController() override;

    // The home window brought back at every exit; set before the window loads.
    void setHomeWC(JK_HomeWindowController* homeWC);
    JK_HomeWindowController* homeWC() const;

    QPushButton* topBtn1() const { return m_topBtnArray.value(0); }
    QPushButton* topBtn2() const { return m_topBtnArray.value(1); }
    QPushButton* topBtn3() const { return m_topBtnArray.value(2); }
    QPushButton* topBtn4() const { return m_topBtnArray.value(3); }
    const QList<QPushButton*>& topBtnArray() const { return m_topBtnArray; }
    const QList<BaseView*>& lineViewArray() const { return m_lineViewArray; }
    JK_CameraTestViewController* cameraVC() const { return m_cameraVC; }
    JK_LoudspeakerTestViewController* loudspeakerVC() const { return m_loudspeakerVC; }
    JK_MicTestViewController* micTestVC() const { return m_micTestVC; }
    JK_DeviceTestResultViewController* resultVC() const { return m_resultVC; }
    const QList<BaseViewController*>& controllersArray() const { return m_controllersArray; }
    DeviceWindowBar* windowBar() const { return m_bar; }

    // The statuses so far, all "0" before the first answer.
    QVariantMap statusDic();
    // The tab shown (the tag of its button).
    int currentTab() const { return m_currentTab; }
    // The page's frame in the window: the whole width below the top band.
    QRect pageFrame() const;

    // Shows the tab of the button's tag; the other pages stop their tests.
    void topTabBtnClick(QPushButton* sender);
    // The window's close control: the tests stop, the window closes, the home window comes back.
    void closeWIndow();
    void maxSizeWindow();
    void minisizeWindow();
    void reloadWindow() {}

protected:
    QSize defaultWindowSize() const override { return QSize(800, 600); }
    void windowDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUI();
    void answered(int key, int status);
    void verdict(qint64 passed);
    void stopTests();
    void layoutWindow();

    QPointer<JK_HomeWindowController> m_homeWC;
    DeviceWindowBar* m_bar = nullptr;
    QList<QPushButton*> m_topBtnArray;
    QList<BaseView*> m_lineViewArray;
    JK_CameraTestViewController* m_cameraVC = nullptr;
    JK_LoudspeakerTestViewController* m_loudspeakerVC = nullptr;
    JK_MicTestViewController* m_micTestVC = nullptr;
    JK_DeviceTestResultViewController* m_resultVC = nullptr;
    QList<BaseViewController*> m_controllersArray;
    QVariantMap m_statusDic;
    int m_currentTab = 0;
};
