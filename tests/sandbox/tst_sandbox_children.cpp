// The account's children and profile: list, add (at most three), first profile, update, delete,
// switch, and profile edits; a refused change stores nothing.

#include "SandboxFixture.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QTest>

namespace {

// Returns the first child with this id, or an empty object when there is none. A missing child
// therefore reads as empty texts and fails a comparison with a real value instead of crashing the
// test.
QJsonObject childOf(const QJsonArray& children, const QString& id) {
    for (const QJsonValue& v : children) {
        if (v.toObject().value(QLatin1String("id")).toString() == id) {
            return v.toObject();
        }
    }
    return QJsonObject();
}

// A form that /student/insert accepts for a further child. All values are texts except
// registerSource, which is a number, and the birthday is an ISO day.
QJsonObject addChildForm(const QString& name, const QString& birthday = QStringLiteral("2017-05-01")) {
    return {
        {QStringLiteral("name"), name},         {QStringLiteral("sex"), QStringLiteral("2")},
        {QStringLiteral("birthday"), birthday}, {QStringLiteral("educationLevelIds"), QStringLiteral("2,6")},
        {QStringLiteral("headPic"), QString()}, {QStringLiteral("invitationCode"), QString()},
        {QStringLiteral("registerSource"), 4}};
}

// A complete form that /student/update accepts for a child of the account. The refusal rows start
// from it and spoil one value each, so a refusal can be put down to that value.
QJsonObject updateForm(const QString& id, const QString& name, const QString& birthday) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("sex"), QStringLiteral("1")},
            {QStringLiteral("birthday"), birthday},
            {QStringLiteral("educationLevelIds"), QStringLiteral("3,7")},
            {QStringLiteral("headPic"), QStringLiteral("http://127.0.0.1/new.png")},
            {QStringLiteral("registerSource"), 4}};
}

// Birthdays are sent as a day but come back as the milliseconds of that day's local midnight. For
// 2016-03-15 that is 1458000000000 in UTC and 1457971200000 at UTC+8, so the test and the sandbox
// have to run in the same time zone.
QString localMidnightMs(const QString& day) {
    return QString::number(QDate::fromString(day, Qt::ISODate).startOfDay().toMSecsSinceEpoch());
}

} // namespace

