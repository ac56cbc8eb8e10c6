/*
 * Counts down on a repeating timer whose ticks write the remaining seconds on the button, and
 * gives the button back when the count is used up or stop() is called.
 */
#include "signin/SmsCodeCountdown.h"

#include <QPushButton>
#include <QTimer>

SmsCodeCountdown::SmsCodeCountdown(QPushButton* button, QObject* parent)
    : QObject(parent), m_button(button), m_timer(new QTimer(this)) {
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &SmsCodeCountdown::timeji);
}

void SmsCodeCountdown::setTickIntervalMs(int ms) {
    m_timer->setInterval(ms);
}

bool SmsCodeCountdown::isRunning() const {
    return m_timer->isActive();
}

// Leaves the button alone until the first tick. Tick 1 shows 60, tick 60 shows 1, and tick 61
// finds 0 and restores the button.
void SmsCodeCountdown::start() {
    m_time = kSeconds;
    m_timer->start();
}

void SmsCodeCountdown::timeji() {
    if (m_time != 0) {
        // The button may be destroyed before the countdown; the guarded pointer is then null and
        // counting simply goes on.
        if (m_button) {
            m_button->setText(QStringLiteral("(%1s)").arg(m_time));
            m_button->setAccessibleName(m_button->text());
            m_button->setEnabled(false);
        }
        --m_time;
        return;
    }
    m_timer->stop();
    if (m_button) {
        m_button->setEnabled(true);
        m_button->setText(idleTitle());
        m_button->setAccessibleName(idleTitle());
    }
    m_time = kSeconds;
}

void SmsCodeCountdown::stop() {
    m_timer->stop();
    m_time = 0;
    if (m_button) {
        m_button->setEnabled(true);
        m_button->setText(idleTitle());
        m_button->setAccessibleName(idleTitle());
    }
}
