// Login, login status and logout against the run's Prosody; a second login of the same account
// kicks the first.
#include "ImTestSupport.h"
#include "cloud/im/ImCode.h"
#include "cloud/im/XmppImClient.h"

#include <QTcpServer>
#include <QTest>

// Follows one registered account through login, refusal, logout and being kicked out. The account
// is registered once and shared, while each test builds its own clients as locals, so no client
// state carries over. A login call returns before its answer, which reaches the outcome object
// through callbacks; tests therefore wait on the outcome before they read the final status.
class SessionTest : public QObject {
    Q_OBJECT

private:
    QString m_user;
    // The signature the account is registered with; the data rows refer to it by a placeholder.
    const QString m_password = QStringLiteral("sig-session-1");

private Q_SLOTS:
    void initTestCase() {
        if (!ImTestServer::available()) {
            QSKIP("DOLMESK_PROSODY_PORT is not set: no Prosody in this run");
        }
        m_user = ImTestServer::uniqueName(QStringLiteral("session"));
        QVERIFY(ImTestServer::registerAccount(m_user, m_password));
    }

    void loginStatusAndLogout() {
        XmppImClient client(ImTestServer::settings());
        QVERIFY(client.initialise(20001, ImConfig{}));
        QCOMPARE(client.loginStatus(), ImLoginStatus::LoggedOut);
        // Pins the number behind the status, so that reordering the enum is noticed here.
        QCOMPARE(int(client.loginStatus()), 3);

        ImOutcome login;
        client.login(m_user, m_password, login.ok(), login.fail());
        // Read straight after the call and before the event loop runs again, so the login must
        // already show as under way.
        QCOMPARE(client.loginStatus(), ImLoginStatus::LoggingIn);
        QVERIFY(login.wait());
        QVERIFY2(login.succeeded(), qPrintable(login.description()));
        QCOMPARE(client.loginStatus(), ImLoginStatus::LoggedIn);
        QCOMPARE(client.loginUser(), m_user);

        ImOutcome again; // the same account again: already there
        client.login(m_user, m_password, again.ok(), again.fail());
        QVERIFY(again.wait());
        QVERIFY(again.succeeded());

        // Another account cannot take over a client that is logged in. The attempt is refused and
        // the running session stays with its user.
        ImOutcome other;
        client.login(ImTestServer::uniqueName(QStringLiteral("other")), m_password, other.ok(), other.fail());
        QVERIFY(other.wait());
        QCOMPARE(other.code(), int(ImCode::AccountBusy));
        QCOMPARE(client.loginUser(), m_user);

        ImOutcome logout;
        client.logout(logout.ok(), logout.fail());
        QVERIFY(logout.wait());
        QVERIFY(logout.succeeded());
        QCOMPARE(client.loginStatus(), ImLoginStatus::LoggedOut);

        ImOutcome relogin; // the same client logs in again after a logout
        client.login(m_user, m_password, relogin.ok(), relogin.fail());
        QVERIFY(relogin.wait());
        QVERIFY(relogin.succeeded());
    }

