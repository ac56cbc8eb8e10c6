// The device manager and local capture against the test machine's PulseAudio null devices (one
// microphone, one loudspeaker) and without a camera; the engine's log files.
#include "cloud/rtc/JanusRtcEngine.h"
#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/RtcVideoView.h"
#include "cloud/rtc/devices/RtcLocalCapture.h"
#include "cloud/rtc/devices/RtcQtDeviceManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

// Each test function, and each row of a data-driven one, gets an engine of its own from init(), so
// a device, level or mute set in one does not carry over through the engine. The test camera is
// off unless a test turns it on.
class TestRtcDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void audioDevicesAreListed_data();
    void audioDevicesAreListed();
    void currentDeviceAndLevel_data();
    void currentDeviceAndLevel();
    void microphoneTestReportsLevels();
    void microphoneTestEndsWithItsContext();
    void speakerTestPlaysTheClip();
    void noCameraIsANormalState();
    void testPictureCameraIsDrawn();
    void microphoneCaptureAndMute();
    void logFilesAreWrittenAndRotated();

private:
    std::unique_ptr<JanusRtcEngine> m_engine;
};

void TestRtcDevices::initTestCase() {
    // The variable may come from the environment the test was started in, and it would break the
    // checks that expect no camera.
    qunsetenv("DOLMESK_RTC_TEST_CAMERA");
}

void TestRtcDevices::init() {
    m_engine = std::make_unique<JanusRtcEngine>();
}

void TestRtcDevices::cleanup() {
    m_engine.reset();
    // Runs after a failed test too, so the variable set by testPictureCameraIsDrawn() does not
    // leak into the next one.
    qunsetenv("DOLMESK_RTC_TEST_CAMERA");
}

void TestRtcDevices::audioDevicesAreListed_data() {
    QTest::addColumn<int>("type");
    QTest::newRow("microphones") << int(rtc::Microphone);
    QTest::newRow("loudspeakers") << int(rtc::Speaker);
}

void TestRtcDevices::audioDevicesAreListed() {
    QFETCH(int, type);
    const QList<rtc::DeviceInfo> devices = m_engine->devices().listDevices(type);
    QVERIFY2(!devices.isEmpty(), "PulseAudio's null devices should be listed");
    for (const rtc::DeviceInfo& device : devices) {
        QVERIFY(!device.id.isEmpty());
        QVERIFY(!device.name.isEmpty());
    }
    // The system default is current until another is chosen.
    QVERIFY(!m_engine->devices().currentDevice(type).id.isEmpty());
    // A number outside the device types used here must give an empty list, not some default kind.
    QVERIFY(m_engine->devices().listDevices(7).isEmpty());
}

void TestRtcDevices::currentDeviceAndLevel_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("expectedVolume");
    // The rows cross listed and unlisted devices with levels inside and outside 0 to 100: 62 and
    // 37 come back unchanged, -5 becomes 0 and 150 becomes 100.
    QTest::newRow("listed microphone") << int(rtc::Microphone) << true << 62 << 62;
    QTest::newRow("unlisted microphone") << int(rtc::Microphone) << false << -5 << 0;
    QTest::newRow("listed loudspeaker") << int(rtc::Speaker) << true << 150 << 100;
    QTest::newRow("unlisted loudspeaker") << int(rtc::Speaker) << false << 37 << 37;
}

void TestRtcDevices::currentDeviceAndLevel() {
    QFETCH(int, type);
    QFETCH(bool, listed);
    QFETCH(int, volume);
    QFETCH(int, expectedVolume);
    RtcDeviceManager& devices = m_engine->devices();
    const QList<rtc::DeviceInfo> list = devices.listDevices(type);
    QVERIFY(!list.isEmpty());
    const QString id = listed ? list.constLast().id : QStringLiteral("gone-device");
    devices.makeDeviceCurrent(type, id);
    // An unlisted id is kept; the system default serves in its place.
    QCOMPARE(devices.currentDevice(type).id.isEmpty(), false);
    // Only a listed device has to come back exactly as chosen; for an unlisted one it is enough
    // that some id is current.
    if (listed) {
        QCOMPARE(devices.currentDevice(type), list.constLast());
    }
    devices.setCurrentDeviceLevel(type, volume);
    QCOMPARE(devices.currentDeviceLevel(type), expectedVolume);
}

