// The device-check windows on the real engine: PulseAudio's null loudspeaker and microphone in a
// server of the test's own (devices are plugged in and out, a tone is sent into a microphone) and
// the engine's moving test camera. The stand-alone test is opened from the home window's menu.
#include "CriticalCounter.h"
#include "OwnPulseAudio.h"
#include "cloud/rtc/JanusRtcEngine.h"
#include "cloud/rtc/RtcVideoView.h"
#include "cloud/rtc/devices/RtcCameraSource.h"
#include "cloud/rtc/devices/RtcQtDeviceManager.h"
#include "core/BaseViewController.h"
#include "core/Singleton.h"
#include "devicecheck/DeviceLevelMeter.h"
#include "devicecheck/DeviceWindowBar.h"
#include "devicecheck/JK_CameraTestViewController.h"
#include "devicecheck/JK_DeviceTestResultViewController.h"
#include "devicecheck/JK_DeviceTestWindowController.h"
#include "devicecheck/JK_LiveDeviceTestWindowController.h"
#include "devicecheck/JK_LiveSetViewController.h"
#include "devicecheck/JK_LiveSetWindowController.h"
#include "devicecheck/JK_LoudspeakerTestViewController.h"
#include "devicecheck/JK_MicTestViewController.h"
#include "devicecheck/JK_SubDeviceTestWindowController.h"
#include "home/JK_HomeFeatures.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_UserSetPopoverVC.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

bool listed(const QList<rtc::DeviceInfo>& devices, const QString& id) {
    return std::any_of(devices.begin(), devices.end(), [&](const rtc::DeviceInfo& d) { return d.id == id; });
}

int indexOfItem(QComboBox* box, const QString& text) {
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == text) {
            return i;
        }
    }
    return -1;
}

// Chooses an entry of a popup as the user does.
bool choose(QComboBox* box, const QString& text) {
    const int index = indexOfItem(box, text);
    if (index < 0) {
        return false;
    }
    box->setCurrentIndex(index);
    emit box->activated(index);
    return true;
}

// The title bar's close button, as the window system delivers it: a spontaneous close event (which
// sendEvent would make an ordinary one), then the window hides unless the event was refused.
void closeFromTitleBar(QWidget* window) {
    QCloseEvent request;
    QSpontaneKeyEvent::setSpontaneous(&request);
    qApp->notify(window, &request);
    if (request.isAccepted()) {
        window->hide();
    }
}

// Whether this program's sound is heard on exactly these loudspeakers. The test clip is short (about
// 1.4 s): `play` starts it again whenever it has ended before it was seen.
bool heardOn(OwnPulseAudio* pulse, const QStringList& sinks, const std::function<void()>& play) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        play();
        if (pulse->sinksPlayingFromThisProcess() == sinks) {
            return true;
        }
        QTest::qWait(20);
    }
    return false;
}

RtcVideoView* pictureIn(QWidget* host) {
    return host ? host->findChild<RtcVideoView*>() : nullptr;
}

} // namespace

class TestDeviceCheckDevices : public QObject {
    Q_OBJECT
public:
    explicit TestDeviceCheckDevices(OwnPulseAudio* pulse) : m_pulse(pulse) {}

private:
    OwnPulseAudio* m_pulse;
    std::unique_ptr<CriticalCounter> m_criticals;
    QTemporaryDir m_dir;
    int m_file = 0;
    JK_HomeWindowController* m_home = nullptr;

    RtcQtDeviceManager* devices() {
        auto* engine = dynamic_cast<JanusRtcEngine*>(RtcEngine::sharedInstance());
        return engine ? engine->qtDevices() : nullptr;
    }

    void showHome() {
        m_home = new JK_HomeWindowController;
        // Plain pages stand in for the schedule pages, which have their own tests.
        m_home->installPages([](JK_HomeWindowController* h) { return new BaseViewController(h); },
                             [](JK_HomeWindowController* h) { return new BaseViewController(h); }, nullptr);
        m_home->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_home->window()));
    }

    // The wizard of a device test opened from the home menu and begun.
    JK_SubDeviceTestWindowController* beginFromHome() {
        m_home->userMenuAction(JK_UserSetPopoverVC::DeviceTest);
        JK_DeviceTestWindowController* start = JK_HomeFeatures::of(m_home)->deviceTestWC();
        if (!start || !start->window()->isVisible() || m_home->window()->isVisible()) {
            return nullptr;
        }
        start->beginTestBtn()->click();
        JK_SubDeviceTestWindowController* wizard = start->subTestWC();
        if (!wizard || !QTest::qWaitForWindowExposed(wizard->window()) || start->window()->isVisible() ||
            m_home->window()->isVisible()) {
            return nullptr;
        }
        return wizard;
    }

    void verifyNothingRuns() {
        QTRY_VERIFY(!devices()->isCameraCheckRunning());
        QVERIFY(!devices()->isMicrophoneCheckRunning());
        QTRY_VERIFY(m_pulse->sinksPlayingFromThisProcess().isEmpty());
    }

