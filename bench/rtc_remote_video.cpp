// Seven remote members publish 320x180 pictures at 10 frames per second through the room relay on
// loopback; one client receives and draws them. Prints the median frame delay (capture to drawn)
// and the receiving client's CPU share.
//
//   bench-rtc-remote-video [--seconds N]
// The relay and the seven publishers run in child processes of this program (--relay, --publish),
// so that the CPU measured is the receiving client's alone.
#include "cloud/rtc/LocalRtcEngine.h"
#include "cloud/rtc/RtcRelayProtocol.h"
#include "cloud/rtc/RtcRoomConnection.h"
#include "sandbox/relay/RoomRelay.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPainter>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kMembers = 7;
constexpr int kFps = 10;
constexpr QSize kPictureSize(320, 180);
constexpr qint32 kRoom = 777;

// The relay's check, the publishers and the viewer all derive signatures here, so the processes
// agree without exchanging anything but the relay's address.
QString signatureOf(const QString& user) {
    return QStringLiteral("bench-") + user;
}

// User plus system time of this process with all its threads, in seconds. RUSAGE_SELF leaves child
// processes out, so the difference of two readings is the client's own work.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int runRelay() {
    RoomRelay relay([](const QString& user, const QString& sig) { return sig == signatureOf(user); });
    relay.setLogger([](const QString&) {});
    if (!relay.listen()) {
        return 1;
    }
    std::printf("RELAY %d\n", relay.port());
    // Standard output to a pipe is buffered in blocks and the event loop below keeps running, so
    // without the flush the port would stay in the buffer and the parent would give up after its
    // five seconds.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Encodes the ten JPEG pictures once, before sending begins, so that no tick spends time on
// encoding. Hue moves by 36 degrees and the white bar by 28 pixels per picture: the last has hue
// 324 and its bar from x = 252 to 292, still inside the width of 320.
QList<QByteArray> pictures() {
    QList<QByteArray> list;
    for (int i = 0; i < 10; ++i) {
        QImage image(kPictureSize, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 36, 120, 220));
        QPainter painter(&image);
        painter.fillRect(QRect(i * 28, 40, 40, 100), Qt::white);
        painter.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 60);
        list.append(jpeg);
    }
    return list;
}

int runPublishers(const QUrl& relay) {
    const QList<QByteArray> frames = pictures();
    QList<RtcRoomConnection*> members;
    for (int i = 0; i < kMembers; ++i) {
        auto* member = new RtcRoomConnection(qApp);
        const QString user = QStringLiteral("member%1").arg(i);
        // Connected before open(), so that the entry cannot be missed; availability is announced
        // only once the member is in the room.
        QObject::connect(member, &RtcRoomConnection::entered, member,
                         [member] { member->sendAvailability(true, true, false); });
        member->open(relay, {1400, user, kRoom, signatureOf(user)});
        members.append(member);
    }
    int tick = 0;
    QTimer timer;
    // Qt's default coarse timer may be off by 5 percent, which would be 5 ms in each interval of
    // 100 ms.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (RtcRoomConnection* member : members) {
            // The capture time is taken anew for each member just before its send. It is
            // wall-clock time because the viewer, another process on the same machine, subtracts
            // it from its own clock.
            member->sendFrame(1, kPictureSize, QDateTime::currentMSecsSinceEpoch(),
                              frames.at(tick % frames.size()));
        }
        ++tick;
    });
    timer.start(1000 / kFps);
    return QCoreApplication::exec();
}

