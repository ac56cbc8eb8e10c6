/*
 * Runs one class under one network condition and prints what a student's client saw of it.
 * measure() starts the room server, enters the room with a real engine, starts the publishers as
 * another process, waits for pictures, lets things settle and then counts for a fixed period.
 * Frames arrive through the engine's signal, sound packets through a tap that shares a
 * mutex-guarded store with measure(), and the senders' figures as lines of text. Counters that run
 * from the start are read before and after the period and subtracted. print() and printSummary()
 * only format the results.
 */
#include "RtcClassRun.h"

#include "ResidentMemory.h"
#include "RtcBenchRoom.h"
#include "RtcBenchShare.h"
#include "RtcFrameStamp.h"
#include "RtcOpusPacket.h"
#include "cloud/rtc/JanusRtcEngine.h"
#include "cloud/rtc/receive/JanusSubscriber.h"
#include "cloud/rtc/receive/RtcRemoteAudio.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// utime + stime of a process in seconds.
double cpuSecondsOf(qint64 pid) {
    // The second field, the program's name in brackets, may itself hold spaces or brackets, so the
    // line is split only behind its last ')'. Counted from there, the state is field 0, utime
    // field 11 and stime field 12, both in clock ticks. A process that is gone gives 0.
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = file.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

double loadAverage() {
    // The first figure is the average over one minute; -1 means that it could not be read.
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// Runs the event loop (blocking, not spinning) until the condition holds or ms have passed.
void runUntil(const std::function<bool()>& done, int ms) {
    // The condition is looked at once before the loop starts, then every 20 ms, so it may be
    // noticed that much late. A caller can't tell from the return whether it held or the time ran
    // out. With a condition that is always false this is a pause during which signals, timers and
    // process output are still handled.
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

bool isSound(GstPad* input) {
    // A pad without caps yet counts as no sound; tapSound() then stores nothing for it and asks
    // again at the next packet. The media string belongs to the caps, so it is compared before
    // they are released.
    GstCaps* caps = gst_pad_get_current_caps(input);
    if (!caps) {
        return false;
    }
    const gchar* media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
    const bool sound = media && g_str_equal(media, "audio");
    gst_caps_unref(caps);
    return sound;
}

// Whether the decoder of the branch behind the pad rebuilds lost frames from in-band FEC.
bool decoderUsesFec(GstPad* input) {
    GstElement* branch = gst_pad_get_parent_element(input);
    if (!branch || !GST_IS_BIN(branch)) {
        if (branch) {
            gst_object_unref(branch);
        }
        return false;
    }
    // Stays FALSE when the branch holds no opusdec. Only the bin's direct children are looked at.
    gboolean fec = FALSE;
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(branch));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), "opusdec")) {
            g_object_get(element, "use-inband-fec", &fec, nullptr);
        }
        // Drops the reference the iterator put into the value for this element; the same value is
        // then filled again by the next step.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    gst_object_unref(branch);
    return fec;
}

} // namespace

RtcClassRun::RtcClassRun(const RtcNetworkCondition& condition, int publishers)
    : m_condition(condition), m_publishers(publishers) {
}

RtcClassRun::~RtcClassRun() = default;

// Takes the lock the tap takes, so a packet is handled wholly before or wholly after the switch of
// the flag.
void RtcClassRun::Sound::setMeasuring(bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    measuring = on;
    for (auto& [mid, figures] : byMid) {
        figures->setMeasuring(on);
    }
}

