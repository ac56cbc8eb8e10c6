// Stanzas the layer does not expect, sent by a raw XMPP peer: each is dropped with one log line,
// nothing reaches the listeners, and the connection stays up.
#include "ImTestSupport.h"
#include "cloud/im/XmppConnection.h"
#include "cloud/im/XmppImClient.h"
#include "cloud/im/XmppMessageCodec.h"

#include <QTest>

namespace {

int g_imWarnings = 0;
// Stays null until initTestCase gets to its end, which is how cleanupTestCase knows whether there
// is a handler to restore.
QtMessageHandler g_previousHandler = nullptr;

void countImWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Lines of other categories pass through uncounted.
    if (type >= QtWarningMsg && qstrcmp(context.category, "dolmesk.im") == 0) {
        ++g_imWarnings;
    }
    // Hands the message on, so counted lines still show up in the test's output.
    g_previousHandler(type, context, message);
}

} // namespace

// A raw connection, m_peer, sends stanzas as written, and the client under test records what it
// lets through in m_inbox. Both are set up once and shared by the tests, so a stanza that broke
// either connection would also fail the rows after it. The tests do not sleep to find out that
// nothing arrived: they send a probe behind the stanza and look at the inbox and the log count
// once the probe is there.
class BadInputTest : public QObject {
    Q_OBJECT

private:
    // Sends a valid custom message right behind: once it has arrived, the stanza before it has
    // been handled (the server keeps a sender's order).
    bool sendProbe(const QString& marker) {
        // The marker goes into JSON inside XML without escaping, so it must not contain quotes,
        // "<" or "&". "ready" becomes {"probe": "ready"}.
        XmlElement probe = parseXml(
            QStringLiteral("<message type='chat'><custom xmlns='%1'>{\"probe\": \"%2\"}</custom></message>")
                .arg(XmppMessageCodec::kNamespace, marker));
        probe.setAttribute(QStringLiteral("to"), m_victimJid);
        m_peer.send(probe);
        return QTest::qWaitFor(
            [&] {
                // Only the last message is looked at, so a stanza wrongly let through stays in the
                // inbox before the probe, where the caller can count it. Markers have to differ
                // between calls that do not clear the inbox, or the earlier probe would end the
                // wait.
                return !m_inbox.messages.isEmpty() &&
                       m_inbox.messages.last().customData.contains(marker.toUtf8());
            },
            10000);
    }

    // The peer enters the group's room under `nickname` first, then the client joins the group.
    bool enterWithPeer(const QString& group, const QString& nickname) {
        m_peer.send(parseXml(QStringLiteral("<presence to='%1@conference.localhost/%2'>"
                                            "<x xmlns='http://jabber.org/protocol/muc'/></presence>")
                                 .arg(group, nickname)));
        // The probe follows the presence on the same stream; its arrival shows that the server has
        // taken the presence, so the nickname is claimed before the client joins.
        if (!sendProbe(QStringLiteral("peer joined %1").arg(group))) {
            return false;
        }
        const ImOutcome joined = ImCalls::joinGroup(*m_client, group);
        return joined.succeeded();
    }

    // The one message the client receives after the peer sends `xml` to the group's room.
    std::optional<ImMessage> peerSays(const QString& room, const QString& xml) {
        // Leftovers such as the probe from enterWithPeer would otherwise count as the answer.
        m_inbox.messages.clear();
        XmlElement message = parseXml(xml);
        message.setAttribute(QStringLiteral("to"), room);
        m_peer.send(message);
        // Gives nothing both when no message came within 10 seconds and when more than one is
        // there as the wait ends.
        if (!QTest::qWaitFor([&] { return !m_inbox.messages.isEmpty(); }, 10000) ||
            m_inbox.messages.size() != 1) {
            return std::nullopt;
        }
        return m_inbox.messages.first();
    }

    // The group's archive as the client loads it.
    QList<ImMessage> archive(const QString& group) {
        ImOutcome history;
        m_client->loadGroupHistory(group, 10, history.history(), history.fail());
        // A failed or timed-out load gives an empty list, which the callers notice by comparing
        // the size with 1.
        return history.wait() ? history.messages() : QList<ImMessage>();
    }

