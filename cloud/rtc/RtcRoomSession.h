#pragma once

#include "cloud/rtc/RtcRoomConnection.h"
#include "cloud/rtc/RtcTypes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>

// Entering, staying in and leaving one room through the relay, with back-off:
// - an unreachable relay is tried kAttempts times, waiting backoffMs(1), (2), ... in between,
//   before the entry is reported failed; a refused signature is reported at once;
// - a join that follows failed entries waits backoffMs(failures in a row) before it tries, so a
//   caller that joins again at once does not hammer the relay;
// - a connection lost in the room is re-entered the same way (kReconnectAttempts); when that
//   fails, gaveUp().
class RtcRoomSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kAttempts = 4;
    // After a lost connection: about 30 s with the default base.
    static constexpr int kReconnectAttempts = 7;
    static constexpr int kDefaultRetryBaseMs = 500;
    static constexpr int kMaxBackoffMs = 30000;

    explicit RtcRoomSession(QObject* parent = nullptr);
    ~RtcRoomSession() override;

    void setRelay(const QUrl& relay) { m_relay = relay; }
    QUrl relay() const { return m_relay; }
    void setRetryBaseMs(int ms) { m_retryBaseMs = qMax(1, ms); }
    int failuresInRow() const { return m_failures; }

    void join(const rtc::RoomParams& params);
    void leave();
    bool isInRoom() const { return m_connection->isEntered(); }
    bool isBusy() const { return m_wanted; }
    bool isReconnecting() const { return m_reconnecting; }
    RtcRoomConnection* connection() const { return m_connection; }

    // 0 for n <= 0, else base * 2^(n-1), at most kMaxBackoffMs.
    static int backoffMs(int baseMs, int n);

Q_SIGNALS:
    // elapsedMs >= 1; again: re-entered after a lost connection.
    void entered(int elapsedMs, const QList<RtcRoomConnection::MemberState>& members, bool again);
    void enterFailed(int result);
    // In the room, the connection went; the members are gone; re-entering has begun.
    void connectionLost(const QStringList& members);
    void gaveUp();
    // The same user entered the room elsewhere.
    void kicked();

private:
    void attempt();
    void onEntered(const QList<RtcRoomConnection::MemberState>& members);
    void onEnterFailed(int result);
    void onLost(bool kicked, const QStringList& members);

    RtcRoomConnection* m_connection;
    QUrl m_relay;
    rtc::RoomParams m_params;
    QTimer m_retry;
    QElapsedTimer m_since;
    int m_retryBaseMs = kDefaultRetryBaseMs;
    int m_failures = 0;
    int m_attempt = 0;
    bool m_wanted = false;
    bool m_reconnecting = false;
};
