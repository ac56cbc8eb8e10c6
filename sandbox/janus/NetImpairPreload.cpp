// Test infrastructure, preloaded into Janus (LD_PRELOAD, beside the loopback shim) to make its
// network a real one: loss, bursts of loss, delay with jitter and a rate cap on Janus' UDP sockets,
// per direction, as $DOLMESK_IMPAIR, $DOLMESK_IMPAIR_UP and $DOLMESK_IMPAIR_DOWN say (NetImpairSettings).
// This kernel has no netem; this takes its place for the media benchmarks and tests. Read once when
// the process starts: a bad value ends it at once with a message on stderr. Without any of the
// variables every call goes straight to the C library.
//
// The wrappers below stand in for the C library's socket calls in the whole process, so the shim
// they share lives as long as the process (made once, before main, never destroyed).
#include "NetImpairShim.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

template <typename F> F realOf(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const NetImpairShim::Real& real() {
    static const NetImpairShim::Real functions{
        realOf<decltype(NetImpairShim::Real::sendmsg)>("sendmsg"),
        realOf<decltype(NetImpairShim::Real::sendto)>("sendto"),
        realOf<decltype(NetImpairShim::Real::recvmsg)>("recvmsg"),
        realOf<decltype(NetImpairShim::Real::poll)>("poll"),
        realOf<decltype(NetImpairShim::Real::ppoll)>("ppoll"),
        realOf<decltype(NetImpairShim::Real::close)>("close"),
    };
    return functions;
}

NetImpairShim*& shim() {
    static NetImpairShim* instance = nullptr;
    return instance;
}

__attribute__((constructor)) void startImpairment() {
    NetImpairSettings up;
    NetImpairSettings down;
    std::string error;
    if (!NetImpairSettings::fromEnvironment(&up, &down, &error)) {
        std::fprintf(stderr, "dolmesk-netimpair: refused: %s\n", error.c_str());
        std::fflush(stderr);
        _exit(2);
    }
    if (!up.impairs() && !down.impairs()) {
        return;
    }
    std::fprintf(stderr, "dolmesk-netimpair: received: %s; sent: %s\n", up.describe().c_str(),
                 down.describe().c_str());
    shim() = new NetImpairShim(up, down, real());
}

ssize_t sendOne(int fd, const void* data, size_t bytes, int flags, const struct sockaddr* to,
                socklen_t toLength) {
    struct iovec io {
        const_cast<void*>(data), bytes
    };
    struct msghdr message {};
    message.msg_name = const_cast<struct sockaddr*>(to);
    message.msg_namelen = to ? toLength : 0;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    return shim()->sendMessage(fd, &message, flags);
}

ssize_t receiveOne(int fd, void* data, size_t bytes, int flags, struct sockaddr* from,
                   socklen_t* fromLength) {
    struct iovec io {
        data, bytes
    };
    struct msghdr message {};
    message.msg_name = from;
    message.msg_namelen = from && fromLength ? *fromLength : 0;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    const ssize_t n = shim()->receiveMessage(fd, &message, flags);
    if (n >= 0 && from && fromLength) {
        *fromLength = message.msg_namelen;
    }
    return n;
}

} // namespace

extern "C" {

ssize_t sendmsg(int fd, const struct msghdr* message, int flags) {
    return shim() ? shim()->sendMessage(fd, message, flags) : real().sendmsg(fd, message, flags);
}

ssize_t sendto(int fd, const void* data, size_t bytes, int flags, const struct sockaddr* to,
               socklen_t toLength) {
    return shim() ? sendOne(fd, data, bytes, flags, to, toLength)
                  : real().sendto(fd, data, bytes, flags, to, toLength);
}

ssize_t send(int fd, const void* data, size_t bytes, int flags) {
    return shim() ? sendOne(fd, data, bytes, flags, nullptr, 0)
                  : real().sendto(fd, data, bytes, flags, nullptr, 0);
}

int sendmmsg(int fd, struct mmsghdr* messages, unsigned int count, int flags) {
    unsigned int sent = 0;
    for (; sent < count; ++sent) {
        const ssize_t n = sendmsg(fd, &messages[sent].msg_hdr, flags);
        if (n < 0) {
            return sent > 0 ? int(sent) : -1;
        }
        messages[sent].msg_len = unsigned(n);
    }
    return int(sent);
}

ssize_t recvmsg(int fd, struct msghdr* message, int flags) {
    return shim() ? shim()->receiveMessage(fd, message, flags) : real().recvmsg(fd, message, flags);
}

ssize_t recvfrom(int fd, void* data, size_t bytes, int flags, struct sockaddr* from, socklen_t* fromLength) {
    if (shim()) {
        return receiveOne(fd, data, bytes, flags, from, fromLength);
    }
    static const auto realRecvfrom =
        realOf<ssize_t (*)(int, void*, size_t, int, struct sockaddr*, socklen_t*)>("recvfrom");
    return realRecvfrom(fd, data, bytes, flags, from, fromLength);
}

ssize_t recv(int fd, void* data, size_t bytes, int flags) {
    return recvfrom(fd, data, bytes, flags, nullptr, nullptr);
}

int recvmmsg(int fd, struct mmsghdr* messages, unsigned int count, int flags, struct timespec* timeout) {
    if (!shim()) {
        static const auto realRecvmmsg =
            realOf<int (*)(int, struct mmsghdr*, unsigned int, int, struct timespec*)>("recvmmsg");
        return realRecvmmsg(fd, messages, count, flags, timeout);
    }
    unsigned int received = 0;
    for (; received < count; ++received) {
        // The first as asked (it may wait), the others only when there already.
        const ssize_t n =
            recvmsg(fd, &messages[received].msg_hdr, received == 0 ? flags : flags | MSG_DONTWAIT);
        if (n < 0) {
            return received > 0 ? int(received) : -1;
        }
        messages[received].msg_len = unsigned(n);
    }
    return int(received);
}

int poll(struct pollfd* fds, nfds_t count, int timeoutMs) {
    return shim() ? shim()->poll(fds, count, timeoutMs < 0 ? -1 : int64_t(timeoutMs) * 1000000, nullptr)
                  : real().poll(fds, count, timeoutMs);
}

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask) {
    if (!shim()) {
        return real().ppoll(fds, count, timeout, mask);
    }
    return shim()->poll(fds, count, timeout ? int64_t(timeout->tv_sec) * 1000000000 + timeout->tv_nsec : -1,
                        mask);
}

int socket(int domain, int type, int protocol) {
    static const auto realSocket = realOf<int (*)(int, int, int)>("socket");
    const int fd = realSocket(domain, type, protocol);
    if (shim()) {
        shim()->opened(fd);
    }
    return fd;
}

int close(int fd) {
    if (shim()) {
        shim()->closing(fd);
    }
    return real().close(fd);
}

} // extern "C"
