// The instant-messaging accounts: with a Prosody configuration the sandbox creates an account for
// every user id it hands out, whose password is the user signature of the room reply. Needs the
// Prosody that scripts/test starts ($DOLMESK_PROSODY_CONFIG, $DOLMESK_PROSODY_PORT).

#include "SandboxFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

namespace {

// Reads from the socket until the text appears (or the time is up); everything read so far.
QByteArray readUntil(QTcpSocket& socket, const QList<QByteArray>& ends, int timeoutMs = 5000) {
    // Finding an end text and running out of time look the same to the caller, which has to search
    // the result itself. The result may also hold bytes that came after the end text.
    QByteArray read;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        for (const QByteArray& end : ends) {
            if (read.contains(end)) {
                return read;
            }
        }
        // Waiting in short steps lets the loop look at the clock about ten times a second. Bytes
        // that arrive in the last step are still returned, because the final return hands back the
        // same buffer.
        socket.waitForReadyRead(100);
        read += socket.readAll();
    }
    return read;
}

// Signs in to the XMPP server with SASL PLAIN (no TLS, as the test server allows on loopback).
bool xmppLogin(quint16 port, const QString& domain, const QString& user, const QString& password) {
    // A false result covers no connection, no PLAIN on offer, a refusal and a timeout alike, so a
    // check that a login fails means something only beside one that succeeds with the same server
    // and user.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000)) {
        return false;
    }
    socket.write("<?xml version='1.0'?><stream:stream to='" + domain.toUtf8() +
                 "' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>");
    // Waiting for the closing tag ensures the whole list of mechanisms has arrived before PLAIN is
    // looked for in it.
    if (!readUntil(socket, {"</stream:features>"}).contains("PLAIN")) {
        return false;
    }
    // A PLAIN message is an empty authorization id, the user and the password, separated by NUL
    // bytes: user "100231" with password "pw" gives NUL, 100231, NUL, pw. The NULs are built with
    // an explicit length because a "\0" literal would append nothing.
    const QByteArray plain = QByteArray(1, '\0') + user.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
    socket.write("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>" + plain.toBase64() +
                 "</auth>");
    // The opening of either tag decides the outcome. On a timeout neither is there and the login
    // counts as failed.
    const QByteArray answer = readUntil(socket, {"<success", "<failure"});
    socket.write("</stream:stream>");
    socket.waitForBytesWritten(1000);
    return answer.contains("<success");
}

// Gives an empty string both when the file cannot be opened and when no line sets the key.
QString configValue(const QString& config, const QString& key) {
    QFile file(config);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // With the multiline option "^" matches at each line start, so a setting behind a comment
    // marker is passed over. The first matching line wins. The key goes into the pattern unescaped
    // and must hold no regular-expression characters.
    const QRegularExpression pattern(QStringLiteral("^\\s*%1\\s*=\\s*\"([^\"]*)\"").arg(key),
                                     QRegularExpression::MultilineOption);
    return pattern.match(QString::fromUtf8(file.readAll())).captured(1);
}

// The file Prosody keeps an account in: every character but letters and digits is written as
// "%" and its lower-case hex code.
QString accountFile(const QString& config, const QString& domain, const QString& user) {
    // Works on UTF-8 bytes, so a letter outside ASCII becomes one escape per byte; the 0x80 limit
    // is needed because isLetterOrNumber() also accepts Latin-1 letters. In "%%1" the first
    // percent sign stays and "%1" is replaced: "t_50012" becomes "t%5f50012".
    auto encode = [](const QString& name) {
        QString out;
        for (const char c : name.toUtf8()) {
            out += QChar::isLetterOrNumber(uchar(c)) && uchar(c) < 0x80
                       ? QString(QLatin1Char(c))
                       : QStringLiteral("%%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
        }
        return out;
    };
    return QDir(configValue(config, QStringLiteral("data_path")))
        .filePath(QStringLiteral("%1/accounts/%2.dat").arg(encode(domain), encode(user)));
}

} // namespace

