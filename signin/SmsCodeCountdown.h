#pragma once

#include <QObject>
#include <QPointer>

class QPushButton;
class QTimer;

// The 60-second wait after an SMS code was sent, shown on the get-code button: one second after the
// start the button is disabled and reads "(60s)", then counts down to "(1s)", and the next tick
// gives it back enabled as "获取验证码". One timer per countdown; a new start restarts it, and
// stop() ends it at once (windows stop it when they close).
class SmsCodeCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSeconds = 60;

    SmsCodeCountdown(QPushButton* button, QObject* parent);

    void start();
    // One tick.
    void timeji();
    // Stops the timer and gives the button back.
    void stop();

    qint64 time() const { return m_time; }
    bool isRunning() const;
    QTimer* timer() const { return m_timer; }
    // Only tests shorten the tick.
    void setTickIntervalMs(int ms);

    static QString idleTitle() { return QStringLiteral("获取验证码"); }

private:
    QPointer<QPushButton> m_button;
    QTimer* m_timer;
    qint64 m_time = 0;
};
