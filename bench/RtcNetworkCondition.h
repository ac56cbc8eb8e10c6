#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A network a media benchmark runs over, made by the impairment preload on Janus' UDP sockets
// (sandbox/janus/NetImpairSettings.h): loss, bursts, delay and jitter each way, and a rate cap on what
// the server sends each client (the receiving student's link; the publishers' are capped alike but
// carry only the server's reports).
struct RtcNetworkCondition {
    double lossPercent = 0;
    double burst = 1;
    int delayMs = 0;
    int jitterMs = 0;
    int rateKbps = 0;
    int seed = 1;

    bool isClean() const { return lossPercent <= 0 && delayMs <= 0 && jitterMs <= 0 && rateKbps <= 0; }
    QString name() const;
    // Sets (or clears) $DOLMESK_IMPAIR and $DOLMESK_IMPAIR_DOWN for the Janus started next.
    void applyToEnvironment() const;

    // Reads --loss, --burst, --delay, --jitter, --rate and --seed from args (what it used is taken
    // out of args); false with a message on a bad value.
    static bool fromArguments(QStringList* args, RtcNetworkCondition* condition, QString* error);
    // The conditions of the table run in one call (--table): clean, 2 %, 5 %, 10 %, 5 % with
    // 80 +/- 30 ms, 5 % in bursts; each with the given seed.
    static QList<RtcNetworkCondition> table(int seed);
};
