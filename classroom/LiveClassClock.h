#pragma once

#include <QObject>

class JK_LiveWindowController;
class QTimer;

// The class clock: the service's time, asked once when the window opens ("/common/selectServerTime"),
// then counted on locally by two one-second timers. Each tick writes the class name, the room and
// student numbers and the clock text into the top bar, and the clock into the own-share strip.
class LiveClassClock : public QObject {
    Q_OBJECT
public:
    LiveClassClock(JK_LiveWindowController& window, QObject* parent);

    void liveTime();
    void getCurrentTime();
    // The clock from the service's time in milliseconds.
    void start(qint64 serverMs);
    void liveTImesSecons();
    void selfEnterTimeSeconds();
    // Both timers stop for good (leaving the class).
    void stop();

    QTimer* timer() const { return m_timer; }
    QTimer* selfEnterTimer() const { return m_selfEnterTimer; }

private:
    void refreshTexts();

    JK_LiveWindowController& w;
    QTimer* m_timer = nullptr;
    QTimer* m_selfEnterTimer = nullptr;
    bool m_stopped = false;
};
