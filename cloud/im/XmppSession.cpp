/*
 * Runs the account's login session as a state machine over one XmppConnection. login() and
 * logout() queue their callbacks and start the work; the connection's established and ended
 * signals, together with two timers, move m_state on and settle the queues. A connection lost
 * after login leads to Reconnecting, where scheduleReconnect() and connectNow() alternate until an
 * attempt succeeds or the session is ended. A session that ends for good goes through
 * endSession(), which resets the shared state before anyone is told.
 */
#include "cloud/im/XmppSession.h"

#include "cloud/im/ImCode.h"
#include "cloud/im/ImLog.h"
#include "cloud/im/XmppAddress.h"

namespace {

// Used for a first login only; onEnded() judges the end of an established session itself. Reasons
// that say nothing about the account, a failed or lost connection, share the code after the
// switch.
int loginFailureCode(XmppConnection::EndReason reason) {
    switch (reason) {
    case XmppConnection::EndReason::AuthFailed:
    case XmppConnection::EndReason::Refused:
        return ImCode::AuthFailed;
    case XmppConnection::EndReason::Conflict:
        return ImCode::KickedOffline;
    case XmppConnection::EndReason::Closed:
        return ImCode::Cancelled;
    case XmppConnection::EndReason::ConnectFailed:
    case XmppConnection::EndReason::Lost:
        break;
    }
    return ImCode::ConnectFailed;
}

} // namespace

XmppSession::XmppSession(const XmppServerSettings& settings, XmppConnection* connection, QObject* parent)
    : QObject(parent), m_settings(settings), m_connection(connection) {
    m_loginTimer.setSingleShot(true);
    m_reconnectTimer.setSingleShot(true);
    connect(m_connection, &XmppConnection::established, this, &XmppSession::onEstablished);
    connect(m_connection, &XmppConnection::ended, this, &XmppSession::onEnded);
    connect(&m_loginTimer, &QTimer::timeout, this, [this] {
        if (m_state == State::LoggingIn || m_state == State::Reconnecting) {
            // onEnded() needs the flag to report Timeout; a Closed reason by itself would be
            // reported as Cancelled.
            m_loginTimedOut = m_state == State::LoggingIn;
            m_connection->close(); // a reconnection attempt then simply counts as failed
        }
    });
    connect(&m_reconnectTimer, &QTimer::timeout, this, &XmppSession::connectNow);
}

ImLoginStatus XmppSession::status() const {
    switch (m_state) {
    case State::LoggedIn:
        return ImLoginStatus::LoggedIn;
    case State::LoggingIn:
    case State::Reconnecting:
        return ImLoginStatus::LoggingIn;
    case State::LoggedOut:
    case State::LoggingOut:
        break;
    }
    return ImLoginStatus::LoggedOut;
}

QString XmppSession::bareJid() const {
    return XmppAddress::nodeForId(m_userId) + QLatin1Char('@') + m_settings.domain;
}

int XmppSession::availability() const {
    if (m_state == State::LoggedIn) {
        return ImCode::Ok;
    }
    return m_state == State::Reconnecting ? ImCode::Disconnected : ImCode::NotLoggedIn;
}

void XmppSession::login(const QString& userId, const QString& password, ImSuccess onOk, ImFailure onFail) {
    if (!XmppAddress::isValidId(userId) || password.isEmpty()) {
        onFail(ImCode::InvalidParameter, QStringLiteral("empty or malformed user id or signature"));
        return;
    }
    const bool sameUser = userId == m_userId;
    switch (m_state) {
    case State::LoggedIn:
        if (sameUser) {
            onOk();
        } else {
            onFail(ImCode::AccountBusy, QStringLiteral("another account is logged in"));
        }
        return;
    case State::LoggingIn:
    case State::Reconnecting:
        if (!sameUser) {
            onFail(ImCode::AccountBusy, QStringLiteral("another account is logging in"));
            return;
        }
        // Further logins of the same account join the one under way, and the newest password is
        // what the next open() uses.
        m_password = password;
        m_logins.append({std::move(onOk), std::move(onFail)});
        if (m_state == State::Reconnecting && m_reconnectTimer.isActive()) {
            m_reconnectTimer.stop();
            connectNow(); // the caller wants the session now: skip the pause
        }
        return;
    case State::LoggingOut:
        // The old connection is still closing, so the login is run later by finishLogout().
        m_afterLogout = [this, userId, password, onOk, onFail] { login(userId, password, onOk, onFail); };
        return;
    case State::LoggedOut:
        break;
    }
    m_userId = userId;
    m_password = password;
    m_logins.append({std::move(onOk), std::move(onFail)});
    start();
}

void XmppSession::start() {
    m_state = State::LoggingIn;
    m_loginTimedOut = false;
    m_loginTimer.start(m_settings.loginTimeoutMs);
    qCInfo(lcIm) << "logging in as" << m_userId;
    // A false from open() is final here, unlike in connectNow(), where it leads to the next pause.
    if (!m_connection->open(m_settings, bareJid() + QLatin1Char('/') + m_settings.resource, m_password)) {
        m_loginTimer.stop();
        endSession(ImCode::ConnectFailed, QStringLiteral("could not start the connection"));
    }
}

void XmppSession::connectNow() {
    if (m_state != State::Reconnecting || m_connection->isActive()) {
        return;
    }
    qCInfo(lcIm) << "reconnecting as" << m_userId;
    if (m_connection->open(m_settings, bareJid() + QLatin1Char('/') + m_settings.resource, m_password)) {
        m_loginTimer.start(m_settings.loginTimeoutMs);
    } else {
        scheduleReconnect();
    }
}

