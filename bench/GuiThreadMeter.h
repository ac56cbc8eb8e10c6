#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

// What the GUI thread spends from the meter's start: its CPU time, the longest stretch it did not
// get back to its event loop (the longest gap of a 1-ms heartbeat timer), and the resident memory
// at its peak above the start (the kernel's high-water mark, reset at the start).
class GuiThreadMeter : public QObject {
    Q_OBJECT
public:
    GuiThreadMeter();

    // Runs the event loop until `done` holds (looked at every 2 ms) or `timeoutMs` passed; false on
    // a time-out.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs);

    void stop();
    double cpuMs() const { return m_cpuMs; }
    double longestBlockMs() const { return m_longestNs / 1e6; }
    double peakMb() const { return m_peakMb; }

private:
    static double threadCpuMs();
    QTimer m_heartbeat;
    QElapsedTimer m_sinceTick;
    qint64 m_longestNs = 0;
    double m_cpuStart = 0;
    double m_rssStart = 0;
    double m_cpuMs = 0;
    double m_peakMb = 0;
    bool m_running = true;
};
