// The state file: accounts, children, passwords and profile edits survive a restart; a file that
// cannot be read stops the start with a message instead of being overwritten.

#include "SandboxFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

// The tests share nothing: each makes its own temporary directory and starts its own sandbox
// processes on a state file inside it.
class TestSandboxState : public QObject {
    Q_OBJECT

private slots:
    // A first sandbox registers an account, adds children, edits the profile and deletes a child
    // of the demo account. A second one, started on the same file, must show all of it.
    void roundTrip() {
        // Declared before the processes so that it is destroyed after them. The directory is
        // removed with its contents, and a sandbox still using the state file would lose it.
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("state.json"));
        // Both runs get the same arguments. The fixed SMS code lets the registration below send a
        // known value.
        const QStringList arguments{QStringLiteral("--state"), state, QStringLiteral("--sms-code"),
                                    QStringLiteral("246810")};
        const QString phone = QStringLiteral("13711112222");
        // Kept outside the block because the id is compared again after the restart.
        QString addedChild;
        {
            // The block ends the life of the first process object and its client before the second
            // sandbox opens the same file.
            SandboxProcess first(arguments);
            QVERIFY2(first.start(), qPrintable(first.failure()));
            SandboxClient client(first.baseUrl());
            QCOMPARE(client
                         .post(QStringLiteral("/customer/sendPhoneLoginVerifyCode"),
                               {{"phone", phone}, {"phoneCode", "+86"}})
                         .code,
                     200);
            QCOMPARE(first.takeSmsCode(phone), QStringLiteral("246810"));
            QCOMPARE(client
                         .post(QStringLiteral("/customer/register"), {{"phone", phone},
                                                                      {"phoneCode", "86"},
                                                                      {"verifyCode", "246810"},
                                                                      {"password", "Secret1"},
                                                                      {"registerSource", 4}})
                         .code,
                     200);
            QVERIFY(client.signIn(phone, QStringLiteral("Secret1")));
            // Registration already creates one child without a country, yet the two inserts here
            // end in a list of two, not three. The first insert therefore has to fill in that
            // child, and the second adds a new one. One gives an age and the other a birthday, so
            // both forms are covered.
            QCOMPARE(client
                         .post(QStringLiteral("/student/insert"), {{"name", "小雨"},
                                                                   {"sex", "2"},
                                                                   {"educationLevelIds", "2,6"},
                                                                   {"headPic", ""},
                                                                   {"registerSource", 4},
                                                                   {"countryId", "6"},
                                                                   {"age", "6"}})
                         .code,
                     200);
            const auto added = client.post(QStringLiteral("/student/insert"), {{"name", "小风"},
                                                                               {"sex", "1"},
                                                                               {"educationLevelIds", "1,5"},
                                                                               {"headPic", ""},
                                                                               {"registerSource", 4},
                                                                               {"birthday", "2019-02-03"},
                                                                               {"invitationCode", "ABC"}});
            QCOMPARE(added.code, 200);
            addedChild = added.object().value(QLatin1String("id")).toString();
            QCOMPARE(client
                         .post(QStringLiteral("/customer/info/edit"),
                               {{"nickName", "小雨妈妈"}, {"countryId", "6"}})
                         .code,
                     200);
            // The client now acts for the demo account, which starts with two children. Deleting
            // one leaves the single child counted at the end.
            QVERIFY(client.signIn(SandboxClient::kDemoPhone, SandboxClient::kDemoPassword));
            QCOMPARE(client.post(QStringLiteral("/student/delete"), {{"studentId", "100232"}}).code, 200);
        }
        // No password is kept in the file in plain text.
        QFile file(state);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // The search runs over the raw bytes, so the password would be found under any key.
        QVERIFY(!saved.contains("Secret1"));
        // A text that does not parse gives a null document, for which isObject() is false, so this
        // one check covers broken JSON as well as a wrong top level.
        QVERIFY(QJsonDocument::fromJson(saved).isObject());
        file.close();

        SandboxProcess second(arguments);
        QVERIFY2(second.start(), qPrintable(second.failure()));
        // The client is built from the address of the new process and has no session yet, so it
        // has to sign in again.
        SandboxClient client(second.baseUrl());
        // Signing in shows that the password can still be checked from what the file holds,
        // although it is not there in plain text.
        QVERIFY(client.signIn(phone, QStringLiteral("Secret1")));
        const QJsonArray children = client.post(QStringLiteral("/student/list")).data.toArray();
        QCOMPARE(children.size(), 2);
        // The children must come back in the order they were added, with the id given before the
        // restart.
        QCOMPARE(children.at(0).toObject().value(QLatin1String("name")).toString(), QStringLiteral("小雨"));
        QCOMPARE(children.at(0).toObject().value(QLatin1String("countryId")).toString(), QStringLiteral("6"));
        QCOMPARE(children.at(1).toObject().value(QLatin1String("id")).toString(), addedChild);
        QCOMPARE(client.post(QStringLiteral("/customer/info/getInfo"))
                     .object()
                     .value(QLatin1String("nickName"))
                     .toString(),
                 QStringLiteral("小雨妈妈"));
        // Ids go on where they stopped.
        const auto third = client.post(QStringLiteral("/student/insert"), {{"name", "小雷"},
                                                                           {"sex", "1"},
                                                                           {"educationLevelIds", "1,5"},
                                                                           {"headPic", ""},
                                                                           {"registerSource", 4},
                                                                           {"birthday", "2020-02-03"}});
        // The ids are compared as numbers, because as text "99" would sort after "100". A failed
        // insert gives an empty id, which converts to 0 and fails the check too.
        QVERIFY(third.object().value(QLatin1String("id")).toString().toLongLong() > addedChild.toLongLong());
        QVERIFY(client.signIn(SandboxClient::kDemoPhone, SandboxClient::kDemoPassword));
        QCOMPARE(client.post(QStringLiteral("/student/list")).data.toArray().size(), 1);
    }

    // Besides refusing to start, the sandbox must exit by itself with code 1, name the file in its
    // message and leave the contents as they were.
    void unreadableStateStopsTheStart() {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("state.json"));
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        // Closing writes the buffered text to disk before the sandbox reads it.
        file.close();
        SandboxProcess sandbox({QStringLiteral("--state"), state});
        QVERIFY(!sandbox.start(3000));
        // A failed start() need not mean that the process has ended, so it gets time to exit. The
        // result is not used, because waitForFinished() also returns false for a process that has
        // already ended; the state check below decides.
        sandbox.process().waitForFinished(3000);
        QCOMPARE(sandbox.process().state(), QProcess::NotRunning);
        // A crash would also stop the process, so a normal exit is required before the exit code
        // is compared.
        QCOMPARE(sandbox.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(sandbox.process().exitCode(), 1);
        QVERIFY(sandbox.failure().contains(QStringLiteral("state.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{ not json"));
    }
};

QTEST_GUILESS_MAIN(TestSandboxState)
#include "tst_sandbox_state.moc"
