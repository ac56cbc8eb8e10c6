// A class of seven members (the teacher and six classmates) publishes 320x180 pictures at 10 frames
// per second through the room relay on loopback; an auditor's client receives and draws them, once
// with the engine alone drawing into plain tiles and once with the class's stage drawing all seven
// tiles (layout 5). Prints, side by side: frame delay (capture to drawn; median and 90th percentile),
// the client's CPU share and its resident memory.
//
//   bench-stage [--seconds N]
// The relay, the seven publishers and the two clients run in processes of their own (--relay,
// --publish, --client); the two clients run at the same time, each measuring its own CPU and memory.
#include "ResidentMemory.h"
#include "cloud/rtc/LocalRtcEngine.h"
#include "cloud/rtc/RtcRoomConnection.h"
#include "core/JKHomeCourseStudentListModel.h"
#include "core/JK_LiveModel.h"
#include "platform/UserDefaults.h"
#include "sandbox/relay/RoomRelay.h"
#include "stage/JK_StageLayout.h"
#include "stage/JK_TRTCView.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kMembers = 7;
constexpr int kFps = 10;
constexpr QSize kPictureSize(320, 180);
constexpr qint32 kRoom = 778;

QString signatureOf(const QString& user) {
    return QStringLiteral("bench-") + user;
}

QString memberId(int i) {
    return QStringLiteral("member%1").arg(i);
}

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
    std::fflush(stdout);
    return QCoreApplication::exec();
}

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
        QObject::connect(member, &RtcRoomConnection::entered, member,
                         [member] { member->sendAvailability(true, true, false); });
        member->open(relay, {1400, memberId(i), kRoom, signatureOf(memberId(i))});
        members.append(member);
    }
    int tick = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (RtcRoomConnection* member : members) {
            member->sendFrame(1, kPictureSize, QDateTime::currentMSecsSinceEpoch(),
                              frames.at(tick % frames.size()));
        }
        ++tick;
    });
    timer.start(1000 / kFps);
    return QCoreApplication::exec();
}

// The engine alone: every remote member's picture into a plain tile.
struct PlainTiles : RtcEventListener {
    LocalRtcEngine* engine = nullptr;
    QList<QWidget*> tiles;
    int next = 0;
    void remoteUserEntered(const QString& user) override {
        if (next < tiles.size()) {
            engine->attachRemoteVideo(user, 1, tiles.at(next++));
        }
    }
};

int runClient(const QString& mode, const QUrl& relay, int seconds) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("课堂"));
    window.resize(1280, 720);
    QList<qint64> delays;
    bool measuring = false;
    const auto record = [&](const QString&, int, qint64 captureMs) {
        if (measuring) {
            delays.append(QDateTime::currentMSecsSinceEpoch() - captureMs);
        }
    };

    std::unique_ptr<LocalRtcEngine> alone;
    PlainTiles plain;
    if (mode == QLatin1String("engine")) {
        // Plain tiles where the stage's seven tiles are, so that both draw the same pictures at the
        // same sizes.
        JK_StageLayout::Input in;
        in.size = QSizeF(1280, 695);
        in.type = 5;
        const JK_StageLayout::Frames frames = JK_StageLayout::frames(in);
        for (int i = 0; i < kMembers; ++i) {
            auto* tile = new QWidget(&window);
            tile->setGeometry(frames.at(i)->translated(0, 25).toRect());
            plain.tiles.append(tile);
        }
        window.show();
        alone = std::make_unique<LocalRtcEngine>();
        alone->setRelay(relay);
        QObject::connect(alone.get(), &LocalRtcEngine::remoteFrameShown, record);
        plain.engine = alone.get();
        alone->setEventListener(&plain);
        // Configured as in a class: voice levels every 200 ms.
        alone->setVoiceLevelReportInterval(200);
        alone->joinRoom(
            {1400, QStringLiteral("viewer-engine"), kRoom, signatureOf(QStringLiteral("viewer-engine"))}, 0);
    } else {
        UserDefaults::setValue(QStringLiteral("ownerAccount"), memberId(0));
        auto* stage = new JK_TRTCView(QRect(0, 25, 1280, 695), 5, &window);
        JKHomeCourseStudentList roster;
        for (int i = 1; i < kMembers; ++i) {
            auto entry = std::make_shared<JKHomeCourseStudentListModel>();
            entry->setStudentID(memberId(i));
            entry->setName(QStringLiteral("同学%1").arg(i));
            roster.append(entry);
        }
        stage->setStudentListArray(roster);
        window.show();
        auto model = std::make_shared<JK_LiveModel>();
        model->setUserID(QStringLiteral("viewer-stage"));
        model->setUserSig(signatureOf(QStringLiteral("viewer-stage")));
        model->setSdkAppId(QStringLiteral("1400"));
        model->setRoomID(kRoom);
        model->setOwnerAccount(memberId(0));
        model->setTeacherName(QStringLiteral("老师"));
        model->setLayoutMode(5);
        model->setMainSpeakerId(memberId(0));
        model->setClassStudentType(2); // an auditor: all seven tiles show the class
        qputenv("DOLMESK_RTC_RELAY", relay.toString().toUtf8());
        stage->setModel(model);
        auto* engine = dynamic_cast<LocalRtcEngine*>(RtcEngine::sharedInstance());
        QObject::connect(engine, &LocalRtcEngine::remoteFrameShown, record);
    }

    QElapsedTimer wall;
    double cpuStart = 0;
    QTimer::singleShot(3000, [&] {
        measuring = true;
        cpuStart = cpuSeconds();
        wall.start();
    });
    QTimer::singleShot(3000 + seconds * 1000, [&] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    const double cpu = cpuSeconds() - cpuStart;
    const double elapsed = wall.elapsed() / 1000.0;
    const double rss = residentMb();
    if (delays.isEmpty()) {
        std::printf("RESULT none\n");
        return 1;
    }
    std::sort(delays.begin(), delays.end());
    std::printf("RESULT %lld %lld %.2f %.1f %.1f\n", static_cast<long long>(delays.at(delays.size() / 2)),
                static_cast<long long>(delays.at(delays.size() * 9 / 10)), 100.0 * cpu / elapsed, rss,
                delays.size() / elapsed);
    RtcEngine::destroySharedInstance();
    return 0;
}