void TestRtcDevices::microphoneTestReportsLevels() {
    RtcDeviceManager& devices = m_engine->devices();
    devices.makeDeviceCurrent(rtc::Microphone, devices.listDevices(rtc::Microphone).constFirst().id);
    QList<int> levels;
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    // Reports are asked for every 500 ms, so the four awaited below take about 2 s of the 4 s
    // allowed.
    devices.startMicrophoneCheck(500, this, [&](int level) {
        levels.append(level);
        times.append(clock.elapsed());
    });
    QTRY_VERIFY_WITH_TIMEOUT(levels.size() >= 4, 4000);
    devices.stopMicrophoneCheck();
    for (int level : levels) {
        QVERIFY(level >= 0 && level <= 100);
    }
    for (int i = 1; i < times.size(); ++i) {
        // A single gap may vary widely, as timers and audio buffers are not exact, while the
        // average must stay close to 500 ms. Reports at 500, 1010, 1490 and 2000 ms have gaps of
        // 510, 480 and 510, and an average of (2000 - 500) / 3 = 500.
        const qint64 gap = times.at(i) - times.at(i - 1);
        QVERIFY2(gap >= 300 && gap <= 1000, qPrintable(QString::number(gap)));
    }
    const qint64 average = (times.constLast() - times.constFirst()) / (times.size() - 1);
    QVERIFY2(average >= 450 && average <= 650, qPrintable(QString::number(average)));
    const int reported = int(levels.size());
    // Longer than one 500 ms interval, so a check that was still running would add a report and
    // fail the comparison.
    QTest::qWait(700);
    QCOMPARE(levels.size(), reported);
}

void TestRtcDevices::microphoneTestEndsWithItsContext() {
    int calls = 0;
    auto context = std::make_unique<QObject>();
    m_engine->devices().startMicrophoneCheck(100, context.get(), [&](int) { ++calls; });
    QTRY_VERIFY(calls > 0);
    // Nobody calls stopMicrophoneCheck() here: destroying the context object alone has to end the
    // check.
    context.reset();
    // The baseline is taken after a short pause; the following 400 ms cover four intervals of 100
    // ms in which no call may come.
    QTest::qWait(150);
    const int after = calls;
    QTest::qWait(400);
    QCOMPARE(calls, after);
    QVERIFY(!m_engine->qtDevices()->isMicrophoneCheckRunning());
}

void TestRtcDevices::speakerTestPlaysTheClip() {
    RtcDeviceManager& devices = m_engine->devices();
    devices.makeDeviceCurrent(rtc::Speaker, devices.listDevices(rtc::Speaker).constFirst().id);
    devices.setCurrentDeviceLevel(rtc::Speaker, 40);
    QList<QPair<int, bool>> reports;
    QElapsedTimer clock;
    clock.start();
    devices.startSpeakerCheck(RtcDeviceManager::testClipPath(), this, [&](int level, bool finished) {
        reports.append({level, finished});
    });
    // The clip has to end by itself: the wait is for a last report marked finished, and
    // stopSpeakerCheck() is called only afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty() && reports.constLast().second, 10000);
    // It played (a "playing" report first) and ended by itself after about the clip's length.
    QCOMPARE(reports.constFirst(), qMakePair(40, false));
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
    devices.stopSpeakerCheck();

    // Started and stopped at once: no report after the stop.
    reports.clear();
    devices.startSpeakerCheck(RtcDeviceManager::testClipPath(), this, [&](int level, bool finished) {
        reports.append({level, finished});
    });
    devices.stopSpeakerCheck();
    // The copy includes whatever was reported during the start call itself, so only reports
    // arriving after the stop fail the test.
    const auto before = reports;
    QTest::qWait(1800);
    QCOMPARE(reports, before);
}

