// The device-check windows against a fake engine: what they hand the engine, what they store, the
// level meter, the verdict, every way of closing, devices that appear or go, and a stored device
// the engine no longer lists.
#include "cloud/rtc/RtcEngine.h"
#include "core/BaseView.h"
#include "core/Singleton.h"
#include "devicecheck/DeviceLevelMeter.h"
#include "devicecheck/DevicePopup.h"
#include "devicecheck/JK_AuditorLiveDeviceTestWindowController.h"
#include "devicecheck/JK_CameraTestViewController.h"
#include "devicecheck/JK_DeviceTestResultViewController.h"
#include "devicecheck/JK_DeviceTestWindowController.h"
#include "devicecheck/JK_LiveDeviceTestWindowController.h"
#include "devicecheck/JK_LiveSetViewController.h"
#include "devicecheck/JK_LiveSetWindowController.h"
#include "devicecheck/JK_LoudspeakerTestViewController.h"
#include "devicecheck/JK_MicTestViewController.h"
#include "devicecheck/JK_SubDeviceTestWindowController.h"
#include "devicecheck/StoredDevices.h"
#include "fakes/FakeRtcEngine.h"
#include "platform/WidgetStyle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

namespace {

// Each test drives one of the device windows as a user would, then reads the result from three
// places: the widgets, the state and call log of the fake engine, and the Singleton that stores
// the session's choices. The init() slot installs the engine before a test builds its windows, and
// cleanup() removes it after those local windows are gone. Device lists pushed through m_devices
// act as plugging and unplugging, and the raise calls stand for reports from the engine. Checks
// that depend on the event loop use the QTRY macros, while plain checks require the effect to be
// there as soon as the call returns.
const QList<rtc::DeviceInfo> kCameras{{"cam-1", "Front camera"}, {"cam-2", "USB camera"}};
// Three loudspeakers make the order visible: the popups list them in reverse, so index 0 is spk-c
// and index 2 is spk-a. Cameras and microphones keep the engine's order, so index 1 is cam-2 or
// mic-2.
const QList<rtc::DeviceInfo> kSpeakers{
    {"spk-a", "Speaker A"}, {"spk-b", "Speaker B"}, {"spk-c", "Speaker C"}};
const QList<rtc::DeviceInfo> kMics{{"mic-1", "Built-in microphone"}, {"mic-2", "Headset microphone"}};

// Reads the texts in display order, so a comparison checks the order of the devices as well as
// which ones are listed.
QStringList popupItems(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items.append(box->itemText(i));
    }
    return items;
}

// The way a window is closed in the tests below.
enum class Close { Button, WindowManager, Owner };

// The button is used only for Close::Button, so the other two ways may pass null. Owner calls
// close(), whose event is not spontaneous; that flag is what separates it from WindowManager, and
// the tests expect different outcomes for the two.
void closeWindow(QWidget* window, Close how, QPushButton* button) {
    switch (how) {
    case Close::Button:
        button->click();
        break;
    case Close::WindowManager: {
        // The title bar's close button: the window system's request reaches the window as a
        // spontaneous close event (sendEvent would make it an ordinary one); the window hides
        // unless the event was refused.
        QCloseEvent request;
        // QEvent has no public setter for this flag; Qt Test's QSpontaneKeyEvent has the access to
        // set it. It has to be set before notify() delivers the event.
        QSpontaneKeyEvent::setSpontaneous(&request);
        qApp->notify(window, &request);
        // A QCloseEvent starts out accepted, so the window is hidden here unless its handler
        // called ignore(). Hiding a window that its handler has already closed changes nothing.
        if (request.isAccepted()) {
            window->hide();
        }
        break;
    }
    case Close::Owner:
        window->close();
        break;
    }
}

} // namespace

// Qt Test runs init() before and cleanup() after every test slot, and again for each row that a
// matching _data slot supplies. Rows therefore do not share an engine installation or a settings
// file name.
class TestDeviceCheckRules : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the settings files: the first init() names settings1.ini, the next settings2.ini.
    // Tests that expect an empty store, such as the one that starts without microphones, rely on
    // not meeting choices saved earlier.
    int m_file = 0;
    FakeRtcEngine* m_engine = nullptr;
    // Points at a member inside the object m_engine refers to, so the two are valid for the same
    // time and are set and cleared together.
    FakeRtcDeviceManager* m_devices = nullptr;

    // Called before the windows are built, so they find a full set of devices when they open.
    // Tests about missing devices set the lists one type at a time instead.
    void setAllDevices() {
        m_devices->setDevices(rtc::Camera, kCameras);
        m_devices->setDevices(rtc::Speaker, kSpeakers);
        m_devices->setDevices(rtc::Microphone, kMics);
    }

