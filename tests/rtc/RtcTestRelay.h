#pragma once

#include "cloud/rtc/RtcTypes.h"

#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QUrl>
#include <memory>

class RoomRelay;

// The room relay the engine tests talk to.
// - Sandbox: the sandbox program ($DOLMESK_BINARY_DIR/sandbox/dolmesk-sandbox), whose relay checks
//   the signatures of its own users; two users and their signatures are taken from its service
//   API the way the client takes them (sign in with the demo account, ask for a class room).
// - InProcess: a RoomRelay in this process that takes "sig_ok_" + user id; it can be stopped and
//   started again on the same port.
class RtcTestRelay : public QObject {
    Q_OBJECT
public:
    enum Mode { Sandbox, InProcess };

    explicit RtcTestRelay(Mode mode);
    ~RtcTestRelay() override;

    static bool sandboxBuilt();
    bool start(QString* error);
    void stop();
    QUrl url() const;
    rtc::RoomParams params(int index, qint32 room = 4242) const;
    rtc::RoomParams wrongParams(int index, qint32 room = 4242) const;
    QString userId(int index) const;

private:
    bool startSandbox(QString* error);
    QJsonObject post(const QString& path, const QJsonObject& body,
                     const QList<QPair<QByteArray, QByteArray>>& headers, QString* error);

    Mode m_mode;
    std::unique_ptr<RoomRelay> m_relay;
    std::unique_ptr<QProcess> m_sandbox;
    quint16 m_port = 0;
    quint16 m_httpPort = 0;
    QStringList m_users;
    QStringList m_signatures;
};
