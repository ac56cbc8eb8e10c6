/*
 * Passes UDP sends and receives through two impairment links and acts on their verdicts: lose,
 * pass on, or hold until a due time. A held send is copied to m_sender. A held receive is read
 * from the kernel by drain() into m_hold, from which receiveMessage() delivers it once due, while
 * poll() shortens its wait to the earliest due time. State is kept by descriptor number, so
 * closing() has to be called before a descriptor is closed, and opened() when a number is taken
 * anew.
 */
#include "NetImpairShim.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

constexpr int64_t kMs = 1000000;

int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

size_t lengthOf(const struct msghdr* message) {
    size_t bytes = 0;
    for (size_t i = 0; i < message->msg_iovlen; ++i) {
        bytes += message->msg_iov[i].iov_len;
    }
    return bytes;
}

} // namespace

NetImpairShim::NetImpairShim(const NetImpairSettings& up, const NetImpairSettings& down, const Real& real)
    : m_real(real), m_up(up, 1), m_down(down, 2), m_sender(real.sendto) {
}

bool NetImpairShim::isUdp(int fd) {
    if (fd < 0) {
        return false;
    }
    if (fd < kKnownSockets) {
        // The kind is cached by number, so the two getsockopt calls are made on first use and not
        // per packet. Threads that race here look up the same socket and need no other data from
        // each other, so relaxed order is enough.
        const signed char known = m_kinds[fd].load(std::memory_order_relaxed);
        if (known != Unknown) {
            return known == Udp;
        }
    }
    int type = 0;
    int domain = 0;
    socklen_t length = sizeof(type);
    bool udp = getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_DGRAM;
    length = sizeof(domain);
    udp = udp && getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) == 0 &&
          (domain == AF_INET || domain == AF_INET6);
    if (fd < kKnownSockets) {
        m_kinds[fd].store(udp ? Udp : Other, std::memory_order_relaxed);
    }
    return udp;
}

void NetImpairShim::opened(int fd) {
    if (fd >= 0 && fd < kKnownSockets) {
        m_kinds[fd].store(Unknown, std::memory_order_relaxed);
    }
}

void NetImpairShim::closing(int fd) {
    // A socket not known as UDP has had nothing held for it, so resetting its kind is enough.
    // Numbers from kKnownSockets up have no cached kind and take the full path.
    if (fd < 0 || (fd < kKnownSockets && m_kinds[fd].load(std::memory_order_relaxed) != Udp)) {
        opened(fd);
        return;
    }
    m_hold.forget(fd);
    m_sender.forget(fd);
    m_up.forget(fd);
    m_down.forget(fd);
    // The number may come back as another kind of socket, so its kind has to be looked up afresh.
    opened(fd);
}

ssize_t NetImpairShim::sendMessage(int fd, const struct msghdr* message, int flags) {
    if (!m_down.spec().impairs() || !isUdp(fd)) {
        return m_real.sendmsg(fd, message, flags);
    }
    const size_t bytes = lengthOf(message);
    const NetImpairLink::Verdict verdict = m_down.admit(
        fd, NetImpairLink::peerOf(message->msg_name, message->msg_name ? message->msg_namelen : 0), bytes,
        monotonicNs());
    if (verdict.lost) {
        // A lost datagram is reported as sent, as UDP gives the sender no sign of a loss.
        return ssize_t(bytes);
    }
    if (!m_down.spec().holds()) {
        return m_real.sendmsg(fd, message, flags);
    }
    // The caller may reuse its buffers on return, so the pieces are joined into one copy: parts of
    // 12 and 1000 bytes become one datagram of 1012.
    std::vector<char> data(bytes);
    size_t at = 0;
    for (size_t i = 0; i < message->msg_iovlen; ++i) {
        std::memcpy(data.data() + at, message->msg_iov[i].iov_base, message->msg_iov[i].iov_len);
        at += message->msg_iov[i].iov_len;
    }
    m_sender.post(fd, verdict.dueNs, data.data(), bytes,
                  static_cast<const struct sockaddr*>(message->msg_name),
                  message->msg_name ? message->msg_namelen : 0);
    return ssize_t(bytes);
}

// Everything the kernel has for the socket now goes through the up link into the hold.
void NetImpairShim::drain(int fd) {
    static thread_local std::vector<char> buffer(65536);
    for (;;) {
        NetImpairHold::Datagram d;
        struct iovec io {
            buffer.data(), buffer.size()
        };
        struct msghdr message {};
        message.msg_name = &d.from;
        message.msg_namelen = sizeof(d.from);
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        const ssize_t n = m_real.recvmsg(fd, &message, MSG_DONTWAIT);
        if (n < 0) {
            return;
        }
        const NetImpairLink::Verdict verdict =
            m_up.admit(fd, NetImpairLink::peerOf(&d.from, message.msg_namelen), size_t(n), monotonicNs());
        if (verdict.lost) {
            continue;
        }
        d.dueNs = verdict.dueNs;
        d.data.assign(buffer.data(), buffer.data() + std::min(size_t(n), buffer.size()));
        d.fromLength = message.msg_namelen;
        m_hold.push(fd, std::move(d));
    }
}