    QString m_victim;
    QString m_victimJid;
    QString m_peerUser;
    std::unique_ptr<XmppImClient> m_client;
    // Destroyed before m_client, being declared after it, so cleanupTestCase takes it off the
    // client first.
    ImRecorder m_inbox;
    XmppConnection m_peer;

private Q_SLOTS:
    void initTestCase() {
        // Skipping here skips the test functions too, but cleanupTestCase still runs and must cope
        // with a missing client and handler.
        if (!ImTestServer::available()) {
            QSKIP("DOLMESK_PROSODY_PORT is not set: no Prosody in this run");
        }
        m_victim = ImTestServer::uniqueName(QStringLiteral("victim"));
        m_peerUser = ImTestServer::uniqueName(QStringLiteral("raw"));
        QVERIFY(ImTestServer::registerAccount(m_victim, QStringLiteral("sig-victim")));
        QVERIFY(ImTestServer::registerAccount(m_peerUser, QStringLiteral("sig-raw")));
        m_client = std::make_unique<XmppImClient>(ImTestServer::settings());
        // Added before the login so that messages arriving right after it are recorded.
        m_client->addMessageListener(&m_inbox);
        QVERIFY(ImTestServer::logIn(*m_client, m_victim, QStringLiteral("sig-victim")));
        m_victimJid = m_victim + QStringLiteral("@localhost");

        const XmppServerSettings settings = ImTestServer::settings();
        QVERIFY(
            m_peer.open(settings, m_peerUser + QStringLiteral("@localhost/raw"), QStringLiteral("sig-raw")));
        // Runs the event loop until the connection is up; stanzas are sent only after that.
        QTRY_VERIFY(m_peer.isEstablished());
        m_peer.send(XmlElement(QStringLiteral("presence")));
        // Proves that the way from peer to client works, so a later probe that fails points at the
        // stanza before it.
        QVERIFY(sendProbe(QStringLiteral("ready")));
        g_previousHandler = qInstallMessageHandler(countImWarnings);
    }

    void cleanupTestCase() {
        if (g_previousHandler) {
            qInstallMessageHandler(g_previousHandler);
        }
        if (m_client) {
            m_client->removeMessageListener(&m_inbox);
        }
    }

    void droppedWithOneLogLine_data() {
        QTest::addColumn<QString>("stanza");
        QTest::addColumn<bool>("toFullAddress"); // the server itself answers some stanzas to the bare one
        const QString ns = XmppMessageCodec::kNamespace;
        // Valid JSON that is four bytes over the limit, the brackets and quotes around
        // kMaxContentBytes letters, so its length is the only thing wrong with it.
        const QString longJson =
            QStringLiteral("[\"%1\"]").arg(QString(XmppMessageCodec::kMaxContentBytes, QLatin1Char('a')));
        QString nested = QStringLiteral("<body>deep</body>");
        // Each pass wraps the result of the last one, which leaves the body inside 40 nested
        // elements.
        for (int i = 0; i < 40; ++i) {
            nested = QStringLiteral("<x xmlns='urn:example:nest'>%1</x>").arg(nested);
        }
        // parseXml turns &amp; into a plain "&", so the payload the client sees is
        // type=layoutMode&state=2.
        QTest::newRow("custom payload not JSON")
            << QStringLiteral(
                   "<message type='chat'><custom xmlns='%1'>type=layoutMode&amp;state=2</custom></message>")
                   .arg(ns)
            << false;
        QTest::newRow("custom payload too long")
            << QStringLiteral("<message type='chat'><custom xmlns='%1'>%2</custom></message>")
                   .arg(ns, longJson)
            << false;
        QTest::newRow("text too long")
            << QStringLiteral("<message type='chat'><body>%1</body></message>").arg(longJson) << false;
        // A typing notice is a legitimate stanza, but it has neither a body nor a payload.
        QTest::newRow("nothing the client reads")
            << QStringLiteral("<message type='chat'><composing "
                              "xmlns='http://jabber.org/protocol/chatstates'/></message>")
            << false;
        QTest::newRow("headline") << QStringLiteral("<message type='headline'><body>news</body></message>")
                                  << false;
        QTest::newRow("picture address not http")
            << QStringLiteral("<message type='chat'><image xmlns='%1' url='file:///etc/passwd' width='10' "
                              "height='10'/></message>")
                   .arg(ns)
            << false;
        QTest::newRow("picture size out of range")
            << QStringLiteral("<message type='chat'><image xmlns='%1' url='http://127.0.0.1/a.png' "
                              "width='-5' height='10'/></message>")
                   .arg(ns)
            << false;
        QTest::newRow("group message from no group")
            << QStringLiteral("<message type='groupchat'><body>hello</body></message>") << true;
        // The id belongs to no message the client has sent, so there is no pending send to fail.
        QTest::newRow("error for no send")
            << QStringLiteral(
                   "<message type='error' id='nothing'><error type='cancel'>"
                   "<item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>")
            << true;
        QTest::newRow("nested too deeply")
            << QStringLiteral("<message type='chat'>%1</message>").arg(nested) << false;
        QTest::newRow("unknown request")
            << QStringLiteral("<iq type='get' id='v1'><query xmlns='jabber:iq:version'/></iq>") << true;
        QTest::newRow("answer to no request") << QStringLiteral("<iq type='result' id='nope'/>") << true;
        QTest::newRow("directed presence") << QStringLiteral("<presence/>") << true;
    }