int runClient(int seconds) {
    const QString self = QCoreApplication::applicationFilePath();
    QProcess relayProcess;
    relayProcess.start(self, {QStringLiteral("--relay")});
    if (!relayProcess.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the relay did not start\n");
        return 1;
    }
    // The text after the first space is the port: "RELAY 40123" gives 40123, with trimmed()
    // removing the line end.
    const int port =
        QString::fromLatin1(relayProcess.readLine()).section(QLatin1Char(' '), 1).trimmed().toInt();
    const QUrl relay(QStringLiteral("ws://127.0.0.1:%1").arg(port));

    QWidget window;
    window.setWindowTitle(QStringLiteral("remote pictures"));
    auto* grid = new QGridLayout(&window);
    QList<QWidget*> tiles;
    for (int i = 0; i < kMembers; ++i) {
        auto* tile = new QWidget(&window);
        tile->setFixedSize(kPictureSize);
        grid->addWidget(tile, i / 4, i % 4);
        tiles.append(tile);
    }
    window.show();

    LocalRtcEngine engine;
    engine.setRelay(relay);
    QList<qint64> delays;
    bool measuring = false;
    QObject::connect(&engine, &LocalRtcEngine::remoteFrameShown, [&](const QString&, int, qint64 captureMs) {
        if (measuring) {
            delays.append(QDateTime::currentMSecsSinceEpoch() - captureMs);
        }
    });
    // Hands out tiles in the order members enter. The index only moves forward, so a tile is not
    // given twice, and whoever enters after the seventh gets none.
    struct Attacher : RtcEventListener {
        LocalRtcEngine* engine = nullptr;
        QList<QWidget*>* tiles = nullptr;
        int next = 0;
        void remoteUserEntered(const QString& user) override {
            if (next < tiles->size()) {
                engine->attachRemoteVideo(user, 1, tiles->at(next++));
            }
        }
    } attacher;
    attacher.engine = &engine;
    attacher.tiles = &tiles;
    // Set before joining, so that members' entries reach the attacher from the first one on. The
    // publishers are started only after the join is requested.
    engine.setEventListener(&attacher);
    engine.joinRoom({1400, QStringLiteral("viewer"), kRoom, signatureOf(QStringLiteral("viewer"))}, 0);

    QProcess publishers;
    publishers.start(self, {QStringLiteral("--publish"), relay.toString()});
    publishers.waitForStarted();

    // Two seconds to settle, then the measured period.
    QElapsedTimer wall;
    double cpuStart = 0;
    // Both timers count from the same moment, so the measured period lasts about the seconds asked
    // for. CPU and wall time start together with the collecting of delays, which keeps start-up
    // and joining out of all three.
    QTimer::singleShot(2000, [&] {
        measuring = true;
        cpuStart = cpuSeconds();
        wall.start();
    });
    QTimer::singleShot(2000 + seconds * 1000, [&] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    // Read straight after the loop ends, before the children are stopped, so that waiting for them
    // counts in neither figure.
    const double cpu = cpuSeconds() - cpuStart;
    const double elapsed = wall.elapsed() / 1000.0;

    publishers.kill();
    publishers.waitForFinished();
    relayProcess.kill();
    relayProcess.waitForFinished();

    if (delays.isEmpty()) {
        std::printf("no remote picture was drawn\n");
        return 1;
    }
    std::sort(delays.begin(), delays.end());
    // Indexes into the sorted list: 700 delays give positions 350 and 630. The list is not empty
    // here, so both stay below its size.
    const qint64 median = delays.at(delays.size() / 2);
    const qint64 p90 = delays.at(delays.size() * 9 / 10);
    const int cores = QThread::idealThreadCount();
    std::printf("remote members: %d, %dx%d at %d fps, measured %.1f s\n", kMembers, kPictureSize.width(),
                kPictureSize.height(), kFps, elapsed);
    // The number sent is worked out from the nominal rate, not counted: 7 members at 10 fps over
    // 10.0 s make 700.
    std::printf("pictures drawn: %lld of %d sent (%.1f per second)\n", static_cast<long long>(delays.size()),
                int(kMembers * kFps * elapsed), delays.size() / elapsed);
    std::printf("median frame delay: %lld ms (90th percentile %lld ms)\n", static_cast<long long>(median),
                static_cast<long long>(p90));
    // Several busy threads can take the first share above 100 percent. For example, 2.5 s of CPU
    // in 10 s is 25 percent of one core, or 3.1 percent of 8 cores.
    std::printf("client CPU: %.1f%% of one core (%.1f%% of %d cores)\n", 100.0 * cpu / elapsed,
                100.0 * cpu / elapsed / cores, cores);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i) {
            list.append(QString::fromLocal8Bit(argv[i]));
        }
        return list;
    }();
    if (args.value(0) == QLatin1String("--relay")) {
        QCoreApplication app(argc, argv);
        return runRelay();
    }
    if (args.value(0) == QLatin1String("--publish")) {
        QCoreApplication app(argc, argv);
        return runPublishers(QUrl(args.value(1)));
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dolmesk"));
    // Text that is no number converts to 0 and is raised to 1 second.
    const int seconds = args.value(0) == QLatin1String("--seconds") ? qMax(1, args.value(1).toInt()) : 10;
    return runClient(seconds);
}