void TestRtcDevices::noCameraIsANormalState() {
    RtcDeviceManager& devices = m_engine->devices();
    QVERIFY(devices.listDevices(rtc::Camera).isEmpty());
    QVERIFY(devices.currentDevice(rtc::Camera).id.isEmpty());
    // Choosing a camera that is not there must leave the calls below working.
    devices.makeDeviceCurrent(rtc::Camera, QStringLiteral("/dev/video9"));

    QWidget host;
    host.resize(320, 180);
    devices.startCameraCheck(&host);
    QTest::qWait(200);
    auto* view = host.findChild<RtcVideoView*>();
    // The view is created even without a camera and simply shows no pictures; stopping the check
    // has to remove it from the host again.
    QVERIFY(view);
    QCOMPARE(view->picturesShown(), 0);
    devices.stopCameraCheck();
    QVERIFY(!host.findChild<RtcVideoView*>());

    m_engine->startCameraCapture(&host);
    // Started and available are separate states: the capture remembers that it was asked for,
    // while no video is on offer without a device.
    QVERIFY(m_engine->localCapture()->cameraStarted());
    QVERIFY(!m_engine->localCapture()->videoAvailable());
    // Moving, muting and stopping have to get through without a camera as well; the view being
    // gone at the end shows that the stop still cleans up.
    m_engine->moveOwnVideoTo(&host);
    m_engine->setOwnVideoMuted(true);
    m_engine->stopCameraCapture();
    QVERIFY(!host.findChild<RtcVideoView*>());
}

void TestRtcDevices::testPictureCameraIsDrawn() {
    // Set after init() has made the engine, so the camera list is expected to notice the variable
    // at the time of the call.
    qputenv("DOLMESK_RTC_TEST_CAMERA", "1");
    RtcDeviceManager& devices = m_engine->devices();
    const QList<rtc::DeviceInfo> cameras = devices.listDevices(rtc::Camera);
    QCOMPARE(cameras.size(), 1);
    devices.makeDeviceCurrent(rtc::Camera, cameras.constFirst().id);
    // Set before any view exists, so both the check view and the preview created later must pick
    // the mirroring up.
    m_engine->setOwnVideoMirrorType(rtc::MirrorOn);

    QWidget check;
    check.resize(240, 135);
    devices.startCameraCheck(&check);
    auto* checkView = check.findChild<RtcVideoView*>();
    QVERIFY(checkView);
    QTRY_VERIFY(checkView->picturesShown() >= 3);
    QVERIFY(checkView->mirrored());

    // The local preview moves from one host to another, with its mirror.
    QWidget preview;
    QWidget tile;
    // Qt holds back the resize event of a hidden widget until it is shown, and the view's size is
    // compared right after the tile is resized below.
    tile.show();
    m_engine->startCameraCapture(&preview);
    QVERIFY(m_engine->localCapture()->videoAvailable());
    m_engine->moveOwnVideoTo(&tile);
    // The move must leave nothing behind in the old host, or two views would stay around for one
    // camera.
    QVERIFY(!preview.findChild<RtcVideoView*>());
    auto* own = tile.findChild<RtcVideoView*>();
    QVERIFY(own);
    QVERIFY(own->mirrored());
    tile.resize(400, 300);
    QCOMPARE(own->size(), QSize(400, 300));
    QTRY_VERIFY(own->picturesShown() >= 3);
    m_engine->setOwnVideoMirrorType(rtc::MirrorOff);
    // The mirror setting also has to reach a view that is already showing pictures.
    QVERIFY(!own->mirrored());

    devices.stopCameraCheck();
    QVERIFY(!check.findChild<RtcVideoView*>());
    const int shown = own->picturesShown();
    QTRY_VERIFY(own->picturesShown() > shown); // the capture goes on without the test
    // Muting takes the video away at once although the capture was never stopped.
    m_engine->setOwnVideoMuted(true);
    QVERIFY(!m_engine->localCapture()->videoAvailable());
}

