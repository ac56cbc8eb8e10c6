/*
 * Draws a level as a row of bars and carries levels from other threads to the GUI thread. The
 * function from levelCallback() ends in setLevel(), which keeps the level and asks for a repaint;
 * paintEvent() then colours each bar by comparing its index with litCount().
 */
#include "devicecheck/DeviceLevelMeter.h"

#include "core/NSColor.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThread>

DeviceLevelMeter::DeviceLevelMeter(const Geometry& geometry, QWidget* parent)
    : QWidget(parent), m_geometry(geometry) {
    // The last bar has no gap after it: with a pitch of 10 and bars 4 wide, the width is 10 × 24 +
    // 4 = 244.
    setFixedSize(geometry.pitch * (kBars - 1) + geometry.barWidth, geometry.barHeight);
    setAccessibleName(QStringLiteral("麦克风音量指示"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int DeviceLevelMeter::litBars(int level, int bars) {
    // Multiplying before dividing keeps the precision, and the result rounds down: level 3 lights
    // 0 bars, 4 lights 1, 50 lights 12 and 100 lights 25.
    return qBound(0, level, 100) * bars / 100;
}

QColor DeviceLevelMeter::litColor() {
    return NSColor::colorWithHexString(QStringLiteral("#4DC975"));
}

QColor DeviceLevelMeter::unlitColor() {
    return NSColor::colorWithHexString(QStringLiteral("#E5E5E5"));
}

void DeviceLevelMeter::setLevel(int level) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (level == m_level) {
        return;
    }
    // The level is kept as reported and clamped only where it is used: 120 stays 120 here but
    // reads as 100 in the description.
    m_level = level;
    setAccessibleDescription(QString::number(qBound(0, level, 100)));
    update();
}

void DeviceLevelMeter::resetWave() {
    setLevel(0);
}

QColor DeviceLevelMeter::barColor(int index) const {
    return index < litCount() ? litColor() : unlitColor();
}

QRect DeviceLevelMeter::barRect(int index) const {
    return QRect(m_geometry.pitch * index, 0, m_geometry.barWidth, m_geometry.barHeight);
}

RtcDeviceManager::LevelCallback DeviceLevelMeter::levelCallback() {
    QPointer<DeviceLevelMeter> meter(this);
    return [meter](int level) {
        // The meter is only looked at on the GUI thread, where it lives and dies.
        QObject* app = QCoreApplication::instance();
        if (!app) {
            return;
        }
        if (QThread::currentThread() == app->thread()) {
            if (meter) {
                meter->setLevel(level);
            }
            return;
        }
        // The application is the context object because it outlasts the meter and lives on the GUI
        // thread. The meter is checked when the queued call runs, as it may have been deleted
        // since the level was reported.
        QMetaObject::invokeMethod(
            app,
            [meter, level] {
                if (meter) {
                    meter->setLevel(level);
                }
            },
            Qt::QueuedConnection);
    };
}

void DeviceLevelMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < kBars; ++i) {
        painter.setBrush(barColor(i));
        painter.drawRoundedRect(barRect(i), m_geometry.radius, m_geometry.radius);
    }
}
