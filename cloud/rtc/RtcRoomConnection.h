#pragma once

#include "cloud/rtc/RtcRelayProtocol.h"
#include "cloud/rtc/RtcTypes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

// One connection to the room relay: enters one room, keeps the list of the other members and their
// availability, measures the round trip with WebSocket pings every second, and passes on what the
// relay sends. Whatever is malformed, too large or about a member the room does not know is
// dropped with a log line.
class RtcRoomConnection : public QObject {
    Q_OBJECT
public:
    struct MemberState {
        QString user;
        bool video = false;
        bool audio = false;
        bool sub = false;
    };

    static constexpr int kEnterTimeoutMs = 10000;
    static constexpr int kPingIntervalMs = 1000;
    // Pictures are dropped rather than queued beyond this.
    static constexpr qint64 kMaxQueuedBytes = 2 * 1024 * 1024;

    explicit RtcRoomConnection(QObject* parent = nullptr);
    ~RtcRoomConnection() override;

    void open(const QUrl& relay, const rtc::RoomParams& params);
    // Closes the connection; with sayLeave the relay is told first (the others see reason 0).
    void close(bool sayLeave);
    bool isEntered() const { return m_entered; }
    QString userId() const { return m_params.userId; }

    void sendAvailability(bool video, bool audio, bool sub);
    void sendLevel(int level);
    void sendQuality(int quality);
    void sendBlock(const QString& user, int streamType, bool blocked);
    // False when the picture was dropped (not entered, or too much queued).
    bool sendFrame(int streamType, const QSize& size, qint64 captureMs, const QByteArray& jpeg);
    // Sound in the relay's format (RtcPcm), cut into messages the protocol allows. False when it
    // was dropped.
    bool sendSound(qint64 captureMs, const QByteArray& pcm);

    const QHash<QString, MemberState>& members() const { return m_members; }
    int lastRoundTripMs() const { return m_lastRttMs; }
    // Time since the last pong (or since entering); -1 when not entered.
    qint64 msSinceLastPong() const;

Q_SIGNALS:
    // The relay's answer: members present when entered.
    void entered(const QList<RtcRoomConnection::MemberState>& members);
    // The entry failed (rtc::EnterResult).
    void enterFailed(int result);
    // An entered connection is gone (the relay stopped, the network failed, or another login).
    void lost(bool kicked, const QStringList& members);
    void memberJoined(const QString& user);
    void memberLeft(const QString& user, int reason);
    void memberStateChanged(const RtcRoomConnection::MemberState& before,
                            const RtcRoomConnection::MemberState& now);
    void memberLevel(const QString& user, int level);
    void memberQuality(const QString& user, int quality);
    void frameReceived(const RtcRelayProtocol::Frame& frame);
    void soundReceived(const RtcRelayProtocol::Sound& sound);
    void roundTrip(int ms);

private:
    void onConnected();
    void onDisconnected();
    void onText(const QString& text);
    void onBinary(const QByteArray& data);
    void onEnteredReply(const QJsonObject& msg);
    bool knownMember(const QString& user, const QString& what) const;
    void send(const QJsonObject& msg);
    void finish();

    QWebSocket* m_socket = nullptr;
    rtc::RoomParams m_params;
    bool m_entered = false;
    bool m_kicked = false;
    QHash<QString, MemberState> m_members;
    QTimer m_enterTimeout;
    QTimer m_ping;
    QElapsedTimer m_sinceLastPong;
    int m_lastRttMs = -1;
};
