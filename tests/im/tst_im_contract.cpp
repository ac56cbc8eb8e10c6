// The fake and the XMPP client answer the same way: the codes the code above the layer relies on.
#include "ImTestSupport.h"
#include "cloud/im/ImCode.h"
#include "cloud/im/XmppImClient.h"
#include "fakes/FakeImClient.h"

#include <QTest>

// Runs one set of checks against two implementations of ImClient, so that code written against the
// fake meets the same result codes on a real server. The data functions name a kind per row,
// makeClient turns that name into a client, and the test drives it through the ImClient interface
// alone. Results arrive through the callbacks of an ImOutcome, which the test waits on before it
// reads the code. The xmpp rows need the account that initTestCase registers and are skipped
// without a server, while the fake rows run everywhere.
class ContractTest : public QObject {
    Q_OBJECT

private:
    // A client of that kind; null (and the row skipped) when the kind cannot run here.
    std::unique_ptr<ImClient> makeClient(const QString& kind) {
        if (kind == QLatin1String("fake")) {
            return std::make_unique<FakeImClient>();
        }
        // An empty m_user means initTestCase registered no account, so an xmpp client would have
        // nobody to log in as.
        if (!ImTestServer::available() || m_user.isEmpty()) {
            return nullptr;
        }
        return std::make_unique<XmppImClient>(ImTestServer::settings());
    }

    // Shared by the data functions whose only column is the kind. Qt Test runs the test function
    // once per row, each time with a new client.
    void addKinds() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fake") << QStringLiteral("fake");
        QTest::newRow("xmpp") << QStringLiteral("xmpp");
    }

    // Starts the operation named in the data row and returns without waiting. A name that matches
    // no branch starts nothing and leaves the outcome unfinished, so a name added to
    // refusedWithoutSession_data needs a branch here too.
    static void call(ImClient& client, const QString& operation, const ImOutcome& outcome) {
        ImMessage text;
        text.elementType = ImElementType::Text;
        text.text = QStringLiteral("hello");
        if (operation == QLatin1String("joinGroup")) {
            client.joinGroup(QStringLiteral("class1"), QString(), outcome.ok(), outcome.fail());
        } else if (operation == QLatin1String("quitGroup")) {
            client.quitGroup(QStringLiteral("class1"), outcome.ok(), outcome.fail());
        } else if (operation == QLatin1String("sendGroupText")) {
            client.sendGroupTextMessage(QStringLiteral("hello"), QStringLiteral("class1"),
                                        ImPriority::Default, outcome.ok(), outcome.fail());
        } else if (operation == QLatin1String("sendPeerCustom")) {
            client.sendPeerCustomMessage(R"({"type": "raiseHands", "state": "3"})",
                                         QStringLiteral("teacher1"), outcome.ok(), outcome.fail());
        } else if (operation == QLatin1String("sendMessage")) {
            client.sendMessage(text, QString(), QStringLiteral("class1"), ImPriority::Default, false, {},
                               outcome.ok(), outcome.fail());
        } else if (operation == QLatin1String("loadHistory")) {
            client.loadGroupHistory(QStringLiteral("class1"), 100, outcome.history(), outcome.fail());
        } else if (operation == QLatin1String("markRead")) {
            client.markConversationRead(ImConversationType::Peer, QStringLiteral("teacher1"), outcome.ok(),
                                        outcome.fail());
        } else if (operation == QLatin1String("deleteMessages")) {
            client.deleteMessages({text}, outcome.ok(), outcome.fail());
        }
    }

    // Stays empty in a run without a server; the tests then log the fake in as "student1".
    QString m_user;
    QString m_password = QStringLiteral("sig-contract");

