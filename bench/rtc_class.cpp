// A class on loopback, over a clean or an impaired network: members publish 480x270 pictures at 15
// fps (and a voice-like sound) through Janus, and one student receives them all into tiles. Printed per
// member: the frame rate, the freezes (gaps over 500 ms between shown pictures: how many and seconds per
// minute; and by the rule of the browsers' WebRTC statistics, for a comparison with theirs), the delay from
// capture to tile (p50/p95, read from a stamp in every picture), the share of the sound's 20-ms frames
// concealed (lost and not rebuilt by in-band FEC), the key frames and retransmissions the student asked for
// per minute (the share of the repairs that came too late), what the member's camera sent and, with
// outages, how soon its picture and sound came back after each; then the time to each first picture,
// the CPU of the receiving client and of Janus, and the client's memory. With DOLMESK_RTC_TRACE set
// the engine logs the receiving side's figures every second (DOLMESK_BENCH_LOGS keeps the logs).
//
//   bench-rtc-class [--seconds N] [--settle N] [--publishers N]
//                   [--loss P] [--burst L] [--delay MS] [--jitter MS] [--reorder MS] [--rate KBPS]
//                   [--drop MS/EVERY_MS] [--up SETTINGS] [--down SETTINGS] [--seed S]
//   bench-rtc-class --table [--seconds N] [--seed S] [--publishers N]
//   bench-rtc-class --share-room [--publishers N] ...
// --loss, --burst, --delay, --jitter (wandering), --reorder (a jitter that reorders) and --drop (an
// outage of MS in every EVERY_MS) apply each way, --rate to what the server sends each client, the
// receiving student's link among them; --up and --down give the preload's own settings for one
// direction (see sandbox/janus/NetImpairSettings.h, which makes the network); --table runs the conditions of
// RtcNetworkCondition::table one after the other and ends with a summary of them. --share-room lends
// the room to a browser for the measured period (RtcBenchShare); --publishers 0 then measures a
// browser's publisher alone.
// The room server (Janus and its gateway) and the publishers run in child processes of this program
// (--server, --publish), so the CPU and memory measured are the receiving client's alone.
#include "ResidentMemory.h"
#include "RtcBenchRoom.h"
#include "RtcBenchShare.h"
#include "RtcClassRun.h"
#include "RtcNetworkCondition.h"

#include <QApplication>
#include <QThread>
#include <cstdio>

namespace {

struct Options {
    int seconds = 20;
    int settleSeconds = 5;
    int publishers = 7;
    bool table = false;
    RtcNetworkCondition condition;
};

bool readOptions(QStringList args, Options* options, QString* error) {
    if (!RtcNetworkCondition::fromArguments(&args, &options->condition, error)) {
        return false;
    }
    for (int i = 0; i < args.size(); ++i) {
        const QString name = args.at(i);
        if (name == QLatin1String("--table")) {
            options->table = true;
            continue;
        }
        bool ok = false;
        const int value = args.value(i + 1).toInt(&ok);
        int* target = name == QLatin1String("--seconds")      ? &options->seconds
                      : name == QLatin1String("--settle")     ? &options->settleSeconds
                      : name == QLatin1String("--publishers") ? &options->publishers
                                                              : nullptr;
        if (!target || !ok || value < (target == &options->seconds ? 1 : 0)) {
            *error = QStringLiteral("unknown option or bad value: %1 %2").arg(name, args.value(i + 1));
            return false;
        }
        *target = value;
        ++i;
    }
    return true;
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
        members.count = qMax(1, args.value(2).toInt());
        members.room = RtcClassRun::kRoom;
        members.size = RtcClassRun::kPictureSize;
        members.fps = RtcClassRun::kFps;
        members.report = true;
        return RtcBenchRoom::publish(QUrl(args.value(1)), members);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dolmesk"));
    qputenv("DOLMESK_RTC_LOOPBACK_ONLY", "1");
    RtcBenchShare share(&args);
    Options options;
    QString error;
    if (readOptions(args, &options, &error) && options.publishers == 0 && !share.enabled()) {
        error = QStringLiteral("--publishers 0 only with --share-room");
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "bench-rtc-class: %s\n", qPrintable(error));
        return 2;
    }
    const QList<RtcNetworkCondition> conditions =
        options.table ? RtcNetworkCondition::table(options.condition.seed) : QList{options.condition};
    QList<RtcClassRun::Result> results;
    for (const RtcNetworkCondition& condition : conditions) {
        RtcClassRun run(condition, options.publishers);
        run.shareRoom(&share);
        results.append(run.measure(options.settleSeconds, options.seconds));
        RtcClassRun::print(results.last(), QThread::idealThreadCount());
    }
    if (results.size() > 1) {
        RtcClassRun::printSummary(results);
    }
    return 0;
}
