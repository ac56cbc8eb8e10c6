#pragma once

#include <QApplication>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

// A PulseAudio server of the test's own, in a fresh runtime folder, with the null loudspeaker and
// microphone the test machines have ("VirtualSpeaker", "Null Input"). The test plugs devices in and
// out and sends sound into a microphone without disturbing the tests that share the machine's
// server. It must start before the program first asks for its audio devices. The server is stopped
// by its own process id when the object goes, and dies with the test process if that dies first.
class OwnPulseAudio {
public:
    // The main() of a test with a server of its own: the server first (the program must not ask for
    // its audio devices before), then the application and the test object, made with the server.
    template <typename Test> static int runTest(int argc, char** argv) {
        OwnPulseAudio pulse;
        if (!pulse.start()) {
            std::fprintf(stderr, "PulseAudio: %s\n", qPrintable(pulse.error()));
            return 1;
        }
        QApplication app(argc, argv);
        Test test(&pulse);
        return QTest::qExec(&test, argc, argv);
    }

    OwnPulseAudio() = default;
    ~OwnPulseAudio();
    OwnPulseAudio(const OwnPulseAudio&) = delete;
    OwnPulseAudio& operator=(const OwnPulseAudio&) = delete;

    // Starts the server and points this process (and the tools it runs) at it.
    bool start();
    QString error() const { return m_error; }

    // A module loaded with its arguments; its index, or -1.
    int loadModule(const QStringList& arguments);
    bool unloadModule(int index);
    // A loudspeaker plugged in (a null sink); the module index.
    int plugSpeaker(const QString& name, const QString& description);
    // A microphone plugged in that hears whatever is played into the loudspeaker "<name>_feed";
    // the index of its last module (unplugging takes both).
    int plugLoopMicrophone(const QString& name, const QString& description);
    // A headset plugged in: the loudspeaker "<name>_speaker" and the loop microphone "<name>_mic"
    // (described "<name>Speaker" and "<name>Mic"); what unplug takes to unplug both, or -1.
    int plugHeadset(const QString& name);
    // Unplugs what plugSpeaker, plugLoopMicrophone or plugHeadset plugged in.
    bool unplug(int index);
    // Unplugs the null microphone: the server has no microphone left (only the loudspeakers'
    // monitors, which are not microphones).
    bool unplugNullMicrophone();
    // Back to the null loudspeaker and microphone alone.
    void reset();

    // Plays a loud tone into a loudspeaker for `ms` milliseconds (in the background).
    bool playTone(const QString& sink, int ms);
    // The loudspeakers (sink names) on which this process plays sound now.
    QStringList sinksPlayingFromThisProcess() const;

    // Runs pactl; its standard output, empty on failure.
    QString pactl(const QStringList& arguments) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_tone;
    QHash<int, QList<int>> m_plugged;
    int m_nullMicrophone = -1;
    QString m_error;
};
