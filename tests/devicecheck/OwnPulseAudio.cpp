/*
 * Runs a private PulseAudio daemon as a child process and drives it through the pactl and pacat
 * command-line tools. start() sets the environment that leads clients to the daemon's socket, so
 * it comes before every other call. Plugged devices are server modules: m_plugged maps the index
 * handed to the caller to the modules that unplug() must unload, and reset() empties that map
 * between tests. Calls wait for pactl to finish, while a tone plays on in its own process.
 */
#include "OwnPulseAudio.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <QtEndian>
#include <cmath>
#include <csignal>
#include <sys/prctl.h>

namespace {
// Runs in the child between fork and exec; the setting survives the exec, so the kernel sends the
// program SIGTERM when its parent dies.
void dieWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}
} // namespace

OwnPulseAudio::~OwnPulseAudio() {
    // The tone goes first because it is a client of the server. Both have ended before m_dir, a
    // member, removes the folder they use.
    for (std::unique_ptr<QProcess>* process : {&m_tone, &m_server}) {
        if (*process && (*process)->state() != QProcess::NotRunning) {
            (*process)->terminate();
            if (!(*process)->waitForFinished(3000)) {
                (*process)->kill();
                (*process)->waitForFinished(3000);
            }
        }
    }
}

bool OwnPulseAudio::start() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString runtime = m_dir.filePath(QStringLiteral("xdg"));
    QDir().mkpath(runtime);
    // XDG_RUNTIME_DIR must be accessible to its owner alone.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set in this process, so pactl, pacat and the program's own audio code inherit both
    // variables, as does the environment copied for the server below.
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("PULSE_SERVER", QStringLiteral("unix:%1/pulse/native").arg(runtime).toLocal8Bit());

    m_server = std::make_unique<QProcess>();
    m_server->setChildProcessModifier(dieWithParent);
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    // With the channels merged, errors land in this file too, and a failed start can quote them.
    m_server->setStandardOutputFile(m_dir.filePath(QStringLiteral("pulseaudio.log")));
    // Off every bus: the bus name of a server is taken by the one the machine's tests share, and
    // without an address D-Bus would start a bus of its own for the display, which the servers of
    // two such tests running at once would then share. This address leads nowhere.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
    m_server->setProcessEnvironment(environment);
    // In the foreground, so that it is stopped by its own process id.
    m_server->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--disallow-exit")});
    if (!m_server->waitForStarted(5000)) {
        m_error = QStringLiteral("pulseaudio did not start");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // A started daemon may not be listening yet, so pactl is asked again every 100 ms. The 10 s
    // limit is checked between tries, and a single try may itself block for up to 10 s.
    while (pactl({QStringLiteral("info")}).isEmpty()) {
        if (clock.elapsed() > 10000 || m_server->state() == QProcess::NotRunning) {
            QFile log(m_dir.filePath(QStringLiteral("pulseaudio.log")));
            log.open(QIODevice::ReadOnly);
            m_error = QStringLiteral("pulseaudio did not answer:\n") +
                      QString::fromLocal8Bit(log.readAll().right(2000));
            return false;
        }
        QThread::msleep(100);
    }
    loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=virtual_speaker"),
                QStringLiteral("sink_properties=device.description=VirtualSpeaker")});
    // The index is kept apart from m_plugged, so reset() does not unload this microphone with the
    // plugged devices.
    m_nullMicrophone =
        loadModule({QStringLiteral("module-null-source"), QStringLiteral("source_name=virtual_mic")});
    return m_nullMicrophone >= 0;
}

QString OwnPulseAudio::pactl(const QStringList& arguments) const {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // Waiting here needs no event loop, which matters because start() runs before the application
    // object exists. A pactl that cannot be launched also ends in this branch.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return QString();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

int OwnPulseAudio::loadModule(const QStringList& arguments) {
    bool number = false;
    // pactl prints the new index and a line break: "23\n" gives 23. The empty text of a failed
    // call does not convert, so it gives -1.
    const int index = pactl(QStringList{QStringLiteral("load-module")} + arguments).trimmed().toInt(&number);
    return number ? index : -1;
}

bool OwnPulseAudio::unloadModule(int index) {
    QProcess process;
    process.start(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QString::number(index)});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

int OwnPulseAudio::plugSpeaker(const QString& name, const QString& description) {
    const int index = loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + name,
                                  QStringLiteral("sink_properties=device.description=") + description});
    if (index >= 0) {
        m_plugged.insert(index, {index});
    }
    return index;
}

int OwnPulseAudio::plugLoopMicrophone(const QString& name, const QString& description) {
    const QString feed = name + QStringLiteral("_feed");
    // The feed sink comes first because the remap source below names its monitor as master. What
    // is played into the sink is thus heard on the source.
    const int sink = loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + feed,
                                 QStringLiteral("sink_properties=device.description=") + feed});
    if (sink < 0) {
        return -1;
    }
    const int source =
        loadModule({QStringLiteral("module-remap-source"), QStringLiteral("master=%1.monitor").arg(feed),
                    QStringLiteral("source_name=") + name,
                    QStringLiteral("source_properties=device.description=") + description});
    if (source < 0) {
        // Nothing is in m_plugged yet, so reset() would not find this sink; it is unloaded here.
        unloadModule(sink);
        return -1;
    }
    // The source is listed before the sink it reads from, and unplug() unloads in list order.
    m_plugged.insert(source, {source, sink});
    return source;
}

