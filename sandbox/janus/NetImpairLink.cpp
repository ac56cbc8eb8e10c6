/*
 * Decides for each packet whether it is lost and when it arrives, without holding any data itself.
 * admit() runs the stages in turn under one lock: outages, random loss, rate cap, then delay and
 * jitter. The random generator and the burst state are shared by the whole link, while tokens,
 * queue and jitter belong to a flow.
 */
#include "NetImpairLink.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kMs = 1000000;
constexpr std::size_t kHeaderBytes = 28; // IPv4 and UDP
constexpr double kPacketBytes = 1500;

} // namespace

NetImpairLink::NetImpairLink(const NetImpairSettings& spec, uint64_t salt)
    : m_spec(spec), m_random(spec.seed * 0x9E3779B97F4A7C15ull + salt) {
    const double loss = spec.lossPercent / 100;
    if (spec.burst > 1 && loss > 0) {
        // Loss 5 % with burst 4 gives a leave chance of 0.25 and an enter chance of 0.05 * 0.25 /
        // 0.95 = 0.0132; the share of time in the bad state is then 0.0132 / 0.2632 = 5 %.
        m_leaveBurst = 1 / spec.burst;
        m_enterBurst = loss < 1 ? std::min(1.0, loss * m_leaveBurst / (1 - loss)) : 1;
        // Starts in the state it is in most of the time.
        m_inBurst = loss >= 1;
    }
}

uint64_t NetImpairLink::peerOf(const void* address, unsigned length) {
    // FNV-1a over the address as the socket call has it (family, port and host).
    const auto* bytes = static_cast<const unsigned char*>(address);
    uint64_t key = 0xcbf29ce484222325ull;
    for (unsigned i = 0; address && i < length; ++i) {
        key = (key ^ bytes[i]) * 0x100000001b3ull;
    }
    // Packets without an address share flow 0 of their socket.
    return address && length ? key : 0;
}

bool NetImpairLink::lose() {
    const double loss = m_spec.lossPercent / 100;
    if (loss <= 0) {
        return false;
    }
    std::uniform_real_distribution<double> uniform(0, 1);
    if (m_spec.burst <= 1) {
        return uniform(m_random) < loss;
    }
    // The state moves before the verdict, so the packet that enters a burst is lost and the one
    // that leaves it goes through.
    if (m_inBurst) {
        m_inBurst = uniform(m_random) >= m_leaveBurst;
    } else {
        m_inBurst = uniform(m_random) < m_enterBurst;
    }
    return m_inBurst;
}

// At 1000 kbps the bucket holds 3000 bytes (20 ms would be only 2500). Two packets of 1472 bytes
// plus headers leave at once, and a third at the same moment waits 1500 / 0.000125 = 12 ms.
int64_t NetImpairLink::shape(Flow& flow, std::size_t bytes, int64_t nowNs) {
    if (m_spec.rateKbps <= 0) {
        return nowNs;
    }
    const double bytesPerNs = m_spec.rateKbps * 1000.0 / 8 / 1e9;
    const double depth = std::max(2 * kPacketBytes, m_spec.rateKbps * 1000.0 / 8 * 0.020);
    if (flow.tokens < 0) {
        flow.tokens = depth;
        flow.tokensAtNs = nowNs;
    }
    // The packet waits behind the ones queued before it, then for the tokens it lacks.
    const int64_t start = std::max(nowNs, flow.lastDepartureNs);
    double tokens = std::min(depth, flow.tokens + double(start - flow.tokensAtNs) * bytesPerNs);
    const double size = double(bytes + kHeaderBytes);
    int64_t departure = start;
    if (tokens < size) {
        departure = start + int64_t((size - tokens) / bytesPerNs);
        tokens = size;
    }
    // Returns before the flow is updated, so a dropped packet uses up no tokens and delays nobody.
    if (departure - nowNs > int64_t(kQueueLimitMs) * kMs) {
        return -1;
    }
    flow.tokens = tokens - size;
    flow.tokensAtNs = departure;
    flow.lastDepartureNs = departure;
    return departure;
}

NetImpairLink::Verdict NetImpairLink::admit(int socket, uint64_t peer, std::size_t bytes, int64_t nowNs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.packets;
    Verdict verdict;
    if (m_spec.outageMs > 0) {
        Flow& flow = m_sockets[socket][peer];
        // Zero means not seen yet; the outage runs from each flow's own first packet.
        flow.firstNs = flow.firstNs ? flow.firstNs : nowNs;
        if (nowNs - flow.firstNs < int64_t(m_spec.outageMs) * kMs) {
            ++m_counts.lost;
            verdict.lost = true;
            return verdict;
        }
    }
    if (m_spec.dropsAt(nowNs) || lose()) {
        ++m_counts.lost;
        verdict.lost = true;
        return verdict;
    }
    if (!m_spec.holds()) {
        verdict.dueNs = nowNs;
        return verdict;
    }
    Flow& flow = m_sockets[socket][peer];
    const int64_t departure = shape(flow, bytes, nowNs);
    if (departure < 0) {
        ++m_counts.queued;
        verdict.lost = true;
        return verdict;
    }
    // The maximum keeps the flow in order even if threads hand in packets with times slightly out
    // of order.
    const int64_t due = std::max(departure + int64_t(m_spec.delayMs) * kMs + int64_t(jitter(flow, departure)),
                                 flow.lastDueNs);
    flow.lastDueNs = due;
    verdict.dueNs = due;
    if (m_spec.reorderMs > 0) {
        std::uniform_int_distribution<int64_t> extra(0, int64_t(m_spec.reorderMs) * kMs);
        // Added after lastDueNs is stored, so a long hold does not push back the packets behind
        // it.
        verdict.dueNs += extra(m_random);
    }
    return verdict;
}

double NetImpairLink::jitter(Flow& flow, int64_t nowNs) {
    if (m_spec.jitterMs <= 0) {
        return 0;
    }
    std::uniform_real_distribution<double> uniform(-m_spec.jitterMs * double(kMs),
                                                   m_spec.jitterMs * double(kMs));
    if (flow.lastNs == 0) {
        flow.jitterNs = uniform(m_random);
        flow.targetNs = uniform(m_random);
    } else {
        // A packet leaving 10 ms after the last one can move the jitter by at most 5 ms.
        const double step = kJitterSlope * double(std::max<int64_t>(0, nowNs - flow.lastNs));
        const double gap = flow.targetNs - flow.jitterNs;
        if (std::abs(gap) <= step) {
            flow.jitterNs = flow.targetNs;
            flow.targetNs = uniform(m_random);
        } else {
            flow.jitterNs += gap > 0 ? step : -step;
        }
    }
    flow.lastNs = nowNs;
    return flow.jitterNs;
}

// A reused descriptor number would otherwise inherit the old socket's tokens, queue and outage
// start.
void NetImpairLink::forget(int socket) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sockets.erase(socket);
}

NetImpairLink::Counts NetImpairLink::counts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}