ssize_t NetImpairShim::deliver(const NetImpairHold::Datagram& datagram, struct msghdr* message) {
    size_t at = 0;
    for (size_t i = 0; i < message->msg_iovlen && at < datagram.data.size(); ++i) {
        const size_t part = std::min(message->msg_iov[i].iov_len, datagram.data.size() - at);
        std::memcpy(message->msg_iov[i].iov_base, datagram.data.data() + at, part);
        at += part;
    }
    // What does not fit is cut off and flagged: 1500 bytes into 1200 bytes of room return 1200
    // with MSG_TRUNC.
    message->msg_flags = at < datagram.data.size() ? MSG_TRUNC : 0;
    if (message->msg_name) {
        std::memcpy(message->msg_name, &datagram.from, std::min(message->msg_namelen, datagram.fromLength));
        message->msg_namelen = datagram.fromLength;
    }
    message->msg_controllen = 0;
    return ssize_t(at);
}

ssize_t NetImpairShim::receiveMessage(int fd, struct msghdr* message, int flags) {
    if (!m_up.spec().impairs() || (flags & MSG_PEEK) || !isUdp(fd)) {
        return m_real.recvmsg(fd, message, flags);
    }
    if (!m_up.spec().holds()) {
        const socklen_t nameLength = message->msg_namelen;
        for (;;) {
            // recvmsg overwrites msg_namelen with the actual address length, so the caller's room
            // is restored before each retry.
            message->msg_namelen = nameLength;
            const ssize_t n = m_real.recvmsg(fd, message, flags);
            // Nothing is held back; the flow counts for an outage alone.
            const uint64_t peer = n < 0 ? 0
                                        : NetImpairLink::peerOf(message->msg_name,
                                                                message->msg_name ? message->msg_namelen : 0);
            if (n < 0 || !m_up.admit(fd, peer, size_t(n), monotonicNs()).lost) {
                return n;
            }
        }
    }
    for (;;) {
        drain(fd);
        NetImpairHold::Datagram d;
        const int64_t now = monotonicNs();
        if (m_hold.popDue(fd, now, &d)) {
            return deliver(d, message);
        }
        // Nothing is due yet, so a non-blocking call gets the same answer as for an empty socket.
        if ((flags & MSG_DONTWAIT) || (fcntl(fd, F_GETFL) & O_NONBLOCK)) {
            errno = EAGAIN;
            return -1;
        }
        // A blocking socket: waits for the next datagram due or for the kernel's next one.
        const int64_t next = m_hold.nextDue(fd);
        struct pollfd one {
            fd, POLLIN, 0
        };
        // Rounded up to whole milliseconds: 1.5 ms left gives 2. Rounded down, the last 0.9 ms
        // would give 0 and the loop would spin.
        m_real.poll(&one, 1, next < 0 ? -1 : int((next - now + kMs - 1) / kMs));
    }
}

int NetImpairShim::markDue(struct pollfd* fds, nfds_t count, int64_t nowNs, int64_t* nextNs, bool mark) {
    int marked = 0;
    for (nfds_t i = 0; i < count; ++i) {
        if (!(fds[i].events & POLLIN) || fds[i].fd < 0) {
            continue;
        }
        const int64_t due = m_hold.nextDue(fds[i].fd);
        if (due < 0) {
            continue;
        }
        if (due <= nowNs) {
            // A descriptor the kernel already reported is in its count, so it is not counted
            // twice.
            marked += fds[i].revents == 0 ? 1 : 0;
            if (mark) {
                fds[i].revents |= POLLIN;
            }
        } else if (*nextNs < 0 || due < *nextNs) {
            *nextNs = due;
        }
    }
    return marked;
}

int NetImpairShim::realPoll(struct pollfd* fds, nfds_t count, int64_t timeoutNs, const sigset_t* mask) {
    struct timespec t {
        time_t(timeoutNs / 1000000000), long(timeoutNs % 1000000000)
    };
    return m_real.ppoll(fds, count, timeoutNs < 0 ? nullptr : &t, mask);
}

int NetImpairShim::poll(struct pollfd* fds, nfds_t count, int64_t timeoutNs, const sigset_t* mask) {
    if (!m_hold.holdsAny()) {
        return realPoll(fds, count, timeoutNs, mask);
    }
    for (nfds_t i = 0; i < count; ++i) {
        // markDue() counts entries whose revents is 0, so values left from the caller's last poll
        // must be cleared first.
        fds[i].revents = 0;
    }
    int64_t next = -1;
    int64_t now = monotonicNs();
    if (markDue(fds, count, now, &next, false) > 0) {
        // Something held is already due, so the kernel is asked without waiting, just to add its
        // own events.
        const int ready = realPoll(fds, count, 0, mask);
        return ready < 0 ? ready : ready + markDue(fds, count, now, &next, true);
    }
    if (next >= 0) {
        // The wait ends at the earliest due time or the caller's timeout, whichever comes first: a
        // 100 ms timeout with a datagram due in 30 ms waits 30 ms. The clamp matters because a
        // negative value would mean no timeout.
        timeoutNs = std::max<int64_t>(0, timeoutNs < 0 ? next - now : std::min(timeoutNs, next - now));
    }
    const int ready = realPoll(fds, count, timeoutNs, mask);
    if (ready < 0) {
        return ready;
    }
    // The wait took time, so more datagrams may have fallen due since the first look.
    now = monotonicNs();
    next = -1;
    return ready + markDue(fds, count, now, &next, true);
}