private slots:
    void initTestCase() {
        RtcEngine::setInstanceFactory({}); // the engine that runs here
        m_criticals = std::make_unique<CriticalCounter>();
    }

    // Every device plugged in and out over the whole run was released as often as it was taken.
    void cleanupTestCase() { QCOMPARE(m_criticals->count(), 0); }

    void init() {
        qputenv("DOLMESK_SETTINGS_FILE",
                m_dir.filePath(QStringLiteral("settings%1.ini").arg(++m_file)).toLocal8Bit());
        qputenv("DOLMESK_RTC_TEST_CAMERA", "1");
    }

    void cleanup() {
        delete m_home;
        m_home = nullptr;
        RtcEngine::destroySharedInstance();
        QTest::qWait(50); // the engine goes in the event loop
        m_pulse->reset();
    }

    void wizardFromTheHomeMenu() {
        const int second =
            m_pulse->plugSpeaker(QStringLiteral("second_speaker"), QStringLiteral("SecondSpeaker"));
        QVERIFY(second >= 0);
        QVERIFY(m_pulse->plugLoopMicrophone(QStringLiteral("loop_mic"), QStringLiteral("LoopMic")) >= 0);
        showHome();
        JK_SubDeviceTestWindowController* wizard = beginFromHome();
        QVERIFY(wizard);
        QCOMPARE(wizard->statusDic(), (QVariantMap{{"0", "0"}, {"1", "0"}, {"2", "0"}}));

        // Camera: the test camera's moving picture, mirrored by the toggle.
        JK_CameraTestViewController* camera = wizard->cameraVC();
        QCOMPARE(camera->SelectDevicePopUpBtn()->currentIndex(), -1); // the prompt
        QCOMPARE(camera->SelectDevicePopUpBtn()->placeholderText(), QStringLiteral("选择设备"));
        QVERIFY(indexOfItem(camera->SelectDevicePopUpBtn(), QStringLiteral("测试画面")) >= 0);
        QTRY_VERIFY(pictureIn(camera->captureView()) &&
                    pictureIn(camera->captureView())->picturesShown() >= 3);
        QVERIFY(!pictureIn(camera->captureView())->mirrored());
        camera->mirrorStyleBtn()->click();
        QVERIFY(camera->mirrorStyleBtn()->isChecked());
        QTRY_VERIFY(pictureIn(camera->captureView()) && pictureIn(camera->captureView())->mirrored());
        QTRY_VERIFY(pictureIn(camera->captureView())->picturesShown() >= 2);
        camera->canSeeBtn()->click();
        QVERIFY(!devices()->isCameraCheckRunning());

        // Loudspeaker: the clip plays on the loudspeaker chosen, and stops with the answer.
        JK_LoudspeakerTestViewController* speaker = wizard->loudspeakerVC();
        const auto replay = [speaker] {
            if (!speaker->isTestRunning()) {
                speaker->playClick();
            }
        };
        QVERIFY(choose(speaker->SelectDevicePopUpBtn(), QStringLiteral("SecondSpeaker")));
        QVERIFY(speaker->isTestRunning()); // choosing plays the clip at once
        QVERIFY(heardOn(m_pulse, {"second_speaker"}, replay));
        QVERIFY(choose(speaker->SelectDevicePopUpBtn(), QStringLiteral("VirtualSpeaker")));
        QVERIFY(heardOn(m_pulse, {"virtual_speaker"}, replay));
        speaker->canHearBtn()->click();
        QTRY_VERIFY(m_pulse->sinksPlayingFromThisProcess().isEmpty());

        // Microphone: a tone sent into it moves the level.
        JK_MicTestViewController* mic = wizard->micTestVC();
        QVERIFY(devices()->isMicrophoneCheckRunning());
        QVERIFY(choose(mic->SelectDevicePopUpBtn(), QStringLiteral("LoopMic")));
        QCOMPARE(mic->levelMeter()->litCount(), 0);
        QVERIFY(m_pulse->playTone(QStringLiteral("loop_mic_feed"), 4000));
        QTRY_VERIFY_WITH_TIMEOUT(mic->levelMeter()->litCount() >= 15, 8000);
        mic->canHearBtn()->click();
        QVERIFY(!devices()->isMicrophoneCheckRunning());

        // Passed: the main button ends the wizard and the home window comes back.
        QTRY_COMPARE(wizard->resultVC()->completeBtn()->text(), QStringLiteral("完成检测"));
        wizard->resultVC()->completeBtn()->click();
        QVERIFY(!wizard->window()->isVisible());
        QVERIFY(m_home->window()->isVisible());
        verifyNothingRuns();
        // The wizard stores nothing; what it made current stays in the engine.
        QVERIFY(Singleton::defaultSingleton()->selectMicId().isEmpty());
        QVERIFY(Singleton::defaultSingleton()->selectLoudSpeakerId().isEmpty());
        QCOMPARE(devices()->currentDevice(rtc::Microphone).name, QStringLiteral("LoopMic"));

        // Opened again: the same start window, and a fresh wizard.
        const QPointer<JK_SubDeviceTestWindowController> previous(wizard);
        JK_SubDeviceTestWindowController* again = beginFromHome();
        QVERIFY(again);
        QVERIFY(!previous);
        QCOMPARE(again->statusDic(), (QVariantMap{{"0", "0"}, {"1", "0"}, {"2", "0"}}));
        QCOMPARE(again->currentTab(), 0);
        again->closeWIndow();
        QVERIFY(m_home->window()->isVisible());
        verifyNothingRuns();
    }

    void everyExitStopsTheTestsAndBringsTheHomeWindowBack_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("exit");
        QTest::newRow("close control on the camera tab") << 0 << "control";
        QTest::newRow("title bar on the camera tab") << 0 << "titleBar";
        QTest::newRow("close control on the loudspeaker tab while the clip plays") << 1 << "control";
        QTest::newRow("title bar on the microphone tab") << 2 << "titleBar";
        QTest::newRow("exit button of a failed check") << 3 << "exitButton";
    }

    void everyExitStopsTheTestsAndBringsTheHomeWindowBack() {
        QFETCH(int, tab);
        QFETCH(QString, exit);
        showHome();
        JK_SubDeviceTestWindowController* wizard = beginFromHome();
        QVERIFY(wizard);
        QTRY_VERIFY(devices()->isCameraCheckRunning());
        if (tab >= 1) {
            wizard->cameraVC()->cantSeeBtn()->click();
            wizard->loudspeakerVC()->playBtn()->click();
            QVERIFY(wizard->loudspeakerVC()->isTestRunning());
        }
        if (tab >= 2) {
            wizard->loudspeakerVC()->canHearBtn()->click();
            QVERIFY(devices()->isMicrophoneCheckRunning());
        }
        if (tab >= 3) {
            wizard->micTestVC()->canHearBtn()->click();
            QTRY_VERIFY(!wizard->resultVC()->outBtn()->isHidden());
        }
        QCOMPARE(wizard->currentTab(), tab);
        if (exit == "control") {
            wizard->windowBar()->closeButton()->click();
        } else if (exit == "titleBar") {
            closeFromTitleBar(wizard->window());
        } else {
            wizard->resultVC()->outBtn()->click();
        }
        QTRY_VERIFY(!wizard->window()->isVisible());
        QVERIFY(m_home->window()->isVisible());
        verifyNothingRuns();
    }

    void startWindowClosesBackToTheHomeWindow() {
        showHome();
        m_home->userMenuAction(JK_UserSetPopoverVC::DeviceTest);
        JK_DeviceTestWindowController* start = JK_HomeFeatures::of(m_home)->deviceTestWC();
        QVERIFY(start->window()->isVisible());
        QVERIFY(!m_home->window()->isVisible());
        closeFromTitleBar(start->window());
        QTRY_VERIFY(m_home->window()->isVisible());
        m_home->userMenuAction(JK_UserSetPopoverVC::DeviceTest);
        QCOMPARE(JK_HomeFeatures::of(m_home)->deviceTestWC(), start);
        start->windowBar()->closeButton()->click();
        QVERIFY(!start->window()->isVisible());
        QVERIFY(m_home->window()->isVisible());
    }

    void aKindWithoutDevicesFailsTheCheck() {
        qunsetenv("DOLMESK_RTC_TEST_CAMERA"); // this machine has no camera of its own
        showHome();
        JK_SubDeviceTestWindowController* wizard = beginFromHome();
        QVERIFY(wizard);
        JK_CameraTestViewController* camera = wizard->cameraVC();
        QVERIFY(!camera->SelectDevicePopUpBtn()->isEnabled());
        QCOMPARE(camera->SelectDevicePopUpBtn()->currentText(), QStringLiteral("没有检测到摄像头"));
        QVERIFY(camera->canSeeBtn()->isHidden());
        QVERIFY(!camera->emptyLabel()->isHidden());
        QVERIFY(!devices()->isCameraCheckRunning());
        camera->cantSeeBtn()->click();
        wizard->loudspeakerVC()->canHearBtn()->click();
        wizard->micTestVC()->canHearBtn()->click();
        QCOMPARE(wizard->statusDic(), (QVariantMap{{"0", "3"}, {"1", "1"}, {"2", "1"}}));
        JK_DeviceTestResultViewController* result = wizard->resultVC();
        QTRY_COMPARE(result->detailLabel(1)->text(), QStringLiteral("未检测到摄像头"));
        QCOMPARE(result->resultLabel(1)->text(), QStringLiteral("异常"));
        QCOMPARE(result->cimpleteLabel()->text(), QStringLiteral("设备状态异常!"));
        QCOMPARE(result->completeBtn()->text(), QStringLiteral("重新检测"));
        result->completeBtn()->click();
        QCOMPARE(wizard->currentTab(), 0);
        // A camera plugged in while the page is shown: it can be chosen and seen.
        qputenv("DOLMESK_RTC_TEST_CAMERA", "1");
        QTRY_VERIFY_WITH_TIMEOUT(camera->SelectDevicePopUpBtn()->isEnabled(), 5000);
        QVERIFY(!camera->canSeeBtn()->isHidden());
        QVERIFY(camera->emptyLabel()->isHidden());
        QTRY_VERIFY(pictureIn(camera->captureView()) &&
                    pictureIn(camera->captureView())->picturesShown() >= 2);
        wizard->closeWIndow();
        verifyNothingRuns();
    }

    void preClassCheckStoresWhatTheStudentChooses() {
        QVERIFY(m_pulse->plugLoopMicrophone(QStringLiteral("loop_mic"), QStringLiteral("LoopMic")) >= 0);
        JK_LiveDeviceTestWindowController check;
        check.setTrtcEngine(RtcEngine::sharedInstance());
        int entered = 0;
        check.setEnterClassBlock([&] {
            ++entered;
            check.window()->close(); // as the live window does
        });
        check.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(check.window()));
        Singleton* store = Singleton::defaultSingleton();
        // Nothing was stored: the first devices are taken and stored.
        QCOMPARE(store->selectCameraId(), RtcCameraSource::patternId());
        QCOMPARE(store->selectLoudSpeakerId(), check.speakerDeviceArray().constFirst().id);
        QCOMPARE(store->selectMicId(), check.MicDeviceArray().constFirst().id);
        QTRY_VERIFY(pictureIn(check.cameraTestView()) &&
                    pictureIn(check.cameraTestView())->picturesShown() >= 3);
        QVERIFY(!pictureIn(check.cameraTestView())->mirrored());

        // The sound server names the microphone plugged in above to Qt in its own time.
        QTRY_VERIFY(choose(check.micPopUpBtn(), QStringLiteral("LoopMic")));
        QCOMPARE(store->selectMicId(), QStringLiteral("loop_mic"));
        QCOMPARE(devices()->currentDevice(rtc::Microphone).id, QStringLiteral("loop_mic"));
        QVERIFY(m_pulse->playTone(QStringLiteral("loop_mic_feed"), 4000));
        QTRY_VERIFY_WITH_TIMEOUT(check.levelMeter()->litCount() >= 15, 8000);

        check.micVolumeSlider()->setValue(40);
        QCOMPARE(store->micVoiceValue(), QStringLiteral("40"));
        QCOMPARE(devices()->currentDeviceLevel(rtc::Microphone), 40);
        QVERIFY(heardOn(m_pulse, {store->selectLoudSpeakerId()}, [&check] {
            if (!check.isStartSpeakerTest()) {
                check.playBtn()->click();
            }
        }));
        QVERIFY(check.isStartSpeakerTest());

        closeFromTitleBar(check.window()); // enters the class, as the enter button does
        QTRY_COMPARE(entered, 1);
        QVERIFY(!check.window()->isVisible());
        verifyNothingRuns();
        QCOMPARE(check.levelMeter()->litCount(), 0);

        // The next class's check finds the choices.
        JK_LiveDeviceTestWindowController next;
        next.setTrtcEngine(RtcEngine::sharedInstance());
        next.window();
        QCOMPARE(next.micPopUpBtn()->currentText(), QStringLiteral("LoopMic"));
        QCOMPARE(next.micVolumeSlider()->value(), 40);
        next.enterClick();
    }

    void settingsShowNoPictureAndStopOnEveryClose() {
        QVERIFY(m_pulse->plugLoopMicrophone(QStringLiteral("loop_mic"), QStringLiteral("LoopMic")) >= 0);
        Singleton::defaultSingleton()->setSelectMicId(QStringLiteral("loop_mic"));
        JK_LiveSetWindowController settings;
        int closed = 0;
        settings.setCloseAction([&] { ++closed; });
        settings.showWindow();
        QTRY_VERIFY(settings.setVC());
        JK_LiveSetViewController* page = settings.setVC();
        QCOMPARE(page->micPopUpBtn()->currentText(), QStringLiteral("LoopMic"));
        QVERIFY(choose(page->cameraPopUBtn(), QStringLiteral("测试画面")));
        QCOMPARE(devices()->currentDevice(rtc::Camera).id, RtcCameraSource::patternId());
        QVERIFY(!devices()->isCameraCheckRunning()); // no camera test during a class
        QVERIFY(m_pulse->playTone(QStringLiteral("loop_mic_feed"), 4000));
        QTRY_VERIFY_WITH_TIMEOUT(page->levelMeter()->litCount() >= 15, 8000);

        settings.closeButton()->click();
        QCOMPARE(closed, 1);
        QVERIFY(!settings.window()->isVisible());
        verifyNothingRuns();
        settings.showWindow();
        QTRY_VERIFY(devices()->isMicrophoneCheckRunning());
        settings.window()->close(); // by the live window's settings button
        QCOMPARE(closed, 1);
        verifyNothingRuns();
    }

    // A loudspeaker and a microphone unplugged while the cameras are watched (as the class does):
    // the device objects the system's notices point at stay valid until the notices are done.
    void unpluggedDevicesAreReleasedOnce() {
        RtcCameraSource::cameras();
        const int before = m_criticals->count();
        for (int round = 0; round < 3; ++round) {
            const int headset = m_pulse->plugHeadset(QStringLiteral("gone"));
            QVERIFY(headset >= 0);
            QTRY_VERIFY(listed(devices()->listDevices(rtc::Speaker), QStringLiteral("gone_speaker")));
            QTRY_VERIFY(listed(devices()->listDevices(rtc::Microphone), QStringLiteral("gone_mic")));
            QVERIFY(m_pulse->unplug(headset));
            QTRY_VERIFY(!listed(devices()->listDevices(rtc::Speaker), QStringLiteral("gone_speaker")));
            QTRY_VERIFY(!listed(devices()->listDevices(rtc::Microphone), QStringLiteral("gone_mic")));
        }
        QTest::qWait(500); // the last notices handled
        QCOMPARE(m_criticals->count() - before, 0);
    }

    void microphonePluggedInWhileTheCheckIsShown() {
        QVERIFY(m_pulse->unplugNullMicrophone());
        JK_LiveDeviceTestWindowController check;
        check.setTrtcEngine(RtcEngine::sharedInstance());
        check.showWindow();
        QTRY_VERIFY(!check.micPopUpBtn()->isEnabled()); // the server's list may still be settling
        QCOMPARE(check.micPopUpBtn()->currentText(), QStringLiteral("没有检测到麦克风"));
        QVERIFY(!devices()->isMicrophoneCheckRunning());

        QVERIFY(m_pulse->plugLoopMicrophone(QStringLiteral("loop_mic"), QStringLiteral("LoopMic")) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(check.micPopUpBtn()->isEnabled(), 5000);
        QCOMPARE(check.micPopUpBtn()->currentText(), QStringLiteral("LoopMic"));
        QCOMPARE(Singleton::defaultSingleton()->selectMicId(), QStringLiteral("loop_mic"));
        QVERIFY(devices()->isMicrophoneCheckRunning());
        QVERIFY(m_pulse->playTone(QStringLiteral("loop_mic_feed"), 4000));
        QTRY_VERIFY_WITH_TIMEOUT(check.levelMeter()->litCount() >= 15, 8000);
        check.enterClick();
        verifyNothingRuns();
    }
};

int main(int argc, char** argv) {
    return OwnPulseAudio::runTest<TestDeviceCheckDevices>(argc, argv);
}

#include "tst_devicecheck_devices.moc"
