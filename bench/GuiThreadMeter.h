#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

// What the GUI thread spends from the meter's start: its CPU time, the longest stretch it did not get
// back to its event loop (as thread CPU time, so that a busy machine's preemption does not count, and
// as wall time), and the resident memory at its peak above the start (the kernel's high-water mark,
// reset at the start). A heartbeat timer (every 2 ms) takes the stretches; its own work is not
// counted.
class GuiThreadMeter : public QObject {
    Q_OBJECT
public:
    GuiThreadMeter();

    // Runs the event loop until `done` holds (looked at on each heartbeat) or `timeoutMs` passed;
    // false on a time-out.
    bool waitFor(const std::function<bool()>& done, int timeoutMs);

    void stop();
    double cpuMs() const { return m_cpuMs; }
    double longestBlockCpuMs() const { return m_longestCpuMs; }
    double longestBlockMs() const { return m_longestNs / 1e6; }
    double peakMb() const { return m_peakMb; }

private:
    static double threadCpuMs();
    void tick();

    QTimer m_heartbeat;
    QElapsedTimer m_sinceTick;
    std::function<bool()> m_done;
    QObject* m_loop = nullptr;
    qint64 m_longestNs = 0;
    double m_longestCpuMs = 0;
    double m_cpuStart = 0;
    double m_lastTickCpu = 0; // at the end of the last heartbeat
    double m_ownCpuMs = 0;    // spent in the heartbeats themselves
    double m_rssStart = 0;
    double m_cpuMs = 0;
    double m_peakMb = 0;
    bool m_running = true;
};
