#pragma once

#include "cloud/rtc/devices/RtcDeviceManager.h"

#include <QColor>
#include <QRect>
#include <QWidget>

// The microphone level meter of the device-check windows: a row of 25 bars, bar i lit ("#4DC975")
// while i < level × 25 / 100, else grey ("#E5E5E5"), so that a full level lights the last bar. Each
// window gives its own bar geometry. Levels are always shown on the meter's (GUI) thread, whatever
// thread reports them.
class DeviceLevelMeter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBars = 25;

    struct Geometry {
        int pitch; // from one bar's left edge to the next one's
        int barWidth;
        int barHeight;
        qreal radius;
    };

    explicit DeviceLevelMeter(const Geometry& geometry, QWidget* parent = nullptr);

    // How many bars a level lights (levels outside 0..100 count as 0 or 100).
    static int litBars(int level, int bars = kBars);

    // Shows a level (GUI thread).
    void setLevel(int level);
    // Turns every bar grey.
    void resetWave();
    int level() const { return m_level; }
    int litCount() const { return litBars(m_level); }
    QColor barColor(int index) const;
    // A bar's frame in the meter.
    QRect barRect(int index) const;
    const Geometry& geometry() const { return m_geometry; }

    // A level callback for the engine's microphone test that shows each level on this meter, moved
    // to the GUI thread when it arrives on another one; it does nothing once the meter is gone.
    RtcDeviceManager::LevelCallback levelCallback();

    static QColor litColor();
    static QColor unlitColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Geometry m_geometry;
    int m_level = 0;
};
