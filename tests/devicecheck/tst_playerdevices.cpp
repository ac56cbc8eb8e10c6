// The lesson player as the first of Qt's media objects in the process (a parent opens a recorded
// lesson before anything has listed the cameras): loudspeakers and microphones unplugged afterwards
// leave no device object released once too often. GLib reports each such release as a critical.
#include "CriticalCounter.h"
#include "OwnPulseAudio.h"
#include "schedule/SBPlayer.h"

#include <QtTest>

class TestPlayerDevices : public QObject {
    Q_OBJECT
public:
    explicit TestPlayerDevices(OwnPulseAudio* pulse) : m_pulse(pulse) {}

private:
    OwnPulseAudio* m_pulse;

private slots:
    void unpluggedDevicesAreReleasedOnce() {
        const CriticalCounter criticals;
        SBPlayer player(QUrl::fromLocalFile(QStringLiteral("/nonexistent/lesson.mp4")), nullptr);
        for (int round = 0; round < 3; ++round) {
            const int headset = m_pulse->plugHeadset(QStringLiteral("gone"));
            QVERIFY(headset >= 0);
            QTest::qWait(300); // the server's notices reach the process
            QVERIFY(m_pulse->unplug(headset));
            QTest::qWait(300);
        }
        QCOMPARE(criticals.count(), 0);
    }
};

int main(int argc, char** argv) {
    return OwnPulseAudio::runTest<TestPlayerDevices>(argc, argv);
}

#include "tst_playerdevices.moc"