private Q_SLOTS:
    // Qt Test calls this once before the tests, and a failed registration here keeps them from
    // running.
    void initTestCase() {
        if (ImTestServer::available()) {
            m_user = ImTestServer::uniqueName(QStringLiteral("contract"));
            QVERIFY(ImTestServer::registerAccount(m_user, m_password));
        }
    }

    // Crosses 2 kinds with 8 operations into 16 rows, named like "fake joinGroup", so a failure
    // shows both the client and the call.
    void refusedWithoutSession_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("operation");
        const QStringList operations{QStringLiteral("joinGroup"),     QStringLiteral("quitGroup"),
                                     QStringLiteral("sendGroupText"), QStringLiteral("sendPeerCustom"),
                                     QStringLiteral("sendMessage"),   QStringLiteral("loadHistory"),
                                     QStringLiteral("markRead"),      QStringLiteral("deleteMessages")};
        for (const QString& kind : {QStringLiteral("fake"), QStringLiteral("xmpp")}) {
            for (const QString& operation : operations) {
                QTest::addRow("%s %s", qPrintable(kind), qPrintable(operation)) << kind << operation;
            }
        }
    }

    // Without a login every operation answers 6014, asynchronously.
    void refusedWithoutSession() {
        QFETCH(QString, kind);
        QFETCH(QString, operation);
        const std::unique_ptr<ImClient> client = makeClient(kind);
        if (!client) {
            QSKIP("no Prosody in this run");
        }
        // Initialising first leaves the login as the one missing step. A login without this call
        // answers NotInitialised instead, as loginNeedsInitialise checks.
        client->initialise(20001, ImConfig{});
        QCOMPARE(client->loginStatus(), ImLoginStatus::LoggedOut);
        ImOutcome outcome;
        call(*client, operation, outcome);
        // No event loop has run since the call, so an outcome that is finished here had its
        // callback run inside the call itself. This check has to come before wait().
        QVERIFY2(!outcome.finished(), "answered before the call returned");
        QVERIFY(outcome.wait());
        QVERIFY(!outcome.succeeded());
        QVERIFY(outcome.onGuiThread());
        QCOMPARE(outcome.code(), int(ImCode::NotLoggedIn));
    }

    void loginNeedsInitialise_data() { addKinds(); }

    // Leaves out initialise on purpose: the refusal must arrive through the failure callback and
    // leave the status at LoggedOut.
    void loginNeedsInitialise() {
        QFETCH(QString, kind);
        const std::unique_ptr<ImClient> client = makeClient(kind);
        if (!client) {
            QSKIP("no Prosody in this run");
        }
        ImOutcome outcome;
        client->login(m_user.isEmpty() ? QStringLiteral("student1") : m_user, m_password, outcome.ok(),
                      outcome.fail());
        QVERIFY(outcome.wait());
        QCOMPARE(outcome.code(), int(ImCode::NotInitialised));
        QCOMPARE(client->loginStatus(), ImLoginStatus::LoggedOut);
    }

    void groupMembership_data() { addKinds(); }

    // Join, the second join's 10013, sends to a group not joined (10007), quit, logout.
    void groupMembership() {
        QFETCH(QString, kind);
        const std::unique_ptr<ImClient> client = makeClient(kind);
        if (!client) {
            QSKIP("no Prosody in this run");
        }
        QVERIFY(
            ImTestServer::logIn(*client, m_user.isEmpty() ? QStringLiteral("student1") : m_user, m_password));
        QCOMPARE(client->loginStatus(), ImLoginStatus::LoggedIn);
        // The group that is never joined is this name with "other" appended, so the two cannot
        // coincide.
        const QString group = ImTestServer::uniqueName(QStringLiteral("group"));

        const ImOutcome join = ImCalls::joinGroup(*client, group);
        QVERIFY2(join.succeeded(), qPrintable(join.description()));
        QVERIFY(join.onGuiThread());
        // Joining alone must create the conversation, before any message. The check for a value
        // also guards the dereference on the next line.
        QVERIFY(client->conversation(ImConversationType::Group, group).has_value());
        QCOMPARE(client->conversation(ImConversationType::Group, group)->unreadCount, 0);

        // The refused second join must not disturb the membership: the quit further down still has
        // to succeed.
        QCOMPARE(ImCalls::joinGroup(*client, group).code(), int(ImCode::AlreadyGroupMember));
        QCOMPARE(
            ImCalls::sendGroupText(*client, group + QStringLiteral("other"), QStringLiteral("hi")).code(),
            int(ImCode::NotGroupMember));

        ImOutcome quit;
        client->quitGroup(group, quit.ok(), quit.fail());
        QVERIFY(quit.wait());
        QVERIFY(quit.succeeded());
        // Quitting again proves that the first quit ended the membership and did not merely report
        // success.
        ImOutcome quitAgain;
        client->quitGroup(group, quitAgain.ok(), quitAgain.fail());
        QVERIFY(quitAgain.wait());
        QCOMPARE(quitAgain.code(), int(ImCode::NotGroupMember));

        ImOutcome logout;
        client->logout(logout.ok(), logout.fail());
        QVERIFY(logout.wait());
        QVERIFY(logout.succeeded());
        QCOMPARE(client->loginStatus(), ImLoginStatus::LoggedOut);
        QVERIFY(client->loginUser().isEmpty());
    }

    void listenersRegisterOnce_data() { addKinds(); }

    // Needs neither initialise nor login: listeners can be registered on a fresh client. The
    // return value tells whether the listener was added, so a duplicate and a null both give
    // false.
    void listenersRegisterOnce() {
        QFETCH(QString, kind);
        const std::unique_ptr<ImClient> client = makeClient(kind);
        if (!client) {
            QSKIP("no Prosody in this run");
        }
        ImRecorder recorder;
        QVERIFY(client->addMessageListener(&recorder));
        QVERIFY(!client->addMessageListener(&recorder));
        QVERIFY(!client->addMessageListener(nullptr));
        QVERIFY(client->addSessionListener(&recorder));
        QVERIFY(!client->addSessionListener(&recorder));
        // One removal must be enough after the refused duplicate, and adding the same listener
        // again must then work.
        client->removeMessageListener(&recorder);
        QVERIFY(!client->hasMessageListener(&recorder));
        QVERIFY(client->addMessageListener(&recorder));
        // The recorder is declared after the client and so destroyed before it; removing both
        // registrations keeps the client from holding a pointer to a dead listener.
        client->removeMessageListener(&recorder);
        client->removeSessionListener(&recorder);
        QVERIFY(!client->hasSessionListener(&recorder));
    }
};

// A core application is enough here, since the tests need an event loop for the callbacks but no
// windows. The moc include below is needed because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(ContractTest)
#include "tst_im_contract.moc"
