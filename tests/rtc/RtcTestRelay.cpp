#include "RtcTestRelay.h"

#include "sandbox/relay/RoomRelay.h"

RtcTestRelay::RtcTestRelay() = default;

RtcTestRelay::~RtcTestRelay() {
    stop();
}

bool RtcTestRelay::start() {
    m_relay = std::make_unique<RoomRelay>(
        [](const QString& user, const QString& sig) { return sig == QStringLiteral("sig_ok_") + user; });
    m_relay->setLogger([](const QString&) {});
    if (!m_relay->listen(QHostAddress::LocalHost, m_port)) {
        return false;
    }
    m_port = m_relay->port();
    return true;
}

void RtcTestRelay::stop() {
    m_relay.reset();
}

QUrl RtcTestRelay::url() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/rtc").arg(m_port));
}

QString RtcTestRelay::userId(int index) const {
    return QStringLiteral("user%1").arg(index);
}

rtc::RoomParams RtcTestRelay::params(int index, qint32 room) const {
    return {1400, userId(index), room, QStringLiteral("sig_ok_") + userId(index)};
}

rtc::RoomParams RtcTestRelay::wrongParams(int index, qint32 room) const {
    return {1400, userId(index), room, QStringLiteral("sig_wrong")};
}
