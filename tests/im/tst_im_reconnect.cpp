// A server that stops and comes back, on a Prosody of this test's own: the loss is reported,
// sends fail with a clear code meanwhile, and the session and its groups come back by themselves.
#include "ImTestSupport.h"
#include "PrivateProsody.h"
#include "cloud/im/ImCode.h"
#include "cloud/im/XmppImClient.h"

#include <QTest>

class ReconnectTest : public QObject {
    Q_OBJECT

private:
    PrivateProsody m_server;
    ImTestParty m_student;
    ImTestParty m_teacher;
    QString m_group;

private Q_SLOTS:
    void initTestCase() {
        if (!ImTestServer::available()) {
            QSKIP("DOLMESK_PROSODY_CONFIG is not set: no Prosody in this run");
        }
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_student.setUp(QStringLiteral("student"), m_server.settings(), m_server.configPath()));
        QVERIFY(m_teacher.setUp(QStringLiteral("teacher"), m_server.settings(), m_server.configPath()));
        m_group = ImTestServer::uniqueName(QStringLiteral("class"));
        for (ImTestParty* party : {&m_student, &m_teacher}) {
            QVERIFY(ImCalls::joinGroup(*party->client, m_group).succeeded());
        }
    }

    void serverRestartIsReportedAndRecovered() {
        m_server.stop();
        QTRY_COMPARE(m_student.events.lostCodes.size(), 1);
        QTRY_COMPARE(m_teacher.events.lostCodes.size(), 1);
        QCOMPARE(m_student.events.lostCodes.first(), int(ImCode::Disconnected));
        QCOMPARE(m_student.client->loginStatus(), ImLoginStatus::LoggingIn);

        // Meanwhile nothing vanishes: every send fails at once with the connection's code.
        const ImOutcome text =
            ImCalls::sendGroupText(*m_student.client, m_group, QStringLiteral("while down"));
        QCOMPARE(text.code(), int(ImCode::Disconnected));
        const ImOutcome custom = ImCalls::sendPeerCustom(*m_student.client, m_teacher.user,
                                                         R"({"type": "raiseHands", "state": "3"})");
        QCOMPARE(custom.code(), int(ImCode::Disconnected));
        QTest::qWait(1500); // a few reconnection attempts against the stopped server
        QCOMPARE(m_student.events.lostCodes.size(), 1); // reported once per outage, not per attempt

        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QTRY_COMPARE_WITH_TIMEOUT(m_student.events.reconnected, 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m_teacher.events.reconnected, 1, 15000);
        QCOMPARE(m_student.client->loginStatus(), ImLoginStatus::LoggedIn);
        QCOMPARE(m_student.events.kicked + m_student.events.forced, 0);

        // Reconnected means the group was joined again: a message goes through at once, once.
        const ImOutcome sent =
            ImCalls::sendGroupText(*m_teacher.client, m_group, QStringLiteral("back again"));
        QVERIFY2(sent.succeeded(), qPrintable(sent.description()));
        QTRY_COMPARE(m_student.events.messages.size(), 1);
        QCOMPARE(m_student.events.messages.first().text, QStringLiteral("back again"));
        QTest::qWait(200);
        QCOMPARE(m_student.events.messages.size(), 1);
    }

    // The account is gone when the server comes back: the retry ends in forced offline.
    void refusedAccountForcesOffline() {
        m_server.stop();
        QTRY_COMPARE(m_student.events.lostCodes.size(), 2);
        QVERIFY(ImTestServer::removeAccount(m_student.user, m_server.configPath()));
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QTRY_COMPARE_WITH_TIMEOUT(m_student.events.forced, 1, 15000);
        QCOMPARE(m_student.client->loginStatus(), ImLoginStatus::LoggedOut);
        QTRY_COMPARE_WITH_TIMEOUT(m_teacher.events.reconnected, 2, 15000);

        QCOMPARE(ImCalls::joinGroup(*m_student.client, m_group).code(), int(ImCode::NotLoggedIn));
    }
};

QTEST_GUILESS_MAIN(ReconnectTest)
#include "tst_im_reconnect.moc"