int OwnPulseAudio::plugHeadset(const QString& name) {
    const int speaker = plugSpeaker(name + QStringLiteral("_speaker"), name + QStringLiteral("Speaker"));
    const int microphone = plugLoopMicrophone(name + QStringLiteral("_mic"), name + QStringLiteral("Mic"));
    if (speaker < 0 || microphone < 0) {
        // An index of -1 has no entry in m_plugged, so unplugging the half that failed does
        // nothing.
        unplug(speaker);
        unplug(microphone);
        return -1;
    }
    // Joins both halves under the microphone's index. With speaker 5, feed 6 and source 7, the
    // entries 5:{5} and 7:{7,6} become 7:{7,6,5}, and 5 is no longer a key.
    m_plugged[microphone] += m_plugged.take(speaker);
    return microphone;
}

bool OwnPulseAudio::unplug(int index) {
    bool ok = true;
    // take() drops the entry even if an unload fails. An unknown index yields an empty list and
    // returns true.
    for (int module : m_plugged.take(index)) {
        // The unload stands left of && so that it still runs after an earlier module has failed.
        ok = unloadModule(module) && ok;
    }
    return ok;
}

bool OwnPulseAudio::unplugNullMicrophone() {
    const bool ok = m_nullMicrophone >= 0 && unloadModule(m_nullMicrophone);
    // Cleared whatever the outcome, since a negative index is what makes reset() load the
    // microphone again.
    m_nullMicrophone = -1;
    return ok;
}

void OwnPulseAudio::reset() {
    if (m_tone && m_tone->state() != QProcess::NotRunning) {
        m_tone->kill();
        m_tone->waitForFinished(3000);
    }
    // keys() returns a copy, so unplug() can remove entries during the loop. Modules loaded
    // directly through loadModule() are not in the map and stay.
    for (int index : m_plugged.keys()) {
        unplug(index);
    }
    if (m_nullMicrophone < 0) {
        m_nullMicrophone =
            loadModule({QStringLiteral("module-null-source"), QStringLiteral("source_name=virtual_mic")});
    }
}

bool OwnPulseAudio::playTone(const QString& sink, int ms) {
    if (m_tone && m_tone->state() != QProcess::NotRunning) {
        m_tone->kill();
        m_tone->waitForFinished(3000);
    }
    m_tone = std::make_unique<QProcess>();
    m_tone->setChildProcessModifier(dieWithParent);
    m_tone->start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--device=") + sink,
                                            QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                            QStringLiteral("--rate=16000"), QStringLiteral("--channels=1")});
    if (!m_tone->waitForStarted(5000)) {
        return false;
    }
    // A 440 Hz tone near full scale.
    const int samples = 16 * ms;
    // 16 samples per millisecond at 16000 Hz, two bytes each: 4000 ms makes 64000 samples and
    // 128000 bytes.
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        // The peak of 28000 stays below the 32767 that a qint16 can hold.
        const auto value = qint16(28000 * std::sin(2 * M_PI * 440.0 * i / 16000.0));
        qToLittleEndian(value, pcm.data() + 2 * i);
    }
    m_tone->write(pcm);
    // The channel closes only once the buffered samples are written, which may need the event
    // loop. pacat then sees the end of its input and finishes by itself.
    m_tone->closeWriteChannel();
    return true;
}

QStringList OwnPulseAudio::sinksPlayingFromThisProcess() const {
    // Sink numbers to names, then the sink inputs whose process is this one.
    QHash<QString, QString> names;
    const QStringList sinks =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Fields are separated by tabs, number first and name second: "1\tvirtual_speaker\t..." maps
    // "1" to "virtual_speaker".
    for (const QString& line : sinks) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 2) {
            names.insert(fields.at(0), fields.at(1));
        }
    }
    QStringList playing;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // Each piece after the first describes one stream; the text before the first heading carries
    // no process id and is skipped below.
    const QStringList inputs =
        pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}).split(QStringLiteral("Sink Input #"));
    static const QRegularExpression sinkLine(QStringLiteral("\\n\\s*Sink: (\\d+)"));
    for (const QString& input : inputs) {
        // The closing quote keeps process 12 from matching 123.
        if (!input.contains(QStringLiteral("application.process.id = \"%1\"").arg(pid))) {
            continue;
        }
        const QRegularExpressionMatch match = sinkLine.match(input);
        if (match.hasMatch()) {
            // One entry per stream, so a sink playing two of them appears twice. A sink missing
            // from the earlier list gives an empty name.
            playing.append(names.value(match.captured(1)));
        }
    }
    return playing;
}
