#pragma once

#include "cloud/im/ImMessage.h"
#include "cloud/im/ImMessageListener.h"
#include "cloud/im/ImSessionListener.h"
#include "cloud/im/ImTypes.h"
#include "cloud/im/XmlElement.h"
#include "cloud/im/XmppServerSettings.h"

#include <QList>
#include <QString>
#include <memory>

class ImClient;
class XmppImClient;

// The result of one call of the client, waited for by the test.
class ImOutcome {
public:
    ImOutcome();
    ImSuccess ok() const;
    ImFailure fail() const;
    ImHistorySuccess history() const;

    // True when the call answered within the time.
    bool wait(int timeoutMs = 15000) const;
    bool finished() const { return m_state->finished; }
    bool succeeded() const { return m_state->succeeded; }
    int code() const { return m_state->code; }
    QString description() const { return m_state->description; }
    QList<ImMessage> messages() const { return m_state->messages; }
    // The answer came on the GUI thread.
    bool onGuiThread() const { return m_state->onGuiThread; }

private:
    struct State {
        bool finished = false;
        bool succeeded = false;
        int code = 0;
        QString description;
        QList<ImMessage> messages;
        bool onGuiThread = false;
    };
    std::shared_ptr<State> m_state;
};

// Everything the client tells its listeners.
class ImRecorder : public ImMessageListener, public ImSessionListener {
public:
    void onNewMessage(const ImMessage& message) override { messages.append(message); }
    void onKickedOffline() override { ++kicked; }
    void onForcedOffline() override { ++forced; }
    void onConnectionLost(int code, const QString&) override { lostCodes.append(code); }
    void onReconnected() override { ++reconnected; }

    QList<ImMessage> messages;
    int kicked = 0;
    int forced = 0;
    QList<int> lostCodes;
    int reconnected = 0;
};

// One test account with its logged-in client and what the client's listeners heard.
struct ImTestParty {
    ImTestParty();
    ~ImTestParty(); // the recorder stops listening

    // Registers a fresh account (password "sig-" + user) on the server of `config` and logs a
    // client with `settings` in, `events` listening to its messages and session events.
    bool setUp(const QString& prefix, const XmppServerSettings& settings, const QString& config);

    QString user;
    std::unique_ptr<XmppImClient> client;
    ImRecorder events;
};

// Calls made and waited for.
class ImCalls {
public:
    static ImOutcome joinGroup(ImClient& client, const QString& group);
    static ImOutcome sendGroupText(ImClient& client, const QString& group, const QString& text);
    static ImOutcome sendPeerCustom(ImClient& client, const QString& receiver, const QByteArray& payload);
};

// An element written as XML text, for stanzas a test sends as they are; null when malformed.
XmlElement parseXml(const QString& text);

// The Prosody that scripts/test started, and accounts on it.
class ImTestServer {
public:
    static bool available();
    static QString configPath();
    static XmppServerSettings settings();
    // A fresh lower-case name, unique for this run.
    static QString uniqueName(const QString& prefix);
    static bool registerAccount(const QString& user, const QString& password,
                                const QString& config = configPath());
    static bool removeAccount(const QString& user, const QString& config = configPath());
    // Initialises and logs the client in; false (with the failure in `outcome`) when it did not work.
    static bool logIn(ImClient& client, const QString& user, const QString& password,
                      ImOutcome* outcome = nullptr);
};