void RtcClassRun::tapSound(JanusSubscriber* subscriber) {
    // The tap gets every packet of the subscriber, and each path returns true, also those that
    // count nothing. It captures m_sound and not this object, and the mutex covers the map and the
    // arrival lists, which measure() reads too.
    subscriber->setPacketTap([sound = m_sound](const QString& mid, GstPad* input, GstBuffer* rtp) {
        RtcSoundFigures* figures = nullptr;
        {
            std::lock_guard<std::mutex> lock(sound->mutex);
            auto it = sound->byMid.find(mid);
            if (it == sound->byMid.end()) {
                if (!isSound(input)) {
                    return true;
                }
                it = sound->byMid.emplace(mid, std::make_unique<RtcSoundFigures>()).first;
            }
            // The pointer is used after the lock is released. That works because the map owns each
            // RtcSoundFigures through a unique_ptr and no entry is erased, so later insertions
            // don't move the object.
            figures = it->second.get();
            if (sound->measuring) {
                sound->arrivals[mid].append(nowMs());
            }
        }
        // Asked anew for each packet, since whether redundancy helps depends on what the decoder
        // is set to at that moment.
        const bool usesFec = decoderUsesFec(input);
        GstMapInfo map;
        if (!gst_buffer_map(rtp, &map, GST_MAP_READ)) {
            return true;
        }
        size_t size = 0;
        const uint8_t* payload = RtcOpusPacket::payloadOf(map.data, map.size, &size);
        if (payload) {
            // The RTP sequence number is in bytes 2 and 3 of the header, high byte first: 0x12 and
            // 0x34 give 0x1234, that is 4660. It is read only once payloadOf() has found a
            // payload.
            const uint16_t sequence = uint16_t((map.data[2] << 8) | map.data[3]);
            figures->packet(sequence, RtcOpusPacket::carriesRedundancy(payload, size), usesFec);
        }
        gst_buffer_unmap(rtp, &map);
        return true;
    });
}

// Returns running totals by feed, not rates; measure() calls it on both sides of the period and
// uses the differences. Figures are added up because several streams can belong to one feed.
QHash<QString, RtcClassRun::Counters> RtcClassRun::requestCounts(JanusSubscriber* subscriber) {
    QHash<QString, Counters> counts;
    bool done = false;
    // The answer may come later through the callback, so the event loop is run until done is set,
    // for 5 seconds at most.
    subscriber->collectStats([&](const QList<QVariantMap>& stats) {
        for (const QVariantMap& s : stats) {
            if (s.value(QStringLiteral("stat")).toString() != QLatin1String("inbound-rtp")) {
                continue;
            }
            const QString feed = subscriber->feedOfSsrc(s.value(QStringLiteral("ssrc")).toLongLong());
            Counters& c = counts[feed];
            // Both PLI and FIR ask the sender for a key frame, so their sum is the number of
            // requests.
            c.keyFrames += s.value(QStringLiteral("pli-count")).toLongLong() +
                           s.value(QStringLiteral("fir-count")).toLongLong();
            c.nacks += s.value(QStringLiteral("nack-count")).toLongLong();
        }
        done = true;
    });
    runUntil([&] { return done; }, 5000);
    // From the video buffers themselves: webrtcbin's statistics give every stream the figures of the
    // buffer it made last.
    for (const QVariantMap& b : subscriber->jitterStatistics()) {
        if (b.value(QStringLiteral("video")).toBool()) {
            Counters& c = counts[subscriber->feedOfSsrc(b.value(QStringLiteral("ssrc")).toLongLong())];
            c.lost += b.value(QStringLiteral("num-lost")).toLongLong();
            c.late += b.value(QStringLiteral("num-late")).toLongLong();
            c.repaired += b.value(QStringLiteral("rtx-success-count")).toLongLong();
        }
    }
    return counts;
}

// Takes lines of the form "SENT <member> <ms> <bytes so far> <target kbps>" and passes over all
// others. Only whole lines are read; the rest stays in the process's buffer for the next call.
void RtcClassRun::readSent(QProcess& publishers, bool measuring) {
    while (publishers.canReadLine()) {
        const QList<QByteArray> words = publishers.readLine().trimmed().split(' ');
        if (words.value(0) != "SENT" || words.size() < 5) {
            continue;
        }
        Sent& sent = m_sent[words.at(1).toInt()];
        sent.lastMs = words.at(2).toLongLong();
        sent.lastBytes = words.at(3).toLongLong();
        sent.targetKbps = words.at(4).toInt();
        // Until the period begins, the start moves along with the newest line, so the last line
        // before it becomes the baseline. A member first heard of during the period starts from
        // its own first line. Example: 50000 bytes at 1000 ms before the period and 80000 bytes at
        // 2000 ms within it are 30000 bytes in 1000 ms, or 240 kbit/s.
        if (!measuring || sent.startMs < 0) {
            sent.startMs = sent.lastMs;
            sent.startBytes = sent.lastBytes;
        }
    }
}