    // The rows cover three stages of failure: arguments that are invalid in themselves, a server
    // that rejects the account, and a server that cannot be reached or does not reply.
    void loginRefused_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("server"); // "prosody", "closed port" or "silent" (accepts, never answers)
        QTest::addColumn<int>("code");
        // "<account>" and "<signature>" stand for the registered account and its signature.
        QTest::newRow("wrong signature") << "<account>"
                                         << "wrong"
                                         << "prosody" << int(ImCode::AuthFailed);
        // An unknown account gets the same code as a wrong signature, so a caller cannot tell the
        // two apart.
        QTest::newRow("no such account") << "nobody-at-all"
                                         << "x"
                                         << "prosody" << int(ImCode::AuthFailed);
        QTest::newRow("empty user id") << ""
                                       << "<signature>"
                                       << "prosody" << int(ImCode::InvalidParameter);
        QTest::newRow("empty signature") << "<account>"
                                         << ""
                                         << "prosody" << int(ImCode::InvalidParameter);
        QTest::newRow("user id with a blank") << "a b"
                                              << "<signature>"
                                              << "prosody" << int(ImCode::InvalidParameter);
        QTest::newRow("server unreachable") << "<account>"
                                            << "<signature>"
                                            << "closed port" << int(ImCode::ConnectFailed);
        QTest::newRow("server silent") << "<account>"
                                       << "<signature>"
                                       << "silent" << int(ImCode::Timeout);
    }

    void loginRefused() {
        QFETCH(QString, user);
        QFETCH(QString, signature);
        QFETCH(QString, server);
        QFETCH(int, code);
        XmppServerSettings settings = ImTestServer::settings();
        // Lives until the function ends. In the "silent" case the system completes the TCP
        // connection for the listening socket, but nothing here ever writes a reply.
        QTcpServer listener;
        if (server != QLatin1String("prosody")) {
            QVERIFY(listener.listen(QHostAddress::LocalHost));
            settings.port = listener.serverPort();
            // Limits the wait for the silent server to one second.
            settings.loginTimeoutMs = 1000;
            if (server == QLatin1String("closed port")) {
                // Listening first and closing afterwards yields a port number that was free a
                // moment ago and now has nobody behind it, so the connection is refused.
                listener.close();
            }
        }
        XmppImClient client(settings);
        client.initialise(20001, ImConfig{});
        ImOutcome login;
        client.login(user == QLatin1String("<account>") ? m_user : user,
                     signature == QLatin1String("<signature>") ? m_password : signature, login.ok(),
                     login.fail());
        QVERIFY(login.wait());
        QVERIFY(!login.succeeded());
        QCOMPARE(login.code(), code);
        // Whatever the reason, a failed login must not leave the client stuck in the logging-in
        // state.
        QCOMPARE(client.loginStatus(), ImLoginStatus::LoggedOut);
    }

    void secondLoginKicksTheFirst() {
        XmppImClient first(ImTestServer::settings());
        XmppImClient second(ImTestServer::settings());
        ImRecorder firstEvents;
        ImRecorder secondEvents;
        // Registered before the logins, so that no session event can be missed.
        first.addSessionListener(&firstEvents);
        second.addSessionListener(&secondEvents);
        QVERIFY(ImTestServer::logIn(first, m_user, m_password));
        const QString group = ImTestServer::uniqueName(QStringLiteral("kick"));
        QVERIFY(ImCalls::joinGroup(first, group).succeeded());

        QVERIFY(ImTestServer::logIn(second, m_user, m_password));
        // The first client learns of this through the event loop, hence the wait. It must be told
        // exactly once that it was kicked, and the checks below make sure it is not also told of a
        // forced logout or a lost connection.
        QTRY_COMPARE(firstEvents.kicked, 1);
        QCOMPARE(first.loginStatus(), ImLoginStatus::LoggedOut);
        QCOMPARE(firstEvents.forced, 0);
        QVERIFY(firstEvents.lostCodes.isEmpty());
        QCOMPARE(second.loginStatus(), ImLoginStatus::LoggedIn);
        QCOMPARE(secondEvents.kicked, 0);

        // The kicked session is gone: no retry behind the caller's back.
        QCOMPARE(ImCalls::joinGroup(first, group).code(), int(ImCode::NotLoggedIn));
        // Leaves time for an unwanted reconnect by the first client, which would in turn push the
        // second one out.
        QTest::qWait(500);
        QCOMPARE(second.loginStatus(), ImLoginStatus::LoggedIn);
        // The recorders are declared after the clients and so are destroyed before them; they are
        // taken off first so that no client keeps a pointer to one that is gone.
        first.removeSessionListener(&firstEvents);
        second.removeSessionListener(&secondEvents);
    }
};

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_im_session.moc"
