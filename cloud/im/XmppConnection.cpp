/*
 * Runs one libstrophe connection through pump, which lets libstrophe work without blocking and
 * then handles what its callbacks queued in m_events. open creates the handle and starts the
 * timer. A Connected event marks the session established, stanzas go to a waiting request or out
 * as a signal, and a Disconnected event leads to finish, which releases the handle, fails open
 * requests and reports the end. Requests wait in m_pendingIqs under their id until an answer, a
 * time-out or the end removes them.
 */
#include "cloud/im/XmppConnection.h"

#include "cloud/im/ImLog.h"
#include "cloud/im/StropheXml.h"
#include "cloud/im/XmppAddress.h"

#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QUuid>
#include <mutex>
#include <strophe.h>

namespace {

constexpr int kPumpIntervalMs = 50;
// The notifier watches for reading only, so unsent output needs a pump of its own, sooner than the
// regular timer gives.
constexpr int kFlushDelayMs = 5;
const QString kPingNs = QStringLiteral("urn:xmpp:ping");

// libstrophe's socket callback carries no user data: the connection is found by its handle.
QHash<xmpp_conn_t*, XmppConnection*>& connectionsByHandle() {
    // open adds the entry and releaseConnection removes it before the handle is released, so a
    // lookup finds connections that still own their handle.
    static QHash<xmpp_conn_t*, XmppConnection*> map;
    return map;
}

} // namespace

struct XmppConnectionCallbacks {
    static void connEvent(xmpp_conn_t*, xmpp_conn_event_t event, int, xmpp_stream_error_t* streamError,
                          void* userdata) {
        auto* self = static_cast<XmppConnection*>(userdata);
        // Releasing the handle in the destructor can still lead here; nothing may be queued by
        // then.
        if (self->m_destroying) {
            return;
        }
        XmppConnection::Event e;
        if (event == XMPP_CONN_CONNECT) {
            e.kind = XmppConnection::Event::Kind::Connected;
        } else if (event == XMPP_CONN_DISCONNECT || event == XMPP_CONN_FAIL) {
            e.kind = XmppConnection::Event::Kind::Disconnected;
            // Without a stream error the field keeps its -1, which endReason takes as "none".
            if (streamError) {
                e.streamError = static_cast<int>(streamError->type);
                e.streamErrorText = QString::fromUtf8(streamError->text ? streamError->text : "");
            }
        } else {
            return;
        }
        self->m_events.append(e);
    }

    static int stanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
        auto* self = static_cast<XmppConnection*>(userdata);
        if (self->m_destroying) {
            // Returning 1 keeps the handler installed; 0 would make libstrophe remove it after
            // this stanza.
            return 1;
        }
        // The stanza belongs to libstrophe and may be gone after the callback, so the queue gets a
        // converted copy.
        XmlElement element = StropheXml::toElement(stanza);
        if (element.isNull()) {
            qCWarning(lcIm) << "dropped a stanza nested deeper than" << StropheXml::kMaxDepth << "levels";
            return 1;
        }
        XmppConnection::Event e;
        e.stanza = std::move(element);
        self->m_events.append(e);
        return 1;
    }

    static int socket(xmpp_conn_t* conn, void* sock) {
        if (XmppConnection* self = connectionsByHandle().value(conn)) {
            // Remembered for updateNotifier, which attaches the notifier after libstrophe has
            // returned.
            self->m_socket = *static_cast<int*>(sock);
        }
        return xmpp_sockopt_cb_keepalive(conn, sock);
    }

    // Only warnings and errors reach our log: libstrophe's debugging output holds the
    // authentication exchange.
    static void log(void* userdata, xmpp_log_level_t level, const char* area, const char* message) {
        auto* self = static_cast<XmppConnection*>(userdata);
        // The disconnect event does not say that the login failed. This flag lets endReason tell
        // AuthFailed from ConnectFailed.
        if (level == XMPP_LEVEL_ERROR && qstrcmp(area, "auth") == 0) {
            self->m_authFailed = true;
        }
        if (level >= XMPP_LEVEL_WARN) {
            qCWarning(lcIm).noquote() << "xmpp" << area << message;
        }
    }
};

