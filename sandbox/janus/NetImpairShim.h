#pragma once

#include "NetImpairHold.h"
#include "NetImpairLink.h"
#include "NetImpairSender.h"

#include <atomic>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>

// The network impairment of one process's UDP sockets (IPv4 and IPv6; other sockets are left
// alone): what the process sends goes through the "down" link, what it receives through the "up"
// link (see NetImpairLink). Lost datagrams vanish; sent ones held back go out later from
// NetImpairSender's thread; received ones held back wait in NetImpairHold, and poll() (which GLib's
// main loops call) reports their socket readable when they are due, so that a loop waiting on it
// wakes for them.
class NetImpairShim {
public:
    // The C library's own functions.
    struct Real {
        ssize_t (*sendmsg)(int, const struct msghdr*, int);
        ssize_t (*sendto)(int, const void*, size_t, int, const struct sockaddr*, socklen_t);
        ssize_t (*recvmsg)(int, struct msghdr*, int);
        int (*poll)(struct pollfd*, nfds_t, int);
        int (*ppoll)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);
        int (*close)(int);
    };

    NetImpairShim(const NetImpairSettings& up, const NetImpairSettings& down, const Real& real);

    ssize_t sendMessage(int fd, const struct msghdr* message, int flags);
    ssize_t receiveMessage(int fd, struct msghdr* message, int flags);
    // timeoutNs < 0: no timeout; mask as ppoll() takes it (nullptr: unchanged).
    int poll(struct pollfd* fds, nfds_t count, int64_t timeoutNs, const sigset_t* mask);
    void closing(int fd);
    void opened(int fd);

    NetImpairLink& up() { return m_up; }
    NetImpairLink& down() { return m_down; }

private:
    enum Kind : signed char { Unknown = 0, Udp = 1, Other = 2 };
    static constexpr int kKnownSockets = 65536;

    bool isUdp(int fd);
    void drain(int fd);
    static ssize_t deliver(const NetImpairHold::Datagram& datagram, struct msghdr* message);
    int realPoll(struct pollfd* fds, nfds_t count, int64_t timeoutNs, const sigset_t* mask);
    // The sockets whose held datagrams are due, marked readable when mark is set: how many were not
    // marked before. Sets *nextNs to the earliest later due time (left as it is when there is none).
    int markDue(struct pollfd* fds, nfds_t count, int64_t nowNs, int64_t* nextNs, bool mark);

    Real m_real;
    NetImpairLink m_up;
    NetImpairLink m_down;
    NetImpairSender m_sender;
    NetImpairHold m_hold;
    std::atomic<signed char> m_kinds[kKnownSockets] = {};
};
