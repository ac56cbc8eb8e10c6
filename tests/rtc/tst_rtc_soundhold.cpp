// A member's voice held as long as its pictures: the hold follows what it is asked for only in quiet
// moments, speech comes out whole, once and in order, at the pace it came in, and what is held is
// let out when the sound stops. Also through the players, on a PulseAudio server of the test's own.
// When the sound stops coming (the link was out) it fades out, and it fades in when it comes again.
#include "cloud/rtc/RtcPcm.h"
#include "cloud/rtc/receive/RtcRemoteAudio.h"
#include "cloud/rtc/receive/RtcSoundFade.h"
#include "cloud/rtc/receive/RtcSoundHold.h"
#include "devicecheck/OwnPulseAudio.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QtEndian>
#include <QtTest>
#include <cmath>

namespace {

constexpr int kChunkMs = 20;
constexpr int kLoud = 8000; // speech, about -12 dBFS
constexpr int kSoft = 600;  // a soft background, above the absolute quiet level
constexpr int kQuiet = 60;

// 20 ms of sound at a level; its first sample carries a number, so that each chunk can be told apart.
QByteArray chunk(int level, int id) {
    const int samples = RtcSoundHold::bytesFor(kChunkMs) / 2;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const qint16 v = qint16(i == 0 ? id : (i % 2 ? level : -level));
        qToLittleEndian<qint16>(v, pcm.data() + i * 2);
    }
    return pcm;
}

int idOf(const QByteArray& pcm) {
    return qFromLittleEndian<qint16>(pcm.constData());
}

struct Segment {
    int chunks;
    int level;
    int targetMs;
};

} // namespace

Q_DECLARE_METATYPE(QList<Segment>)

class TestRtcSoundHold : public QObject {
    Q_OBJECT
public:
    explicit TestRtcSoundHold(OwnPulseAudio* pulse) : m_pulse(pulse) {}

private:
    OwnPulseAudio* m_pulse;

private slots:
    void fadesOutAndIn();
    void followsTheTargetInQuietMoments_data() {
        QTest::addColumn<QList<Segment>>("segments");
        QTest::addColumn<int>("heldAfterFirstMs");
        QTest::addColumn<int>("heldAtEndMs");
        QTest::newRow("nothing asked") << QList<Segment>{{50, kQuiet, 0}} << 0 << 0;
        QTest::newRow("grows in a pause") << QList<Segment>{{10, kLoud, 100}, {20, kQuiet, 100}} << 0 << 100;
        QTest::newRow("never in speech") << QList<Segment>{{40, kLoud, 100}} << 0 << 0;
        QTest::newRow("speech goes on held")
            << QList<Segment>{{20, kQuiet, 100}, {30, kLoud, 0}} << 100 << 100;
        QTest::newRow("shrinks in a pause")
            << QList<Segment>{{20, kQuiet, 200}, {5, kLoud, 60}, {20, kQuiet, 60}} << 200 << 60;
        QTest::newRow("soft after speech is quiet")
            << QList<Segment>{{10, kLoud, 100}, {20, kSoft, 100}} << 0 << 100;
        QTest::newRow("a steady background is not") << QList<Segment>{{30, kSoft, 100}} << 0 << 0;
    }
    void followsTheTargetInQuietMoments() {
        QFETCH(QList<Segment>, segments);
        QFETCH(int, heldAfterFirstMs);
        QFETCH(int, heldAtEndMs);
        RtcSoundHold hold;
        QList<int> loudIn;
        QByteArray in;
        QByteArray out;
        int id = 1;
        qint64 now = 0;
        for (int s = 0; s < segments.size(); ++s) {
            for (int i = 0; i < segments.at(s).chunks; ++i, ++id, now += kChunkMs) {
                const QByteArray pcm = chunk(segments.at(s).level, id);
                if (segments.at(s).level == kLoud) {
                    loudIn.append(id);
                }
                in += pcm;
                const QByteArray played = hold.push(pcm, segments.at(s).targetMs, now);
                QCOMPARE(played.size(), pcm.size()); // at the pace it comes in
                out += played;
            }
            if (s == 0) {
                QCOMPARE(hold.heldMs(), heldAfterFirstMs);
            }
        }
        QCOMPARE(hold.heldMs(), heldAtEndMs);
        if (heldAtEndMs == 0 && heldAfterFirstMs == 0) {
            QCOMPARE(out, in); // nothing held: the sound as it came
        }
        // Speech whole, once, in order: what came out and what is still held.
        out += hold.takeIdle(now + RtcSoundHold::kIdleMs);
        QVERIFY(hold.isEmpty());
        const int size = RtcSoundHold::bytesFor(kChunkMs);
        QCOMPARE(out.size() % size, 0);
        QList<int> loudOut;
        for (qsizetype at = 0; at < out.size(); at += size) {
            const QByteArray c = out.mid(at, size);
            if (RtcSoundHold::rms(c) > kLoud / 2) {
                loudOut.append(idOf(c));
            }
        }
        QCOMPARE(loudOut, loudIn);
    }

