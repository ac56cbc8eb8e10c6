// Bad input: a body that is not a JSON object, a missing key, a wrong type, an unknown id, an
// unknown path or method, and requests over 10 MB. Each gets a failure envelope with a Chinese
// message, and the sandbox goes on answering.

#include "SandboxFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

// One character between U+4E00 and U+9FFF is enough, so a message that mixes Chinese with a Latin
// key name such as "phone" passes. Text made only of Latin letters, or only of full-width
// punctuation, does not. The pattern is static, so it is built once and reused by every row.
bool isChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return han.match(text).hasMatch();
}

// Encodes a body in HTTP/1.1 chunked form: each piece of at most 1 MiB follows a line with its
// size in hexadecimal, so a full piece is announced as "100000". The roughly 11 MiB body used
// below becomes eleven full pieces and one short one. An empty body gives just the closing chunk.
QByteArray chunked(const QByteArray& body) {
    QByteArray out;
    const qsizetype chunk = 1024 * 1024;
    for (qsizetype i = 0; i < body.size(); i += chunk) {
        const QByteArray part = body.mid(i, chunk);
        // The size comes from the piece and not from the step, because mid() returns fewer bytes
        // at the end of the body. A size line that disagrees with its data would break the framing
        // for the receiver.
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    // The zero-size chunk marks the end of the body. Without it the receiver would go on waiting
    // for another piece.
    return out + "0\r\n\r\n";
}

} // namespace