XmppConnection::XmppConnection(QObject* parent) : QObject(parent) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmpp_initialize(); });
    // libstrophe keeps the pointer to this logger, so it has to live as long as the context. The
    // destructor frees the context in its body, before the members go.
    m_logger = std::make_unique<xmpp_log_t>(xmpp_log_t{&XmppConnectionCallbacks::log, this});
    m_ctx = xmpp_ctx_new(nullptr, m_logger.get());
    // Twelve random hex digits keep the ids of different connection objects apart; nextId adds a
    // counter in base 36, so the 36th id ends in "-10".
    m_idPrefix = QUuid::createUuid().toString(QUuid::Id128).left(12) + QLatin1Char('-');
    m_pumpTimer.setInterval(kPumpIntervalMs);
    connect(&m_pumpTimer, &QTimer::timeout, this, &XmppConnection::pump);
    connect(&m_keepaliveTimer, &QTimer::timeout, this, &XmppConnection::sendKeepalive);
}

XmppConnection::~XmppConnection() {
    m_destroying = true;
    m_pendingIqs.clear(); // their owners are going away as well: no answers any more
    // The connection refers to its context and therefore goes first.
    releaseConnection();
    xmpp_ctx_free(m_ctx);
}

bool XmppConnection::open(const XmppServerSettings& settings, const QString& jid, const QString& password) {
    if (m_conn) {
        return false;
    }
    m_settings = settings;
    m_bareJid = XmppAddress::bare(jid);
    // What an earlier connection left behind must not colour this one: an old m_authFailed, for
    // example, would turn a plain network failure into AuthFailed.
    m_boundJid.clear();
    m_established = false;
    m_closing = false;
    m_authFailed = false;
    m_socket = -1;
    m_events.clear();

    m_conn = xmpp_conn_new(m_ctx);
    connectionsByHandle().insert(m_conn, this);
    long flags = XMPP_CONN_FLAG_DISABLE_SM;
    // Without permission for plain connections TLS is mandatory, and the connection fails rather
    // than going on unencrypted.
    flags |= settings.allowsPlainConnection() ? XMPP_CONN_FLAG_DISABLE_TLS : XMPP_CONN_FLAG_MANDATORY_TLS;
    xmpp_conn_set_flags(m_conn, flags);
    xmpp_conn_set_jid(m_conn, jid.toUtf8().constData());
    xmpp_conn_set_pass(m_conn, password.toUtf8().constData());
    xmpp_conn_set_sockopt_callback(m_conn, &XmppConnectionCallbacks::socket);
    xmpp_handler_add(m_conn, &XmppConnectionCallbacks::stanza, nullptr, nullptr, nullptr, this);
    const int rc = xmpp_connect_client(m_conn, settings.host.toUtf8().constData(), settings.port,
                                       &XmppConnectionCallbacks::connEvent, this);
    if (rc != XMPP_EOK) {
        qCWarning(lcIm) << "could not start connecting to" << settings.host << settings.port << "code" << rc;
        // Removes the handle again, so isActive is false and open can be called once more.
        releaseConnection();
        return false;
    }
    m_pumpTimer.start();
    // Starts at once instead of waiting for the first timer tick.
    schedulePump();
    return true;
}

void XmppConnection::close() {
    if (!m_conn || m_closing) {
        return;
    }
    // Set before disconnecting, so that the coming Disconnected event is reported as Closed and
    // stanzas still queued are dropped. The handle stays until finish handles that event.
    m_closing = true;
    m_keepaliveTimer.stop();
    xmpp_disconnect(m_conn);
    schedulePump();
}

QString XmppConnection::nextId() {
    return m_idPrefix + QString::number(++m_idCounter, 36);
}

void XmppConnection::send(const XmlElement& stanza) {
    // Outside an established session the stanza is dropped silently; sendIq makes the same test
    // first, to be able to answer its caller.
    if (!m_conn || !m_established || m_closing) {
        return;
    }
    xmpp_stanza_t* converted = StropheXml::toStanza(m_ctx, stanza);
    xmpp_send(m_conn, converted);
    xmpp_stanza_release(converted);
    schedulePump();
}