// Predicts the outages from the clock alone, so it must be called right when the period begins.
// Returns pairs of start and end in wall-clock ms, and none when the condition has no regular
// drops.
QList<QPair<qint64, qint64>> RtcClassRun::outagesWithin(qint64 periodMs) const {
    QList<QPair<qint64, qint64>> outages;
    const qint64 every = m_condition.dropEveryMs();
    if (every <= 0) {
        return outages;
    }
    // The preload drops on the monotonic clock; the figures go by the wall clock.
    const qint64 monotonicNow = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
    const qint64 toWall = nowMs() - monotonicNow;
    // Outages start at the multiples of the interval. One already under way is left out, as is one
    // that would end after the period. With an interval of 10000, a drop of 500, the clock at
    // 123456 and a period of 30000, the starts are 130000, 140000 and 150000; the last ends at
    // 150500, before 153456.
    for (qint64 start = (monotonicNow / every + 1) * every;
         start + m_condition.dropMs() <= monotonicNow + periodMs; start += every) {
        outages.append({start + toWall, start + m_condition.dropMs() + toWall});
    }
    return outages;
}

RtcClassRun::Result RtcClassRun::measure(int settleSeconds, int seconds) {
    Result result;
    result.condition = m_condition;
    result.publishers = m_publishers;
    // Has to come before the children are started: a process gets its environment at its start.
    m_condition.applyToEnvironment();
    QProcess server;
    QUrl url;
    qint64 serverPid = 0;
    if (!RtcBenchRoom::startServer(server, &url, &serverPid)) {
        result.failure = QStringLiteral("the room server did not start");
        return result;
    }
    const bool sharing = m_share && m_share->enabled();
    if (sharing) {
        // The child's line about Janus follows the one startServer() has read, so this can't come
        // earlier.
        m_share->readServer(server);
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("class"));
    auto* grid = new QGridLayout(&window);
    QList<QWidget*> tiles;
    // Four tiles to a row, so tile 5 is in row 1, column 1. A shared room gets extra tiles for its
    // guests, as a user without a tile is not attached below.
    for (int i = 0; i < m_publishers + (sharing ? RtcBenchShare::kGuests : 0); ++i) {
        auto* tile = new QWidget(&window);
        tile->setFixedSize(320, 180);
        grid->addWidget(tile, i / 4, i % 4);
        tiles.append(tile);
    }
    window.show();

    auto client = std::make_unique<JanusRtcEngine>();
    client->setServer(url);
    QHash<QString, int> index;
    qint64 t0 = 0;
    // The first frame of a user creates its entry in result.members. A member that never showed a
    // picture therefore has no row in the tables. t0 is captured by reference because it is set
    // only when the publishers are started.
    auto onFrame = [&](const QString& user, int, const QImage& image) {
        Member& member = result.members[user];
        if (member.firstPictureMs < 0) {
            member.firstPictureMs = nowMs() - t0;
        }
        uint32_t stampMs = 0;
        uint32_t frameNo = 0;
        const bool stamped = RtcFrameStamp::read(image, &stampMs, &frameNo);
        // The stamp holds only the low 32 bits of the clock. Unsigned subtraction stays right when
        // they wrap: 5 minus 4294967290 is 11 ms. A frame without a readable stamp gets -1; it
        // still counts as a picture but says nothing about outages.
        const int delay = stamped ? int(uint32_t(nowMs()) - stampMs) : -1;
        member.picture.picture(nowMs(), delay);
        if (delay >= 0) {
            member.outages.picture(nowMs(), nowMs() - delay);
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
            // The size of the index before the insertion is the number of the next free tile. A
            // user already in it is not attached twice, and once the tiles are used up further
            // users get none.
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
    // The engine reports entering through the listener, so the loop has to run here. The
    // subscriber is fetched only afterwards and may still be null.
    runUntil([&] { return attacher.entered; }, 20000);
    JanusSubscriber* subscriber = client->subscriber();
    if (!attacher.entered || !subscriber) {
        result.failure = QStringLiteral("the student did not enter the room");
        RtcBenchRoom::stop(server);
        return result;
    }
    // Set before the publishers start, so that their sound goes through the tap from its
    // beginning.
    tapSound(subscriber);
    QProcess publishers;
    // The child's errors go straight to this program's; its standard output is kept apart for
    // readSent().
    publishers.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    t0 = nowMs();
    if (m_publishers > 0) {
        publishers.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--publish"), url.toString(), QString::number(m_publishers)});
    }
    QObject::connect(&publishers, &QProcess::readyReadStandardOutput, [&] { readSent(publishers, false); });
    auto allShown = [&] {
        int shown = 0;
        for (const Member& m : std::as_const(result.members)) {
            shown += m.firstPictureMs >= 0 ? 1 : 0;
        }
        // With no publishers this holds at once. When the minute runs out, measuring goes on with
        // those who have been shown.
        return shown >= m_publishers;
    };
    runUntil(allShown, 60000);
    if (sharing) {
        m_share->open(kRoom);
        // Whoever the browser brought in is shown too before the settling time.
        runUntil(
            [&] {
                // The index holds everyone who was given a tile, guests included. value() is used
                // since operator[] would create entries for users without a picture.
                return std::all_of(index.keyBegin(), index.keyEnd(), [&](const QString& user) {
                    return result.members.value(user).firstPictureMs >= 0;
                });
            },
            60000);
    }
    runUntil([] { return false; }, settleSeconds * 1000);

    // The measured period.
    const QHash<QString, Counters> before = requestCounts(subscriber);
    // Takes the lines still waiting, so that the baseline is as fresh as possible, before the
    // handler is exchanged for one that leaves the start alone. The old one must be disconnected,
    // or it would go on moving the start during the period.
    readSent(publishers, false);
    QObject::disconnect(&publishers, &QProcess::readyReadStandardOutput, nullptr, nullptr);
    QObject::connect(&publishers, &QProcess::readyReadStandardOutput, [&] { readSent(publishers, true); });
    const qint64 firstMs = nowMs();
    // Taken next to firstMs, before anything that takes time, so that the outages and the figures
    // cover the same stretch.
    const QList<QPair<qint64, qint64>> outages = outagesWithin(seconds * 1000);
    for (Member& m : result.members) {
        m.picture.start(nowMs());
        m.outages.setOutages(outages);
    }
    m_sound->setMeasuring(true);
    const double loadStart = loadAverage();
    const double clientStart = cpuSecondsOf(getpid());
    const double serverStart = cpuSecondsOf(serverPid);
    QElapsedTimer period;
    period.start();
    QTimer lipSync;
    QObject::connect(&lipSync, &QTimer::timeout, [&] {
        for (auto it = result.members.begin(); it != result.members.end(); ++it) {
            // Sampled every 100 ms, and only while the member's voice plays. The value is how much
            // longer the picture is held than the sound: 180 ms against 120 ms gives 60, lips
            // after the voice; a negative value means lips first.
            if (client->remoteAudio()->isPlaying(it.key())) {
                it->lipsAfterVoiceMs.append(client->cameraHoldMs(it.key()) -
                                            client->remoteAudio()->heldMs(it.key()));
            }
        }
    });
    lipSync.start(100);
    runUntil([] { return false; }, seconds * 1000);
    lipSync.stop();
    // The time that really passed, not the seconds asked for, is what the rates below are divided
    // by.
    result.seconds = period.elapsed() / 1000.0;
    for (Member& m : result.members) {
        m.picture.stop(nowMs());
    }
    if (sharing) {
        m_share->measured(firstMs, nowMs());
    }
    m_sound->setMeasuring(false);
    {
        // Packets still arrive, so the tap may be running at this moment. Sound is matched to a
        // member through its feed; that of a feed without a picture is dropped.
        std::lock_guard<std::mutex> lock(m_sound->mutex);
        for (auto& [mid, sound] : m_sound->byMid) {
            const QString feed = subscriber->feedOfMid(mid);
            if (result.members.contains(feed)) {
                result.members[feed].soundConcealed = sound->concealedPercent();
                result.members[feed].soundLost = sound->lostPercent();
                for (const qint64 arrived : m_sound->arrivals[mid]) {
                    result.members[feed].outages.sound(arrived);
                }
            }
        }
    }
    // Percent of one core: 15 CPU seconds within 60 seconds are 25 %, and several busy threads can
    // exceed 100 %. The server's figure is for the Janus process alone, as serverPid is the one
    // startServer() reported.
    result.clientCpu = 100.0 * (cpuSecondsOf(getpid()) - clientStart) / result.seconds;
    result.serverCpu = 100.0 * (cpuSecondsOf(serverPid) - serverStart) / result.seconds;
    result.load = (loadStart + loadAverage()) / 2;
    result.residentMb = residentMb();
    const QHash<QString, Counters> after = requestCounts(subscriber);
    // Run once more before the rates are worked out, so the lines still in the buffer extend the
    // period's end.
    readSent(publishers, true);
    for (auto it = result.members.begin(); it != result.members.end(); ++it) {
        const double minutes = result.seconds / 60.0;
        // Differences are scaled to one minute and rounded: from 12 to 18 requests within 90
        // seconds is 6 / 1.5 = 4. A feed missing from a table counts as 0 there.
        it->picture.keyFrameRequests =
            qRound((after[it.key()].keyFrames - before[it.key()].keyFrames) / minutes);
        it->picture.nacks = qRound((after[it.key()].nacks - before[it.key()].nacks) / minutes);
        it->picture.lost = qRound((after[it.key()].lost - before[it.key()].lost) / minutes);
        it->picture.late = qRound((after[it.key()].late - before[it.key()].late) / minutes);
        it->picture.repaired = qRound((after[it.key()].repaired - before[it.key()].repaired) / minutes);
        // Cuts the digit off "member0" to get the prefix, so "member12" leads to the figures of
        // sender 12. An id without the prefix looks up -1 instead of a member's number.
        const QString prefix = RtcBenchRoom::memberId(0).chopped(1);
        const Sent sent =
            m_sent.value(it.key().startsWith(prefix) ? it.key().mid(prefix.size()).toInt() : -1);
        // Needs two lines with different times, which also keeps the division from being by zero.
        // Bytes times 8 over milliseconds is kbit/s.
        if (sent.lastMs > sent.startMs && sent.startMs >= 0) {
            it->picture.sentKbps =
                double(sent.lastBytes - sent.startBytes) * 8.0 / double(sent.lastMs - sent.startMs);
            it->picture.targetKbps = sent.targetKbps;
        }
    }
    client->leaveRoom();
    // The engine goes while the window, its tiles and the variables its callbacks refer to still
    // exist. The publishers are stopped next and the server they depend on last.
    client.reset();
    RtcBenchRoom::stop(publishers);
    RtcBenchRoom::stop(server);
    return result;
}

namespace {

// Negative values stand for "not known" in these figures and are shown as a dash.
QString figure(double value, int decimals = 1) {
    return value < 0 ? QStringLiteral("-") : QString::number(value, 'f', decimals);
}

// The median of the values that are there (-1: none is).
int median(QList<int> values) {
    // The list is a copy, so sorting it leaves the caller's order alone. For an even count the
    // upper of the two middle values is taken: 10, 20, 30, 40 gives 30.
    values.removeIf([](int v) { return v < 0; });
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

// The highest or the lowest of a figure over the members, whichever is the bad end. Negative
// values are passed over: of 14.8, 9.2 and -1 the lowest is 9.2. Without a single usable value the
// result is -1.
template <typename F> double worst(const RtcClassRun::Result& r, F value, bool highest) {
    double w = -1;
    for (const RtcClassRun::Member& m : r.members) {
        const double v = value(m);
        if (v >= 0 && (w < 0 || (highest ? v > w : v < w))) {
            w = v;
        }
    }
    return w;
}

} // namespace

void RtcClassRun::print(const Result& r, int cores) {
    std::printf(
        "\nnetwork: %s (seed %d); %d members %dx%d at %d fps; measured %.0f s; load %.1f on %d cores\n",
        qPrintable(r.condition.name()), r.condition.seed, r.publishers, kPictureSize.width(),
        kPictureSize.height(), kFps, r.seconds, r.load, cores);
    // A failed run has its heading printed, so that the reason can be assigned to a network, but
    // no table.
    if (!r.failure.isEmpty()) {
        std::printf("FAILED: %s\n", qPrintable(r.failure));
        return;
    }
    std::printf("%-9s %5s %7s %9s %14s %13s %8s %8s %12s\n", "member", "fps", "freezes", "frozen/min",
                "delay p50/p95", "sound conceal", "(lost)", "key/min", "sent (target)");
    for (auto it = r.members.cbegin(); it != r.members.cend(); ++it) {
        const RtcStreamFigures& p = it->picture;
        std::printf("%-9s %5.1f %7d %8.1fs %6d / %5d %12s%% %7s%% %8lld %6s (%d)   NACK/min %lld; video "
                    "packets/min: lost %lld, late %lld, repaired %lld (%s %% of the repairs late); by the "
                    "statistics' "
                    "rule: %d freezes, %.1f s/min\n",
                    qPrintable(it.key()), p.fps(), p.freezes(), p.frozenSecondsPerMinute(),
                    p.delayPercentile(0.5), p.delayPercentile(0.95),
                    qPrintable(figure(it->soundConcealed, 2)), qPrintable(figure(it->soundLost, 2)),
                    static_cast<long long>(p.keyFrameRequests), qPrintable(figure(p.sentKbps, 0)),
                    p.targetKbps, static_cast<long long>(p.nacks), static_cast<long long>(p.lost),
                    static_cast<long long>(p.late), static_cast<long long>(p.repaired),
                    qPrintable(p.late + p.repaired > 0
                                   ? QString::number(100.0 * p.late / (p.late + p.repaired), 'f', 0)
                                   : QStringLiteral("-")),
                    p.statsFreezes(), p.statsFrozenSecondsPerMinute());
        // One entry per outage, in ms; a dash stands for a negative one, which median() leaves out
        // as well.
        const QList<int> pictureBack = it->outages.pictureBackMs();
        if (!pictureBack.isEmpty()) {
            const auto list = [](const QList<int>& values) {
                QStringList texts;
                for (const int v : values) {
                    texts.append(v < 0 ? QStringLiteral("-") : QString::number(v));
                }
                return texts.join(QLatin1Char(' '));
            };
            std::printf(
                "%-9s back after each outage (ms from the link's return): picture %s (median %d); sound %s "
                "(median %d)\n",
                "", qPrintable(list(pictureBack)), median(pictureBack),
                qPrintable(list(it->outages.soundBackMs())), median(it->outages.soundBackMs()));
        }
        QList<int> lips = it->lipsAfterVoiceMs;
        std::sort(lips.begin(), lips.end());
        if (!lips.isEmpty()) {
            // The samples are sorted, so the percentiles are read by index: of 600 samples the p95
            // is number 570 counted from 0. The index stays within the list even for a single
            // sample.
            std::printf("%-9s lips after the voice (beyond an even stream's), p50/p95/max: %d / %d / %d ms\n",
                        "", lips.at(lips.size() / 2), lips.at(lips.size() * 95 / 100), lips.last());
        }
    }
    const double slowest = worst(
        r, [](const Member& m) { return double(m.firstPictureMs); }, true);
    std::printf("first picture, slowest (ms): %.0f; client CPU %.1f %% of a core; Janus CPU %.1f %%; client "
                "memory %.0f MB\n",
                slowest, r.clientCpu, r.serverCpu, r.residentMb);
    std::fflush(stdout);
}

// One row per run, to compare networks. Each "low" or "max" column picks its own worst member, so
// the figures in a row can come from different ones.
void RtcClassRun::printSummary(const QList<Result>& results) {
    std::printf("\n%-34s %9s %9s %11s %8s %9s %8s %8s %9s %6s\n", "network", "fps low", "fps mean",
                "frozen max", "p95 max", "conceal", "key max", "kbps", "CPU", "load");
    for (const Result& r : results) {
        double mean = 0;
        double sent = 0;
        for (const Member& m : r.members) {
            mean += m.picture.fps() / double(qMax<qsizetype>(1, r.members.size()));
            // A member whose rate is not known adds 0 but still counts in the divisor, so it
            // lowers the mean. For a run without members both means stay 0, while the worst fps is
            // a dash.
            sent += qMax(0.0, m.picture.sentKbps) / double(qMax<qsizetype>(1, r.members.size()));
        }
        std::printf("%-34s %9s %9.1f %10ss %8.0f %8s%% %8.0f %8.0f %8.1f%% %6.1f\n",
                    qPrintable(r.condition.name()),
                    qPrintable(figure(worst(
                        r, [](const Member& m) { return m.picture.fps(); }, false))),
                    mean,
                    qPrintable(figure(worst(
                        r, [](const Member& m) { return m.picture.frozenSecondsPerMinute(); }, true))),
                    worst(
                        r, [](const Member& m) { return double(m.picture.delayPercentile(0.95)); }, true),
                    qPrintable(figure(worst(
                                          r, [](const Member& m) { return m.soundConcealed; }, true),
                                      2)),
                    worst(
                        r, [](const Member& m) { return double(m.picture.keyFrameRequests); }, true),
                    sent, r.clientCpu, r.load);
    }
    std::fflush(stdout);
}
