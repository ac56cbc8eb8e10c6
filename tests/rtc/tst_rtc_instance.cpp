// The engine's one process-wide instance: created at first use, destroyed and created again,
// destroyable from inside its own callback, and replaceable by the fake for tests above it.
#include "RtcEventRecorder.h"
#include "cloud/rtc/JanusRtcEngine.h"
#include "fakes/FakeRtcEngine.h"

#include <QPointer>
#include <QTest>
#include <QWidget>

namespace {

// Destroys the shared engine when the entry result arrives, as a class teardown may.
class DestroyingListener : public RtcEventListener {
public:
    int results = 0;
    // The count goes up before the engine is destroyed, so the test can still read it afterwards:
    // the listener lives on the test's stack and outlasts the engine.
    void roomEntered(int) override {
        ++results;
        RtcEngine::destroySharedInstance();
    }
};

} // namespace

class TestRtcInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void sharedInstanceLifecycle();
    void destroyedFromItsOwnCallback();
    void listenerGoneWithItsObject();
    void fakeRecordsCallsAndRaisesEvents();
};

void TestRtcInstance::cleanup() {
    // Qt Test runs this after each test function, even one that a failed check ended early, so an
    // installed fake does not reach the next test.
    FakeRtcEngine::uninstall();
}

void TestRtcInstance::sharedInstanceLifecycle() {
    // Qt Test runs the slots in declaration order, so this test comes first and no earlier one has
    // asked for the engine.
    QVERIFY(!RtcEngine::currentInstance());
    RtcEngine* first = RtcEngine::sharedInstance();
    QVERIFY(dynamic_cast<JanusRtcEngine*>(first));
    QCOMPARE(RtcEngine::sharedInstance(), first);
    QCOMPARE(RtcEngine::currentInstance(), first);
    // The device manager works without a room.
    first->devices().setCurrentDeviceLevel(rtc::Speaker, 30);
    QCOMPARE(first->devices().currentDeviceLevel(rtc::Speaker), 30);
    // QPointer turns null when its object is deleted, which lets the test see the deletion without
    // touching the engine again.
    QPointer<QObject> going = dynamic_cast<QObject*>(first);
    RtcEngine::destroySharedInstance();
    QVERIFY(!RtcEngine::currentInstance());
    // The instance is unregistered as soon as the call returns, but the object itself may go
    // later, from the event loop, hence the wait.
    QTRY_VERIFY(!going);
    RtcEngine::destroySharedInstance(); // nothing to destroy: harmless
    QVERIFY(RtcEngine::sharedInstance());
    QVERIFY(RtcEngine::currentInstance());
}

void TestRtcInstance::destroyedFromItsOwnCallback() {
    DestroyingListener listener;
    RtcEngine* engine = RtcEngine::sharedInstance();
    QPointer<QObject> object = dynamic_cast<QObject*>(engine);
    QWidget preview;
    engine->setEventListener(&listener);
    engine->startCameraCapture(&preview);
    // Camera and level reports are started before the join, so the callback destroys an engine
    // that has been given other work.
    engine->setVoiceLevelReportInterval(100);
    engine->joinRoom({1400, QString(), 1, QString()}, rtc::kSceneVideoCall); // refused at once
    QTRY_COMPARE(listener.results, 1);
    QVERIFY(!RtcEngine::currentInstance());
    QTRY_VERIFY(!object);
    // Two report intervals of 100 ms pass, time for a late callback to show itself as a second
    // result.
    QTest::qWait(200);
    QCOMPARE(listener.results, 1);
}

void TestRtcInstance::listenerGoneWithItsObject() {
    auto recorder = std::make_unique<RtcEventRecorder>();
    JanusRtcEngine engine;
    engine.setEventListener(recorder.get());
    engine.setVoiceLevelReportInterval(100);
    QTRY_VERIFY(!recorder->levelReports.isEmpty());
    // The listener goes without being unregistered, so the engine has to notice that by itself.
    // The next 300 ms cover about three reports.
    recorder.reset();
    QTest::qWait(300); // reports go on with nobody to take them
}

void TestRtcInstance::fakeRecordsCallsAndRaisesEvents() {
    FakeRtcEngine::install();
    auto* fake = dynamic_cast<FakeRtcEngine*>(RtcEngine::sharedInstance());
    QVERIFY(fake);
    QCOMPARE(FakeRtcEngine::created(), fake);
    RtcEventRecorder recorder;
    fake->setEventListener(&recorder);
    fake->joinRoom({1400, QStringLiteral("stu1"), 42, QStringLiteral("sig")}, rtc::kSceneVideoCall);
    QWidget tile;
    fake->attachRemoteVideo(QStringLiteral("t1"), rtc::CameraStream, &tile);
    fake->setOwnAudioMuted(true);
    // Calls are compared in order as text; the signature is not part of the joinRoom entry and is
    // checked separately below.
    QCOMPARE(fake->calls, QStringList({"setEventListener 1", "joinRoom 1400 stu1 42 0",
                                       "attachRemoteVideo t1 1", "setOwnAudioMuted 1"}));
    QCOMPARE(fake->viewOf(QStringLiteral("t1"), rtc::CameraStream), &tile);
    QCOMPARE(fake->roomParams.userSig, QStringLiteral("sig"));

    fake->listener()->roomEntered(120);
    fake->listener()->remoteUserEntered(QStringLiteral("t1"));
    QCOMPARE(recorder.events, QStringList({"entered", "userEntered t1"}));

    fake->deviceManager.setDevices(rtc::Microphone, {{QStringLiteral("m1"), QStringLiteral("Mic")}});
    QList<int> levels;
    fake->devices().startMicrophoneCheck(500, &recorder, [&](int level) { levels.append(level); });
    fake->deviceManager.raiseMicrophoneLevel(37);
    // No event loop runs in between: the raised level must reach the callback within the call.
    QCOMPARE(levels, QList<int>{37});
    QCOMPARE(fake->deviceManager.microphoneCheckInterval(), 500);

    // The count is static, so the test compares it with its earlier value. The fake pointer must
    // not be used after the destruction.
    const int destroyed = FakeRtcEngine::destroyedCount();
    RtcEngine::destroySharedInstance();
    QCOMPARE(FakeRtcEngine::destroyedCount(), destroyed + 1);
}

QTEST_MAIN(TestRtcInstance)
#include "tst_rtc_instance.moc"