void TestRtcDevices::microphoneCaptureAndMute() {
    RtcLocalCapture* local = m_engine->localCapture();
    m_engine->startMicrophoneCapture(rtc::AudioQualityDefault);
    QVERIFY(local->audioAvailable());
    QTest::qWait(300);
    QVERIFY(local->level(300) >= 0 && local->level(300) <= 100);
    m_engine->setOwnAudioMuted(true);
    QVERIFY(!local->audioAvailable());
    // Muting has to bring the level to 0 immediately, without waiting for earlier sound to fade
    // from the measurement.
    QCOMPARE(local->level(300), 0);
    m_engine->setOwnAudioMuted(false);
    // Starts again without a stop in between, so a change of quality during a running capture is
    // covered.
    m_engine->startMicrophoneCapture(rtc::AudioQualityMusic);
    QVERIFY(local->audioAvailable());
    QCOMPARE(m_engine->settings().audioQuality, int(rtc::AudioQualityMusic));
    m_engine->stopMicrophoneCapture();
    QVERIFY(!local->audioAvailable());
}

void TestRtcDevices::logFilesAreWrittenAndRotated() {
    const QString folder = m_engine->logDirectory();
    QVERIFY(folder.endsWith(QStringLiteral("/log")));
    // An entry attempt logs the user but never the signature.
    m_engine->setServer(QUrl(QStringLiteral("ws://127.0.0.1:9")));
    // No successful entry is needed, as the attempt alone must be logged. The user id and the
    // signature are distinctive strings so that a plain search of the log can tell which of them
    // was written.
    m_engine->joinRoom({1400, QStringLiteral("logged-user"), 5, QStringLiteral("very-secret-signature")}, 0);
    QTest::qWait(100);
    m_engine->leaveRoom();
    const QString file = m_engine->logFiles()->currentFile();
    QVERIFY(file.endsWith(QStringLiteral(".xlog")));
    QFile log(file);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.contains("logged-user"));
    QVERIFY(!text.contains("very-secret-signature"));

    QTemporaryDir dir;
    // Twelve empty files with an old date in their names stand for earlier runs; opening the log
    // must cut them, together with the new file, down to kKeepFiles.
    for (int i = 0; i < 12; ++i) {
        QFile old(dir.filePath(QStringLiteral("rtc_20200101_000000_1_%1.xlog").arg(i)));
        QVERIFY(old.open(QIODevice::WriteOnly));
    }
    RtcLogFiles files(dir.path());
    const QString first = files.currentFile();
    QCOMPARE(QDir(dir.path()).entryList({"*.xlog"}).size(), RtcLogFiles::kKeepFiles);
    const QString line(200, QLatin1Char('x'));
    // Counts only the text itself, so by the end more than kMaxFileBytes has been written whatever
    // each entry adds around it.
    for (qint64 written = 0; written <= RtcLogFiles::kMaxFileBytes; written += line.size()) {
        files.write(QStringLiteral("I"), line);
    }
    // One more entry after the limit, so the change to a new file has happened by now even if it
    // is only made on the next write.
    files.write(QStringLiteral("I"), QStringLiteral("after the limit"));
    QVERIFY(files.currentFile() != first);
    // The first file must have been filled up to the limit before it was left, not given up early.
    QVERIFY(QFileInfo(first).size() >= RtcLogFiles::kMaxFileBytes);
    QCOMPARE(QDir(dir.path()).entryList({"*.xlog"}).size(), RtcLogFiles::kKeepFiles);
    // Making room for the new file must remove an older one, not the file that has just been
    // filled.
    QVERIFY(QFileInfo::exists(first));
}

QTEST_MAIN(TestRtcDevices)
#include "tst_rtc_devices.moc"