// Changes the children and the profile of an account through the API, then reads them back to see
// what was stored. Each test, and each data row, starts its own sandbox and stops it afterwards,
// so ids and counts can be compared exactly and the tests may run in any order. Most begin as the
// demo account, with child 100231 current and 100232 beside it; some sign in to another account to
// look at its children. The refusals matter as much as the successes: after them the stored data
// is read again.
class TestSandboxChildren : public QObject {
    Q_OBJECT

private slots:
    // Every test changes the demo account: each gets a fresh sandbox.
    void init() {
        // No sign-in follows here, yet the tests list the demo account's children straight away.
        // They rely on start() without arguments leaving the client signed in.
        const QString failure = m_run.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // Qt Test calls this after a failed test as well, so a failure does not leave its sandbox
    // running into the next test.
    void cleanup() { m_run.stop(); }

    void listShowsTheChildren() {
        const auto reply = m_run.client->post(QStringLiteral("/student/list"));
        QCOMPARE(reply.code, 200);
        const QJsonArray children = reply.data.toArray();
        // The comparison covers the order as well as the ids, so the list has to come back in this
        // sequence.
        QCOMPARE(SandboxClient::ids(children), QStringList({"100231", "100232"}));
        const QJsonObject first = children.first().toObject();
        QCOMPARE(first.value(QLatin1String("name")).toString(), QStringLiteral("王小明"));
        QCOMPARE(first.value(QLatin1String("birthday")).toString(),
                 localMidnightMs(QStringLiteral("2016-03-15")));
        QCOMPARE(first.value(QLatin1String("educationLevelIds")).toString(), QStringLiteral("2,6"));
        // An age moves on with the calendar, so it is only required to be there. The birthday
        // above is fixed and is compared exactly.
        QVERIFY(!first.value(QLatin1String("age")).toString().isEmpty());
        QVERIFY(first.value(QLatin1String("classInfoVOList")).toArray().size() >= 1);
    }

    // The demo account already has two children, so the first insert takes the last free place and
    // the second has to be refused.
    void addUpToThreeChildren() {
        const auto added =
            m_run.client->post(QStringLiteral("/student/insert"), addChildForm(QStringLiteral("王小亮")));
        QCOMPARE(added.code, 200);
        const QString newId = added.object().value(QLatin1String("id")).toString();
        QVERIFY(!newId.isEmpty());
        // The new id is no other student's.
        QVERIFY(newId.toLongLong() > 100307);

        const auto fourth =
            m_run.client->post(QStringLiteral("/student/insert"), addChildForm(QStringLiteral("王小四")));
        QCOMPARE(fourth.code, 1007);
        QCOMPARE(fourth.msg, QStringLiteral("最多添加三个学生"));
        const QJsonArray children = m_run.client->post(QStringLiteral("/student/list")).data.toArray();
        // Reading the list after the refusal shows that the fourth child was not stored, and that
        // the new one was added at the end.
        QCOMPARE(SandboxClient::ids(children), QStringList({"100231", "100232", newId}));
        QCOMPARE(childOf(children, newId).value(QLatin1String("birthday")).toString(),
                 localMidnightMs(QStringLiteral("2017-05-01")));
    }

    // This account has one child, 100250, whose profile has not been filled in. For it
    // /student/insert completes that record instead of adding another, and the form gives an age
    // and a country where addChildForm() gives a birthday.
    void firstProfileFillsTheOnlyChild() {
        QVERIFY(m_run.client->signIn(QStringLiteral("13700137000"), QStringLiteral("Abc12345")));
        QCOMPARE(m_run.client->session.stuId, QStringLiteral("100250"));
        QJsonObject form{{QStringLiteral("name"), QStringLiteral("周小天")},
                         {QStringLiteral("sex"), QStringLiteral("1")},
                         {QStringLiteral("educationLevelIds"), QStringLiteral("3,6")},
                         {QStringLiteral("headPic"), QString()},
                         {QStringLiteral("registerSource"), 4},
                         {QStringLiteral("countryId"), QStringLiteral("99")},
                         {QStringLiteral("age"), QStringLiteral("7")}};
        // Country 99 is unknown, so the first attempt fails. The same form with only the country
        // corrected must then succeed, which also shows that a refused attempt does not use up the
        // first profile.
        QCOMPARE(m_run.client->post(QStringLiteral("/student/insert"), form).code, 404);
        form.insert(QStringLiteral("countryId"), QStringLiteral("3"));
        QCOMPARE(m_run.client->post(QStringLiteral("/student/insert"), form).code, 200);

        const QJsonArray children = m_run.client->post(QStringLiteral("/student/list")).data.toArray();
        // Still a single id, and the same one as at sign-in: the insert filled the existing child.
        // A second id here would mean that it had added one.
        QCOMPARE(SandboxClient::ids(children), QStringList({"100250"}));
        const QJsonObject child = children.first().toObject();
        QCOMPARE(child.value(QLatin1String("countryId")).toString(), QStringLiteral("3"));
        QCOMPARE(child.value(QLatin1String("name")).toString(), QStringLiteral("周小天"));
        QCOMPARE(child.value(QLatin1String("age")).toString(), QStringLiteral("7"));
        // The next sign-in goes straight home: the child has a country now.
        QVERIFY(m_run.client->signIn(QStringLiteral("13700137000"), QStringLiteral("Abc12345")));
    }

    void updateChild() {
        QCOMPARE(
            m_run.client->post(QStringLiteral("/student/update"), updateForm("100232", "小红", "2018-10-01"))
                .code,
            200);
        const QJsonObject child =
            childOf(m_run.client->post(QStringLiteral("/student/list")).data.toArray(), "100232");
        QCOMPARE(child.value(QLatin1String("name")).toString(), QStringLiteral("小红"));
        QCOMPARE(child.value(QLatin1String("birthday")).toString(),
                 localMidnightMs(QStringLiteral("2018-10-01")));
        QCOMPARE(child.value(QLatin1String("educationLevelIds")).toString(), QStringLiteral("3,7"));
        QCOMPARE(child.value(QLatin1String("headPic")).toString(),
                 QStringLiteral("http://127.0.0.1/new.png"));
        // The form carries no country, so this checks that an update leaves alone what it was not
        // given.
        QCOMPARE(child.value(QLatin1String("countryId")).toString(), QStringLiteral("1"));
    }

    void refusedUpdateStoresNothing_data() {
        QTest::addColumn<QJsonObject>("form");
        QTest::addColumn<int>("code");
        // Worked out when the test runs, so the date is in the future on any day. A fixed date
        // would one day become valid and break the row.
        const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
        // The day itself is valid; only the slashes in place of the ISO dashes are wrong.
        QTest::newRow("birthday in another form") << updateForm("100232", "新名字", "2018/10/01") << 400;
        QTest::newRow("birthday in the future") << updateForm("100232", "新名字", tomorrow) << 400;
        QJsonObject badSex = updateForm("100232", "新名字", "2018-10-01");
        badSex.insert(QStringLiteral("sex"), QStringLiteral("3"));
        QTest::newRow("unknown sex") << badSex << 400;
        QJsonObject badPicture = updateForm("100232", "新名字", "2018-10-01");
        // The value is a well-formed address, but its scheme is not a web one, and the row expects
        // that alone to refuse the whole form.
        badPicture.insert(QStringLiteral("headPic"), QStringLiteral("file:///etc/passwd"));
        QTest::newRow("picture not on the web") << badPicture << 400;
        // The form is valid, but child 100240 belongs to someone else. The expected code is the
        // one deleteChild() gets for an id that does not exist.
        QTest::newRow("child of another account") << updateForm("100240", "新名字", "2018-10-01") << 404;
    }
    void refusedUpdateStoresNothing() {
        QFETCH(QJsonObject, form);
        QFETCH(int, code);
        // The whole list is kept, not just one field. Every row also sends a new name, so an
        // update that stored the name before it reached the bad value would show up as a
        // difference.
        const QJsonArray before = m_run.client->post(QStringLiteral("/student/list")).data.toArray();
        const auto reply = m_run.client->post(QStringLiteral("/student/update"), form);
        QCOMPARE(reply.code, code);
        QVERIFY(!reply.msg.isEmpty());
        QCOMPARE(m_run.client->post(QStringLiteral("/student/list")).data.toArray(), before);
        // The list shows only the children of the signed-in account, so the other account's child
        // can be checked only from there. This has to follow the comparison above, which needs the
        // demo account's session.
        QVERIFY(m_run.client->signIn(QStringLiteral("13900139000"), QStringLiteral("Abc12345")));
        QCOMPARE(childOf(m_run.client->post(QStringLiteral("/student/list")).data.toArray(), "100240")
                     .value(QLatin1String("name"))
                     .toString(),
                 QStringLiteral("李沐阳"));
    }

    // The refusals come first: the current child (1008), another account's child and an unknown id
    // (both 404). The list after the one accepted delete then shows that 100232 went and that none
    // of the refused calls removed 100231.
    void deleteChild() {
        const auto current = m_run.client->post(QStringLiteral("/student/delete"), {{"studentId", "100231"}});
        QCOMPARE(current.code, 1008);
        QCOMPARE(m_run.client->post(QStringLiteral("/student/delete"), {{"studentId", "100240"}}).code, 404);
        QCOMPARE(m_run.client->post(QStringLiteral("/student/delete"), {{"studentId", "999999"}}).code, 404);
        QCOMPARE(m_run.client->post(QStringLiteral("/student/delete"), {{"studentId", "100232"}}).code, 200);
        QCOMPARE(SandboxClient::ids(m_run.client->post(QStringLiteral("/student/list")).data.toArray()),
                 QStringList({"100231"}));
        // A deleted child can no longer be switched to, so the session cannot end up on a child
        // that is gone.
        QVERIFY(!m_run.client->chooseChild(QStringLiteral("100232")));
    }

    void deletedChildLeavesTheRosters() {
        // The current child cannot be deleted, so the session moves to 100232 before 100231 is
        // removed.
        QVERIFY(m_run.client->chooseChild(QStringLiteral("100232")));
        QCOMPARE(m_run.client->post(QStringLiteral("/student/delete"), {{"studentId", "100231"}}).code, 200);
        // A classmate of the deleted child no longer sees it in the class.
        QVERIFY(m_run.client->chooseChild(QStringLiteral("100232")));
        const auto roster = m_run.client->post(QStringLiteral("/student/courseStudentList"),
                                               {{"classTimetableId", "300901"}});
        QCOMPARE(roster.code, 200);
        // This makes the next check meaningful: an empty roster would also lack 100231, but would
        // say nothing about the deletion.
        QVERIFY(SandboxClient::ids(roster.data.toArray()).contains(QStringLiteral("100232")));
        QVERIFY(!SandboxClient::ids(roster.data.toArray()).contains(QStringLiteral("100231")));
    }

    // The reverse of deleteChild(): after the switch it is 100232 that is protected and 100231
    // that may go. The protection follows the current child and not a fixed id.
    void switchingShowsTheOtherChild() {
        QVERIFY(m_run.client->chooseChild(QStringLiteral("100232")));
        const auto list = m_run.client->post(QStringLiteral("/student/list"));
        QCOMPARE(list.code, 200);
        // Now the other child may go, the current one may not.
        QCOMPARE(m_run.client->post(QStringLiteral("/student/delete"), {{"studentId", "100232"}}).code, 1008);
        QCOMPARE(m_run.client->post(QStringLiteral("/student/delete"), {{"studentId", "100231"}}).code, 200);
    }

    // The last column lists just the profile fields worth checking after the call. For a refused
    // edit they hold the old values, which shows that nothing was stored.
    void editProfile_data() {
        QTest::addColumn<QJsonObject>("form");
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonObject>("expected");
        // Only the picture is sent, and the name is expected to stay "王丽". An edit changes the
        // fields it is given and keeps the rest.
        QTest::newRow("picture only")
            << QJsonObject{{"headPic", "http://127.0.0.1:1/cos/b/headpic/customer/1.png"}} << 200
            << QJsonObject{{"headPic", "http://127.0.0.1:1/cos/b/headpic/customer/1.png"}, {"name", "王丽"}};
        const QJsonObject six{{"name", "王丽丽"}, {"nickName", "明明妈"}, {"signature", "加油"},
                              {"age", "37"},      {"address", "北京"},    {"countryId", "4"}};
        QJsonObject expected = six;
        // The form never sends cname. It has to follow from countryId "4", so this shows that the
        // country's name is updated along with its id.
        expected.insert(QStringLiteral("cname"), QStringLiteral("英国"));
        QTest::newRow("profile save") << six << 200 << expected;
        // The name in this form is valid and new, yet the old one is expected afterwards. One bad
        // field refuses the whole edit.
        QJsonObject badCountry = six;
        badCountry.insert(QStringLiteral("countryId"), QStringLiteral("404"));
        QTest::newRow("unknown country")
            << badCountry << 404 << QJsonObject{{"name", "王丽"}, {"countryId", "1"}};
        QJsonObject badAge = six;
        badAge.insert(QStringLiteral("age"), QStringLiteral("200"));
        QTest::newRow("age out of range") << badAge << 400 << QJsonObject{{"name", "王丽"}, {"age", "36"}};
        // Profile numbers travel as texts, so 37 without quotes is refused. The valid name sent
        // with it must not be stored either.
        QTest::newRow("number for a text")
            << QJsonObject{{"name", "王"}, {"age", 37}} << 400 << QJsonObject{{"name", "王丽"}};
        // A body with no known field is an error, not a success that changes nothing.
        QTest::newRow("nothing to change")
            << QJsonObject{{"unknown", "x"}} << 400 << QJsonObject{{"name", "王丽"}};
    }
    void editProfile() {
        QFETCH(QJsonObject, form);
        QFETCH(int, code);
        QFETCH(QJsonObject, expected);
        QCOMPARE(m_run.client->post(QStringLiteral("/customer/info/edit"), form).code, code);
        const QJsonObject profile = m_run.client->post(QStringLiteral("/customer/info/getInfo")).object();
        // Values are compared as texts. A field absent from the profile reads as an empty text, so
        // it fails against the expected value and is not skipped.
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            QCOMPARE(profile.value(it.key()).toString(), it.value().toString());
        }
    }

private:
    SandboxFixture m_run;
};

QTEST_GUILESS_MAIN(TestSandboxChildren)
#include "tst_sandbox_children.moc"
