#pragma once

#include "NetImpairSettings.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>
#include <unordered_map>

// One direction of an impaired network, packet by packet: whether a packet is lost and, when it
// goes through, when it arrives. In order: the outage (every packet of a flow's first outageMs), the
// periodic outage (NetImpairSettings::dropsAt); random loss (independent, or a two-state model whose bad
// state loses every packet and lasts a burst's mean length); then the rate cap, a token bucket (depth 20 ms
// of the rate, at least two full packets) in front of a queue that drops what would wait longer than
// kQueueLimitMs; then the delay with its jitter. Each flow (the packets of one socket to or from one peer)
// has a cap and a queue of its own, as every client has its own link: one that is sent much does not hold up
// the others. The jitter of a flow's packets wanders over the whole +/- range (towards a target drawn
// uniformly, a new one whenever it is reached) at most kJitterSlope ms per ms, so that a flow's
// packets keep their order as they do behind one queue (none overtakes the one sent before it). On
// top of that each packet may be held a random time of its own up to reorderMs, which lets packets
// overtake one another.
// Packet sizes count the IP and UDP headers. Safe to call from any thread.
class NetImpairLink {
public:
    static constexpr int kQueueLimitMs = 250;
    static constexpr double kJitterSlope = 0.5;

    struct Verdict {
        bool lost = false;
        int64_t dueNs = 0; // when it arrives (monotonic clock)
    };
    struct Counts {
        uint64_t packets = 0;
        uint64_t lost = 0;   // by the random loss
        uint64_t queued = 0; // dropped by the rate cap's queue
    };

    NetImpairLink(const NetImpairSettings& spec, uint64_t salt);

    const NetImpairSettings& spec() const { return m_spec; }
    // A packet of the socket (any key that orders packets) to or from the peer (any key naming the
    // other end, see peerOf) sent or received at nowNs.
    Verdict admit(int socket, uint64_t peer, std::size_t bytes, int64_t nowNs);
    // The key of a peer's address (0 when there is none).
    static uint64_t peerOf(const void* address, unsigned length);
    // Forgets a socket's order (it was closed).
    void forget(int socket);
    Counts counts();

private:
    bool lose();
    // The packets of one socket to or from one peer: its own rate cap and its own order.
    struct Flow {
        double tokens = -1; // bytes; -1: not used yet
        int64_t tokensAtNs = 0;
        int64_t lastDepartureNs = 0;
        int64_t lastNs = 0;
        double jitterNs = 0;
        double targetNs = 0;
        int64_t lastDueNs = 0;
        int64_t firstNs = 0; // its first packet (with an outage)
    };
    // When the packet leaves the rate cap's queue; -1 when the queue is full.
    int64_t shape(Flow& flow, std::size_t bytes, int64_t nowNs);
    double jitter(Flow& flow, int64_t nowNs);

    const NetImpairSettings m_spec;
    std::mutex m_mutex;
    std::mt19937_64 m_random;
    bool m_inBurst = false;
    double m_enterBurst = 0; // probability per packet of the good state
    double m_leaveBurst = 1; // probability per packet of the bad state
    std::unordered_map<int, std::unordered_map<uint64_t, Flow>> m_sockets; // flows by socket and peer
    Counts m_counts;
};
