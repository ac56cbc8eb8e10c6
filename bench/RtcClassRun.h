#pragma once

#include "RtcNetworkCondition.h"
#include "RtcOutageFigures.h"
#include "RtcSoundFigures.h"
#include "RtcStreamFigures.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <map>
#include <memory>
#include <mutex>

class QProcess;
class RtcBenchShare;
class JanusSubscriber;

// One measured class of the media benchmark over one network: a room server with that network, the
// members publishing (a child process), the receiving student (this process, the engine with a tile
// per member), a settling time once every member is shown, then the measured period.
class RtcClassRun {
public:
    static constexpr int kFps = 15;
    static constexpr QSize kPictureSize{480, 270};
    static constexpr int kRoom = 777;

    struct Member {
        RtcStreamFigures picture;
        double soundConcealed = -1; // percent of 20-ms frames
        double soundLost = -1;      // before in-band FEC
        qint64 firstPictureMs = -1; // from the publishers' start
        // Sampled through the measured period: how much longer the camera's pictures were held
        // than the voice (ms; the lips seen after the voice is heard by that much more than on an
        // even stream).
        QList<int> lipsAfterVoiceMs;
        // After each of the network's periodic outages in the period.
        RtcOutageFigures outages;
    };
    struct Result {
        RtcNetworkCondition condition;
        int publishers = 0;
        double seconds = 0;
        QMap<QString, Member> members;
        double clientCpu = 0; // % of one core
        double serverCpu = 0;
        double residentMb = 0;
        double load = 0; // the machine's load average over the period
        QString failure;
    };

    RtcClassRun(const RtcNetworkCondition& condition, int publishers);
    ~RtcClassRun();

    // The room lent to a browser for the measured period (when the share is enabled).
    void shareRoom(RtcBenchShare* share) { m_share = share; }
    Result measure(int settleSeconds, int seconds);

    static void print(const Result& result, int cores);
    // One line per condition: the worst member of each figure.
    static void printSummary(const QList<Result>& results);

private:
    struct Counters {
        qint64 keyFrames = 0;
        qint64 nacks = 0;
        qint64 lost = 0;     // given up on by the jitter buffer
        qint64 late = 0;     // came after the jitter buffer gave them up
        qint64 repaired = 0; // retransmissions that came in time
    };
    struct Sent {
        qint64 startMs = -1;
        qint64 startBytes = 0;
        qint64 lastMs = -1;
        qint64 lastBytes = 0;
        int targetKbps = -1;
    };

    void tapSound(JanusSubscriber* subscriber);
    // The key frames and retransmissions asked for so far and the packets lost, late and repaired,
    // per member (waits for the statistics).
    QHash<QString, Counters> requestCounts(JanusSubscriber* subscriber);
    void readSent(QProcess& publishers, bool measuring);
    // The network's periodic outages that fall within the next periodMs (wall clock ms).
    QList<QPair<qint64, qint64>> outagesWithin(qint64 periodMs) const;

    // The sound of each stream of the subscription (by mid), shared with the subscription's tap,
    // which may outlive this run for as long as its pipeline runs.
    struct Sound {
        std::mutex mutex;
        std::map<QString, std::unique_ptr<RtcSoundFigures>> byMid;
        // When each stream's packets came while measuring (wall clock ms).
        std::map<QString, QList<qint64>> arrivals;
        bool measuring = false;
        void setMeasuring(bool on);
    };

    RtcNetworkCondition m_condition;
    int m_publishers;
    std::shared_ptr<Sound> m_sound = std::make_shared<Sound>();
    QHash<int, Sent> m_sent; // by member
    RtcBenchShare* m_share = nullptr;
};
