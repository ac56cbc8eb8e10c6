#pragma once

#include <cstdint>
#include <string>

// What the network impairment does to one direction of the media server's UDP traffic: random loss
// (independent, or in bursts of a mean length), a one-way delay with jitter that wanders (packets keep
// their order) and one that reorders (each packet held a random time of its own on top), a rate cap
// (each peer's own: what goes to or comes from one client, see NetImpairLink), an outage at the start
// of each peer's traffic (a link that comes up late: everything of its first milliseconds is lost),
// and outages that come back periodically (a Wi-Fi roam: everything lost for dropMs in every
// dropEveryMs, on the monotonic clock, so that both directions and every process drop together).
// Written as comma-separated key=value pairs:
//   loss=<percent 0..100>, burst=<mean burst length in packets, >= 1; 1 = independent loss>,
//   delay=<one-way ms>, jitter=<+/- ms, at most the delay>, reorder=<ms>, rate=<kbit/s>,
//   outage=<ms>, drop=<ms>/<every ms>, seed=<integer>
// e.g. "loss=5,burst=4" or "delay=80,jitter=30,rate=600" or "outage=4000" or "drop=3000/20000".
struct NetImpairSettings {
    double lossPercent = 0;
    double burst = 1;
    int delayMs = 0;
    int jitterMs = 0;
    int rateKbps = 0; // 0: no cap
    int outageMs = 0; // of each flow, from its first packet
    int reorderMs = 0;
    int dropMs = 0;
    int dropEveryMs = 0;
    uint64_t seed = 1;

    // Anything done to the packets at all.
    bool impairs() const { return lossPercent > 0 || outageMs > 0 || dropMs > 0 || holds(); }
    // Packets are held back (delay, jitter or a rate cap), not only dropped.
    bool holds() const { return delayMs > 0 || jitterMs > 0 || reorderMs > 0 || rateKbps > 0; }
    // Whether the periodic outage drops what is sent at nowNs (monotonic).
    bool dropsAt(int64_t nowNs) const;

    // Applies the pairs of text over this spec (keys not named keep their values). False with a
    // message naming the key when a key is unknown or a value is out of range.
    bool apply(const std::string& text, std::string* error);
    std::string describe() const;

    // The two directions from the environment: $DOLMESK_IMPAIR for both, then $DOLMESK_IMPAIR_UP
    // (what the server receives) and $DOLMESK_IMPAIR_DOWN (what it sends) over it, key by key.
    static bool fromEnvironment(NetImpairSettings* up, NetImpairSettings* down, std::string* error);
};
