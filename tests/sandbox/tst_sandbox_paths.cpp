// Every path the client calls, with the request keys it sends, answers with the reply keys and JSON
// types the client reads (strings as strings, integers as numbers, flags as booleans, no null).

#include "SandboxFixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// These templates are in the notation that mismatch() reads: each key must be present with the
// given type, and further keys in a reply are accepted. A value such as "s" is a type letter, not
// sample data.
const char* kLesson = R"({"id":"s","classTimetableId":"s","classTimetableName":"s","name":"s","beginTime":"s",
    "endTime":"s","nowTime":"s","status":"n","type":"n","listeningStatus":"n","classStudentType":"n","classId":"s",
    "teacherName":"s","headPic":"s","imgUrl":"s","pricePlanType":"n","pricePlanTypeName":"s","timetableNo":"s",
    "fileUrl":"s"})";
const char* kClass = R"({"id":"s","name":"s","status":"n"})";
const char* kCredential = R"({"region":"s","bucket":"s","expiration":"s","expiredTime":"s","startTime":"s",
    "fileDir":"s","requestId":"s","credentials":{"sessionToken":"s","tmpSecretId":"s","tmpSecretKey":"s"}})";
// Shared by login and registration. The one-element studentLists means that both replies must
// contain at least one child.
const char* kSignIn =
    R"({"token":"s","customerId":"s","name":"s","nickName":"s","signature":"s","headPic":"s",
    "phone":"s","email":"s","studentLists":[{"id":"s","name":"s","headPic":"s","sex":"s","countryId":"s",
    "invitationCode":"s"}]})";

// The text is wrapped in brackets because QJsonDocument parses only an object or array at the top:
// "n" in quotes becomes ["n"], whose first element is the string wanted. The word null stands for
// a reply without data.
QJsonValue schema(const QString& text) {
    if (text == QLatin1String("null")) {
        return QJsonValue();
    }
    return QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text).toUtf8()).array().first();
}

// Where the value differs from the schema ("s" text, "n" number, "b" boolean, an object with the
// keys that must be there, an array of one element schema that every element must match and that
// must not be empty unless a second element "or empty" says so), or an empty text.
QString mismatch(const QJsonValue& value, const QJsonValue& expected, const QString& where) {
    // A null is settled first: it passes only where the schema is null too. The opposite case,
    // data where null was expected, falls through to the last line of the function.
    if (value.isNull()) {
        return expected.isNull() ? QString() : where + QStringLiteral(": null");
    }
    if (expected.isString()) {
        // An empty string passes as "s", and any number passes as "n". An unknown letter matches
        // nothing, so a typing error in a schema shows up as a failed row.
        const QString type = expected.toString();
        const bool ok = (type == QLatin1String("s") && value.isString()) ||
                        (type == QLatin1String("n") && value.isDouble()) ||
                        (type == QLatin1String("b") && value.isBool());
        return ok ? QString() : where + QStringLiteral(": not of type ") + type;
    }
    if (expected.isObject()) {
        if (!value.isObject()) {
            return where + QStringLiteral(": not an object");
        }
        // Only the schema's keys are walked, so {} accepts any object.
        const QJsonObject keys = expected.toObject();
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
            // Tested apart from the type, because value() on a missing key gives an undefined
            // value, which is not null and would be reported as a wrong type.
            if (!value.toObject().contains(it.key())) {
                return where + QStringLiteral(".") + it.key() + QStringLiteral(": missing");
            }
            // The path grows with each level, so a message names the exact place, such as
            // "data.rows[0].id: null".
            const QString inner =
                mismatch(value.toObject().value(it.key()), it.value(), where + QLatin1Char('.') + it.key());
            if (!inner.isEmpty()) {
                return inner;
            }
        }
        return QString();
    }
    if (expected.isArray()) {
        // Only the number of elements counts: ["s"] needs at least one entry, while a second
        // element of whatever content permits an empty list.
        const bool mayBeEmpty = expected.toArray().size() > 1;
        if (!value.isArray() || (value.toArray().isEmpty() && !mayBeEmpty)) {
            return where + QStringLiteral(": not a list with elements");
        }
        // Each entry is compared with the first schema element. An empty list that got this far
        // passes without a turn of the loop.
        for (qsizetype i = 0; i < value.toArray().size(); ++i) {
            const QString inner = mismatch(value.toArray().at(i), expected.toArray().first(),
                                           where + QStringLiteral("[%1]").arg(i));
            if (!inner.isEmpty()) {
                return inner;
            }
        }
        return QString();
    }
    return where + QStringLiteral(": unexpected value");
}