// The last "RESULT" line of a finished client, split into its figures.
QStringList resultOf(QProcess& client) {
    for (const QByteArray& line : client.readAllStandardOutput().split('\n')) {
        if (line.startsWith("RESULT ")) {
            return QString::fromLatin1(line.mid(7)).split(QLatin1Char(' '));
        }
    }
    return {};
}

int runBenchmark(int seconds) {
    const QString self = QCoreApplication::applicationFilePath();
    QProcess relayProcess;
    relayProcess.start(self, {QStringLiteral("--relay")});
    if (!relayProcess.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the relay did not start\n");
        return 1;
    }
    const int port =
        QString::fromLatin1(relayProcess.readLine()).section(QLatin1Char(' '), 1).trimmed().toInt();
    const QString relay = QStringLiteral("ws://127.0.0.1:%1").arg(port);
    QProcess publishers;
    publishers.start(self, {QStringLiteral("--publish"), relay});
    publishers.waitForStarted();

    // Both clients at the same time, so that whatever else the machine does weighs on both alike.
    QProcess engineClient;
    QProcess stageClient;
    for (QProcess* client : {&engineClient, &stageClient}) {
        client->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client->start(self, {QStringLiteral("--client"),
                             client == &engineClient ? QStringLiteral("engine") : QStringLiteral("stage"),
                             relay, QString::number(seconds)});
    }
    const int timeout = (seconds + 20) * 1000;
    engineClient.waitForFinished(timeout);
    stageClient.waitForFinished(timeout);
    const QStringList engine = resultOf(engineClient);
    const QStringList stage = resultOf(stageClient);
    publishers.kill();
    publishers.waitForFinished();
    relayProcess.kill();
    relayProcess.waitForFinished();
    if (engine.size() < 5 || stage.size() < 5) {
        std::printf("a client drew no remote picture\n");
        return 1;
    }
    const int cores = QThread::idealThreadCount();
    std::printf("class: %d members publishing %dx%d at %d fps; each client measured %d s; %d cores\n",
                kMembers, kPictureSize.width(), kPictureSize.height(), kFps, seconds, cores);
    std::printf("%-34s %14s %14s\n", "", "engine alone", "with the stage");
    std::printf("%-34s %11s ms %11s ms\n", "median frame delay", qPrintable(engine.at(0)),
                qPrintable(stage.at(0)));
    std::printf("%-34s %11s ms %11s ms\n", "90th percentile frame delay", qPrintable(engine.at(1)),
                qPrintable(stage.at(1)));
    std::printf("%-34s %12s/s %12s/s\n", "pictures drawn", qPrintable(engine.at(4)), qPrintable(stage.at(4)));
    std::printf("%-34s %12s %% %12s %%\n", "client CPU (of one core)", qPrintable(engine.at(2)),
                qPrintable(stage.at(2)));
    std::printf("%-34s %11s MB %11s MB\n", "resident memory", qPrintable(engine.at(3)),
                qPrintable(stage.at(3)));
    const double engineCpu = engine.at(2).toDouble();
    const double stageCpu = stage.at(2).toDouble();
    std::printf(
        "the stage adds %.1f %% CPU over the engine alone (budget 25 %%); resident memory budget 200 MB\n",
        engineCpu > 0 ? 100.0 * (stageCpu - engineCpu) / engineCpu : 0.0);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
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
    if (args.value(0) == QLatin1String("--client")) {
        QTemporaryDir settings;
        qputenv("DOLMESK_SETTINGS_FILE", settings.filePath(QStringLiteral("settings.ini")).toUtf8());
        return runClient(args.value(1), QUrl(args.value(2)), qMax(1, args.value(3).toInt()));
    }
    const int seconds = args.value(0) == QLatin1String("--seconds") ? qMax(1, args.value(1).toInt()) : 10;
    return runBenchmark(seconds);
}
