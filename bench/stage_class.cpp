// A class of seven members (the teacher and six classmates) publishes 320x180 pictures at 10 frames
// per second through the room server (Janus behind the gateway) on loopback; an auditor's client
// receives and draws them, once with the engine alone drawing into plain tiles and once with the
// class's stage drawing all seven tiles (layout 5). Prints, side by side: frame delay (capture to
// drawn, read from a stamp in every picture; median and 90th percentile), the client's CPU share and
// its resident memory.
//
//   bench-stage [--seconds N]
// The room server, the seven publishers and the two clients run in processes of their own
// (--server, --publish, --client); the two clients run at the same time, each measuring its own CPU
// and memory.
#include "ResidentMemory.h"
#include "RtcBenchRoom.h"
#include "RtcFrameStamp.h"
#include "cloud/rtc/JanusRtcEngine.h"
#include "core/JKHomeCourseStudentListModel.h"
#include "core/JK_LiveModel.h"
#include "platform/UserDefaults.h"
#include "stage/JK_StageLayout.h"
#include "stage/JK_TRTCView.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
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
    return RtcBenchRoom::signatureOf(user);
}

QString memberId(int i) {
    return RtcBenchRoom::memberId(i);
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The engine alone: every remote member's picture into a plain tile.
struct PlainTiles : RtcEventListener {
    JanusRtcEngine* engine = nullptr;
    QList<QWidget*> tiles;
    int next = 0;
    void remoteUserEntered(const QString& user) override {
        if (next < tiles.size()) {
            engine->attachRemoteVideo(user, 1, tiles.at(next++));
        }
    }
};

int runClient(const QString& mode, const QUrl& server, int seconds) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("课堂"));
    window.resize(1280, 720);
    QList<qint64> delays;
    bool measuring = false;
    const auto record = [&](const QString&, int, const QImage& picture) {
        uint32_t stampMs = 0;
        uint32_t frameNo = 0;
        if (measuring && RtcFrameStamp::read(picture, &stampMs, &frameNo)) {
            delays.append(qint64(uint32_t(QDateTime::currentMSecsSinceEpoch()) - stampMs));
        }
    };

    std::unique_ptr<JanusRtcEngine> alone;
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
        alone = std::make_unique<JanusRtcEngine>();
        alone->setServer(server);
        QObject::connect(alone.get(), &JanusRtcEngine::remoteFrameShown, record);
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
        qputenv("DOLMESK_RTC_SERVER", server.toString().toUtf8());
        stage->setModel(model);
        auto* engine = dynamic_cast<JanusRtcEngine*>(RtcEngine::sharedInstance());
        QObject::connect(engine, &JanusRtcEngine::remoteFrameShown, record);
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
    QProcess serverProcess;
    QUrl url;
    qint64 janusPid = 0;
    if (!RtcBenchRoom::startServer(serverProcess, &url, &janusPid)) {
        return 1;
    }
    const QString server = url.toString();
    QProcess publishers;
    publishers.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    publishers.start(self, {QStringLiteral("--publish"), server});
    publishers.waitForStarted();

    // Both clients at the same time, so that whatever else the machine does weighs on both alike.
    QProcess engineClient;
    QProcess stageClient;
    for (QProcess* client : {&engineClient, &stageClient}) {
        client->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client->start(self, {QStringLiteral("--client"),
                             client == &engineClient ? QStringLiteral("engine") : QStringLiteral("stage"),
                             server, QString::number(seconds)});
    }
    const int timeout = (seconds + 20) * 1000;
    engineClient.waitForFinished(timeout);
    stageClient.waitForFinished(timeout);
    const QStringList engine = resultOf(engineClient);
    const QStringList stage = resultOf(stageClient);
    RtcBenchRoom::stop(publishers);
    RtcBenchRoom::stop(serverProcess);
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
    if (args.value(0) == QLatin1String("--server")) {
        QCoreApplication app(argc, argv);
        return RtcBenchRoom::serveRoom();
    }
    if (args.value(0) == QLatin1String("--publish")) {
        QGuiApplication app(argc, argv); // the pictures are painted
        qputenv("DOLMESK_RTC_LOOPBACK_ONLY", "1");
        RtcBenchRoom::Members members;
        members.count = kMembers;
        members.room = kRoom;
        members.size = kPictureSize;
        members.fps = kFps;
        members.bitrateKbps = 150;
        members.sound = false;
        return RtcBenchRoom::publish(QUrl(args.value(1)), members);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dolmesk"));
    qputenv("DOLMESK_RTC_LOOPBACK_ONLY", "1");
    if (args.value(0) == QLatin1String("--client")) {
        QTemporaryDir settings;
        qputenv("DOLMESK_SETTINGS_FILE", settings.filePath(QStringLiteral("settings.ini")).toUtf8());
        return runClient(args.value(1), QUrl(args.value(2)), qMax(1, args.value(3).toInt()));
    }
    const int seconds = args.value(0) == QLatin1String("--seconds") ? qMax(1, args.value(1).toInt()) : 10;
    return runBenchmark(seconds);
}
