/*
 * Turns the client's callback-style calls into blocking ones for tests and creates accounts on a
 * Prosody server through its command-line tool. A call is handed callbacks made by an ImOutcome;
 * they write into a state shared with that outcome, and wait() runs the event loop until one of
 * them has fired. ImTestParty builds on this: it registers an account, attaches its recorder and
 * then logs in, so events raised by the login are recorded too. parseXml stands apart and builds
 * elements from literal XML.
 */
#include "ImTestSupport.h"

#include "cloud/im/ImClient.h"
#include "cloud/im/XmppImClient.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>

ImOutcome::ImOutcome() : m_state(std::make_shared<State>()) {
}

namespace {
bool isGuiThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}
} // namespace

ImSuccess ImOutcome::ok() const {
    // The callback holds the state itself, not the outcome: one that fires after wait() gave up
    // and the outcome was destroyed still writes to live memory.
    return [state = m_state] {
        state->finished = true;
        state->succeeded = true;
        state->onGuiThread = isGuiThread();
    };
}

ImFailure ImOutcome::fail() const {
    return [state = m_state](int code, const QString& description) {
        // succeeded keeps its default, so finished without succeeded means failure. Nothing resets
        // the state, hence one outcome per call.
        state->finished = true;
        state->code = code;
        state->description = description;
        state->onGuiThread = isGuiThread();
    };
}

ImHistorySuccess ImOutcome::history() const {
    return [state = m_state](const QList<ImMessage>& messages) {
        state->finished = true;
        state->succeeded = true;
        state->messages = messages;
        state->onGuiThread = isGuiThread();
    };
}

bool ImOutcome::wait(int timeoutMs) const {
    // qWaitFor processes events while it polls, which lets callbacks delivered through the event
    // loop run.
    return QTest::qWaitFor([this] { return m_state->finished; }, timeoutMs);
}

ImTestParty::ImTestParty() = default;

ImTestParty::~ImTestParty() {
    // There is no client when setUp failed at the registration. Members are destroyed in reverse
    // order, events before client, so the client must let go of the recorder here.
    if (client) {
        client->removeMessageListener(&events);
        client->removeSessionListener(&events);
    }
}

bool ImTestParty::setUp(const QString& prefix, const XmppServerSettings& settings, const QString& config) {
    user = ImTestServer::uniqueName(prefix);
    if (!ImTestServer::registerAccount(user, QStringLiteral("sig-") + user, config)) {
        return false;
    }
    client = std::make_unique<XmppImClient>(settings);
    client->addMessageListener(&events);
    client->addSessionListener(&events);
    return ImTestServer::logIn(*client, user, QStringLiteral("sig-") + user);
}

ImOutcome ImCalls::joinGroup(ImClient& client, const QString& group) {
    ImOutcome outcome;
    client.joinGroup(group, QString(), outcome.ok(), outcome.fail());
    // A timeout shows in the returned outcome as finished() and succeeded() both false, with code
    // 0.
    outcome.wait();
    return outcome;
}

ImOutcome ImCalls::sendGroupText(ImClient& client, const QString& group, const QString& text) {
    ImOutcome outcome;
    client.sendGroupTextMessage(text, group, ImPriority::Default, outcome.ok(), outcome.fail());
    outcome.wait();
    return outcome;
}

ImOutcome ImCalls::sendPeerCustom(ImClient& client, const QString& receiver, const QByteArray& payload) {
    ImOutcome outcome;
    client.sendPeerCustomMessage(payload, receiver, outcome.ok(), outcome.fail());
    outcome.wait();
    return outcome;
}

namespace {
// Expects the reader on a start tag and returns on the matching end tag. The recursive call
// consumes a child whole, so the end tag that stops the loop is this element's own.
XmlElement readElement(QXmlStreamReader& reader) {
    XmlElement element(reader.name().toString(), reader.namespaceUri().toString());
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
    }
    QString text;
    while (reader.readNext() != QXmlStreamReader::EndElement && !reader.atEnd()) {
        if (reader.isStartElement()) {
            element.addChild(readElement(reader));
        } else if (reader.isCharacters()) {
            // Text around children is joined: "<a>x<b/>y</a>" gives "xy".
            text += reader.text();
        }
    }
    element.setText(text);
    return element;
}
} // namespace

XmlElement parseXml(const QString& text) {
    QXmlStreamReader reader(text);
    while (!reader.atEnd() && !reader.isStartElement()) {
        reader.readNext();
    }
    const XmlElement element = reader.isStartElement() ? readElement(reader) : XmlElement();
    // Input cut off halfway still yields a partly filled element, which is dropped here.
    return reader.hasError() ? XmlElement() : element;
}

bool ImTestServer::available() {
    return qEnvironmentVariableIsSet("DOLMESK_PROSODY_PORT") &&
           qEnvironmentVariableIsSet("DOLMESK_PROSODY_CONFIG");
}

QString ImTestServer::configPath() {
    return qEnvironmentVariable("DOLMESK_PROSODY_CONFIG");
}

XmppServerSettings ImTestServer::settings() {
    XmppServerSettings settings = XmppServerSettings::fromEnvironment();
    // Both limits are below the 15000 ms default of ImOutcome::wait, leaving the client time to
    // report its own timeout.
    settings.loginTimeoutMs = 8000;
    settings.requestTimeoutMs = 5000;
    return settings;
}

QString ImTestServer::uniqueName(const QString& prefix) {
    static QAtomicInt counter;
    // For example "raw" in process 4711 gives "raw4711x0x52" on the first call. The result is
    // lower case only if the prefix is.
    return QStringLiteral("%1%2x%3x%4")
        .arg(prefix)
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(QRandomGenerator::global()->bounded(100000));
}

namespace {
bool runProsodyctl(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("prosodyctl"), arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // Skips "--config" and its path to log the subcommand alone, which keeps the password out
        // of the log. Callers must pass at least three arguments.
        qWarning().noquote() << "prosodyctl" << arguments.mid(2).first() << "failed:" << process.readAll();
        return false;
    }
    return true;
}
} // namespace

bool ImTestServer::registerAccount(const QString& user, const QString& password, const QString& config) {
    return runProsodyctl({QStringLiteral("--config"), config, QStringLiteral("register"), user,
                          QStringLiteral("localhost"), password});
}

bool ImTestServer::removeAccount(const QString& user, const QString& config) {
    // deluser takes a full address, whereas register takes user, host and password separately.
    return runProsodyctl(
        {QStringLiteral("--config"), config, QStringLiteral("deluser"), user + QStringLiteral("@localhost")});
}

bool ImTestServer::logIn(ImClient& client, const QString& user, const QString& password, ImOutcome* outcome) {
    ImOutcome local;
    ImOutcome& result = outcome ? *outcome : local;
    client.initialise(20001, ImConfig{});
    client.login(user, password, result.ok(), result.fail());
    return result.wait() && result.succeeded();
}