class TestSandboxIm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_config = qEnvironmentVariable("DOLMESK_PROSODY_CONFIG");
        // An unset or non-numeric variable gives 0, which the check below treats as no server. A
        // skip here skips every test of the class.
        m_port = quint16(qEnvironmentVariableIntValue("DOLMESK_PROSODY_PORT"));
        m_domain = qEnvironmentVariable("DOLMESK_PROSODY_DOMAIN", QStringLiteral("localhost"));
        if (m_config.isEmpty() || m_port == 0) {
            QSKIP("no Prosody here: run through scripts/test");
        }
        const QString failure =
            m_run.start({QStringLiteral("--prosody-config"), m_config, QStringLiteral("--prosody-domain"),
                         m_domain, QStringLiteral("--sms-code"), QStringLiteral("112233")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The account tests look for files on disk, so they must not start before the sandbox has
        // reported its accounts ready.
        const QString ready = m_run.sandbox->takeLine(QStringLiteral("IM READY "), 30000);
        QVERIFY2(!ready.isEmpty(), qPrintable(m_run.sandbox->lines().join(QLatin1Char('\n'))));
        // Everything from the third word on has to parse as one number: "IM READY 14" passes,
        // while text after the number would make toInt() give 0.
        QVERIFY(ready.section(QLatin1Char(' '), 2).toInt() >= 14);
    }

    void roomUserLogsIn_data() {
        QTest::addColumn<QString>("lesson");
        QTest::addColumn<QString>("userId");
        // The same signed-in student gets a different messaging id by lesson: the plain student id
        // in one, the id with "pt" in front in the other.
        QTest::newRow("regular student") << "300101"
                                         << "100231";
        QTest::newRow("auditor") << "300601"
                                 << "pt100231";
    }
    void roomUserLogsIn() {
        QFETCH(QString, lesson);
        QFETCH(QString, userId);
        const auto room = m_run.client->post(
            QStringLiteral("/student/comeInClassTimetableRoom"),
            {{"classTimetableId", lesson}, {"deviceType", "Mac"}, {"clientVersion", "1.0.0"}});
        QCOMPARE(room.code, 200);
        QCOMPARE(room.object().value(QLatin1String("stuId")).toString(), userId);
        const QString sig = room.object().value(QLatin1String("userSig")).toString();
        // The good login comes first: it shows that the server is reachable and offers PLAIN, so
        // the failure on the next line can be put down to the one extra character in the password.
        QVERIFY(xmppLogin(m_port, m_domain, userId, sig));
        QVERIFY(!xmppLogin(m_port, m_domain, userId, sig + QStringLiteral("x")));
    }

    // Teachers and classmates have accounts too (their signatures stay inside the sandbox).
    void everyHandedOutUserHasAnAccount_data() {
        QTest::addColumn<QString>("userId");
        for (const char* user : {"t_50012", "t_50027", "100232", "100240", "100250", "100301", "100307"}) {
            QTest::newRow(user) << QString::fromLatin1(user);
        }
    }
    void everyHandedOutUserHasAnAccount() {
        QFETCH(QString, userId);
        // An empty data_path would turn the account path into one relative to the working
        // directory, and the check below would then fail with a misleading name.
        QVERIFY(!configValue(m_config, QStringLiteral("data_path")).isEmpty());
        QVERIFY2(QFile::exists(accountFile(m_config, m_domain, userId)),
                 qPrintable(accountFile(m_config, m_domain, userId)));
    }

    void newChildGetsAnAccount() {
        const QString phone = QStringLiteral("13655556666");
        // The code has to be requested before it can be used. It is the fixed 112233 given to the
        // sandbox in initTestCase().
        QCOMPARE(m_run.client
                     ->post(QStringLiteral("/customer/sendPhoneLoginVerifyCode"),
                            {{"phone", phone}, {"phoneCode", "+86"}})
                     .code,
                 200);
        const auto registered =
            m_run.client->post(QStringLiteral("/customer/register"), {{"phone", phone},
                                                                      {"phoneCode", "86"},
                                                                      {"verifyCode", "112233"},
                                                                      {"password", "pw"},
                                                                      {"registerSource", 4}});
        QCOMPARE(registered.code, 200);
        const QString child = registered.object()
                                  .value(QLatin1String("studentLists"))
                                  .toArray()
                                  .first()
                                  .toObject()
                                  .value(QLatin1String("id"))
                                  .toString();
        // Polled for up to ten seconds, since the account may appear only after the register
        // reply.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(accountFile(m_config, m_domain, child)), 10000);
    }

    // A lesson's TEACHER line gives its teacher's account and password, for XMPP and for the
    // teacher's view of the classroom, which nobody else gets.
    void teacherLinesGiveTheTeachersAccounts() {
        QHash<QString, QStringList> teachers; // lesson -> account, password
        QStringList now;
        for (const QString& line : m_run.sandbox->lines()) {
            const QStringList words = line.split(QLatin1Char(' '));
            // A TEACHER line has exactly four words: the tag, the lesson, the account and the
            // password. mid(2) keeps the last two. A second line for the same lesson would replace
            // the first.
            if (words.first() == QLatin1String("TEACHER") && words.size() == 4) {
                teachers.insert(words[1], words.mid(2));
            } else if (words.first() == QLatin1String("NOW")) {
                now.append(words.value(1));
            }
        }
        QCOMPARE(now, QStringList{QStringLiteral("300201")});
        QVERIFY(teachers.contains(QStringLiteral("300101")));  // 25 minutes ahead
        QVERIFY(!teachers.contains(QStringLiteral("300095"))); // ended
        QVERIFY(!teachers.contains(QStringLiteral("300302"))); // an assessment: no classroom
        // A missing lesson gives an empty list here. The comparison below then fails and leaves
        // the test before teacher[0] and teacher[1] are indexed.
        const QStringList teacher = teachers.value(QStringLiteral("300201"));
        QCOMPARE(teacher.value(0), QStringLiteral("t_50027"));
        QVERIFY(xmppLogin(m_port, m_domain, teacher[0], teacher[1]));

        const auto ask = [&](const char* lesson, const QString& account, const QString& sig) {
            return m_run.client->post(QStringLiteral("/teacher/classroom"),
                                      {{"classTimetableId", lesson}, {"account", account}, {"userSig", sig}});
        };
        const auto room = ask("300201", teacher[0], teacher[1]);
        QCOMPARE(room.code, 200);
        QCOMPARE(room.object().value(QLatin1String("ownerAccount")).toString(), teacher[0]);
        QCOMPARE(room.object().value(QLatin1String("chatGroupId")).toString(), QStringLiteral("chat_8802"));
        QStringList students;
        for (const QJsonValue& student : room.object().value(QLatin1String("students")).toArray()) {
            students.append(student.toObject().value(QLatin1String("userId")).toString());
        }
        // The order of the students is compared too, not just who is in the class.
        QCOMPARE(students, (QStringList{"100231", "100304", "100305"}));

        // Indexing this list relies on the earlier check that lesson 300101 has a TEACHER line.
        const QStringList other = teachers.value(QStringLiteral("300101")); // t_50012
        QCOMPARE(ask("300201", teacher[0], teacher[1] + QStringLiteral("0")).code, 1008);
        QCOMPARE(ask("300201", other[0], other[1]).code, 1008); // not this lesson's teacher
        QCOMPARE(ask("300095", other[0], other[1]).code, 1008); // its teacher, but the lesson has ended
        // A lesson that does not exist is told apart from a refused teacher: 404 here, 1008 above.
        QCOMPARE(ask("999999", teacher[0], teacher[1]).code, 404);
    }

private:
    QString m_config;
    quint16 m_port = 0;
    QString m_domain;
    // One sandbox serves all the tests, so the account registered by newChildGetsAnAccount() is
    // still there in the tests after it.
    SandboxFixture m_run;
};

QTEST_GUILESS_MAIN(TestSandboxIm)
#include "tst_sandbox_im.moc"
