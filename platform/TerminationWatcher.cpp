/*
 * A signal's number travels as one byte from the handler through the socket pair to readSignal(),
 * which emits it as a normal Qt signal in the event loop.
 */
#include "platform/TerminationWatcher.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end for the handler, which may use nothing but async-signal-safe calls.
int g_signalFd = -1;

void onSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_signalFd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(g_signalFd, &byte, 1);
    }
}

} // namespace

TerminationWatcher::TerminationWatcher(QObject* parent) : QObject(parent) {
    // Without a pair no handler is installed, so the three signals keep the action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) != 0) {
        return;
    }
    // Set before the handlers are installed, so the first signal already finds its socket.
    g_signalFd = m_fds[0];
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatcher::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(number, &action, nullptr);
    }
}

// Handlers go first, then the global descriptor, then the sockets, so no handler writes to a
// closed descriptor.
TerminationWatcher::~TerminationWatcher() {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        ::signal(number, SIG_DFL);
    }
    g_signalFd = -1;
    for (int fd : m_fds) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void TerminationWatcher::readSignal() {
    unsigned char byte = 0;
    if (::read(m_fds[1], &byte, 1) == 1) {
        Q_EMIT requested(int(byte));
    }
}
