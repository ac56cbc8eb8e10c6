// Sessions: which paths need one, the -1002 answer, new tokens on a child choice, the end of an
// account, and one round trip through the client's own API client.

#include "SandboxFixture.h"
#include "core/GetManager.h"
#include "core/Singleton.h"

#include <QApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each path becomes a row of signedInPathsCheckTheSession; a new path that needs a session is
// covered once it is added here. The day list stands twice, with and without the trailing question
// mark, because both spellings must be guarded.
const QStringList kSignedInPaths{
    "/common/getCommonCosCredential",
    "/common/getLogCosCredential",
    "/country/list",
    "/customer/info/edit",
    "/student/insert",
    "/student/handsRaised",
    "/common/selectServerTime",
    "/student/signIn",
    "/customer/customerCancel",
    "/student/list",
    "/customer/login/choiceStudent",
    "/student/delete",
    "/student/update",
    "/customer/info/getInfo",
    "/student/classTimeTableList?",
    "/student/classTimeTableList",
    "/classTimetable/statisticsStuTimetableCntByDate",
    "/classInfo/queryStuClassList",
    "/classInfo/queryStuClassInfo",
    "/classInfo/queryStuHistoryClassList",
    "/classInfo/queryLeaveClassList",
    "/classTimetable/queryNoEndTimetableList",
    "/classTimetable/queryEndedTimetableList",
    "/classTimetable/queryHistoryTimetableSimpleList",
    "/classInfo/queryLeaveClassTimetableList",
    "/renew/getRenewalTip",
    "/student/comeInClassTimetableRoom",
    "/student/courseStudentList",
    "/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId",
    "/classTimetable/getRoomScreenshots",
    "/courseApply/queryTimetableAppraise",
};

// These are used before there is a session, or to get one, so they must not answer that the
// session has ended.
const QStringList kOpenPaths{
    "/common/appConf",
    "/customer/login",
    "/customer/sendPhoneLoginVerifyCode",
    "/customer/register",
    "/customer/info/setPwd/sendVerifyCode",
    "/customer/info/resetPwd",
};

} // namespace

