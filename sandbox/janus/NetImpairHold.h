#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <sys/socket.h>
#include <unordered_map>
#include <vector>

// Received datagrams held back until they are due, per socket, in the order they will be handed on:
// by due time, and in the order they came among those due at once (a socket's datagrams from one
// peer never get an earlier due time than the one before them; those from another peer may).
class NetImpairHold {
public:
    struct Datagram {
        int64_t dueNs = 0;
        std::vector<char> data;
        struct sockaddr_storage from {};
        socklen_t fromLength = 0;
    };

    void push(int socket, Datagram datagram);
    // The socket's first datagram when it is due at nowNs.
    bool popDue(int socket, int64_t nowNs, Datagram* out);
    // When the socket's first datagram is due; -1 when none is held.
    int64_t nextDue(int socket);
    void forget(int socket);
    // Anything held at all (read without the lock, for a quick way past).
    bool holdsAny() const { return m_held.load(std::memory_order_relaxed) > 0; }

private:
    std::mutex m_mutex;
    std::unordered_map<int, std::deque<Datagram>> m_queues;
    std::atomic<long> m_held{0};
};