// Where a null stands anywhere inside the value.
QString nullInside(const QJsonValue& value, const QString& where) {
    // Catches nulls under keys that the schema does not name, which mismatch() passes over. The
    // returned path is never empty for a null as long as the caller starts with a non-empty name.
    if (value.isNull()) {
        return where;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString found = nullInside(it.value(), where + QLatin1Char('.') + it.key());
            if (!found.isEmpty()) {
                return found;
            }
        }
    }
    // toArray() gives an empty array for anything that is not one, so text, numbers and objects
    // skip this loop and end as free of nulls.
    for (const QJsonValue& element : value.toArray()) {
        const QString found = nullInside(element, where + QStringLiteral("[]"));
        if (!found.isEmpty()) {
            return found;
        }
    }
    return QString();
}

} // namespace

class TestSandboxPaths : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Fixing the code lets the registration and password rows use it as a constant; those rows
        // must carry the same 135790.
        const QString failure = m_run.start({QStringLiteral("--sms-code"), QStringLiteral("135790")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // In order: the later rows change the account (a third child, a deleted child).
    void everyPathAnswers_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reply");
        // The lesson template is used twice, as the rows of a list and inside a day's reply. Both
        // need at least one lesson, so the account's sample data has to supply one for each such
        // request.
        const QString lessons = QStringLiteral(R"({"rows":[%1]})").arg(QLatin1String(kLesson));
        const QString dayList =
            QStringLiteral(R"({"nowTime":"s","classTimetableVoList":[%1]})").arg(QLatin1String(kLesson));
        const QString classes = QStringLiteral("[%1]").arg(QLatin1String(kClass));
        // Takes the body by value and returns the extended copy. Page number and size are sent as
        // text, not as numbers.
        auto paged = [&](QJsonObject body) {
            body.insert(QStringLiteral("pageNo"), QStringLiteral("1"));
            body.insert(QStringLiteral("pageSize"), QStringLiteral("200"));
            return body;
        };
        // The path doubles as the row's name, so a failure names the call at once.
        auto row = [](const char* path, const QJsonObject& body, int code, const QString& reply) {
            QTest::newRow(path) << QString::fromLatin1(path) << body << code << reply;
        };
        row("/common/appConf", {{"client", "client-mac"}, {"currentVersion", "1.0.0"}}, 200,
            R"({"update":"s","forceUpdate":"b","newVersion":"s","updateLog":"s"})");
        row("/customer/login",
            {{"phone", "13800138000"}, {"phoneCode", "+86"}, {"password", "Abc12345"}, {"signUpType", "2"}},
            200, kSignIn);
        // Has to come before the registration row with the same phone number. The code is
        // requested with "+86" but used with "86", and the sandbox must treat both as the same
        // country.
        row("/customer/sendPhoneLoginVerifyCode", {{"phone", "13588889999"}, {"phoneCode", "+86"}}, 200,
            "null");
        row("/customer/register",
            {{"phone", "13588889999"},
             {"phoneCode", "86"},
             {"verifyCode", "135790"},
             {"password", "pw"},
             {"registerSource", 4}},
            200, kSignIn);
        // The same pairing as for registration: the code is requested first, then used by the
        // password reset for the same phone.
        row("/customer/info/setPwd/sendVerifyCode", {{"phone", "13900139000"}, {"phoneCode", "+86"}}, 200,
            "null");
        row("/customer/info/resetPwd",
            {{"phone", "13900139000"},
             {"phoneCode", "86"},
             {"verifyCode", "135790"},
             {"password", "N1"},
             {"password2", "N1"}},
            200, "null");
        row("/country/list", {}, 200, R"([{"id":"s","cname":"s"}])");
        row("/common/getCommonCosCredential", {{"fileDirType", 1}}, 200, kCredential);
        row("/common/getLogCosCredential", {{"fileDirType", 0}, {"bucketType", 5}}, 200, kCredential);
        row("/customer/info/edit", {{"headPic", "http://127.0.0.1/a.png"}}, 200, "null");
        row("/customer/info/getInfo", {}, 200,
            R"({"headPic":"s","name":"s","nickName":"s","signature":"s","age":"s","cname":"s","address":"s","countryId":"s","sex":"s"})");
        // Adds a child, which every later request for the list of children also returns.
        row("/student/insert",
            {{"name", "小三"},
             {"sex", "1"},
             {"educationLevelIds", "2,6"},
             {"headPic", ""},
             {"registerSource", 4},
             {"birthday", "2019-01-01"},
             {"invitationCode", ""}},
            200, R"({"id":"s"})");
        // Every child in the list is checked, including the one just inserted. classInfoVO may be
        // any object, and the class list may be empty for a child without classes.
        row("/student/list", {}, 200,
            R"([{"id":"s","name":"s","headPic":"s","sex":"s","age":"s","birthday":"s","educationLevelIds":"s",
                 "countryId":"s","countryIdStr":"s","address":"s",
                 "classInfoVO":{},
                 "classInfoVOList":[{"name":"s","totalHour":"s","pricePlanType":"s","pricePlanTypeStr":"s"},"or empty"]}])");
        row("/student/update",
            {{"id", "100231"},
             {"name", "王小明"},
             {"sex", "1"},
             {"birthday", "2016-03-15"},
             {"educationLevelIds", "2,6"},
             {"headPic", ""},
             {"registerSource", 4}},
            200, "null");
        // Selects child 100232 while it still exists; the next row deletes it, so the two cannot
        // change places.
        row("/customer/login/choiceStudent", {{"customerId", "20001"}, {"studentId", "100232"}}, 200,
            R"({"token":"s"})");
        row("/student/delete", {{"studentId", "100232"}}, 200, "null");
        // The trailing question mark is part of the path being tested. It also keeps this row's
        // name apart from the next one's.
        row("/student/classTimeTableList?", {{"courseType", "1"}}, 200, dayList);
        row("/student/classTimeTableList", {{"courseType", "1"}, {"classInfoId", "8801"}, {"timeType", "1"}},
            200, dayList);
        // The month is given as the current time in milliseconds, written as text, so the row
        // keeps asking for the present month whenever it runs. The reply must have at least one
        // day with lessons.
        row("/classTimetable/statisticsStuTimetableCntByDate",
            {{"monthDate", QString::number(QDateTime::currentMSecsSinceEpoch())}}, 200,
            R"([{"date":"s","count":"n"}])");
        row("/classInfo/queryStuClassList", {{"status", "12"}}, 200, classes);
        row("/classInfo/queryStuClassInfo", {{"classInfoId", "8801"}}, 200,
            R"({"classInfoId":"s","totalClassHourCnt":"s","unUsedClassHourCnt":"s","stuNumber":"s","subjectName":"s",
                "teacherName":"s","totalClassHour":"s","unUsedClassHour":"s"})");
        row("/classInfo/queryStuHistoryClassList", {}, 200, classes);
        row("/classInfo/queryLeaveClassList", {{"studentId", "100231"}}, 200, classes);
        row("/classTimetable/queryNoEndTimetableList", {{"classType", "1"}, {"classInfoId", "8801"}}, 200,
            lessons);
        // The two history lists and the list for a left class are paged; the list of lessons still
        // to come, one row up, is not.
        row("/classTimetable/queryEndedTimetableList", paged({{"classType", "1"}, {"classInfoId", "8801"}}),
            200, lessons);
        row("/classTimetable/queryHistoryTimetableSimpleList",
            paged({{"classType", "2"}, {"classInfoId", ""}}), 200, lessons);
        row("/classInfo/queryLeaveClassTimetableList", paged({{"studentId", "100231"}, {"classId", "8803"}}),
            200, lessons);
        row("/renew/getRenewalTip", {{"classId", "8804"}, {"studentId", "100231"}}, 200, R"({"msg":"s"})");
        // The types differ between similar fields: roomId is a number, while sdkAppId and groupId
        // are text.
        row("/student/comeInClassTimetableRoom",
            {{"classTimetableId", "300101"}, {"deviceType", "Mac"}, {"clientVersion", "1.0.0"}}, 200,
            R"({"stuId":"s","userSig":"s","sdkAppId":"s","roomId":"n","groupId":"s","chatGroupId":"s","ownerAccount":"s",
                "layoutMode":"n","mainSpeakerId":"s","videoCode":"s","openRapidMode":"b","openHandsRaised":"b",
                "openPainting":"b","brushPointIfOpen":"b","cupCount":"n","inTiwGroup":"b"})");
        row("/student/courseStudentList", {{"classTimetableId", "300101"}}, 200,
            R"([{"id":"s","name":"s","headPic":"s","cupCount":"n"}])");
        // Raising a hand and signing in use 300201, the lesson that the sandbox announces with its
        // NOW line, instead of the upcoming 300101.
        row("/student/handsRaised", {{"classTimetableId", "300201"}, {"handsRaisedCount", "1"}}, 200, "null");
        // The data is a bare number with no object around it, the case for which schema() needs
        // its brackets.
        row("/common/selectServerTime", {}, 200, R"("n")");
        row("/student/signIn", {{"classTimetableId", "300201"}, {"classInfoId", 8802}}, 200, "null");
        // The feedback and screenshot rows use 300095, a lesson that has already ended.
        row("/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId",
            {{"classTimetableId", "300095"}, {"studentId", "100231"}}, 200,
            R"([{"className":"s","teacherName":"s","absorbedLevel":"n","interactionLevel":"n","graspLevel":"n","evaluateContent":"s"}])");
        row("/classTimetable/getRoomScreenshots", {{"classTimetableId", "300095"}}, 200, R"(["s"])");
        row("/courseApply/queryTimetableAppraise", {{"classTimetableId", "300301"}}, 200,
            R"({"status":"s","proficiencyLevelStr":"s","spokenRate":"s","attitudeRate":"s","understandRate":"s",
                "appraiseContent":"s","ifInClass":"b"})");
        // The one row that expects a code other than 200. The HTTP status is still 200, since the
        // refusal travels in the envelope.
        row("/customer/customerCancel", {}, -4, "null");
    }
    void everyPathAnswers() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, code);
        QFETCH(QString, reply);
        // Sent with send() and hand-made headers, because the raw status and content type are
        // checked too. The session values are read anew for each row.
        const SandboxClient::Response response =
            m_run.client->send("POST", m_run.sandbox->apiBase() + path, QJsonDocument(body).toJson(),
                               {{"Content-Type", "application/json"},
                                {"token", m_run.client->session.token.toUtf8()},
                                {"uid", m_run.client->session.uid.toUtf8()},
                                {"stuId", m_run.client->session.stuId.toUtf8()}});
        QCOMPARE(response.status, 200);
        QCOMPARE(response.contentType, QByteArray("application/json; charset=utf-8"));
        const auto envelope = SandboxClient::envelopeOf(response);
        // QVERIFY2 is used so that a failure prints the sandbox's message beside the code.
        QVERIFY2(envelope.code == code,
                 qPrintable(QStringLiteral("%1 %2").arg(envelope.code).arg(envelope.msg)));
        QVERIFY(!envelope.msg.isEmpty());
        // Returns the first difference only, so one run shows one problem per row.
        const QString wrong = mismatch(envelope.data, schema(reply), QStringLiteral("data"));
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(wrong + QLatin1Char(' ') + QString::fromUtf8(response.body.left(600))));
        // Null data has already been matched against a null schema above. Searching it again would
        // report "data" itself as a fault.
        if (!envelope.data.isNull()) {
            const QString null = nullInside(envelope.data, QStringLiteral("data"));
            QVERIFY2(null.isEmpty(), qPrintable(null));
        }
    }

private:
    // One sandbox lives through all rows, so each row sees the account as the earlier ones left
    // it.
    SandboxFixture m_run;
};

QTEST_GUILESS_MAIN(TestSandboxPaths)
#include "tst_sandbox_paths.moc"
