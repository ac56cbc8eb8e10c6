#pragma once

#include "cloud/im/XmlElement.h"
#include "cloud/im/XmppServerSettings.h"
#include "cloud/im/XmppStanzaError.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QSocketNotifier;
struct _xmpp_ctx_t;
struct _xmpp_conn_t;
struct _xmpp_log_t;

// One XMPP client connection over libstrophe, driven from the Qt event loop: a socket notifier
// wakes it when the server sends, a short timer while it is active covers connecting, writing and
// libstrophe's own timers. libstrophe's handlers only queue what they see; stanzas and connection
// events are handed on (as signals) after libstrophe has returned, so receivers may send, close
// or delete freely.
class XmppConnection : public QObject {
    Q_OBJECT
public:
    enum class EndReason {
        Closed,        // closed by this side
        ConnectFailed, // no session came up: the server was not reachable or the stream failed
        AuthFailed,    // the server refused the credentials
        Lost,          // an established session broke: server stopped, network, no keep-alive answer
        Conflict,      // the server replaced this session by a newer one of the same account
        Refused,       // the server ended the session for good (not-authorized, policy-violation)
    };
    Q_ENUM(EndReason)

    // Called once: with the result stanza, or with a null pointer and the error.
    using IqReply = std::function<void(const XmlElement* result, const XmppStanzaError& error)>;

    explicit XmppConnection(QObject* parent = nullptr);
    ~XmppConnection() override;

    // Starts connecting as `jid` (node@domain/resource). False when a connection is already active
    // or libstrophe refused to start; nothing is signalled then.
    bool open(const XmppServerSettings& settings, const QString& jid, const QString& password);
    // Ends the stream; `ended(Closed)` follows.
    void close();
    bool isActive() const { return m_conn != nullptr; }
    bool isEstablished() const { return m_established; }
    QString boundJid() const { return m_boundJid; }

    QString nextId();
    void send(const XmlElement& stanza);
    // Sends an iq (its id set here) and answers once through `onReply`: with the server's result
    // or error, or with a local time-out or disconnected error. Returns the id.
    QString sendIq(XmlElement iq, int timeoutMs, IqReply onReply);

    // Whether an answer from `from` can be the answer to a request sent to `to` by `bareJid`, a
    // user of `domain`: it comes from where the request went, and the own server answers for itself
    // and for the account (also without saying who it is).
    static bool answersFrom(const QString& to, const QString& from, const QString& bareJid,
                            const QString& domain);

signals:
    void established();
    void ended(XmppConnection::EndReason reason, const QString& detail);
    // Every stanza except the answers to sendIq.
    void stanzaReceived(const XmlElement& stanza);

private:
    struct Event {
        enum class Kind { Stanza, Connected, Disconnected } kind = Kind::Stanza;
        XmlElement stanza;
        int streamError = -1;
        QString streamErrorText;
    };
    struct PendingIq {
        QString to;
        IqReply onReply;
    };

    friend struct XmppConnectionCallbacks; // libstrophe's C callbacks, in the source file

    void pump();
    void schedulePump(int delayMs = 0);
    void updateNotifier();
    void processEvents();
    void handleStanza(const XmlElement& stanza);
    bool answersPendingIq(const XmlElement& stanza);
    void finish(const Event& event);
    EndReason endReason(const Event& event, QString* detail) const;
    void releaseConnection();
    void failPendingIqs(const XmppStanzaError& error);
    void sendKeepalive();

    std::unique_ptr<_xmpp_log_t> m_logger;
    _xmpp_ctx_t* m_ctx = nullptr;
    _xmpp_conn_t* m_conn = nullptr;
    XmppServerSettings m_settings;
    QString m_bareJid;
    QString m_boundJid;
    bool m_established = false;
    bool m_closing = false;
    bool m_authFailed = false;
    bool m_pumping = false;
    bool m_destroying = false;
    int m_socket = -1;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_pumpTimer;
    QTimer m_keepaliveTimer;
    QList<Event> m_events;
    QHash<QString, PendingIq> m_pendingIqs;
    QString m_idPrefix;
    quint64 m_idCounter = 0;
};
