/*
 * Measures the GUI thread between construction and stop() with a timer that fires on that same
 * thread: a late tick shows how long the loop was held up. The results for CPU time and peak are
 * set by stop(), so they are read after it.
 */
#include "GuiThreadMeter.h"

#include "ResidentMemory.h"

#include <QEventLoop>
#include <QFile>
#include <ctime>

GuiThreadMeter::GuiThreadMeter() {
    // The high-water mark starts again from what is resident now.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
    m_rssStart = residentMb();
    m_cpuStart = threadCpuMs();
    m_lastTickCpu = m_cpuStart;
    m_heartbeat.setTimerType(Qt::PreciseTimer);
    m_heartbeat.setInterval(2);
    connect(&m_heartbeat, &QTimer::timeout, this, &GuiThreadMeter::tick);
    m_sinceTick.start();
    m_heartbeat.start();
}

double GuiThreadMeter::threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void GuiThreadMeter::tick() {
    const double now = threadCpuMs();
    m_longestCpuMs = qMax(m_longestCpuMs, now - m_lastTickCpu);
    m_longestNs = qMax(m_longestNs, m_sinceTick.nsecsElapsed());
    if (m_loop && m_done && m_done()) {
        // Queued, so this tick finishes its bookkeeping before the loop ends.
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
    }
    m_sinceTick.restart();
    // Read again after the check, so the time `done` took goes to m_ownCpuMs and not into the next
    // stretch.
    m_lastTickCpu = threadCpuMs();
    m_ownCpuMs += m_lastTickCpu - now;
}

bool GuiThreadMeter::waitFor(const std::function<bool()>& done, int timeoutMs) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    m_done = done;
    m_loop = &loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    m_loop = nullptr;
    m_done = nullptr;
    // Asked once more, so a condition that came true just at the time-out still counts.
    return done();
}

void GuiThreadMeter::stop() {
    if (!m_running) {
        return;
    }
    m_running = false;
    m_heartbeat.stop();
    const double now = threadCpuMs();
    m_longestCpuMs = qMax(m_longestCpuMs, now - m_lastTickCpu);
    m_longestNs = qMax(m_longestNs, m_sinceTick.nsecsElapsed());
    m_cpuMs = now - m_cpuStart - m_ownCpuMs;
    m_peakMb = statusMb("VmHWM") - m_rssStart;
}