private slots:
    // The order matters: the settings path is in the environment before anything in the test runs,
    // and the fake is installed before sharedInstance() is asked for, because the static_cast is
    // valid only if the fake is what comes back.
    void init() {
        qputenv("DOLMESK_SETTINGS_FILE",
                m_dir.filePath(QStringLiteral("settings%1.ini").arg(++m_file)).toLocal8Bit());
        FakeRtcEngine::install();
        m_engine = static_cast<FakeRtcEngine*>(RtcEngine::sharedInstance());
        m_devices = &m_engine->deviceManager;
    }

    // Runs after a failed test too. The controllers are locals of the test function, so they are
    // destroyed before the engine is uninstalled.
    void cleanup() {
        FakeRtcEngine::uninstall();
        m_engine = nullptr;
        m_devices = nullptr;
    }

    // One bar stands for four levels, rounded down and held between 0 and 25: 3 lights none, 4
    // lights one, 50 gives 12 and 99 gives 24. Only 100 and above light the last bar, and a
    // negative level counts as silence.
    void levelMeterLightsItsLastBarAtFullLevel_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("lit");
        QTest::newRow("silence") << 0 << 0;
        QTest::newRow("below one bar") << 3 << 0;
        QTest::newRow("one bar") << 4 << 1;
        QTest::newRow("half") << 50 << 12;
        QTest::newRow("almost full") << 99 << 24;
        QTest::newRow("full") << 100 << 25;
        QTest::newRow("above full") << 130 << 25;
        QTest::newRow("below silence") << -8 << 0;
    }

    void levelMeterLightsItsLastBarAtFullLevel() {
        QFETCH(int, level);
        QFETCH(int, lit);
        DeviceLevelMeter meter({16, 8, 23, 4});
        meter.setLevel(level);
        QCOMPARE(meter.litCount(), lit);
        // Checks every bar, so the lit ones must be an unbroken run from index 0. With 12 lit,
        // bars 0 to 11 are green and 12 to 24 are grey.
        for (int i = 0; i < DeviceLevelMeter::kBars; ++i) {
            QCOMPARE(meter.barColor(i), i < lit ? QColor("#4DC975") : QColor("#E5E5E5"));
        }
        // After a reset bar 0 is grey again, which covers all rows because bars light from index 0
        // upwards.
        meter.resetWave();
        QCOMPARE(meter.barColor(0), QColor("#E5E5E5"));
        // The microphone page's geometry: the last bar ends at 392.
        QCOMPARE(meter.barRect(24), QRect(384, 0, 8, 23));
        // Bars start 16 apart and are 8 wide, so bar 24 begins at 24 * 16 = 384 and the meter ends
        // at 384 + 8 = 392, with no gap after the last bar.
        QCOMPARE(meter.width(), 392);
    }

    // The callback may be called from any thread, but the widget may be touched only on the GUI
    // thread. A call from elsewhere is therefore passed on through the event loop, while a call on
    // the GUI thread takes effect directly.
    void levelsFromAnotherThreadReachTheMeterOnItsThread() {
        DeviceLevelMeter meter({6, 3, 9, 1});
        const RtcDeviceManager::LevelCallback callback = meter.levelCallback();
        std::thread engineThread([&] { callback(80); });
        // Joining first proves that the callback has already returned when the level is still 0.
        // The value 80 arrives only once QTRY_COMPARE lets events run.
        engineThread.join();
        QCOMPARE(meter.level(), 0); // not touched from the engine's thread
        QTRY_COMPARE(meter.level(), 80);
        callback(20); // on the GUI thread: at once
        QCOMPARE(meter.level(), 20);
    }

    // Keys "0", "1" and "2" are the camera, loudspeaker and microphone answers. "1" means it
    // works, "0" that the user said no and "3" that no device was found; in these rows the check
    // passes only when all three are "1".
    void verdict_data() {
        QTest::addColumn<QVariantMap>("statuses");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<QStringList>("results");
        const QString seen = QStringLiteral("可以看到");
        const QString heard = QStringLiteral("可以听到声音");
        const QString moves = QStringLiteral("可以看到波动");
        QTest::newRow("all work") << QVariantMap{{"0", "1"}, {"1", "1"}, {"2", "1"}} << true
                                  << QStringList{seen, heard, moves} << QStringList{"正常", "正常", "正常"};
        QTest::newRow("loudspeaker not heard")
            << QVariantMap{{"0", "1"}, {"1", "0"}, {"2", "1"}} << false
            << QStringList{seen, QStringLiteral("您选择了“不可以听到声音“"), moves}
            << QStringList{"正常", "异常", "正常"};
        // Status "3" fails the row just as "0" does, but the detail names the missing device
        // instead of quoting the user's answer.
        QTest::newRow("no camera at all") << QVariantMap{{"0", "3"}, {"1", "1"}, {"2", "1"}} << false
                                          << QStringList{QStringLiteral("未检测到摄像头"), heard, moves}
                                          << QStringList{"异常", "正常", "正常"};
        QTest::newRow("no microphone at all") << QVariantMap{{"0", "1"}, {"1", "1"}, {"2", "3"}} << false
                                              << QStringList{seen, heard, QStringLiteral("未检测到麦克风")}
                                              << QStringList{"正常", "正常", "异常"};
        // An unknown value ("x" for the camera) and an absent key (the loudspeaker) both read as a
        // negative answer, so incomplete data can never produce a pass.
        QTest::newRow("missing and garbled") << QVariantMap{{"0", "x"}, {"2", "1"}} << false
                                             << QStringList{QStringLiteral("您选择了“不可以看到“"),
                                                            QStringLiteral("您选择了“不可以听到声音“"), moves}
                                             << QStringList{"异常", "异常", "正常"};
    }

    void verdict() {
        QFETCH(QVariantMap, statuses);
        QFETCH(bool, passed);
        QFETCH(QStringList, details);
        QFETCH(QStringList, results);
        JK_DeviceTestResultViewController page;
        QList<qint64> verdicts;
        page.setClickAction([&](qint64 v) { verdicts.append(v); });
        page.setStatusDic(statuses); // before the view exists, as the wizard does
        QVERIFY(!page.isViewLoaded());
        // Before the view is loaded the page reports failure even for the row where all devices
        // work; testStatus() is meaningful only after the wait below.
        QVERIFY(!page.testStatus());
        // The page loads its view and fills in the texts from the event loop, so the test waits
        // for both. Reading a label straight after setStatusDic() would be too early.
        QTRY_VERIFY(page.isViewLoaded() && !page.detailLabel(1)->text().isEmpty());
        // Label rows count from 1, while the status keys and the expected lists count from 0,
        // hence row - 1.
        for (int row = 1; row <= 3; ++row) {
            QCOMPARE(page.detailLabel(row)->text(), details.at(row - 1));
            QCOMPARE(page.resultLabel(row)->text(), results.at(row - 1));
            QCOMPARE(page.resultLabel(row)->palette().color(QPalette::WindowText),
                     QColor(results.at(row - 1) == "正常" ? "#4DC975" : "#FF0000"));
        }
        QCOMPARE(page.testStatus(), passed);
        QCOMPARE(page.completeBtn()->text(),
                 passed ? QStringLiteral("完成检测") : QStringLiteral("重新检测"));
        QCOMPARE(page.cimpleteLabel()->text(), passed ? QStringLiteral("恭喜你设备检测通过!\n快去上课吧。")
                                                      : QStringLiteral("设备状态异常!"));
        // isHidden() reads the button's own flag, so the check holds whether or not the page is on
        // screen; isVisible() would also depend on its parents.
        QCOMPARE(page.outBtn()->isHidden(), passed);
        // When the check passes one button is left and its offset is 0. When it fails both are
        // shown and the offset of 105 makes room for the other.
        QCOMPARE(page.rightBtnCenterXConstant(), passed ? 0 : 105);
        page.completeBtn()->click();
        // Comparing the whole list also proves that one click reports one verdict: 1 for a pass, 0
        // for a failure.
        QCOMPARE(verdicts, QList<qint64>{passed ? 1 : 0});
    }

    // Walks the wizard through all four tabs with one negative answer. Each answer button stores a
    // status, stops what its page was running and moves on one tab, so the steps have to follow
    // the order of the pages.
    void wizardRecordsAnswersAndStartsAgainAfterAFailure() {
        setAllDevices();
        JK_DeviceTestWindowController start;
        start.showWindow();
        start.beginTestClick();
        JK_SubDeviceTestWindowController* wizard = start.subTestWC();
        QVERIFY(QTest::qWaitForWindowExposed(wizard->window()));
        // Every status starts as "0", so a page that was never answered counts as not working.
        QCOMPARE(wizard->statusDic(), (QVariantMap{{"0", "0"}, {"1", "0"}, {"2", "0"}}));
        // The page views fill the window below the band of 125.
        QCOMPARE(wizard->cameraVC()->view()->geometry(), QRect(0, 125, 800, 475));
        QCOMPARE(wizard->resultVC()->view()->geometry(), QRect(0, 125, 800, 475));
        // The picture starts from the event loop after the window is shown, so this one is waited
        // for.
        QTRY_VERIFY(m_devices->cameraCheckView() == wizard->cameraVC()->captureView());
        QCOMPARE(m_devices->currentId(rtc::Camera), QStringLiteral("cam-1"));

        wizard->cameraVC()->canSeeBtn()->click();
        QCOMPARE(wizard->currentTab(), 1);
        QVERIFY(!m_devices->cameraCheckView()); // the hidden camera page stopped its picture
        // The loudspeaker list is the engine's reversed, which makes index 0 below spk-c.
        QCOMPARE(popupItems(wizard->loudspeakerVC()->SelectDevicePopUpBtn()),
                 (QStringList{"Speaker C", "Speaker B", "Speaker A"}));
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the signal is emitted by hand on the next line to trigger the page's handler.
        wizard->loudspeakerVC()->SelectDevicePopUpBtn()->setCurrentIndex(0);
        emit wizard->loudspeakerVC()->SelectDevicePopUpBtn()->activated(0);
        QCOMPARE(m_devices->currentId(rtc::Speaker), QStringLiteral("spk-c"));
        QVERIFY(m_devices->speakerCheckRunning()); // the clip plays at once on the loudspeaker chosen
        wizard->loudspeakerVC()->slider()->setValue(62);
        QCOMPARE(wizard->loudspeakerVC()->volumeLabel()->text(), QStringLiteral("62"));
        QCOMPARE(m_devices->currentDeviceLevel(rtc::Speaker), 62);
        // The negative answer leaves key "1" at "0" and is what makes the result page offer a new
        // run.
        wizard->loudspeakerVC()->cantHearBtn()->click();
        QVERIFY(!m_devices->speakerCheckRunning());
        QCOMPARE(wizard->currentTab(), 2);
        QVERIFY(m_devices->microphoneCheckRunning());
        QCOMPARE(m_devices->microphoneCheckInterval(), 500);
        m_devices->raiseMicrophoneLevel(100);
        // Level 100 lights all 25 bars, so the 0 after the answer below shows that leaving the
        // page cleared the meter.
        QCOMPARE(wizard->micTestVC()->levelMeter()->litCount(), 25);
        wizard->micTestVC()->canHearBtn()->click();
        QVERIFY(!m_devices->microphoneCheckRunning());
        QCOMPARE(wizard->micTestVC()->levelMeter()->litCount(), 0);

        QCOMPARE(wizard->currentTab(), 3);
        // Camera and microphone were confirmed and the loudspeaker was not; the dictionary keeps
        // each answer under its own key.
        QCOMPARE(wizard->statusDic(), (QVariantMap{{"0", "1"}, {"1", "0"}, {"2", "1"}}));
        QTRY_COMPARE(wizard->resultVC()->completeBtn()->text(), QStringLiteral("重新检测"));
        // Nothing of the wizard reaches the session store.
        QVERIFY(Singleton::defaultSingleton()->selectLoudSpeakerId().isEmpty());
        QVERIFY(Singleton::defaultSingleton()->loudSpeakerVoiceValue().isEmpty());

        // After a failed check this button starts the wizard again in the same window: tab 0, only
        // the first progress line green, and the camera picture running once more.
        wizard->resultVC()->completeBtn()->click();
        QCOMPARE(wizard->currentTab(), 0);
        const QList<BaseView*> lines = wizard->lineViewArray();
        QCOMPARE(lines.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(WidgetStyle::get(lines.at(i), "background-color"),
                     WidgetStyle::cssColor(QColor(i == 0 ? "#4DC975" : "#FFFFFF")));
        }
        QTRY_VERIFY(m_devices->cameraCheckView() == wizard->cameraVC()->captureView());
        QVERIFY(wizard->window()->isVisible());
    }

    // The stored ids are deliberately not the ones the window would choose by itself: cam-2, mic-2
    // and spk-b, where the defaults are cam-1, mic-1 and spk-c. A window that ignored the store
    // would fail here.
    void preClassCheckOpensWithTheStoredSettings() {
        setAllDevices();
        Singleton* store = Singleton::defaultSingleton();
        store->setSelectCameraId("cam-2");
        store->setSelectMicId("mic-2");
        store->setSelectLoudSpeakerId("spk-b");
        store->setMicVoiceValue("37");
        JK_LiveDeviceTestWindowController check;
        check.setTrtcEngine(m_engine);
        // Called for its effect: asking for the window builds it and takes the devices, without
        // showing it. The store and the engine must therefore be set before this line.
        check.window();
        // The local picture is set not to be mirrored when the check first takes the devices.
        QCOMPARE(m_engine->calls.filter("setOwnVideoMirrorType"), QStringList{"setOwnVideoMirrorType 2"});
        QCOMPARE(m_devices->currentId(rtc::Camera), QStringLiteral("cam-2"));
        QCOMPARE(m_devices->currentId(rtc::Microphone), QStringLiteral("mic-2"));
        QCOMPARE(m_devices->currentId(rtc::Speaker), QStringLiteral("spk-b"));
        QCOMPARE(check.cameraPopUBtn()->currentText(), QStringLiteral("USB camera"));
        QCOMPARE(check.loudspeakerPopUpBtn()->currentText(), QStringLiteral("Speaker B"));
        // The camera test draws into this view, and the placeholder image has to be hidden while
        // it does.
        QCOMPARE(m_devices->cameraCheckView(), check.cameraTestView());
        QVERIFY(check.cameraTestImageView()->isHidden());
        QVERIFY(m_devices->microphoneCheckRunning());
        // The stored volume is shown; the engine's is not set when the window opens.
        QCOMPARE(check.micVolumeLabel()->text(), QStringLiteral("37"));
        QCOMPARE(check.micVolumeSlider()->value(), 37);
        QCOMPARE(m_devices->calls.filter("setCurrentDeviceLevel"), QStringList());
        m_devices->raiseMicrophoneLevel(48);
        // 48 / 4 = 12 bars.
        QCOMPARE(check.levelMeter()->litCount(), 12);

        check.loudSpeakerVolumeSlider()->setValue(62);
        QCOMPARE(check.loudSpeakerVolumeLabel()->text(), QStringLiteral("62"));
        // One slider change makes one engine call; the 1 is the loudspeaker's device type and 62
        // the new volume. The filter was empty just before, so nothing else can account for the
        // entry.
        QCOMPARE(m_devices->calls.filter("setCurrentDeviceLevel"), QStringList{"setCurrentDeviceLevel 1 62"});
        QCOMPARE(store->loudSpeakerVoiceValue(), QStringLiteral("62"));
        // Microphones are listed in the engine's order, so index 0 is mic-1. The choice goes both
        // to the engine and to the store.
        emit check.micPopUpBtn()->activated(0);
        QCOMPARE(m_devices->currentId(rtc::Microphone), QStringLiteral("mic-1"));
        QCOMPARE(store->selectMicId(), QStringLiteral("mic-1"));
        QVERIFY(!store->isMirror()); // only the in-class settings write the mirror
    }

    // The device each type falls back to is the first one in its popup. For the loudspeaker that
    // is spk-c, because that list is reversed.
    void storedDeviceNoLongerListedIsNotHandedToTheEngine_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("first");
        QTest::newRow("camera") << int(rtc::Camera) << "cam-1";
        QTest::newRow("loudspeaker (the engine's last first)") << int(rtc::Speaker) << "spk-c";
        QTest::newRow("microphone") << int(rtc::Microphone) << "mic-1";
    }

    void storedDeviceNoLongerListedIsNotHandedToTheEngine() {
        QFETCH(int, type);
        QFETCH(QString, first);
        setAllDevices();
        // All three types get an unknown id in every row, but only the row's own type is checked.
        Singleton* store = Singleton::defaultSingleton();
        store->setSelectCameraId("gone");
        store->setSelectLoudSpeakerId("gone");
        store->setSelectMicId("gone");
        // Looks at the call log rather than the current device, since an unknown id handed over
        // and then replaced would leave no trace in the final state. A failed QVERIFY here returns
        // from the lambda only; the failure is still recorded.
        const auto check = [&](const QStringList& calls) {
            QVERIFY2(!calls.contains(QStringLiteral("makeDeviceCurrent %1 gone").arg(type)),
                     qPrintable(calls.join('|')));
            QVERIFY(calls.contains(QStringLiteral("makeDeviceCurrent %1 %2").arg(type).arg(first)));
        };
        {
            // The inner scope destroys this window before the settings window opens, so the two
            // never hold the devices together.
            JK_LiveDeviceTestWindowController preClass;
            preClass.setTrtcEngine(m_engine);
            preClass.window();
            check(m_devices->calls);
            QCOMPARE(StoredDevices::deviceId(type), first);
        }
        // The first window has already replaced the stored id with a listed one, so the unknown
        // ids are written again for the second. The call log is cleared too; otherwise the first
        // window's calls would satisfy the check.
        store->setSelectCameraId("gone");
        store->setSelectLoudSpeakerId("gone");
        store->setSelectMicId("gone");
        m_devices->calls.clear();
        JK_LiveSetWindowController settings;
        settings.showWindow();
        // The settings page is created from the event loop after the window is shown, so setVC()
        // is null until then.
        QTRY_VERIFY(settings.setVC());
        check(m_devices->calls);
        QCOMPARE(StoredDevices::deviceId(type), first);
        if (type == rtc::Speaker) {
            QCOMPARE(settings.setVC()->loudspeakerPopUpBtn()->currentText(), QStringLiteral("Speaker C"));
        }
        settings.closeChatWIndow();
    }

    // Pressing the button and closing from the title bar both lead into the class. A close() from
    // the owning code only puts the window away.
    void preClassCheckClosePaths_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("enters");
        QTest::newRow("enter button") << int(Close::Button) << true;
        QTest::newRow("window manager's close button") << int(Close::WindowManager) << true;
        QTest::newRow("closed by its owner") << int(Close::Owner) << false;
    }

    void preClassCheckClosePaths() {
        QFETCH(int, how);
        QFETCH(bool, enters);
        setAllDevices();
        JK_LiveDeviceTestWindowController check;
        check.setTrtcEngine(m_engine);
        int entered = 0;
        // The callback closes the window while the window may still be handling its own close
        // event. This nested close must not enter the class again, which the count of 1 verifies.
        check.setEnterClassBlock([&] {
            ++entered;
            check.window()->close(); // as the live window does
        });
        check.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(check.window()));
        // The clip, the microphone test and the camera picture must all be running before the
        // close; otherwise the checks that they stopped would prove nothing.
        check.playSpeaker();
        QVERIFY(m_devices->speakerCheckRunning());
        QVERIFY(m_devices->microphoneCheckRunning());
        QVERIFY(m_devices->cameraCheckView());
        // 60 lights 15 bars, so the 0 after closing shows a real reset.
        m_devices->raiseMicrophoneLevel(60);

        closeWindow(check.window(), Close(how), check.enterBtn());
        QTRY_VERIFY(!check.window()->isVisible());
        QVERIFY(!m_devices->speakerCheckRunning());
        QVERIFY(!m_devices->microphoneCheckRunning());
        QVERIFY(!m_devices->cameraCheckView());
        QCOMPARE(check.levelMeter()->litCount(), 0);
        QCOMPARE(entered, enters ? 1 : 0);
        QVERIFY(!check.manager()); // dropped
        if (enters) {
            // The window is closed by now and has entered the class, so a further click must leave
            // the count at 1.
            check.enterClick(); // the class is entered once
            QCOMPARE(entered, 1);
        }
    }

    // This window is not given an engine by the test, unlike the pre-class check, yet works on the
    // same fake device manager. With no stored loudspeaker it takes the first in its reversed
    // list, spk-b, and stores that id at once, before any click.
    void speakerOnlyCheckStoresItsChoice() {
        m_devices->setDevices(rtc::Speaker, {{"spk-a", "Speaker A"}, {"spk-b", "Speaker B"}});
        Singleton::defaultSingleton()->setLoudSpeakerVoiceValue("30");
        JK_AuditorLiveDeviceTestWindowController check;
        int entered = 0;
        check.setEnterClassBlock([&] {
            ++entered;
            check.window()->close();
        });
        check.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(check.window()));
        QCOMPARE(popupItems(check.loudspeakerPopUpBtn()), (QStringList{"Speaker B", "Speaker A"}));
        QCOMPARE(m_devices->currentId(rtc::Speaker), QStringLiteral("spk-b"));
        QCOMPARE(Singleton::defaultSingleton()->selectLoudSpeakerId(), QStringLiteral("spk-b"));
        QCOMPARE(check.loudSpeakerVolumeSlider()->value(), 30);
        check.loudSpeakerVolumeSlider()->setValue(62);
        QCOMPARE(Singleton::defaultSingleton()->loudSpeakerVoiceValue(), QStringLiteral("62"));
        QCOMPARE(m_devices->currentDeviceLevel(rtc::Speaker), 62);
        // Index 1 of the reversed list is spk-a.
        emit check.loudspeakerPopUpBtn()->activated(1);
        QCOMPARE(Singleton::defaultSingleton()->selectLoudSpeakerId(), QStringLiteral("spk-a"));

        check.playBtn()->click();
        QVERIFY(check.isStartSpeakerTest());
        QCOMPARE(check.playBtn()->text(), QStringLiteral("停止播放"));
        // The clip ended by itself: the button offers to play it again.
        m_devices->raiseSpeakerReport(0, true);
        // The report alone ends the test state; no click on the button is involved.
        QVERIFY(!check.isStartSpeakerTest());
        QCOMPARE(check.playBtn()->text(), QStringLiteral("播放测试音"));
        // Started again so that a clip is playing when the window is closed below, which then has
        // to stop it.
        check.playBtn()->click();
        QVERIFY(m_devices->speakerCheckRunning());
        // It has no camera or microphone part and stops only what it started.
        QVERIFY(m_devices->calls.filter("Camera").isEmpty());
        QVERIFY(m_devices->calls.filter("Microphone").isEmpty());

        closeWindow(check.window(), Close::WindowManager, nullptr);
        QTRY_COMPARE(entered, 1);
        QVERIFY(!m_devices->speakerCheckRunning());
        QVERIFY(!check.window()->isVisible());
    }

    // Each click must reach three places: the page's own state, the store, and the engine, where
    // it affects both the outgoing picture and the user's own view.
    void settingsMirrorSwitch() {
        setAllDevices();
        JK_LiveSetWindowController settings;
        settings.showWindow();
        QTRY_VERIFY(settings.setVC());
        JK_LiveSetViewController* page = settings.setVC();
        QVERIFY(!page->isMirror());
        QVERIFY(!page->isMirrorSelectBtn()->isChecked());
        page->isMirrorSelectBtn()->click();
        QVERIFY(page->isMirror());
        QVERIFY(page->isMirrorSelectBtn()->isChecked());
        QVERIFY(Singleton::defaultSingleton()->isMirror());
        // Looks only at the last two calls, so whatever the window did while opening does not
        // matter; the order of the two is checked as well. Switched on, both carry 1; switched
        // off, the second carries 2 instead.
        QCOMPARE(m_engine->calls.mid(m_engine->calls.size() - 2),
                 (QStringList{"setOutgoingVideoMirrored 1", "setOwnVideoMirrorType 1"}));
        page->isMirrorSelectBtn()->click();
        QVERIFY(!Singleton::defaultSingleton()->isMirror());
        QCOMPARE(m_engine->calls.mid(m_engine->calls.size() - 2),
                 (QStringList{"setOutgoingVideoMirrored 0", "setOwnVideoMirrorType 2"}));
        settings.closeChatWIndow();
    }

    // The doneButton column picks which of two buttons is clicked and matters only for
    // Close::Button. The close action runs for each way the user closes the window, but not when
    // the owner does it, since the owner already knows.
    void settingsClosePaths_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("doneButton");
        QTest::addColumn<bool>("closeAction");
        QTest::newRow("done button") << int(Close::Button) << true << true;
        QTest::newRow("close control") << int(Close::Button) << false << true;
        QTest::newRow("window manager's close button") << int(Close::WindowManager) << false << true;
        QTest::newRow("the live window's settings button") << int(Close::Owner) << false << false;
    }

    void settingsClosePaths() {
        QFETCH(int, how);
        QFETCH(bool, doneButton);
        QFETCH(bool, closeAction);
        setAllDevices();
        JK_LiveSetWindowController settings;
        int closeActions = 0;
        settings.setCloseAction([&] { ++closeActions; });
        settings.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settings.window()));
        QTRY_VERIFY(settings.setVC());
        JK_LiveSetViewController* page = settings.setVC();
        // Waits for nothing: once the page exists its microphone test is already running.
        QVERIFY(m_devices->microphoneCheckRunning());
        // Choosing a camera during a class makes it the class's camera; no camera test runs.
        emit page->cameraPopUBtn()->activated(1);
        QCOMPARE(m_devices->currentId(rtc::Camera), QStringLiteral("cam-2"));
        QCOMPARE(Singleton::defaultSingleton()->selectCameraId(), QStringLiteral("cam-2"));
        QCOMPARE(m_devices->calls.filter("startCameraCheck"), QStringList());
        m_devices->raiseMicrophoneLevel(100);
        QCOMPARE(page->levelMeter()->litCount(), 25);

        // Both possible buttons are passed through the same helper; the last two rows ignore the
        // argument.
        closeWindow(settings.window(), Close(how), doneButton ? page->doneBtn() : settings.closeButton());
        QTRY_VERIFY(!settings.window()->isVisible());
        QVERIFY(!m_devices->microphoneCheckRunning());
        QVERIFY(!m_devices->speakerCheckRunning());
        QCOMPARE(page->levelMeter()->litCount(), 0);
        QCOMPARE(closeActions, closeAction ? 1 : 0);
        // A closed settings window must have taken back its device watcher, or it would go on
        // reacting to devices while hidden.
        QCOMPARE(m_devices->watcherCount(), 0);

        // Shown again: the choices as they were, and the level moves again.
        settings.showWindow();
        QTRY_VERIFY(m_devices->microphoneCheckRunning());
        QCOMPARE(page->cameraPopUBtn()->currentText(), QStringLiteral("USB camera"));
        m_devices->raiseMicrophoneLevel(40);
        QCOMPARE(page->levelMeter()->litCount(), 10);
        QCOMPARE(m_devices->calls.filter("startCameraCheck"), QStringList());
        settings.window()->close();
        QVERIFY(!m_devices->microphoneCheckRunning());
    }

    // Follows one window through devices appearing and vanishing. setDevices() takes effect before
    // it returns, so the checks after it need no waiting.
    void devicesPluggedInWhileShown() {
        // The pre-class check opens without microphones and without loudspeakers.
        m_devices->setDevices(rtc::Camera, kCameras);
        JK_LiveDeviceTestWindowController check;
        check.setTrtcEngine(m_engine);
        check.showWindow();
        QVERIFY(!check.micPopUpBtn()->isEnabled());
        QCOMPARE(check.micPopUpBtn()->currentText(), QStringLiteral("没有检测到麦克风"));
        QCOMPARE(check.loudspeakerPopUpBtn()->currentText(), QStringLiteral("没有检测到扬声器"));
        QVERIFY(!m_devices->microphoneCheckRunning());
        // With no microphone listed nothing is stored, so the notice shown in the popup never ends
        // up as a device id.
        QVERIFY(Singleton::defaultSingleton()->selectMicId().isEmpty());

        // The first microphone to appear is put to use without a click: the popup is enabled, the
        // device is made current and stored, and the level test starts.
        m_devices->setDevices(rtc::Microphone, {{"mic-usb", "USB microphone"}});
        QVERIFY(check.micPopUpBtn()->isEnabled());
        QCOMPARE(popupItems(check.micPopUpBtn()), QStringList{"USB microphone"});
        QCOMPARE(m_devices->currentId(rtc::Microphone), QStringLiteral("mic-usb"));
        QCOMPARE(Singleton::defaultSingleton()->selectMicId(), QStringLiteral("mic-usb"));
        QVERIFY(m_devices->microphoneCheckRunning());
        m_devices->setDevices(rtc::Speaker, kSpeakers);
        QCOMPARE(check.loudspeakerPopUpBtn()->currentText(), QStringLiteral("Speaker C"));

        // A second camera appears: the one chosen stays; the chosen one goes: the first serves.
        emit check.cameraPopUBtn()->activated(1);
        m_devices->setDevices(rtc::Camera, kCameras + QList<rtc::DeviceInfo>{{"cam-3", "Third"}});
        QCOMPARE(check.cameraPopUBtn()->currentText(), QStringLiteral("USB camera"));
        QCOMPARE(m_devices->currentId(rtc::Camera), QStringLiteral("cam-2"));
        // cam-2, the chosen camera, is gone from this list, so the window falls back to cam-1 and
        // keeps the picture running in the same view.
        m_devices->setDevices(rtc::Camera, {kCameras.at(0)});
        QCOMPARE(m_devices->currentId(rtc::Camera), QStringLiteral("cam-1"));
        QCOMPARE(m_devices->cameraCheckView(), check.cameraTestView());
        // With no camera left the picture is stopped and the placeholder image returns.
        m_devices->setDevices(rtc::Camera, {});
        QVERIFY(!m_devices->cameraCheckView());
        QVERIFY(!check.cameraTestImageView()->isHidden());
        check.enterClick();
        QCOMPARE(m_devices->watcherCount(), 0); // no longer watched once the devices are dropped
    }

    // Starts without a loudspeaker and goes through the wizard twice, to show that a page
    // refreshes while shown and that a choice outlives a new run.
    void wizardPagesFollowDevicesAndKeepTheChosenMicrophone() {
        m_devices->setDevices(rtc::Camera, kCameras);
        m_devices->setDevices(rtc::Microphone, kMics);
        JK_DeviceTestWindowController start;
        start.showWindow();
        start.beginTestClick();
        JK_SubDeviceTestWindowController* wizard = start.subTestWC();
        QVERIFY(QTest::qWaitForWindowExposed(wizard->window()));
        wizard->cameraVC()->canSeeBtn()->click();
        JK_LoudspeakerTestViewController* speaker = wizard->loudspeakerVC();
        QVERIFY(!speaker->SelectDevicePopUpBtn()->isEnabled());
        // Without a device the positive answer is not offered, so the page cannot record that a
        // loudspeaker works when there is none.
        QVERIFY(speaker->canHearBtn()->isHidden());
        m_devices->setDevices(rtc::Speaker, kSpeakers); // plugged in while the page is shown
        QVERIFY(speaker->SelectDevicePopUpBtn()->isEnabled());
        QVERIFY(!speaker->canHearBtn()->isHidden());
        QCOMPARE(speaker->speakerDeviceArray().size(), 3);
        speaker->canHearBtn()->click();

        JK_MicTestViewController* mic = wizard->micTestVC();
        emit mic->SelectDevicePopUpBtn()->activated(1);
        QCOMPARE(m_devices->currentId(rtc::Microphone), QStringLiteral("mic-2"));
        // A negative answer is needed here, since only a failed result offers the new run that the
        // rest of the test depends on.
        mic->cantHearBtn()->click();
        QTRY_COMPARE(wizard->resultVC()->completeBtn()->text(), QStringLiteral("重新检测"));
        wizard->resultVC()->completeBtn()->click();
        wizard->cameraVC()->canSeeBtn()->click();
        wizard->loudspeakerVC()->canHearBtn()->click();
        // Shown again, the page tests the microphone chosen before.
        QCOMPARE(m_devices->currentId(rtc::Microphone), QStringLiteral("mic-2"));
        QCOMPARE(mic->SelectDevicePopUpBtn()->currentText(), QStringLiteral("Headset microphone"));
        QVERIFY(m_devices->microphoneCheckRunning());
        // Unplugged while shown: the negative answer is the only one, with status 3.
        m_devices->setDevices(rtc::Microphone, {});
        QVERIFY(!m_devices->microphoneCheckRunning());
        QVERIFY(mic->canHearBtn()->isHidden());
        mic->cantHearBtn()->click();
        // The button is the one that gave a plain negative answer in the first run; the empty
        // device list is what turns the status from "0" into "3", and the result page then names
        // the missing microphone.
        QCOMPARE(wizard->statusDic().value("2").toString(), QStringLiteral("3"));
        QTRY_COMPARE(wizard->resultVC()->detailLabel(3)->text(), QStringLiteral("未检测到麦克风"));
        QCOMPARE(wizard->resultVC()->completeBtn()->text(), QStringLiteral("重新检测"));
        // Checked before the close so that the 0 after it means something: the wizard still
        // watches the devices while its result page is shown.
        QVERIFY(m_devices->watcherCount() > 0);
        wizard->closeWIndow();
        QCOMPARE(m_devices->watcherCount(), 0); // a closed wizard no longer follows the devices
    }
};

// QTEST_MAIN supplies a main() with the QApplication that the widgets need. The class with
// Q_OBJECT lives in this source file, so its moc output has to be included below it.
QTEST_MAIN(TestDeviceCheckRules)
#include "tst_devicecheck_rules.moc"