void XmppSession::onEstablished() {
    XmlElement presence(QStringLiteral("presence"));
    m_connection->send(presence); // available: the server now routes messages to this session
    // The earlier state decides which signal is sent. m_state changes before the signals so that a
    // slot asking availability() already gets Ok; waiting logins are told after the signals.
    const State previous = m_state;
    m_state = State::LoggedIn;
    m_loginTimer.stop();
    m_reconnectDelayMs = 0;
    const QList<Waiter> logins = std::exchange(m_logins, {});
    if (previous == State::Reconnecting) {
        qCInfo(lcIm) << "reconnected as" << m_userId;
        Q_EMIT reconnected();
    } else {
        qCInfo(lcIm) << "logged in as" << m_userId;
        Q_EMIT loggedIn();
    }
    for (const Waiter& waiter : logins) {
        waiter.onOk();
    }
}

void XmppSession::onEnded(XmppConnection::EndReason reason, const QString& detail) {
    switch (m_state) {
    case State::LoggingIn:
        if (m_loginTimedOut) {
            qCWarning(lcIm) << "login failed: no answer in time";
            endSession(ImCode::Timeout, QStringLiteral("no answer in time"));
        } else {
            qCWarning(lcIm) << "login failed:" << detail;
            endSession(loginFailureCode(reason), detail);
        }
        return;
    case State::LoggingOut:
        finishLogout();
        return;
    case State::LoggedIn:
    case State::Reconnecting:
        break;
    case State::LoggedOut:
        return;
    }
    // No retry after a conflict: logging in again with the same resource would replace the other
    // session, and the two could go on ousting each other.
    if (reason == XmppConnection::EndReason::Conflict) {
        qCWarning(lcIm) << "the account logged in elsewhere; this session ends";
        endSession(ImCode::KickedOffline, detail);
        Q_EMIT kicked();
    } else if (reason == XmppConnection::EndReason::Refused ||
               reason == XmppConnection::EndReason::AuthFailed) {
        qCWarning(lcIm) << "the server refused the session:" << detail;
        endSession(ImCode::AuthFailed, detail);
        Q_EMIT forcedOffline();
    } else if (m_state == State::LoggedIn) {
        qCWarning(lcIm) << "connection lost:" << detail;
        m_state = State::Reconnecting;
        Q_EMIT connectionLost(ImCode::Disconnected, detail);
        scheduleReconnect();
    } else {
        scheduleReconnect();
    }
}

void XmppSession::scheduleReconnect() {
    // The failed attempt's timer could otherwise still fire during the pause, where the state is
    // Reconnecting and its handler would call close().
    m_loginTimer.stop();
    // Zero means no retry has been scheduled since the last login. With the default settings the
    // pauses run 1000, 2000, 4000, 8000, 16000 and then 30000 ms, since 32000 is capped.
    m_reconnectDelayMs = m_reconnectDelayMs == 0
                             ? m_settings.reconnectInitialDelayMs
                             : qMin(m_reconnectDelayMs * 2, m_settings.reconnectMaxDelayMs);
    m_reconnectTimer.start(m_reconnectDelayMs);
}

void XmppSession::endSession(int code, const QString& description) {
    // State and password are reset before any callback runs, so a waiter that calls login() at
    // once starts from LoggedOut and the password it gives is not wiped afterwards. m_userId stays
    // and still names the last account.
    m_state = State::LoggedOut;
    m_password.clear();
    m_loginTimer.stop();
    m_reconnectTimer.stop();
    m_reconnectDelayMs = 0;
    failLogins(code, description);
    Q_EMIT ended(code, description);
}

void XmppSession::failLogins(int code, const QString& description) {
    // Emptied first: a callback may log in again, and its new waiter must neither fail with the
    // old ones nor change the list being walked.
    const QList<Waiter> logins = std::exchange(m_logins, {});
    for (const Waiter& waiter : logins) {
        waiter.onFail(code, description);
    }
}

void XmppSession::logout(ImSuccess onOk, ImFailure onFail) {
    switch (m_state) {
    case State::LoggedOut:
        onOk();
        return;
    case State::LoggingOut:
        m_logouts.append({std::move(onOk), std::move(onFail)});
        return;
    case State::LoggedIn:
        break;
    case State::LoggingIn:
    case State::Reconnecting:
        failLogins(ImCode::Cancelled, QStringLiteral("logged out"));
        break;
    }
    m_reconnectTimer.stop();
    m_loginTimer.stop();
    m_logouts.append({std::move(onOk), std::move(onFail)});
    // The state is set before close() so that onEnded() sees LoggingOut however soon the end is
    // reported. Without an active connection, as in the pause between two reconnection attempts,
    // there is no end to wait for and the logout is finished here.
    if (m_connection->isActive()) {
        m_state = State::LoggingOut;
        m_connection->close();
    } else {
        finishLogout();
    }
}

void XmppSession::finishLogout() {
    qCInfo(lcIm) << "logged out" << m_userId;
    endSession(ImCode::Cancelled, QStringLiteral("logged out"));
    const QList<Waiter> logouts = std::exchange(m_logouts, {});
    for (const Waiter& waiter : logouts) {
        waiter.onOk();
    }
    // Comes after endSession() because login() needs LoggedOut to start. The stored call is taken
    // out before it runs, so it cannot run again at a later logout.
    if (m_afterLogout) {
        std::exchange(m_afterLogout, {})();
    }
}
