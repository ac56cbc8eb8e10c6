#pragma once

#include "cloud/rtc/RtcTypes.h"

#include <QObject>
#include <QUrl>
#include <memory>

class RoomRelay;

// The room relay the engine tests talk to: a RoomRelay in this process that takes a signature
// "sig_ok_" + user id.
class RtcTestRelay : public QObject {
    Q_OBJECT
public:
    RtcTestRelay();
    ~RtcTestRelay() override;

    bool start();
    void stop();
    QUrl url() const;
    // Room parameters with a signature the relay accepts (or refuses).
    rtc::RoomParams params(int index, qint32 room = 4242) const;
    rtc::RoomParams wrongParams(int index, qint32 room = 4242) const;
    QString userId(int index) const;

private:
    std::unique_ptr<RoomRelay> m_relay;
    quint16 m_port = 0;
};
