// A class's chat and board groups are members-only once its classroom reply is served: the
// class's teacher and students join them, an account of the service that is not in the class
// cannot. Needs the Prosody that scripts/test starts ($DOLMESK_PROSODY_CONFIG, $DOLMESK_PROSODY_PORT).
#include "SandboxFixture.h"
#include "cloud/im/XmppImClient.h"
#include "im/ImTestSupport.h"

#include <QTest>

// Checks who may join the two groups of class 8802 on a real chat server. The setup starts the
// sandbox against that server, enters a lesson of the class as a student and waits until both
// groups report their members; the tests then try to join as an outsider, as that student and as
// the teacher. They share the one sandbox and the student's name and signature saved during setup.
class TestSandboxGroups : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A skip in initTestCase() skips the whole class, so a run without the chat server ends as
        // skipped and not as failed.
        if (!ImTestServer::available()) {
            QSKIP("no Prosody here: run through scripts/test");
        }
        const QString failure =
            m_run.start({QStringLiteral("--prosody-config"), ImTestServer::configPath(),
                         QStringLiteral("--prosody-domain"), ImTestServer::settings().domain});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(!m_run.sandbox->takeLine(QStringLiteral("IM READY "), 30000).isEmpty());
        // The student enters the class in progress (lesson 300201 of class 8802, teacher t_50027).
        const auto room = m_run.client->post(
            QStringLiteral("/student/comeInClassTimetableRoom"),
            {{"classTimetableId", "300201"}, {"deviceType", "Mac"}, {"clientVersion", "1.0.0"}});
        QCOMPARE(room.code, 200);
        m_student = room.object().value(QLatin1String("stuId")).toString();
        m_studentSig = room.object().value(QLatin1String("userSig")).toString();
        for (const QString& group : m_groups) {
            // Joining is tried only after this line has come for each group, so the outsider is
            // not refused merely because a group is not there yet. The space after the name keeps
            // a longer group name from matching.
            const QString done = m_run.sandbox->takeLine(QStringLiteral("IM GROUP ") + group + ' ', 15000);
            QVERIFY2(!done.isEmpty(), qPrintable(m_run.sandbox->lines().join(QLatin1Char('\n'))));
            // Split at spaces, "IM GROUP chat_8802 4" has the member count at index 3.
            QCOMPARE(done.section(QLatin1Char(' '), 3).toInt(), 4); // the teacher and three students
        }
    }

    void anOutsiderCannotJoin() {
        ImTestParty outsider;
        // The outsider has to be set up successfully first. Otherwise the failed joins below could
        // come from a missing account and not from membership.
        QVERIFY(
            outsider.setUp(QStringLiteral("outsider"), ImTestServer::settings(), ImTestServer::configPath()));
        for (const QString& group : m_groups) {
            const ImOutcome joined = ImCalls::joinGroup(*outsider.client, group);
            QVERIFY2(!joined.succeeded(), qPrintable(group));
        }
    }

    void theClassJoins_data() {
        QTest::addColumn<QString>("who");
        QTest::newRow("the student") << QStringLiteral("student");
        QTest::newRow("the teacher") << QStringLiteral("teacher");
    }
    void theClassJoins() {
        QFETCH(QString, who);
        QString user = m_student;
        QString sig = m_studentSig;
        if (who == QLatin1String("teacher")) {
            // The teacher's signature is not in the student's room reply, so it is read from the
            // sandbox's output, from a line of the form "TEACHER 300201 user signature".
            for (const QString& line : m_run.sandbox->lines()) {
                const QStringList words = line.split(QLatin1Char(' '));
                if (words.size() == 4 && words[0] == QLatin1String("TEACHER") &&
                    words[1] == QLatin1String("300201")) {
                    user = words[2];
                    sig = words[3];
                }
            }
            // If no such line was found, user still holds the student's id and this comparison
            // fails, so the row cannot pass by joining as the student twice.
            QCOMPARE(user, QStringLiteral("t_50027"));
        }
        XmppImClient client(ImTestServer::settings());
        QVERIFY(ImTestServer::logIn(client, user, sig));
        for (const QString& group : m_groups) {
            const ImOutcome joined = ImCalls::joinGroup(client, group);
            QVERIFY2(joined.succeeded(), qPrintable(group + QLatin1Char(' ') + joined.description()));
        }
    }

private:
    SandboxFixture m_run;
    // Both names end in the class id, 8802, and not in the lesson id 300201 that was used to enter
    // the room.
    const QStringList m_groups{QStringLiteral("board_8802"), QStringLiteral("chat_8802")};
    QString m_student;
    QString m_studentSig;
};

QTEST_GUILESS_MAIN(TestSandboxGroups)
#include "tst_sandbox_groups.moc"