// Sends malformed or unacceptable requests to one running sandbox and checks the envelope that
// comes back. The sandbox is started once for the whole class; each data row then signs in again,
// sends its request and ends with a check that the child list still answers with two entries. The
// rows share that sandbox, so a request added here must be one that is refused: a stored change
// would carry over into the rows after it. Most tests post JSON through the client, while the body
// and size tests send bytes they build themselves.
class TestSandboxBadInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // start() reports a failure as text and success as an empty string. If this check fails,
        // Qt Test runs none of the test functions, so no row reports errors that merely follow
        // from a missing sandbox.
        const QString failure = m_run.start({}, false);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // Runs before each data row, not just once per test function, so every row begins with a new
    // sign-in as the demo account, whatever the previous row did to the session.
    void init() { QVERIFY(m_run.client->signIn(SandboxClient::kDemoPhone, SandboxClient::kDemoPassword)); }
    void cleanup() {
        // Still answering, and the account unchanged.
        const auto list = m_run.client->post(QStringLiteral("/student/list"));
        QCOMPARE(list.code, 200);
        // The demo account starts with two children. An insert row that was wrongly accepted would
        // make this three, and a delete row that went through would make it one.
        QCOMPARE(list.data.toArray().size(), 2);
    }

    // The bodies are raw bytes because a QJsonObject could not express them. Each row fails at a
    // different point of reading: no JSON at all, JSON of another kind, nothing, an unfinished
    // text, and broken encoding.
    void bodyNotAJsonObject_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("text") << "/customer/login" << QByteArray("phone=13800138000");
        // This is valid JSON, so a parser accepts it. Only a separate check that the top level is
        // an object can refuse it.
        QTest::newRow("array") << "/customer/login" << QByteArray("[1, 2]");
        // An empty body is refused even on a path that works without any keys, as the check in
        // cleanup() shows. It does not count as an empty object.
        QTest::newRow("empty") << "/student/list" << QByteArray();
        QTest::newRow("cut short") << "/student/insert" << QByteArray("{\"name\": \"王");
        // The bytes FF and FE cannot occur in UTF-8, while the quotes and braces around them are
        // well formed, so the encoding is the one thing wrong here.
        QTest::newRow("not UTF-8") << "/customer/info/edit" << QByteArray("{\"name\": \"\xff\xfe\"}");
    }
    void bodyNotAJsonObject() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        const auto reply = m_run.client->postRaw(path, body);
        // The HTTP status stays 200 for a refused body. The failure is carried by the code inside
        // the envelope, so both are compared.
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.code, 400);
        QCOMPARE(reply.msg, QStringLiteral("请求内容不是有效的JSON对象"));
    }

    // Each row leaves out the key named in its last column. When a path gains a required key, add
    // it to that path's row, or the reply may name the new key instead of the one under test.
    void missingKey_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("key");
        QTest::newRow("sign-in phone")
            << "/customer/login" << QJsonObject{{"phoneCode", "+86"}, {"password", "x"}, {"signUpType", "2"}}
            << "phone";
        QTest::newRow("registration source") << "/customer/register"
                                             << QJsonObject{{"phone", "13500000001"},
                                                            {"phoneCode", "86"},
                                                            {"verifyCode", "1"},
                                                            {"password", "x"}}
                                             << "registerSource";
        // The values are placeholders such as the password "x". The row expects the missing key to
        // be reported ahead of any verdict on the code or the password.
        QTest::newRow("repeated password") << "/customer/info/resetPwd"
                                           << QJsonObject{{"phone", "13800138000"},
                                                          {"phoneCode", "86"},
                                                          {"verifyCode", "1"},
                                                          {"password", "x"}}
                                           << "password2";
        // headPic is an empty text but still counts as given. If empty were treated as missing,
        // the reply could name headPic instead of educationLevelIds.
        QTest::newRow("education levels") << "/student/insert"
                                          << QJsonObject{{"name", "小"},
                                                         {"sex", "1"},
                                                         {"headPic", ""},
                                                         {"registerSource", 4},
                                                         {"birthday", "2017-01-01"}}
                                          << "educationLevelIds";
        QTest::newRow("child to update") << "/student/update" << QJsonObject{{"name", "小"},
                                                                             {"sex", "1"},
                                                                             {"birthday", "2017-01-01"},
                                                                             {"educationLevelIds", "1,5"},
                                                                             {"headPic", ""},
                                                                             {"registerSource", 4}}
                                         << "id";
        QTest::newRow("chosen child")
            << "/customer/login/choiceStudent" << QJsonObject{{"customerId", "20001"}} << "studentId";
        QTest::newRow("course type") << "/student/classTimeTableList"
                                     << QJsonObject{{"startTime", "1718380800000"}} << "courseType";
        // An empty object is a valid body, so it gets past the JSON check and fails at the key
        // check. That differs from the empty byte string in bodyNotAJsonObject.
        QTest::newRow("month") << "/classTimetable/statisticsStuTimetableCntByDate" << QJsonObject{}
                               << "monthDate";
        QTest::newRow("class of a list")
            << "/classTimetable/queryNoEndTimetableList" << QJsonObject{{"classType", "1"}} << "classInfoId";
        QTest::newRow("device type") << "/student/comeInClassTimetableRoom"
                                     << QJsonObject{{"classTimetableId", "300101"},
                                                    {"clientVersion", "1.0.0"}}
                                     << "deviceType";
        QTest::newRow("room of the sign-in")
            << "/student/signIn" << QJsonObject{{"classTimetableId", "300201"}} << "classInfoId";
        QTest::newRow("directory type") << "/common/getCommonCosCredential" << QJsonObject{} << "fileDirType";
        // The number 0 has to count as present. Treating it as missing would put fileDirType in
        // the message instead of bucketType.
        QTest::newRow("bucket type") << "/common/getLogCosCredential" << QJsonObject{{"fileDirType", 0}}
                                     << "bucketType";
        QTest::newRow("child of the tip")
            << "/renew/getRenewalTip" << QJsonObject{{"classId", "8801"}} << "studentId";
        QTest::newRow("client kind") << "/common/appConf" << QJsonObject{{"currentVersion", "1.0.0"}}
                                     << "client";
        QTest::newRow("class list kind") << "/classInfo/queryStuClassList" << QJsonObject{} << "studentType";
    }
    void missingKey() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, key);
        const auto reply = m_run.client->post(path, body);
        QCOMPARE(reply.code, 400);
        // The whole message is compared: a fixed prefix followed by the key, for example
        // "缺少参数：phone".
        QCOMPARE(reply.msg, QStringLiteral("缺少参数：") + key);
    }

    // The keys are present here, but a value has the wrong JSON type, or is a text whose content
    // cannot be used. The last column is the text that the message must contain.
    void wrongType_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("key");
        // A complete sign-in body that the next two rows copy and spoil in one place. Changing a
        // copy of a QJsonObject leaves the original as it was.
        const QJsonObject login{
            {"phone", "13800138000"}, {"phoneCode", "+86"}, {"password", "Abc12345"}, {"signUpType", "2"}};
        QJsonObject numberPhone = login;
        // insert() replaces the value already stored under the key. The number is written as a
        // double because 13800138000 does not fit a 32-bit int; a double holds it exactly.
        numberPhone.insert(QStringLiteral("phone"), 13800138000.0);
        QTest::newRow("number for a text") << "/customer/login" << numberPhone << "phone";
        QJsonObject nullPassword = login;
        // A default QJsonValue is JSON null, so the key is in the body but has no text. Leaving
        // the key out is a different case, covered by missingKey().
        nullPassword.insert(QStringLiteral("password"), QJsonValue());
        QTest::newRow("null for a text") << "/customer/login" << nullPassword << "password";
        QTest::newRow("text for a number")
            << "/common/getCommonCosCredential" << QJsonObject{{"fileDirType", "1"}} << "fileDirType";
        // JSON has a single number type, so being a number is not enough. Cutting 1.5 down to 1
        // would let this request through.
        QTest::newRow("fraction for a whole number")
            << "/common/getCommonCosCredential" << QJsonObject{{"fileDirType", 1.5}} << "fileDirType";
        QTest::newRow("text for the room")
            << "/student/signIn" << QJsonObject{{"classTimetableId", "300201"}, {"classInfoId", "8802"}}
            << "classInfoId";
        // The missingKey row for courseType sends these same digits as a text. Here the digits are
        // fine and only the type is wrong.
        QTest::newRow("number for the day")
            << "/student/classTimeTableList"
            << QJsonObject{{"courseType", "1"}, {"startTime", 1718380800000.0}} << "startTime";
        QTest::newRow("letters for milliseconds") << "/classTimetable/statisticsStuTimetableCntByDate"
                                                  << QJsonObject{{"monthDate", "June"}} << "monthDate";
        QTest::newRow("array for an id")
            << "/customer/login/choiceStudent"
            << QJsonObject{{"customerId", "20001"}, {"studentId", QJsonArray{"100232"}}} << "studentId";
        QTest::newRow("object for a count")
            << "/student/handsRaised"
            << QJsonObject{{"classTimetableId", "300201"}, {"handsRaisedCount", QJsonObject{}}}
            << "handsRaisedCount";
        // The page is a text of the right type, so this row reaches the range check on the number
        // it holds.
        QTest::newRow("negative page")
            << "/classTimetable/queryEndedTimetableList"
            << QJsonObject{{"classType", "1"}, {"classInfoId", "8801"}, {"pageNo", "-1"}, {"pageSize", "200"}}
            << "pageNo";
        // An 18-digit page: its first row lies beyond the 64-bit range.
        QTest::newRow("page number too large") << "/classTimetable/queryEndedTimetableList"
                                               << QJsonObject{{"classType", "1"},
                                                              {"classInfoId", "8801"},
                                                              {"pageNo", "100000000000000000"},
                                                              {"pageSize", "200"}}
                                               << "分页";
    }
    void wrongType() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        // This is usually the name of the offending key, but the oversized page looks for "分页",
        // since page and size are at fault together: 100000000000000000 times 200 is 2 × 10^19,
        // above the signed 64-bit limit of about 9.2 × 10^18.
        QFETCH(QString, key);
        const auto reply = m_run.client->post(path, body);
        QCOMPARE(reply.code, 400);
        QVERIFY2(reply.msg.contains(key) && isChinese(reply.msg), qPrintable(reply.msg));
    }

    // These bodies are complete and correctly typed, but name something that does not exist or is
    // not the account's. The expected code is a column because the class type row gets 400 where
    // the others get 404.
    void unknownId_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("code");
        QTest::newRow("lesson of the room")
            << "/student/comeInClassTimetableRoom"
            << QJsonObject{{"classTimetableId", "1"}, {"deviceType", "Mac"}, {"clientVersion", "1"}} << 404;
        QTest::newRow("lesson of the roster")
            << "/student/courseStudentList" << QJsonObject{{"classTimetableId", "1"}} << 404;
        QTest::newRow("lesson of the raised hand")
            << "/student/handsRaised" << QJsonObject{{"classTimetableId", "1"}, {"handsRaisedCount", "1"}}
            << 404;
        QTest::newRow("lesson of the summary")
            << "/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId"
            << QJsonObject{{"classTimetableId", "1"}, {"studentId", "100231"}} << 404;
        // Child 100240 does exist, but under another account, as the children tests show by
        // signing in there. It gets the same 404 as an id that nobody has.
        QTest::newRow("child of the summary")
            << "/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId"
            << QJsonObject{{"classTimetableId", "300095"}, {"studentId", "100240"}} << 404;
        QTest::newRow("lesson of the screenshots")
            << "/classTimetable/getRoomScreenshots" << QJsonObject{{"classTimetableId", "1"}} << 404;
        QTest::newRow("lesson of the test result")
            << "/courseApply/queryTimetableAppraise" << QJsonObject{{"classTimetableId", "1"}} << 404;
        QTest::newRow("class details")
            << "/classInfo/queryStuClassInfo" << QJsonObject{{"classInfoId", "1"}} << 404;
        QTest::newRow("class of a lesson list")
            << "/classTimetable/queryNoEndTimetableList"
            << QJsonObject{{"classType", "1"}, {"classInfoId", "1"}} << 404;
        // The class type is one of a set of accepted values and not the id of a record, so 9 is a
        // bad argument (400) and not something that was not found (404).
        QTest::newRow("class type") << "/classTimetable/queryHistoryTimetableSimpleList"
                                    << QJsonObject{{"classType", "9"}, {"classInfoId", ""}} << 400;
        QTest::newRow("class of the day list")
            << "/student/classTimeTableList"
            << QJsonObject{{"courseType", "1"}, {"classInfoId", "1"}, {"timeType", "1"}} << 404;
        QTest::newRow("class of the tip")
            << "/renew/getRenewalTip" << QJsonObject{{"classId", "1"}, {"studentId", "100231"}} << 404;
        QTest::newRow("child of the leave list")
            << "/classInfo/queryLeaveClassList" << QJsonObject{{"studentId", "100240"}} << 404;
        QTest::newRow("child to choose") << "/customer/login/choiceStudent"
                                         << QJsonObject{{"customerId", "20001"}, {"studentId", "1"}} << 404;
        QTest::newRow("child to delete") << "/student/delete" << QJsonObject{{"studentId", "1"}} << 404;
        QTest::newRow("country of the profile")
            << "/customer/info/edit" << QJsonObject{{"countryId", "1000"}} << 404;
        // Even a path the sandbox does not know gets an envelope: HTTP status 200 with code 404
        // inside, like the unknown ids above.
        QTest::newRow("path") << "/student/unknown" << QJsonObject{} << 404;
    }
    void unknownId() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, code);
        const auto reply = m_run.client->post(path, body);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.code, code);
        QVERIFY2(isChinese(reply.msg), qPrintable(reply.msg));
    }

    // Uses a path that does answer POST, so the method alone causes the refusal. send() takes a
    // full address, hence apiBase() in front of the path.
    void onlyPost() {
        const auto reply =
            SandboxClient::envelopeOf(m_run.client->send("GET", m_run.sandbox->apiBase() + "/student/list"));
        QCOMPARE(reply.code, 405);
        QVERIFY(isChinese(reply.msg));
    }

    // The two rows differ in when the size can be known. A Content-Length gives it before the body
    // arrives, while a chunked body can only be counted as it comes in.
    void overTenMegabytesRefused_data() {
        QTest::addColumn<bool>("announced");
        QTest::newRow("with its length") << true;
        QTest::newRow("in chunks") << false;
    }
    void overTenMegabytesRefused() {
        QFETCH(bool, announced);
        QJsonObject body{{"phone", "13800138000"}, {"phoneCode", "+86"}, {"signUpType", "2"}};
        // 11 MiB is 11,534,336 bytes, which is over the limit whether 10 MB is taken as 10,000,000
        // or as 10,485,760 bytes.
        body.insert(QStringLiteral("password"), QString(11 * 1024 * 1024, QLatin1Char('x')));
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        // The headers are written by hand so that the test controls how the length is given. The
        // block ends without the blank line, because each branch below still adds its own length
        // or encoding header.
        const QByteArray head =
            "POST /api/customer/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
            "Content-Type: application/json\r\n";
        const QByteArray request =
            announced ? head + "Content-Length: " + QByteArray::number(json.size()) + "\r\n\r\n" + json
                      : head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(json);
        const auto response = m_run.client->sendRaw(request, 30000);
        // Unlike the other refusals, this one shows in the HTTP status itself, and the envelope
        // repeats the same number.
        QCOMPARE(response.status, 413);
        const QJsonObject envelope = QJsonDocument::fromJson(response.body).object();
        QCOMPARE(envelope.value(QLatin1String("code")).toInt(), 413);
        QVERIFY(isChinese(envelope.value(QLatin1String("msg")).toString()));
    }

    // 9 MiB is 9,437,184 bytes, below 10 MB by either way of counting. The reply is neither 413
    // nor 400, so the body was read and parsed, and the request was judged as a sign-in with a
    // wrong password.
    void justUnderTheLimitIsRead() {
        QJsonObject body{{"phone", "13800138000"}, {"phoneCode", "+86"}, {"signUpType", "2"}};
        body.insert(QStringLiteral("password"), QString(9 * 1024 * 1024, QLatin1Char('x')));
        QCOMPARE(m_run.client->post(QStringLiteral("/customer/login"), body).code, 1001);
    }

private:
    SandboxFixture m_run;
};

QTEST_GUILESS_MAIN(TestSandboxBadInput)
#include "tst_sandbox_badinput.moc"
