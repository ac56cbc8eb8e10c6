#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// A process a test starts (the sandbox, a Prosody of its own) goes with the test that started it,
// also when the test crashes or aborts before its destructors run: the kernel ends it when the
// starting thread ends. Call before start().
namespace ChildProcess {

inline void endWithTest(QProcess& process) {
    const pid_t test = getpid();
    process.setChildProcessModifier([test] {
        // Runs in the child between fork and exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != test) {
            ::_exit(127); // the test ended before the child could be tied to it
        }
    });
}

} // namespace ChildProcess
