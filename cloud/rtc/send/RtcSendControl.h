#pragma once

#include <QList>

// How a sender follows what the server and the receivers report, once a report (about a second):
// - the camera's bitrate: down fast when the receivers report heavy loss (over kHeavyLossPercent,
//   by half the loss) or when the round trip grows well past its least (a queue building up on the
//   way), up slowly while the loss stays small (kRisePercent a report), never over the server's
//   REMB nor out of the caller's range;
// - the loss the sound's in-band FEC is made for: the receivers' loss, quickly up and slowly down.
class RtcSendControl {
public:
    static constexpr double kHeavyLossPercent = 10;
    static constexpr double kSmallLossPercent = 2;
    static constexpr double kRisePercent = 5;
    static constexpr int kQueueMs = 100;        // a round trip this much over its least is a queue
    static constexpr int kRoundTripWindow = 30; // reports the least round trip is taken over

    struct Report {
        double lossPercent = -1; // of the camera, as the receivers report it; -1 unknown
        double soundLossPercent = -1;
        int rttMs = -1;
        int rembKbps = -1; // the server's estimate or cap; -1 none
    };

    RtcSendControl(int minKbps, int maxKbps);

    void setRange(int minKbps, int maxKbps);
    // The camera's bitrate after the report.
    int next(const Report& report);
    int bitrateKbps() const { return int(m_kbps + 0.5); }
    // The loss (percent, whole) the sound's FEC is made for.
    int expectedSoundLoss() const;

private:
    int m_min;
    int m_max;
    double m_kbps;
    double m_soundLoss = 0;
    QList<int> m_rtts;
};
