#pragma once

#include "cloud/rtc/signalling/JanusDispatch.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QUrl>

class QWebSocket;

// One connection to the room server, which speaks Janus' API over a WebSocket ("janus-protocol"):
// one session, plugin handles, requests matched to their replies by transaction, keep-alives, and
// the round trip measured with WebSocket pings every second. A request always gets one reply: the
// server's "success", "event" or "error", or an error made here (code kTimedOut, kLost) when none
// came in time or the connection went; a reply whose context object is gone is dropped. Events that
// answer no request go to their handle's listener.
// Once a session exists a keep-alive goes every keepAliveMs(); a keep-alive left unanswered for as
// long counts as a lost connection (a server that stopped answering behind an open socket, or a
// network that went dead before TCP noticed).
// What is malformed or too large is dropped with a log line.
class JanusConnection : public QObject {
    Q_OBJECT
public:
    using Reply = JanusDispatch::Reply;

    // Larger messages are dropped; beyond kMaxTransferBytes the connection itself is closed.
    static constexpr qint64 kMaxMessageBytes = JanusDispatch::kMaxMessageBytes;
    static constexpr qint64 kMaxTransferBytes = 4 * 1024 * 1024;
    static constexpr int kRequestTimeoutMs = 10000;
    static constexpr int kDefaultKeepAliveMs = 5000;
    static constexpr int kPingIntervalMs = 1000;
    // Error codes of replies made here.
    static constexpr int kTimedOut = -1;
    static constexpr int kLost = -2;

    explicit JanusConnection(QObject* parent = nullptr);
    ~JanusConnection() override;

    // token: sent with every request (the user signature).
    void open(const QUrl& server, const QString& token);
    void close();
    bool isOpen() const { return m_open; }

    void createSession(QObject* context, Reply reply);
    void attach(QObject* context, Reply reply);
    // Events of the handle go to the listener while its context object lives.
    void setHandleListener(qint64 handle, QObject* context, Reply listener);
    void message(qint64 handle, const QJsonObject& body, const QJsonObject& jsep, QObject* context,
                 Reply reply);
    void trickle(qint64 handle, int mlineIndex, const QString& candidate);
    void trickleCompleted(qint64 handle);
    void detach(qint64 handle);
    void destroySession();
    qint64 session() const { return m_session; }

    void setKeepAliveMs(int ms);
    int keepAliveMs() const { return m_keepAlive.interval(); }

    int lastRoundTripMs() const { return m_rttMs; }
    // Time since the last pong (or since opening); -1 when not open.
    qint64 msSinceLastPong() const;

    // The error code of a reply (0 when it is not an error): a core error or a plugin's error_code.
    static int errorOf(const QJsonObject& message);
    static QString errorText(const QJsonObject& message);
    // The plugin data of a reply or event.
    static QJsonObject dataOf(const QJsonObject& message);
    static qint64 idOf(const QJsonObject& message);

Q_SIGNALS:
    void opened();
    // The connection could not be made or is gone (once per open()).
    void lost();

private:
    // The message's transaction.
    QString send(QJsonObject message, QObject* context, Reply reply);
    void onText(const QString& text);
    void onGone();
    void sendKeepAlive();

    QWebSocket* m_socket = nullptr;
    QString m_token;
    qint64 m_session = 0;
    bool m_open = false;
    bool m_lostSent = false;
    quint64 m_next = 1;
    JanusDispatch m_dispatch;
    QTimer m_timeouts;
    QTimer m_keepAlive;
    QTimer m_ping;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceLastPong;
    int m_rttMs = -1;
};
