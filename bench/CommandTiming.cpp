/*
 * Stamps the arrival of a matching command and measures up to the end of the window's repaint that
 * shows it. Both halves share m_arrival, where -1 means that no command is waiting. Messages count
 * only after watch has named a window, and calling watch again drops a waiting command.
 */
#include "CommandTiming.h"

#include "cloud/im/ImClient.h"
#include "cloud/im/ImMessage.h"

#include <QEvent>

CommandTiming::CommandTiming(const QString& teacher, const QByteArray& marker)
    : m_teacher(teacher), m_marker(marker) {
    m_clock.start();
    ImClient::sharedInstance()->addMessageListener(this);
}

CommandTiming::~CommandTiming() {
    if (ImClient* client = ImClient::sharedInstance()) {
        client->removeMessageListener(this);
    }
}

void CommandTiming::watch(QWidget* window, std::function<bool()> shown) {
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_window = window;
    m_shown = std::move(shown);
    m_arrival = -1;
    if (m_window) {
        m_window->installEventFilter(this);
    }
}

void CommandTiming::onNewMessage(const ImMessage& message) {
    if (m_window && !message.isGroupMessage() && message.sender == m_teacher &&
        message.customData.contains(m_marker)) {
        m_arrival = m_clock.nsecsElapsed();
    }
}

bool CommandTiming::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_arrival < 0 || !m_shown()) {
        return false;
    }
    // The repaint runs here, so that the stamp is taken once the frame has been drawn and flushed.
    m_window->removeEventFilter(this);
    // Called through QObject, where event() is public. Returning true below then keeps Qt from
    // delivering the same event again.
    static_cast<QObject*>(m_window.data())->event(event);
    m_window->installEventFilter(this);
    m_durations.append((m_clock.nsecsElapsed() - m_arrival) / 1e6);
    m_arrival = -1;
    return true;
}