QString XmppConnection::sendIq(XmlElement iq, int timeoutMs, IqReply onReply) {
    const QString id = nextId();
    iq.setAttribute(QStringLiteral("id"), id);
    if (!m_conn || !m_established || m_closing) {
        // Deferred to the event loop, so that onReply does not run before the caller has the
        // returned id.
        QTimer::singleShot(0, this, [onReply] {
            onReply(nullptr,
                    XmppStanzaError::local(XmppStanzaError::kDisconnected, QStringLiteral("not connected")));
        });
        return id;
    }
    // The addressee is kept because answersPendingIq also checks who answers.
    m_pendingIqs.insert(id, PendingIq{iq.to(), std::move(onReply)});
    // An answer does not stop this timer. It then finds no entry, and as ids are not reused it
    // cannot hit a later request.
    QTimer::singleShot(timeoutMs, this, [this, id] {
        const auto it = m_pendingIqs.find(id);
        if (it == m_pendingIqs.end()) {
            return;
        }
        // Copied and erased before the call, because the callback may send further requests and so
        // change the hash.
        const IqReply reply = it->onReply;
        m_pendingIqs.erase(it);
        reply(nullptr,
              XmppStanzaError::local(XmppStanzaError::kTimeout, QStringLiteral("no answer in time")));
    });
    send(iq);
    return id;
}

void XmppConnection::schedulePump(int delayMs) {
    QTimer::singleShot(delayMs, this, &XmppConnection::pump);
}

void XmppConnection::pump() {
    // The flag keeps a nested call from entering xmpp_run_once again. It is cleared before the
    // events are handled, so receivers may cause further pumping.
    if (m_pumping || !m_conn) {
        return;
    }
    m_pumping = true;
    // A time-out of 0 makes libstrophe do what is ready and return without blocking the event
    // loop.
    xmpp_run_once(m_ctx, 0);
    m_pumping = false;
    updateNotifier();
    processEvents();
    if (m_conn && xmpp_conn_send_queue_len(m_conn) > 0) {
        schedulePump(kFlushDelayMs);
    }
}

void XmppConnection::updateNotifier() {
    const int socket = m_conn ? m_socket : -1;
    // The same descriptor keeps its notifier. If libstrophe moves from socket 12 to 14, the old
    // notifier is replaced.
    if (m_notifier && static_cast<int>(m_notifier->socket()) == socket) {
        return;
    }
    delete m_notifier;
    m_notifier = nullptr;
    if (socket >= 0) {
        m_notifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &XmppConnection::pump);
    }
}

void XmppConnection::processEvents() {
    const QPointer<XmppConnection> self(this);
    while (self && !m_events.isEmpty()) {
        // Taken out before it is handled, since handling may clear the list, as finish does.
        const Event event = m_events.takeFirst();
        switch (event.kind) {
        case Event::Kind::Stanza:
            // Answers that arrive while closing are dropped too; finish then fails their requests
            // as disconnected.
            if (!m_closing) {
                handleStanza(event.stanza);
            }
            break;
        case Event::Kind::Connected:
            m_established = true;
            m_boundJid = QString::fromUtf8(xmpp_conn_get_bound_jid(m_conn));
            // An interval of 0 or less turns the pings off.
            if (m_settings.keepaliveIntervalMs > 0) {
                m_keepaliveTimer.start(m_settings.keepaliveIntervalMs);
            }
            Q_EMIT established();
            break;
        case Event::Kind::Disconnected:
            finish(event);
            return; // nothing of this connection follows its end
        }
    }
}

void XmppConnection::handleStanza(const XmlElement& stanza) {
    // Tried first. An iq answer that matches no open request, such as one after its time-out, goes
    // on and may leave through stanzaReceived.
    if (answersPendingIq(stanza)) {
        return;
    }
    if (stanza.name() == QLatin1String("error")) {
        return; // a stream error: it ends the connection, reported through `ended`
    }
    if (stanza.name() == QLatin1String("iq") && stanza.type() == QLatin1String("result") &&
        stanza.id().startsWith(QLatin1String("_xmpp_"))) {
        return; // the answer to a request of libstrophe's own (binding the session)
    }
    Q_EMIT stanzaReceived(stanza);
}

bool XmppConnection::answersPendingIq(const XmlElement& stanza) {
    if (stanza.name() != QLatin1String("iq") ||
        (stanza.type() != QLatin1String("result") && stanza.type() != QLatin1String("error"))) {
        return false;
    }
    const auto it = m_pendingIqs.find(stanza.id());
    if (it == m_pendingIqs.end()) {
        return false;
    }
    // A matching id alone does not settle a request. With the wrong sender the entry stays and
    // waits for the right answer or its time-out.
    if (!answersFrom(it->to, stanza.from(), m_bareJid, m_settings.domain)) {
        return false;
    }
    const IqReply reply = it->onReply;
    m_pendingIqs.erase(it);
    if (stanza.type() == QLatin1String("result")) {
        reply(&stanza, XmppStanzaError());
    } else {
        reply(nullptr, XmppStanzaError::fromStanza(stanza));
    }
    return true;
}

