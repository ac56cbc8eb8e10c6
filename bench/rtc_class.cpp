// A class of seven on loopback: seven publishers send 480x270 pictures at 15 fps (and sound) through
// Janus, and one student receives them all into seven tiles. Printed: the time to each first
// picture, the frame rate, the delay from capture to the tile (read from a stamp in every picture),
// the CPU of the receiving client and of Janus, and the client's resident memory.
//
//   bench-rtc-class [--seconds N] [--share-room]
// --share-room lends the room to a browser for the measured period (RtcBenchShare).
// The room server (Janus and its gateway) and the publishers run in child processes of this program
// (--server, --publish), so the CPU and memory measured are the receiving client's alone.
#include "ResidentMemory.h"
#include "RtcBenchRoom.h"
#include "RtcBenchShare.h"
#include "RtcFrameStamp.h"
#include "cloud/rtc/JanusRtcEngine.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kMembers = 7;
constexpr int kFps = 15;
constexpr QSize kPictureSize(480, 270);
constexpr qint32 kRoom = 777;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// utime + stime of a process in seconds.
double cpuSecondsOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = file.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

// Runs the event loop (blocking, not spinning) until the condition holds or ms have passed.
void runUntil(const std::function<bool()>& done, int ms) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    check.start(20);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done()) {
        loop.exec();
    }
}

struct Result {
    QList<qint64> firstFrameMs; // per member, from the publishers' start
    QList<double> fps;          // per member, in the measured period
    QList<int> latencies;
    int unstamped = 0;
    double clientCpu = 0; // % of one core
    double serverCpu = 0;
    double residentMb = 0;
    double seconds = 0;
};

// The receiving student: joins, shows every member in a tile, measures.
Result runClient(int seconds, RtcBenchShare& share) {
    Result result;
    QProcess server;
    QUrl url;
    qint64 serverPid = 0;
    if (!RtcBenchRoom::startServer(server, &url, &serverPid)) {
        return result;
    }
    share.readServer(server);

    QWidget window;
    window.setWindowTitle(QStringLiteral("class of seven"));
    auto* grid = new QGridLayout(&window);
    QList<QWidget*> tiles;
    for (int i = 0; i < kMembers; ++i) {
        auto* tile = new QWidget(&window);
        tile->setFixedSize(320, 180);
        grid->addWidget(tile, i / 4, i % 4);
        tiles.append(tile);
    }
    window.show();

    auto client = std::make_unique<JanusRtcEngine>();
    client->setServer(url);
    QHash<QString, int> index;
    QHash<QString, qint64> first;
    QHash<QString, int> frames;
    bool measuring = false;
    qint64 t0 = 0;
    auto onFrame = [&](const QString& user, int, const QImage& image) {
        if (!first.contains(user)) {
            first.insert(user, nowMs() - t0);
        }
        if (!measuring) {
            return;
        }
        ++frames[user];
        uint32_t stampMs = 0;
        uint32_t frameNo = 0;
        if (RtcFrameStamp::read(image, &stampMs, &frameNo)) {
            result.latencies.append(int(uint32_t(nowMs()) - stampMs));
        } else {
            ++result.unstamped;
        }
    };
    QObject::connect(client.get(), &JanusRtcEngine::remoteFrameShown, onFrame);
    struct Attacher : RtcEventListener {
        RtcEngine* engine = nullptr;
        QList<QWidget*>* tiles = nullptr;
        QHash<QString, int>* index = nullptr;
        bool entered = false;
        void roomEntered(int result) override { entered = result > 0; }
        void remoteUserEntered(const QString& user) override {
            if (!index->contains(user) && index->size() < tiles->size()) {
                index->insert(user, int(index->size()));
                engine->attachRemoteVideo(user, rtc::CameraStream, tiles->at(index->value(user)));
            }
        }
    } attacher;
    attacher.engine = client.get();
    attacher.tiles = &tiles;
    attacher.index = &index;
    client->setEventListener(&attacher);
    client->joinRoom(
        {1400, QStringLiteral("student"), kRoom, RtcBenchRoom::signatureOf(QStringLiteral("student"))}, 0);
    runUntil([&] { return attacher.entered; }, 20000);
    QProcess publishers;
    publishers.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    t0 = nowMs();
    publishers.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--publish"), url.toString()});
    runUntil([&] { return first.size() >= kMembers; }, 30000);
    share.open(kRoom);
    // Three seconds to settle, then the measured period.
    runUntil([] { return false; }, 3000);
    measuring = true;
    const qint64 firstMs = nowMs();
    const double clientStart = cpuSecondsOf(getpid());
    const double serverStart = cpuSecondsOf(serverPid);
    QElapsedTimer period;
    period.start();
    runUntil([] { return false; }, seconds * 1000);
    measuring = false;
    share.measured(firstMs, nowMs());
    result.seconds = period.elapsed() / 1000.0;
    result.clientCpu = 100.0 * (cpuSecondsOf(getpid()) - clientStart) / result.seconds;
    result.serverCpu = 100.0 * (cpuSecondsOf(serverPid) - serverStart) / result.seconds;
    result.residentMb = residentMb();
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        result.firstFrameMs.append(it.value());
        result.fps.append(frames.value(it.key()) / result.seconds);
    }
    client->leaveRoom();
    client.reset();
    RtcBenchRoom::stop(publishers);
    RtcBenchRoom::stop(server);
    return result;
}

