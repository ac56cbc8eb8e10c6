#pragma once

#include "cloud/rtc/RtcTypes.h"

#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

class JanusGateway;

// The audio/video room server of the engine tests: Janus behind the sandbox's gateway (the one
// place that says what the tests' room server is).
// - Janus: the test run's own ($DOLMESK_JANUS_URL and $DOLMESK_JANUS_SECRET, set by scripts/test),
//   or, with OwnJanus or when the run has none, one started here on a free port, which a test can
//   stop (as a crash would) and start again on the same port.
// - Sandbox: the sandbox program, whose gateway checks the signatures of its own users; two users
//   and their signatures are taken from its service API the way the client takes them.
// - InProcess: a gateway in this process that takes "sig_ok_" + user id, for any number of users
//   ("user0", "user1", ...).
// A Janus started here has an impaired network when $DOLMESK_IMPAIR, $DOLMESK_IMPAIR_UP or
// $DOLMESK_IMPAIR_DOWN is set (sandbox/janus/NetImpairSettings.h).
// Media keeps to 127.0.0.1 ($DOLMESK_RTC_LOOPBACK_ONLY is set). Everything started here is stopped
// by its own process id, also when a test fails, and ends with this process if that ends abruptly.
class RtcTestRoomServer : public QObject {
    Q_OBJECT
public:
    enum Mode { Sandbox, InProcess };
    enum JanusChoice { SharedJanus, OwnJanus };

    explicit RtcTestRoomServer(Mode mode, JanusChoice janus = SharedJanus);
    ~RtcTestRoomServer() override;

    static bool sandboxBuilt();
    bool start(QString* error);
    void stop();
    // Only with a Janus of its own: stopped at once (SIGKILL), and started again on the same port.
    void stopJanus();
    bool startJanus(QString* error);
    QUrl janusUrl() const { return m_janusUrl; }
    QByteArray janusSecret() const { return m_secret; }
    // The process id of a Janus of its own (0 when none runs).
    qint64 janusPid() const { return m_janus ? m_janus->processId() : 0; }

    // Where the engine connects.
    QUrl url() const;
    // InProcess: what the gateway puts before a class's room number to name the room in Janus.
    QString janusRoomPrefix() const;
    rtc::RoomParams params(int index, qint32 room = 4242) const;
    rtc::RoomParams wrongParams(int index, qint32 room = 4242) const;
    QString userId(int index) const;

private:
    bool startSandbox(QString* error);
    QJsonObject post(const QString& path, const QJsonObject& body,
                     const QList<QPair<QByteArray, QByteArray>>& headers, QString* error);

    Mode m_mode;
    bool m_ownJanus;
    QUrl m_janusUrl;
    QByteArray m_secret;
    quint16 m_janusPort = 0;
    std::unique_ptr<QTemporaryDir> m_janusDir;
    std::unique_ptr<QProcess> m_janus;
    std::unique_ptr<JanusGateway> m_gateway;
    std::unique_ptr<QProcess> m_sandbox;
    quint16 m_port = 0;
    quint16 m_httpPort = 0;
    QStringList m_users;
    QStringList m_signatures;
};
