// Sign-in, registration and password reset with SMS codes, over real HTTP.

#include "SandboxFixture.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

namespace {

// The dial code is sent just as given, so the rows of login_data can try it with and without the
// plus sign. The sign-up type is the same in every sign-in.
QJsonObject loginBody(const QString& phone, const QString& phoneCode, const QString& password) {
    return {{QStringLiteral("phone"), phone},
            {QStringLiteral("phoneCode"), phoneCode},
            {QStringLiteral("password"), password},
            {QStringLiteral("signUpType"), QStringLiteral("2")}};
}

// The default dial code has a plus sign, while registerBody and resetBody send "86". A code
// requested under "+86" is redeemed under "86" in these tests, so the sandbox has to treat both
// forms as one dial code.
QJsonObject codeBody(const QString& phone, const QString& phoneCode = QStringLiteral("+86")) {
    return {{QStringLiteral("phone"), phone}, {QStringLiteral("phoneCode"), phoneCode}};
}

QJsonObject registerBody(const QString& phone, const QString& code, const QString& password) {
    return {{QStringLiteral("phone"), phone},
            {QStringLiteral("phoneCode"), QStringLiteral("86")},
            {QStringLiteral("verifyCode"), code},
            {QStringLiteral("password"), password},
            {QStringLiteral("registerSource"), 4}};
}

// The repeated password is a separate argument so that resetPassword can send two that differ.
QJsonObject resetBody(const QString& phone, const QString& code, const QString& password,
                      const QString& again) {
    return {{QStringLiteral("phone"), phone},
            {QStringLiteral("phoneCode"), QStringLiteral("86")},
            {QStringLiteral("verifyCode"), code},
            {QStringLiteral("password"), password},
            {QStringLiteral("password2"), again}};
}

// Both paths take the same body but issue codes for different purposes, which
// codesAreKeptApartByPurpose checks.
const QString kRegisterCode = QStringLiteral("/customer/sendPhoneLoginVerifyCode");
const QString kResetCode = QStringLiteral("/customer/info/setPwd/sendVerifyCode");

} // namespace

