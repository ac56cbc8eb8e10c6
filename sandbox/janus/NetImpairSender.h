#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <sys/types.h>
#include <utility>
#include <vector>

// Sends held-back datagrams when they are due, on a thread of its own (started with the first one).
// Each is sent as it was asked for (same socket, same destination) with the real sendto, without
// waiting (a full socket buffer loses it, as a network would).
class NetImpairSender {
public:
    using SendTo = ssize_t (*)(int, const void*, size_t, int, const struct sockaddr*, socklen_t);

    explicit NetImpairSender(SendTo real) : m_real(real) {}
    NetImpairSender(const NetImpairSender&) = delete;
    NetImpairSender& operator=(const NetImpairSender&) = delete;

    void post(int socket, int64_t dueNs, const void* data, size_t bytes, const struct sockaddr* to,
              socklen_t toLength);
    // Drops what is waiting for a socket that closes, and waits while one of its datagrams is being
    // sent (its number may be taken by a new socket once it is closed).
    void forget(int socket);

private:
    struct Datagram {
        int socket = -1;
        std::vector<char> data;
        struct sockaddr_storage to {};
        socklen_t toLength = 0;
    };
    void run();

    SendTo m_real;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_sent;
    int m_sending = -1;                                       // the socket of the datagram being sent
    std::map<std::pair<int64_t, uint64_t>, Datagram> m_queue; // by (due, order of posting)
    uint64_t m_posted = 0;
    bool m_running = false;
};