    void droppedWithOneLogLine() {
        QFETCH(QString, stanza);
        QFETCH(bool, toFullAddress);
        XmlElement element = parseXml(stanza);
        // parseXml gives a null element for malformed text; without this check a typing error in a
        // row would look like a fault of the client.
        QVERIFY2(!element.isNull(), "malformed test stanza");
        // The rows for the full address rely on the client being logged in under the resource
        // "dolmesk"; under another one the stanza would not reach it.
        element.setAttribute(QStringLiteral("to"),
                             toFullAddress ? m_victimJid + QStringLiteral("/dolmesk") : m_victimJid);
        m_inbox.messages.clear();
        // The counter runs on across rows, so a row looks at the difference.
        const int before = g_imWarnings;

        m_peer.send(element);
        QVERIFY(sendProbe(QString::fromLatin1(QTest::currentDataTag())));

        QCOMPARE(m_inbox.messages.size(), 1); // the probe only
        // Exactly one: 0 would mean a silent drop, 2 that the same stanza is reported twice.
        QCOMPARE(g_imWarnings - before, 1);
        QCOMPARE(m_client->loginStatus(), ImLoginStatus::LoggedIn);
        QVERIFY(m_peer.isEstablished());
    }

    // A group message's sender is the account the room reports, whatever nickname it chose. Here
    // the peer takes the client's own user id as nickname before the client joins.
    void groupSenderIsTheRealAccount() {
        // A new name means a new room, so the archive holds nothing but this test's message.
        const QString group = ImTestServer::uniqueName(QStringLiteral("spoof"));
        const QString room = group + QStringLiteral("@conference.localhost");
        QVERIFY(enterWithPeer(group, m_victim)); // the client under another nickname

        // Besides the nickname, the message carries a forged item that claims the victim's address
        // as the real one.
        const std::optional<ImMessage> said = peerSays(
            room,
            QStringLiteral(
                "<message type='groupchat'><body>I am you</body>"
                "<x xmlns='http://jabber.org/protocol/muc#user'><item jid='%1@localhost'/></x></message>")
                .arg(m_victim));
        QVERIFY(said);
        const ImMessage received = *said;
        QCOMPARE(received.groupId, group);
        // The account comes from the room's own knowledge of the occupant, while the nickname is
        // still the one the peer chose. isSelf has to follow the account, or the client would show
        // the peer's words as its own.
        QCOMPARE(received.sender, m_peerUser);
        QCOMPARE(received.senderNickname, m_victim);
        QVERIFY(!received.isSelf);
        QCOMPARE(received.text, QStringLiteral("I am you"));

        // Archived messages reach the client by another request than live ones, so the sender is
        // checked there as well.
        const QList<ImMessage> history = archive(group);
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().sender, m_peerUser);
        QVERIFY(!history.first().isSelf);
    }

    // A group message's archive id is the one the room stamped: one a sender wrote "by" an occupant's
    // address (which the room lets through) is not taken, nor one "by" the room (which it drops).
    void serverIdIsTheRoomsOwn() {
        const QString group = ImTestServer::uniqueName(QStringLiteral("stamp"));
        const QString room = group + QStringLiteral("@conference.localhost");
        QVERIFY(enterWithPeer(group, QStringLiteral("writer")));

        const std::optional<ImMessage> said =
            peerSays(room, QStringLiteral("<message type='groupchat'><body>stamped</body>"
                                          "<stanza-id xmlns='urn:xmpp:sid:0' by='%1/writer' id='mine'/>"
                                          "<stanza-id xmlns='urn:xmpp:sid:0' by='%1' id='mine-too'/>"
                                          "</message>")
                               .arg(room));
        QVERIFY(said);
        const QString live = said->serverId;
        const QList<ImMessage> history = archive(group);
        QCOMPARE(history.size(), 1);
        // Without this check two empty ids would pass the comparison below.
        QVERIFY(!history.first().serverId.isEmpty());
        QCOMPARE(live, history.first().serverId);
    }
};

QTEST_GUILESS_MAIN(BadInputTest)
#include "tst_im_badinput.moc"