bool XmppConnection::answersFrom(const QString& to, const QString& from, const QString& bareJid,
                                 const QString& domain) {
    // Requests without an addressee, to the own account or to the own domain are all handled by
    // the server, which may answer under any of these names. A request to another user needs an
    // answer from exactly that address, so one without a sender does not count.
    const bool fromServer = to.isEmpty() || to.compare(bareJid, Qt::CaseInsensitive) == 0 ||
                            to.compare(domain, Qt::CaseInsensitive) == 0;
    return from.compare(to, Qt::CaseInsensitive) == 0 ||
           (fromServer && (from.isEmpty() || from.compare(bareJid, Qt::CaseInsensitive) == 0 ||
                           from.compare(domain, Qt::CaseInsensitive) == 0));
}

XmppConnection::EndReason XmppConnection::endReason(const Event& event, QString* detail) const {
    // The order decides: an own close wins over a stream error, and that wins over the
    // authentication flag.
    if (m_closing) {
        *detail = QStringLiteral("closed");
        return EndReason::Closed;
    }
    if (event.streamError >= 0) {
        *detail =
            QStringLiteral("stream error %1 %2").arg(event.streamError).arg(event.streamErrorText).trimmed();
        switch (event.streamError) {
        case XMPP_SE_CONFLICT:
            return EndReason::Conflict;
        case XMPP_SE_NOT_AUTHORIZED:
        case XMPP_SE_POLICY_VIOLATION:
            // The same error means two things: not-authorized during login is AuthFailed, but in a
            // running session it is Refused.
            return m_established ? EndReason::Refused : EndReason::AuthFailed;
        default:
            return m_established ? EndReason::Lost : EndReason::ConnectFailed;
        }
    }
    if (!m_established) {
        *detail = m_authFailed ? QStringLiteral("authentication refused") : QStringLiteral("no connection");
        return m_authFailed ? EndReason::AuthFailed : EndReason::ConnectFailed;
    }
    *detail = QStringLiteral("connection closed");
    return EndReason::Lost;
}

void XmppConnection::finish(const Event& event) {
    QString detail;
    // Has to come before releaseConnection, which clears m_established; every lost session would
    // otherwise look like a failed connect.
    const EndReason reason = endReason(event, &detail);
    m_events.clear();
    releaseConnection();
    // By now the handle is gone, so a request sent from one of these callbacks gets the "not
    // connected" answer. `ended` comes last, and its receivers may call open again at once.
    failPendingIqs(XmppStanzaError::local(XmppStanzaError::kDisconnected, detail));
    Q_EMIT ended(reason, detail);
}

void XmppConnection::releaseConnection() {
    m_pumpTimer.stop();
    m_keepaliveTimer.stop();
    // updateNotifier compares descriptor numbers only. Deleting the notifier here gives the next
    // connection a new one even if the system hands out the same number.
    delete m_notifier;
    m_notifier = nullptr;
    m_socket = -1;
    if (m_conn) {
        connectionsByHandle().remove(m_conn);
        xmpp_conn_t* conn = m_conn;
        // Cleared before the release, so that code run during it sees no active connection.
        m_conn = nullptr;
        xmpp_conn_release(conn);
    }
    m_established = false;
}

void XmppConnection::failPendingIqs(const XmppStanzaError& error) {
    // Emptied first: a callback that changes m_pendingIqs does not disturb this loop.
    const QHash<QString, PendingIq> pending = std::exchange(m_pendingIqs, {});
    for (const PendingIq& iq : pending) {
        iq.onReply(nullptr, error);
    }
}

void XmppConnection::sendKeepalive() {
    XmlElement iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
    iq.setAttribute(QStringLiteral("to"), m_settings.domain);
    iq.addChild(XmlElement(QStringLiteral("ping"), kPingNs));
    const QPointer<XmppConnection> self(this);
    sendIq(iq, m_settings.requestTimeoutMs, [self](const XmlElement*, const XmppStanzaError& error) {
        // Only a time-out counts. An error answer, for instance from a server without ping
        // support, still shows that the server is there. As m_closing stays false, the disconnect
        // ends as Lost.
        if (self && error.isTimeout() && self->m_conn && !self->m_closing) {
            qCWarning(lcIm) << "the server did not answer a keep-alive ping; reconnecting";
            xmpp_disconnect(self->m_conn);
            self->schedulePump();
        }
    });
}
