/*
 * Sends datagrams later than they were posted: post() copies each into a queue ordered by due
 * time, and one thread, in run(), takes them out when the monotonic clock reaches that time. The
 * queue, the start flag and the socket now being sent are shared under m_mutex. forget() has to
 * run before a socket's number is released, or a waiting datagram could leave through the number's
 * next owner.
 */
#include "NetImpairSender.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <time.h>

namespace {

int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

void NetImpairSender::post(int socket, int64_t dueNs, const void* data, size_t bytes,
                           const struct sockaddr* to, socklen_t toLength) {
    Datagram d;
    d.socket = socket;
    d.data.assign(static_cast<const char*>(data), static_cast<const char*>(data) + bytes);
    // With no address, or one too long for the storage, toLength stays 0 and run() passes a null
    // destination.
    if (to && toLength > 0 && toLength <= socklen_t(sizeof(d.to))) {
        std::memcpy(&d.to, to, toLength);
        d.toLength = toLength;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.emplace(std::make_pair(dueNs, m_posted++), std::move(d));
    if (!m_running) {
        m_running = true;
        // Lives as long as the process: it may still wait while the process ends.
        std::thread([this] { run(); }).detach();
    }
    m_wake.notify_one();
}

void NetImpairSender::forget(int socket) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        it = it->second.socket == socket ? m_queue.erase(it) : std::next(it);
    }
    m_sent.wait(lock, [&] { return m_sending != socket; });
}

void NetImpairSender::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_queue.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const int64_t now = monotonicNs();
        const int64_t due = m_queue.begin()->first.first;
        if (due > now) {
            // An earlier datagram posted meanwhile ends this wait; the loop then reads the new
            // front.
            m_wake.wait_for(lock, std::chrono::nanoseconds(due - now));
            continue;
        }
        Datagram d = std::move(m_queue.begin()->second);
        m_queue.erase(m_queue.begin());
        m_sending = d.socket;
        // The lock is released so that post() need not wait for the system call.
        lock.unlock();
        m_real(d.socket, d.data.data(), d.data.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
               d.toLength ? reinterpret_cast<const struct sockaddr*>(&d.to) : nullptr, d.toLength);
        lock.lock();
        m_sending = -1;
        m_sent.notify_all();
    }
}