// The tests share one sandbox, but init() signs in again before each test function and each data
// row. A test may therefore spoil the client's session, by clearing the token or swapping the
// child, without putting it back. What must not change is the demo account on the server, so the
// test that deletes an account registers its own. The last test leaves this client aside and
// drives GetManager and the Singleton store against the same sandbox.
class TestSandboxSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_settings.isValid());
        // Points the settings at a temporary directory before a test touches the store, so the run
        // does not write into the settings of the person running it.
        qputenv("DOLMESK_SETTINGS_FILE", m_settings.filePath(QStringLiteral("settings.ini")).toUtf8());
        const QString failure = m_run.start({}, false);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // Every test signs in afresh; none changes the demo account.
    void init() { QVERIFY(m_run.client->signIn(SandboxClient::kDemoPhone, SandboxClient::kDemoPassword)); }

    void signedInPathsCheckTheSession_data() {
        QTest::addColumn<QString>("path");
        for (const QString& path : kSignedInPaths) {
            QTest::newRow(qPrintable(path)) << path;
        }
    }
    void signedInPathsCheckTheSession() {
        QFETCH(QString, path);
        const SandboxClient::Session live = m_run.client->session;
        // One case per way a session can be wrong: nothing at all, an unknown token, a real token
        // with another account, and a real token with another child. The last child belongs to the
        // same account, so this shows that a token is tied to the child as well.
        const QList<SandboxClient::Session> broken{
            {QString(), QString(), QString()},
            {QStringLiteral("tk_unknown"), live.uid, live.stuId},
            {live.token, QStringLiteral("20002"), live.stuId},
            {live.token, live.uid, QStringLiteral("100232")},
        };
        for (const SandboxClient::Session& session : broken) {
            m_run.client->session = session;
            // The body is left empty, so the session has to be checked before the parameters;
            // otherwise another code would come first.
            const auto reply = m_run.client->post(path);
            // The refusal travels in the JSON code while the HTTP status stays 200.
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.code, -1002);
        }
        // Nothing was done for the refused requests: the account and its children are as they were.
        m_run.client->session = live;
        // The paths include deleting the account and deleting a child, so finding both children
        // again shows that the refusal came before any work.
        const auto children = m_run.client->post(QStringLiteral("/student/list"));
        QCOMPARE(children.code, 200);
        QCOMPARE(SandboxClient::ids(children.data.toArray()), QStringList({"100231", "100232"}));
    }

    void openPathsNeverEndTheSession_data() {
        QTest::addColumn<QString>("path");
        for (const QString& path : kOpenPaths) {
            QTest::newRow(qPrintable(path)) << path;
        }
    }
    void openPathsNeverEndTheSession() {
        QFETCH(QString, path);
        // As the client sends them after "switch account": no token, but the old account and child.
        m_run.client->session.token.clear();
        // With an empty body the request may well be refused for what it lacks. Any code passes
        // except -1002, which would send the client back to the sign-in.
        const auto reply = m_run.client->post(path);
        QVERIFY2(reply.code != -1002, qPrintable(reply.msg));
        QCOMPARE(reply.status, 200);
    }

    void choosingAChildIssuesANewToken() {
        const QString old = m_run.client->session.token;
        // A successful choice puts the new token and the chosen child into the client's session,
        // which the next requests then use.
        QVERIFY(m_run.client->chooseChild(QStringLiteral("100232")));
        QVERIFY(!m_run.client->session.token.isEmpty());
        QVERIFY(m_run.client->session.token != old);
        // The lists now answer for the chosen child.
        const auto classes = m_run.client->post(QStringLiteral("/classInfo/queryStuClassList"),
                                                {{QStringLiteral("studentType"), QStringLiteral("12")}});
        // 8807 is a class of the second child and is in none of the first child's lists.
        QCOMPARE(SandboxClient::ids(classes.data.toArray()), QStringList({"8807"}));
        // The new token belongs to the chosen child only.
        m_run.client->session.stuId = QStringLiteral("100231");
        // The token is still the new one; the child's id alone was changed back, and that is
        // enough to be refused.
        QCOMPARE(m_run.client->post(QStringLiteral("/student/list")).code, -1002);
    }

    void choosingAChildOfAnotherAccountIsRefused() {
        QVERIFY(!m_run.client->chooseChild(QStringLiteral("100240")));
        // Posted directly in order to name a foreign account next to a child of the signed-in one.
        // The session itself is valid, so the answer is 1008 and not -1002.
        const auto wrongAccount =
            m_run.client->post(QStringLiteral("/customer/login/choiceStudent"),
                               {{QStringLiteral("customerId"), QStringLiteral("20002")},
                                {QStringLiteral("studentId"), QStringLiteral("100232")}});
        QCOMPARE(wrongAccount.code, 1008);
    }

    void deletingTheAccountEndsIt() {
        const QString phone = QStringLiteral("13612345678");
        // A client of its own with a newly registered account, so the demo account the other tests
        // sign in to stays in place.
        SandboxClient fresh(m_run.sandbox->baseUrl());
        // The code has to be requested first: the registration below takes it from the sandbox,
        // which stands in for the text message. The country code is written "+86" here and "86"
        // there, and both must be accepted.
        QCOMPARE(fresh
                     .post(QStringLiteral("/customer/sendPhoneLoginVerifyCode"),
                           {{QStringLiteral("phone"), phone},
                            {QStringLiteral("phoneCode"), QStringLiteral("+86")}})
                     .code,
                 200);
        const auto registered = fresh.post(QStringLiteral("/customer/register"),
                                           {{QStringLiteral("phone"), phone},
                                            {QStringLiteral("phoneCode"), QStringLiteral("86")},
                                            {QStringLiteral("verifyCode"), m_run.sandbox->takeSmsCode(phone)},
                                            {QStringLiteral("password"), QStringLiteral("pw")},
                                            {QStringLiteral("registerSource"), 4}});
        QCOMPARE(registered.code, 200);
        QVERIFY(fresh.signIn(phone, QStringLiteral("pw")));
        // Keeps the first session before the second sign-in replaces it, so there are two to test
        // after the deletion: the one that asked for it and one as if from another device.
        const SandboxClient::Session other = fresh.session;
        QVERIFY(fresh.signIn(phone, QStringLiteral("pw")));

        QCOMPARE(fresh.post(QStringLiteral("/customer/customerCancel")).code, 200);
        QCOMPARE(fresh.post(QStringLiteral("/student/list")).code, -1002);
        fresh.session = other;
        QCOMPARE(fresh.post(QStringLiteral("/student/list")).code, -1002);
        // With the account gone, the password that worked before no longer signs in.
        QVERIFY(!fresh.signIn(phone, QStringLiteral("pw")));
    }

    void deletionRefusedWhileAChildIsInClass() {
        // A lesson of the demo child is in progress around the sandbox's start.
        const auto reply = m_run.client->post(QStringLiteral("/customer/customerCancel"));
        // The refusal has a code of its own, with a message to show. The list that follows still
        // answers 200, so neither the account nor the session was touched.
        QCOMPARE(reply.code, -4);
        QVERIFY(!reply.msg.isEmpty());
        QCOMPARE(m_run.client->post(QStringLiteral("/student/list")).code, 200);
    }

    // The client's own API client against the sandbox: the sign-in reply, a list, and the session end.
    void clientApiRoundTrip() {
        // Has to be set before the first request below, so that the API client talks to the
        // sandbox.
        qputenv("DOLMESK_API_BASE", m_run.sandbox->apiBase().toUtf8());
        Singleton* store = Singleton::defaultSingleton();
        // The store is shared by the whole process, so the account is emptied first and the
        // sign-in starts without an old token.
        store->setStudentToken(QString(""));
        store->setUserID(QString(""));
        store->setStudentID(QString(""));

        // The callbacks write to these locals by reference, so the function must wait for the
        // reply before going on. On an error QFAIL leaves only the callback: the failure is
        // recorded, and the wait below then runs out.
        QJsonObject signIn;
        bool signedIn = false;
        GetManager::httpManagerWithUrl(
            QStringLiteral("/customer/login"),
            {{QStringLiteral("phone"), QString::fromLatin1(SandboxClient::kDemoPhone)},
             {QStringLiteral("phoneCode"), QStringLiteral("+86")},
             {QStringLiteral("password"), QString::fromLatin1(SandboxClient::kDemoPassword)},
             {QStringLiteral("signUpType"), QStringLiteral("2")}},
            0,
            [&](const QJsonValue& data, const QString&) {
                signIn = data.toObject();
                signedIn = true;
            },
            [](const QString& msg, int code) {
                QFAIL(qPrintable(QStringLiteral("%1 %2").arg(code).arg(msg)));
            });
        QTRY_VERIFY_WITH_TIMEOUT(signedIn, 10000);
        // The test does here what the sign-in does in the client: it copies token, account and
        // first child into the store. The next request needs all three to be accepted.
        store->setStudentToken(signIn.value(QLatin1String("token")).toString());
        store->setUserID(signIn.value(QLatin1String("customerId")).toString());
        store->setStudentID(signIn.value(QLatin1String("studentLists"))
                                .toArray()
                                .first()
                                .toObject()
                                .value(QLatin1String("id"))
                                .toString());

        QJsonArray children;
        bool listed = false;
        GetManager::httpManagerWithUrl(
            QStringLiteral("/student/list"), {}, 0,
            [&](const QJsonValue& data, const QString&) {
                children = data.toArray();
                listed = true;
            },
            [](const QString& msg, int code) {
                QFAIL(qPrintable(QStringLiteral("%1 %2").arg(code).arg(msg)));
            });
        QTRY_VERIFY_WITH_TIMEOUT(listed, 10000);
        QCOMPARE(SandboxClient::ids(children), QStringList({"100231", "100232"}));

        // An unknown token ends the session in the client: no callback, the account is cleared.
        store->setStudentToken(QStringLiteral("tk_unknown"));
        // Success and failure both add to the same counter, so either callback being run would
        // show.
        int callbacks = 0;
        GetManager::httpManagerWithUrl(
            QStringLiteral("/student/list"), {}, 0, [&](const QJsonValue&, const QString&) { ++callbacks; },
            [&](const QString&, int) { ++callbacks; });
        // An emptied account id is the sign that the client has dealt with the -1002. The child's
        // id stays in the store, which the next check pins down.
        QTRY_VERIFY_WITH_TIMEOUT(store->userID().isEmpty(), 10000);
        QCOMPARE(store->studentID(), QStringLiteral("100231"));
        // A callback could still come after the account is cleared. Running the event loop a
        // little longer gives it the chance to be counted before the check for 0.
        QTest::qWait(100);
        QCOMPARE(callbacks, 0);
    }

private:
    // Declared before the fixture and so destroyed after it: the settings directory is still there
    // while the sandbox is taken down.
    QTemporaryDir m_settings;
    SandboxFixture m_run;
};

QTEST_MAIN(TestSandboxSession)
#include "tst_sandbox_session.moc"
