/*
 * Drives one RtcRoomConnection through entering, retrying and re-entering. join() and onLost() do
 * not connect themselves: they arm the single-shot m_retry, whose timeout runs attempt(), and the
 * connection's signals then decide what follows. m_wanted gates attempt(); leave(), a kick and a
 * final failure clear it. m_attempt counts tries within one entry, while m_failures counts whole
 * entries that failed and is reset once one succeeds.
 */
#include "cloud/rtc/RtcRoomSession.h"

#include "cloud/rtc/RtcLogFiles.h"

RtcRoomSession::RtcRoomSession(QObject* parent) : QObject(parent), m_connection(new RtcRoomConnection(this)) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &RtcRoomSession::attempt);
    connect(m_connection, &RtcRoomConnection::entered, this, &RtcRoomSession::onEntered);
    connect(m_connection, &RtcRoomConnection::enterFailed, this, &RtcRoomSession::onEnterFailed);
    connect(m_connection, &RtcRoomConnection::lost, this, &RtcRoomSession::onLost);
}

RtcRoomSession::~RtcRoomSession() {
    m_retry.stop();
    // The connection is a child object, destroyed after this class's own members, so its signals
    // are cut off first.
    m_connection->disconnect(this);
}

int RtcRoomSession::backoffMs(int baseMs, int n) {
    if (n <= 0) {
        return 0;
    }
    qint64 ms = baseMs;
    // Stopping at the cap keeps a large n from overflowing. With base 500, n = 3 gives 2000, and n
    // = 7 reaches 32000 and is cut to 30000.
    for (int i = 1; i < n && ms < kMaxBackoffMs; ++i) {
        ms *= 2;
    }
    return int(qMin<qint64>(ms, kMaxBackoffMs));
}

void RtcRoomSession::join(const rtc::RoomParams& params) {
    m_params = params;
    m_wanted = true;
    m_reconnecting = false;
    m_attempt = 0;
    m_since.start();
    const int wait = backoffMs(m_retryBaseMs, m_failures);
    RtcLogFiles::info(
        QStringLiteral("session: entering room %1 as %2%3")
            .arg(params.roomId)
            .arg(params.userId,
                 wait ? QStringLiteral(" in %1 ms (%2 failed in a row)").arg(wait).arg(m_failures)
                      : QString()));
    // Even a wait of 0 goes through the event loop, so no attempt runs inside join(). A second
    // join() restarts the timer and replaces the pending attempt.
    m_retry.start(wait);
}

void RtcRoomSession::leave() {
    m_wanted = false;
    m_reconnecting = false;
    m_retry.stop();
    m_connection->close(true);
}

void RtcRoomSession::attempt() {
    if (m_wanted) {
        m_connection->open(m_relay, m_params);
    }
}

void RtcRoomSession::onEntered(const QList<RtcRoomConnection::MemberState>& members) {
    const bool again = m_reconnecting;
    m_failures = 0;
    m_attempt = 0;
    m_reconnecting = false;
    Q_EMIT entered(int(qMax<qint64>(1, m_since.elapsed())), members, again);
}

void RtcRoomSession::onEnterFailed(int result) {
    if (!m_wanted) {
        return;
    }
    const int limit = m_reconnecting ? kReconnectAttempts : kAttempts;
    // With base 500, a first entry waits 500, 1000 and 2000 ms between its four tries.
    if (result != rtc::EnterRefused && ++m_attempt < limit) {
        const int wait = backoffMs(m_retryBaseMs, m_attempt);
        RtcLogFiles::info(QStringLiteral("session: entry attempt %1 failed (%2); next in %3 ms")
                              .arg(m_attempt)
                              .arg(result)
                              .arg(wait));
        m_retry.start(wait);
        return;
    }
    ++m_failures;
    m_wanted = false;
    if (m_reconnecting) {
        m_reconnecting = false;
        RtcLogFiles::warning(QStringLiteral("session: re-entering failed (%1); giving up").arg(result));
        Q_EMIT gaveUp();
    } else {
        RtcLogFiles::warning(QStringLiteral("session: entry failed (%1)").arg(result));
        Q_EMIT enterFailed(result);
    }
}

void RtcRoomSession::onLost(bool wasKicked, const QStringList& members) {
    if (wasKicked) {
        m_wanted = false;
        Q_EMIT kicked();
        return;
    }
    RtcLogFiles::warning(QStringLiteral("session: connection to the relay lost; re-entering"));
    m_reconnecting = true;
    // Starting at 1 delays the first re-entry too: six tries after 500, 1000, ... 16000 ms, 31.5 s
    // of waiting in all.
    m_attempt = 1;
    m_since.start();
    Q_EMIT connectionLost(members);
    // Tested after the signal because a slot may have called leave().
    if (m_wanted) {
        m_retry.start(backoffMs(m_retryBaseMs, m_attempt));
    }
}
