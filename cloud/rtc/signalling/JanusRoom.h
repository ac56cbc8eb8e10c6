#pragma once

#include "cloud/rtc/RtcTypes.h"
#include "cloud/rtc/signalling/JanusRoster.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <functional>

class JanusConnection;

// Entering, staying in and leaving one room of the room server (a Janus VideoRoom behind the
// service's gateway), and the other members with their streams:
// - an unreachable server is tried kAttempts times, waiting backoffMs(1), (2), ... in between,
//   before the entry is reported failed; a refused user or signature is reported at once;
// - a join that follows failed entries waits backoffMs(failures in a row) before it tries, so a
//   caller that joins again at once does not hammer the server; an entry refused before it reaches
//   the server (refuse()) counts as such a failure and is reported after the same wait;
// - a connection lost in the room is re-entered the same way (kReconnectAttempts); when that fails,
//   gaveUp().
// Whatever the server says about a member the room does not know, or in a shape it does not expect,
// is dropped with a log line.
class JanusRoom : public QObject {
    Q_OBJECT
public:
    // The other members and their streams, as the roster keeps them.
    using Stream = JanusRoster::Stream;
    using Member = JanusRoster::Member;
    static constexpr int Microphone = JanusRoster::Microphone;
    static constexpr int Camera = JanusRoster::Camera;
    static constexpr int Screen = JanusRoster::Screen;

    static constexpr int kAttempts = 4;
    // After a lost connection: about 30 s with the default base.
    static constexpr int kReconnectAttempts = 7;
    static constexpr int kDefaultRetryBaseMs = 500;
    static constexpr int kMaxBackoffMs = 30000;
    static constexpr int kEnterTimeoutMs = 10000;
    static constexpr int kLeaveTimeoutMs = 2000;
    // Media restarts this close together count as one run (see restart()).
    static constexpr int kRestartMemoryMs = 60000;

    explicit JanusRoom(QObject* parent = nullptr);
    ~JanusRoom() override;

    void setServer(const QUrl& server) { m_server = server; }
    QUrl server() const { return m_server; }
    void setRetryBaseMs(int ms) { m_retryBaseMs = qMax(1, ms); }
    // The keep-alive interval of the connections made from now on (JanusConnection::setKeepAliveMs).
    void setKeepAliveMs(int ms) { m_keepAliveMs = ms; }
    int failuresInRow() const { return m_failures; }

    void join(const rtc::RoomParams& params);
    // An entry that cannot be made with what it was given: reported as enterFailed(result) after the
    // wait a join would have had, and counted as a failure in a row.
    void refuse(int result);
    // Leaves at once; the server is told in the background, and the media objects given (which use
    // the connection) end only after that, so the others see a member who left, not one who dropped.
    // `over` runs on the event loop once that goodbye is over (the server answered it, or did not in
    // kLeaveTimeoutMs), or on the next turn when there was none to say; a caller that ends the
    // process waits for it.
    void leave(const QList<QObject*>& media = {}, std::function<void()> over = {});
    // The media connections failed while the signalling lives: entered again like a lost connection,
    // waiting longer after each such failure in a row, and given up after kReconnectAttempts.
    void restart(const QString& why);
    bool isInRoom() const { return m_entered; }
    bool isBusy() const { return m_wanted; }
    bool isReconnecting() const { return m_reconnecting; }
    QString userId() const { return m_params.userId; }
    qint32 roomId() const { return m_params.roomId; }

    JanusConnection* connection() const { return m_connection; }
    // The own participant's handle, which also publishes.
    qint64 handle() const { return m_handle; }
    const QHash<QString, Member>& members() const { return m_roster->members(); }

    // 0 for n <= 0, else base * 2^(n-1), at most kMaxBackoffMs.
    static int backoffMs(int baseMs, int n);

Q_SIGNALS:
    // elapsedMs >= 1; again: re-entered after a lost connection.
    void entered(int elapsedMs, const QList<JanusRoom::Member>& members, bool again);
    void enterFailed(int result);
    // In the room, the connection went; the members are gone; re-entering has begun.
    void connectionLost(const QStringList& members);
    void gaveUp();
    // The same user entered the room elsewhere.
    void kicked();
    void memberJoined(const QString& user);
    void memberLeft(const QString& user, int reason);
    void memberChanged(const JanusRoom::Member& before, const JanusRoom::Member& now);
    // The own participant's connection events ("webrtcup", "hangup", "slowlink", "media").
    void mediaEvent(const QString& kind, const QJsonObject& message);

private:
    void attempt();
    void fail(int result);
    void onJoined(const QJsonObject& data);
    void onEvent(const QJsonObject& message);
    void onLost(int attempt);
    void closeConnection();

    JanusConnection* m_connection = nullptr;
    QUrl m_server;
    rtc::RoomParams m_params;
    qint64 m_handle = 0;
    JanusRoster* m_roster;
    QTimer m_retry;
    QTimer m_refusal;
    int m_refusalResult = 0;
    QTimer m_enterTimeout;
    QElapsedTimer m_since;
    QElapsedTimer m_clock;
    int m_retryBaseMs = kDefaultRetryBaseMs;
    int m_keepAliveMs = 0; // 0: the connection's default
    int m_failures = 0;
    int m_attempt = 0;
    int m_generation = 0;
    int m_restartsInRow = 0;
    qint64 m_lastRestartMs = -kRestartMemoryMs - 1;
    bool m_wanted = false;
    bool m_entered = false;
    bool m_reconnecting = false;
};
