#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A network a media benchmark runs over, made by the impairment preload on Janus' UDP sockets
// (sandbox/janus/NetImpairSettings.h): loss, bursts, delay, jitter (wandering, and reordering) and a
// periodic outage each way, a rate cap on what the server sends each client (the receiving student's
// link; the publishers' are capped alike but carry only the server's reports), and settings of the
// preload's own for one direction alone (what the server receives, up, or sends, down).
struct RtcNetworkCondition {
    double lossPercent = 0;
    double burst = 1;
    int delayMs = 0;
    int jitterMs = 0;
    int rateKbps = 0;
    int seed = 1;
    int reorderMs = 0;
    QString drop;     // "<ms>/<every ms>", empty: none
    QString upSpec;   // the preload's settings for what the server receives alone
    QString downSpec; // ... and for what it sends alone

    bool isClean() const {
        return lossPercent <= 0 && delayMs <= 0 && jitterMs <= 0 && rateKbps <= 0 && reorderMs <= 0 &&
               drop.isEmpty() && upSpec.isEmpty() && downSpec.isEmpty();
    }
    // The periodic outage's length and period (ms; 0: none).
    int dropMs() const;
    int dropEveryMs() const;
    QString name() const;
    // Sets (or clears) $DOLMESK_IMPAIR and $DOLMESK_IMPAIR_DOWN for the Janus started next.
    void applyToEnvironment() const;

    // Reads --loss, --burst, --delay, --jitter, --reorder, --rate, --seed, --drop <ms>/<every ms>,
    // --up <settings> and --down <settings> from args (what it used is taken out of args); false with
    // a message on a bad value.
    static bool fromArguments(QStringList* args, RtcNetworkCondition* condition, QString* error);
    // The conditions of the table run in one call (--table): clean, 2 %, 5 %, 10 %, 5 % with
    // 80 +/- 30 ms, 5 % in bursts; each with the given seed.
    static QList<RtcNetworkCondition> table(int seed);
};
