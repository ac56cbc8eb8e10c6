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
    m_heartbeat.setTimerType(Qt::PreciseTimer);
    m_heartbeat.setInterval(1);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] {
        m_longestNs = qMax(m_longestNs, m_sinceTick.nsecsElapsed());
        m_sinceTick.restart();
    });
    m_sinceTick.start();
    m_heartbeat.start();
}

double GuiThreadMeter::threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool GuiThreadMeter::waitFor(const std::function<bool()>& done, int timeoutMs) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

void GuiThreadMeter::stop() {
    if (!m_running) {
        return;
    }
    m_running = false;
    m_heartbeat.stop();
    m_longestNs = qMax(m_longestNs, m_sinceTick.nsecsElapsed());
    m_cpuMs = threadCpuMs() - m_cpuStart;
    m_peakMb = statusMb("VmHWM") - m_rssStart;
}