// Qt Test runs the slots in the order they are declared, all against the one sandbox in m_run.
// Registered phones and changed passwords stay for the rest of the run, so a new test that
// registers or resets needs a phone no other test uses. The tests that need special options start
// a process of their own.
class TestSandboxSignIn : public QObject {
    Q_OBJECT

private slots:
    // One sandbox for all tests: the demo account is never changed; resets and registrations use
    // other accounts and phones.
    void initTestCase() {
        // An empty string means the start worked; otherwise it holds the reason. A failure here
        // makes Qt Test skip the remaining tests, which would have no server to talk to.
        const QString failure = m_run.start({}, false);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void startPrintsDemoAccount() {
        const QString demo = m_run.sandbox->takeLine(QStringLiteral("DEMO "));
        QCOMPARE(demo,
                 QStringLiteral("DEMO %1 %2").arg(SandboxClient::kDemoPhone, SandboxClient::kDemoPassword));
    }

    // The wrong password differs from the right one just in the case of its first letter, so the
    // comparison has to be case-sensitive. An unknown phone, a wrong password and an empty one
    // share code 1001 and one message, so the reply does not tell which part was wrong.
    void login_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("phoneCode");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code");
        QTest::newRow("demo") << "13800138000"
                              << "+86"
                              << "Abc12345" << 200;
        QTest::newRow("dial code without plus") << "13800138000"
                                                << "86"
                                                << "Abc12345" << 200;
        QTest::newRow("wrong password") << "13800138000"
                                        << "+86"
                                        << "abc12345" << 1001;
        // The number and password are those of the demo account, yet "+1" is refused: an account
        // is found by dial code and number together.
        QTest::newRow("other dial code") << "13800138000"
                                         << "+1"
                                         << "Abc12345" << 1001;
        QTest::newRow("unknown phone") << "13800138999"
                                       << "+86"
                                       << "Abc12345" << 1001;
        QTest::newRow("empty password") << "13800138000"
                                        << "+86"
                                        << "" << 1001;
    }
    void login() {
        QFETCH(QString, phone);
        QFETCH(QString, phoneCode);
        QFETCH(QString, password);
        QFETCH(int, code);
        const auto reply =
            m_run.client->post(QStringLiteral("/customer/login"), loginBody(phone, phoneCode, password));
        // A refused sign-in also comes with HTTP status 200. The outcome is in the code field of
        // the body, which is why both are compared.
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.code, code);
        if (code != 200) {
            QCOMPARE(reply.msg, QStringLiteral("账号或密码错误"));
            return;
        }
        const QJsonObject data = reply.object();
        QVERIFY(!data.value(QLatin1String("token")).toString().isEmpty());
        // toString() gives an empty string for a JSON number, so this also pins the id to being
        // sent as a string. The same holds for the child id below.
        QCOMPARE(data.value(QLatin1String("customerId")).toString(), QStringLiteral("20001"));
        QCOMPARE(data.value(QLatin1String("phone")).toString(), phone);
        const QJsonArray children = data.value(QLatin1String("studentLists")).toArray();
        QCOMPARE(children.size(), 2);
        QCOMPARE(children.first().toObject().value(QLatin1String("id")).toString(), QStringLiteral("100231"));
        QVERIFY(!children.first().toObject().value(QLatin1String("countryId")).toString().isEmpty());
        // The pictures of the reply are served by the sandbox.
        const auto picture = m_run.client->send("GET", data.value(QLatin1String("headPic")).toString());
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.contentType, QByteArray("image/png"));
    }

    // A second sign-in must not end the first session. After it the client holds the new token,
    // and the old one is put back by hand to show that both still open the child list.
    void eachSignInOpensItsOwnSession() {
        QVERIFY(m_run.client->signIn(SandboxClient::kDemoPhone, SandboxClient::kDemoPassword));
        const QString first = m_run.client->session.token;
        QVERIFY(m_run.client->signIn(SandboxClient::kDemoPhone, SandboxClient::kDemoPassword));
        QVERIFY(m_run.client->session.token != first);
        QCOMPARE(m_run.client->post(QStringLiteral("/student/list")).code, 200);
        m_run.client->session.token = first;
        QCOMPARE(m_run.client->post(QStringLiteral("/student/list")).code, 200);
    }

    void registerWithSmsCode() {
        const QString phone = QStringLiteral("13512345678");
        QCOMPARE(m_run.client->post(kRegisterCode, codeBody(phone)).code, 200);
        const QString code = m_run.sandbox->takeSmsCode(phone);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}$")).match(code).hasMatch());

        // The wrong code must differ from the one just sent. If the sandbox happened to send
        // 000000, the test uses 111111 instead, so the refusal below does not depend on chance.
        const QString wrong =
            code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        const auto refused =
            m_run.client->post(QStringLiteral("/customer/register"), registerBody(phone, wrong, "pw123456"));
        QCOMPARE(refused.code, 1003);
        QCOMPARE(refused.msg, QStringLiteral("验证码错误或已过期"));

        // The same code is accepted after one wrong try, so a single refusal must not use it up.
        const auto reply =
            m_run.client->post(QStringLiteral("/customer/register"), registerBody(phone, code, "pw123456"));
        QCOMPARE(reply.code, 200);
        const QJsonArray children = reply.object().value(QLatin1String("studentLists")).toArray();
        QCOMPARE(children.size(), 1);
        // A fresh account comes with one child that has no country yet. A missing field and an
        // empty one both compare equal to QString() here, so either passes.
        QCOMPARE(children.first().toObject().value(QLatin1String("countryId")).toString(), QString());
        QVERIFY(!reply.object().value(QLatin1String("token")).toString().isEmpty());

        // The new account signs in; the phone cannot register again.
        QVERIFY(m_run.client->signIn(phone, QStringLiteral("pw123456")));
        // The phone is refused with 1005 both when it asks for another code and when it goes
        // straight to registration with the earlier one.
        QCOMPARE(m_run.client->post(kRegisterCode, codeBody(phone)).code, 1005);
        QCOMPARE(
            m_run.client->post(QStringLiteral("/customer/register"), registerBody(phone, code, "other")).code,
            1005);
    }

    // Each refusal has its own code: 1005 when a phone that wants to register already has an
    // account, 1006 when a reset names a phone without one, and 400 when the number itself is
    // malformed.
    void sendCodeRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("code");
        QTest::newRow("registered phone") << kRegisterCode << "13800138000" << 1005;
        QTest::newRow("reset of an unknown phone") << kResetCode << "13511112222" << 1006;
        QTest::newRow("letters in the phone") << kRegisterCode << "1350000abcd" << 400;
        QTest::newRow("too short a phone") << kResetCode << "123" << 400;
    }
    void sendCodeRefused() {
        QFETCH(QString, path);
        QFETCH(QString, phone);
        QFETCH(int, code);
        const auto reply = m_run.client->post(path, codeBody(phone));
        QCOMPARE(reply.code, code);
        QVERIFY(!reply.msg.isEmpty());
        // A refused request must not send a message either. The phones in this table get no code
        // from any other test here, so a matching SMS line could come just from this request.
        QVERIFY(!m_run.sandbox->lines().join(QLatin1Char('\n')).contains(QStringLiteral("SMS ") + phone));
    }

    void newCodeReplacesTheOldOne() {
        const QString phone = QStringLiteral("13522223333");
        QCOMPARE(m_run.client->post(kRegisterCode, codeBody(phone)).code, 200);
        const QString first = m_run.sandbox->takeSmsCode(phone);
        QCOMPARE(m_run.client->post(kRegisterCode, codeBody(phone)).code, 200);
        const QString second = m_run.sandbox->takeSmsCode(phone);
        QVERIFY(!second.isEmpty());
        // Two random codes can be equal. The first would then still be valid, and trying it would
        // register the phone, so the check is skipped in that case.
        if (first != second) {
            QCOMPARE(
                m_run.client->post(QStringLiteral("/customer/register"), registerBody(phone, first, "pw"))
                    .code,
                1003);
        }
        // The try with the replaced code must leave the new one usable, so this registration
        // succeeds.
        QCOMPARE(
            m_run.client->post(QStringLiteral("/customer/register"), registerBody(phone, second, "pw")).code,
            200);
    }

    // The limit counts wrong tries against one code. Five wrong ones each get 1003, and the sixth
    // try, with the right code, gets 1003 as well because the code is gone by then. Raising the
    // sandbox's limit would make that last request register the phone.
    void codeDroppedAfterFiveWrongTries() {
        const QString phone = QStringLiteral("13533334444");
        QCOMPARE(m_run.client->post(kRegisterCode, codeBody(phone)).code, 200);
        const QString code = m_run.sandbox->takeSmsCode(phone);
        const QString wrong =
            code == QLatin1String("999999") ? QStringLiteral("888888") : QStringLiteral("999999");
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(
                m_run.client->post(QStringLiteral("/customer/register"), registerBody(phone, wrong, "pw"))
                    .code,
                1003);
        }
        QCOMPARE(
            m_run.client->post(QStringLiteral("/customer/register"), registerBody(phone, code, "pw")).code,
            1003);
    }

    void codeExpires() {
        // The lifetime is a command-line option, so this test needs its own process. The shared
        // sandbox keeps its normal lifetime, and the other tests are not hurried.
        SandboxProcess shortLived({QStringLiteral("--sms-lifetime"), QStringLiteral("1")});
        QVERIFY2(shortLived.start(), qPrintable(shortLived.failure()));
        SandboxClient client(shortLived.baseUrl());
        const QString phone = QStringLiteral("13544445555");
        QCOMPARE(client.post(kRegisterCode, codeBody(phone)).code, 200);
        const QString code = shortLived.takeSmsCode(phone);
        // The wait of 1100 ms outlasts the lifetime of one second by 100 ms. The code was right
        // when it was sent, so the 1003 below comes from its age alone.
        QThread::msleep(1100);
        QCOMPARE(client.post(QStringLiteral("/customer/register"), registerBody(phone, code, "pw")).code,
                 1003);
    }

    // This account exists from the start with the password Abc12345 and ends the test with New1,
    // so a test that runs later cannot sign in to it with the old password.
    void resetPassword() {
        const QString phone = QStringLiteral("13900139000");
        QVERIFY(m_run.client->signIn(phone, QStringLiteral("Abc12345")));
        // The session is copied because later sign-ins change the one in the client, and the old
        // token is needed again after the reset.
        const SandboxClient::Session before = m_run.client->session;

        QCOMPARE(m_run.client->post(kResetCode, codeBody(phone)).code, 200);
        const QString code = m_run.sandbox->takeSmsCode(phone);
        // Two different passwords get 400, and the code stays valid: the next request sends the
        // same code with matching passwords and succeeds.
        const auto mismatch = m_run.client->post(QStringLiteral("/customer/info/resetPwd"),
                                                 resetBody(phone, code, "New1", "New2"));
        QCOMPARE(mismatch.code, 400);
        QCOMPARE(mismatch.msg, QStringLiteral("两次密码不一致"));
        QCOMPARE(m_run.client
                     ->post(QStringLiteral("/customer/info/resetPwd"), resetBody(phone, code, "New1", "New1"))
                     .code,
                 200);
        // The code is spent, the old password and the old sessions are gone.
        QCOMPARE(m_run.client
                     ->post(QStringLiteral("/customer/info/resetPwd"), resetBody(phone, code, "New3", "New3"))
                     .code,
                 1003);
        QVERIFY(!m_run.client->signIn(phone, QStringLiteral("Abc12345")));
        // With the saved session back in place, the next request carries the token from before the
        // reset. It has to be answered with -1002, although the same kind of request works in a
        // live session.
        m_run.client->session = before;
        QCOMPARE(m_run.client->post(QStringLiteral("/student/list")).code, -1002);
        QVERIFY(m_run.client->signIn(phone, QStringLiteral("New1")));
    }

    // The phone already has an account, since a reset code is refused with 1006 otherwise.
    // Registration is therefore tried with a different, unregistered number, because a registered
    // one is answered with 1005 whatever the code. Both refused tries leave the code usable for
    // the real reset at the end.
    void codesAreKeptApartByPurpose() {
        const QString phone = QStringLiteral("13700137000");
        QCOMPARE(m_run.client->post(kResetCode, codeBody(phone)).code, 200);
        const QString code = m_run.sandbox->takeSmsCode(phone);
        // A reset code does not register, and a code of another dial code does not reset.
        QCOMPARE(
            m_run.client->post(QStringLiteral("/customer/register"), registerBody("13566667777", code, "pw"))
                .code,
            1003);
        QJsonObject otherDial = resetBody(phone, code, "New1", "New1");
        // insert() replaces the value already stored under the key, so the body now says "1"
        // instead of "86" and is otherwise unchanged.
        otherDial.insert(QStringLiteral("phoneCode"), QStringLiteral("1"));
        QCOMPARE(m_run.client->post(QStringLiteral("/customer/info/resetPwd"), otherDial).code, 1003);
        QCOMPARE(m_run.client
                     ->post(QStringLiteral("/customer/info/resetPwd"), resetBody(phone, code, "New1", "New1"))
                     .code,
                 200);
    }

    // The same body goes to two sandboxes, so the different answers come from the --update option
    // and not from the version sent.
    void updateCheck() {
        const QJsonObject body{{QStringLiteral("client"), QStringLiteral("client-mac")},
                               {QStringLiteral("currentVersion"), QStringLiteral("1.0.0")}};
        const auto current = m_run.client->post(QStringLiteral("/common/appConf"), body);
        QCOMPARE(current.code, 200);
        // The flag is the string "0" or "1", while forceUpdate below is a real JSON boolean.
        // toString() and toBool() do not convert between types, so a change of type in the reply
        // fails the test.
        QCOMPARE(current.object().value(QLatin1String("update")).toString(), QStringLiteral("0"));

        SandboxProcess forced({QStringLiteral("--update"), QStringLiteral("forced")});
        QVERIFY2(forced.start(), qPrintable(forced.failure()));
        const auto reply = SandboxClient(forced.baseUrl()).post(QStringLiteral("/common/appConf"), body);
        QCOMPARE(reply.object().value(QLatin1String("update")).toString(), QStringLiteral("1"));
        QCOMPARE(reply.object().value(QLatin1String("forceUpdate")).toBool(), true);
        QVERIFY(!reply.object().value(QLatin1String("newVersion")).toString().isEmpty());
    }

private:
    // Holds the sandbox and the client that the tests share. The client keeps the session of the
    // last sign-in, so a test that needs a certain account signs in itself.
    SandboxFixture m_run;
};

// Starts the tests with a QCoreApplication, so they run without a display.
QTEST_GUILESS_MAIN(TestSandboxSignIn)
#include "tst_sandbox_signin.moc"
