/*
 * Keeps a queue per socket sorted by due time, so looking at the front is enough to release or to
 * schedule. The total in m_held changes under the same lock as the queues.
 */
#include "NetImpairHold.h"

#include <algorithm>

void NetImpairHold::push(int socket, Datagram datagram) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::deque<Datagram>& queue = m_queues[socket];
    // Finds the place behind equal due times: into 10, 20, 30 a second 20 goes just before the 30.
    const auto after = std::upper_bound(queue.begin(), queue.end(), datagram.dueNs,
                                        [](int64_t due, const Datagram& held) { return due < held.dueNs; });
    queue.insert(after, std::move(datagram));
    m_held.fetch_add(1, std::memory_order_relaxed);
}

bool NetImpairHold::popDue(int socket, int64_t nowNs, Datagram* out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_queues.find(socket);
    if (it == m_queues.end() || it->second.empty() || it->second.front().dueNs > nowNs) {
        return false;
    }
    *out = std::move(it->second.front());
    it->second.pop_front();
    m_held.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

int64_t NetImpairHold::nextDue(int socket) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_queues.find(socket);
    return it == m_queues.end() || it->second.empty() ? -1 : it->second.front().dueNs;
}

// Without this a new socket given the same descriptor number would receive the old one's
// datagrams.
void NetImpairHold::forget(int socket) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_queues.find(socket);
    if (it != m_queues.end()) {
        m_held.fetch_sub(long(it->second.size()), std::memory_order_relaxed);
        m_queues.erase(it);
    }
}