int percentile(QList<int> values, double p) {
    if (values.isEmpty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values.at(qMin(values.size() - 1, qsizetype(p * double(values.size()))));
}

void print(const Result& result) {
    auto row = [&](const char* name, auto value) {
        std::printf("%-36s %s\n", name, qPrintable(value(result)));
    };
    row("members shown", [](const Result& r) { return QString::number(r.firstFrameMs.size()); });
    row("first picture, slowest (ms)", [](const Result& r) {
        return r.firstFrameMs.isEmpty()
                   ? QStringLiteral("-")
                   : QString::number(*std::max_element(r.firstFrameMs.begin(), r.firstFrameMs.end()));
    });
    row("frame rate, lowest / mean", [](const Result& r) {
        if (r.fps.isEmpty()) {
            return QStringLiteral("-");
        }
        double sum = 0;
        for (double f : r.fps) {
            sum += f;
        }
        return QStringLiteral("%1 / %2")
            .arg(*std::min_element(r.fps.begin(), r.fps.end()), 0, 'f', 1)
            .arg(sum / double(r.fps.size()), 0, 'f', 1);
    });
    row("delay p50 / p95 (ms), budget p95 50", [](const Result& r) {
        return QStringLiteral("%1 / %2").arg(percentile(r.latencies, 0.5)).arg(percentile(r.latencies, 0.95));
    });
    row("pictures without a stamp", [](const Result& r) { return QString::number(r.unstamped); });
    row("client CPU (% of a core), budget 60",
        [](const Result& r) { return QString::number(r.clientCpu, 'f', 1); });
    row("Janus CPU (% of a core)", [](const Result& r) { return QString::number(r.serverCpu, 'f', 1); });
    row("client memory (MB), budget 200",
        [](const Result& r) { return QString::number(r.residentMb, 'f', 0); });
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    if (args.value(0) == QLatin1String("--server")) {
        QApplication app(argc, argv); // the test support's pictures need a GUI application
        return RtcBenchRoom::serveRoom();
    }
    if (args.value(0) == QLatin1String("--publish")) {
        QGuiApplication app(argc, argv);
        RtcBenchRoom::Members members;
        members.count = kMembers;
        members.room = kRoom;
        members.size = kPictureSize;
        members.fps = kFps;
        return RtcBenchRoom::publish(QUrl(args.value(1)), members);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dolmesk"));
    qputenv("DOLMESK_RTC_LOOPBACK_ONLY", "1");
    RtcBenchShare share(&args);
    const int seconds = args.value(0) == QLatin1String("--seconds") ? qMax(1, args.value(1).toInt()) : 20;
    const Result result = runClient(seconds, share);
    std::printf("class of %d: %dx%d at %d fps each, measured %d s after all were shown (%d cores)\n",
                kMembers, kPictureSize.width(), kPictureSize.height(), kFps, seconds,
                QThread::idealThreadCount());
    print(result);
    return 0;
}