    void heldSoundIsLetOutOnceItStops() {
        RtcSoundHold hold;
        qint64 now = 0;
        for (int i = 0; i < 10; ++i, now += kChunkMs) {
            hold.push(chunk(kQuiet, i), 100, now);
        }
        QCOMPARE(hold.heldMs(), 100);
        const qint64 last = now - kChunkMs;
        QVERIFY(hold.takeIdle(last + RtcSoundHold::kIdleMs - 1).isEmpty());
        QCOMPARE(hold.takeIdle(last + RtcSoundHold::kIdleMs).size(), RtcSoundHold::bytesFor(100));
        QCOMPARE(hold.heldMs(), 0);
        QVERIFY(hold.takeIdle(last + 10 * RtcSoundHold::kIdleMs).isEmpty());
    }

    // The player of each member holds its sound as asked, lets it out when it stops, and forgets it
    // with the member.
    void playersHoldEachMembersSound() {
        const int speaker = m_pulse->plugSpeaker(QStringLiteral("hold"), QStringLiteral("HoldSpeaker"));
        QVERIFY(speaker >= 0);
        QAudioDevice device;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QAudioDevice& d : QMediaDevices::audioOutputs()) {
                    if (d.description() == QLatin1String("HoldSpeaker")) {
                        device = d;
                    }
                }
                return !device.isNull();
            }(),
            5000);
        RtcRemoteAudio sound;
        sound.setOutputDevice(device);
        for (int i = 0; i < 10; ++i) {
            sound.handleSound(QStringLiteral("amy"), chunk(kQuiet, i), 120);
            sound.handleSound(QStringLiteral("bob"), chunk(kQuiet, i), 0);
        }
        QVERIFY(sound.isPlaying(QStringLiteral("amy")));
        QCOMPARE(sound.heldMs(QStringLiteral("amy")), 120);
        QCOMPARE(sound.heldMs(QStringLiteral("bob")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(sound.heldMs(QStringLiteral("amy")), 0, 2000);
        for (int i = 0; i < 5; ++i) {
            sound.handleSound(QStringLiteral("amy"), chunk(kQuiet, i), 120);
        }
        QCOMPARE(sound.heldMs(QStringLiteral("amy")), 100);
        sound.forgetUser(QStringLiteral("amy"));
        QCOMPARE(sound.heldMs(QStringLiteral("amy")), 0);
        QVERIFY(m_pulse->unplug(speaker));
    }
};

// A tone of 440 Hz in 20-ms chunks, every 20 ms: played as it comes; when it stops, a tail that goes
// on from the last sample played and dies away, once; the first chunk after that rises from nothing.
void TestRtcSoundHold::fadesOutAndIn() {
    const int samples = RtcPcm::kWireRate * kChunkMs / 1000;
    int n = 0;
    const auto tone = [&] {
        QByteArray pcm(samples * 2, Qt::Uninitialized);
        for (int i = 0; i < samples; ++i, ++n) {
            qToLittleEndian<qint16>(qint16(10000 * std::sin(2 * M_PI * 440 * n / RtcPcm::kWireRate)),
                                    pcm.data() + i * 2);
        }
        return pcm;
    };
    const auto sample = [](const QByteArray& pcm, int i) {
        return qFromLittleEndian<qint16>(pcm.constData() + i * 2);
    };
    RtcSoundFade fade;
    qint64 now = 1000;
    QByteArray last;
    for (int i = 0; i < 10; ++i, now += kChunkMs) {
        const QByteArray pcm = tone();
        last = fade.in(pcm, now);
        QCOMPARE(last.size(), pcm.size());
        if (i > 0) {
            QCOMPARE(last, pcm);
        }
        QVERIFY(fade.tail(now + kChunkMs - 1).isEmpty());
    }
    QVERIFY(fade.tail(now - kChunkMs + RtcSoundFade::kStopMs - 1).isEmpty());
    const QByteArray tail = fade.tail(now - kChunkMs + RtcSoundFade::kStopMs);
    QCOMPARE(tail.size(), samples * 2);
    // No step from the last sample played, and nothing at the end.
    QVERIFY2(std::abs(sample(tail, 0) - sample(last, samples - 1)) <= 1500,
             qPrintable(QStringLiteral("%1 after %2").arg(sample(tail, 0)).arg(sample(last, samples - 1))));
    for (int i = samples / 2; i < samples; ++i) {
        QVERIFY(std::abs(sample(tail, i)) <= 10000 * (samples - i) / samples + 1);
    }
    QVERIFY(fade.tail(now + 1000).isEmpty()); // once
    // Again: from nothing to the tone over the first chunk.
    const QByteArray pcm = tone();
    const QByteArray back = fade.in(pcm, now + 3000);
    QCOMPARE(sample(back, 0), qint16(0));
    for (int i = 0; i < samples; ++i) {
        QVERIFY(std::abs(sample(back, i)) <= std::abs(sample(pcm, i)));
    }
    const QByteArray next = tone();
    QCOMPARE(fade.in(next, now + 3020), next);
}

int main(int argc, char** argv) {
    return OwnPulseAudio::runTest<TestRtcSoundHold>(argc, argv);
}

#include "tst_rtc_soundhold.moc"
