// The seeded schedule around now: day lists, calendar counts, class lists, lesson lists, the road
// into a class (tip, room, roster), summaries, test results and replay addresses.

#include "SandboxFixture.h"
#include "core/AppConfig.h"
#include "core/NSString.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QTest>

namespace {

// Times in the schedule replies are decimal strings of milliseconds since the epoch. A missing
// key, or a value sent as a JSON number, has no string form and reads as 0, so the range checks
// below fail on it instead of comparing garbage.
qint64 ms(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString().toLongLong();
}

// The step goes through the calendar date instead of adding 86,400,000 ms, so a day of 23 or 25
// hours still lands on the start of a local day. With addDays -1 and any moment of today the
// result is the start of yesterday in the zone of the test process.
qint64 localMidnight(qint64 msSinceEpoch, int addDays = 0) {
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch)
        .date()
        .addDays(addDays)
        .startOfDay()
        .toMSecsSinceEpoch();
}

} // namespace

// The tests share one sandbox and one signed-in client: each posts a request as the demo child and
// compares the reply with seeded ids. Those ids are fixed, but the lesson times are laid around
// the moment the sandbox starts, so times are checked as ranges or against the reply's own clock.
// The slots with a _data partner run once per row, and a changed seed usually means changed rows
// here. Day lists serve as the reference for the calendar counts and for the attendance mark.
class TestSandboxSchedule : public QObject {
    Q_OBJECT

private:
    // Without a day the body holds only the course type and the server picks today; with one, the
    // day's start goes along as a string. Any negative day counts as not given. A refused request
    // returns an empty object, which a caller sees as a day without lessons, so tests that need a
    // lesson must look for it by id.
    QJsonObject dayList(const QString& courseType, qint64 day = -1) {
        QJsonObject body{{QStringLiteral("courseType"), courseType}};
        if (day >= 0) {
            body.insert(QStringLiteral("startTime"), QString::number(day));
            body.insert(QStringLiteral("timeType"), QStringLiteral("3"));
            body.insert(QStringLiteral("timeZone"), QStringLiteral("UTC"));
        }
        const auto reply = m_run.client->post(QStringLiteral("/student/classTimeTableList?"), body);
        return reply.code == 200 ? reply.object() : QJsonObject();
    }
    // The demo child's lessons of yesterday, today and tomorrow, by id.
    QHash<QString, QJsonObject> lessonsAroundNow() {
        // Keyed by id, so a lesson reported by two requests is kept once, with the later copy.
        // Looking up an id that is not there gives an empty object, whose times read as 0 and
        // whose texts are empty.
        QHash<QString, QJsonObject> lessons;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Today alone would not do near midnight: at 23:30 a lesson starting in 50 minutes is on
        // tomorrow's list, and at 00:10 one in progress may have begun yesterday. Three days by
        // two course types make six requests.
        for (int day = -1; day <= 1; ++day) {
            for (const QString type : {QStringLiteral("1"), QStringLiteral("2")}) {
                for (const QJsonValue& v : dayList(type, localMidnight(now, day))
                                               .value(QLatin1String("classTimetableVoList"))
                                               .toArray()) {
                    lessons.insert(v.toObject().value(QLatin1String("id")).toString(), v.toObject());
                }
            }
        }
        return lessons;
    }
    // The reply code is not looked at here: a refused request gives an empty array, so callers
    // compare the ids they expect before looping over the rows.
    QJsonArray rows(const QString& path, const QJsonObject& body) {
        const auto reply = m_run.client->post(path, body);
        return reply.object().value(QLatin1String("rows")).toArray();
    }

private slots:
    // One sandbox for all: only the attendance test changes anything, and nothing else reads it.
    void initTestCase() {
        // The fixture reports trouble as text, and an empty text means it started. When this check
        // fails Qt Test runs none of the test functions, so they can rely on a working client.
        const QString failure = m_run.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void lessonsAroundNowShowEveryCardState() {
        const QHash<QString, QJsonObject> lessons = lessonsAroundNow();
        // Starting within the hour, more than ten minutes ahead: the countdown and the reminder.
        const QJsonObject soon = lessons.value(QStringLiteral("300101"));
        // Both times come from the same lesson object, so the delay of the request does not count.
        // A start 50 minutes ahead gives 3,000,000 and passes; exactly ten minutes, 600,000, does
        // not. A lesson missing from the lists gives 0 - 0 = 0 and fails too.
        const qint64 lead = ms(soon, "beginTime") - ms(soon, "nowTime");
        QVERIFY2(lead > 600 * 1000 && lead <= 3600 * 1000, qPrintable(QString::number(lead)));
        // The status follows the clock: 0 before the start, 1 while the lesson runs, 2 once it has
        // ended. The three lessons picked in this test cover one value each.
        QCOMPARE(soon.value(QLatin1String("status")).toInt(), 0);
        // In progress.
        const QJsonObject running = lessons.value(QStringLiteral("300201"));
        // The start belongs to the lesson and the end does not, so at the very millisecond of
        // endTime it no longer counts as running.
        QVERIFY(ms(running, "beginTime") <= ms(running, "nowTime") &&
                ms(running, "nowTime") < ms(running, "endTime"));
        QCOMPARE(running.value(QLatin1String("status")).toInt(), 1);
        // Ended today, with a replay; the in-progress and coming ones have none.
        const QJsonObject ended = lessons.value(QStringLiteral("300095"));
        QCOMPARE(ended.value(QLatin1String("status")).toInt(), 2);
        // The address in fileUrl is encrypted, so only its presence is checked here;
        // replayAddressesOpenTheVideo decrypts and opens it.
        QVERIFY(!ended.value(QLatin1String("fileUrl")).toString().isEmpty());
        QVERIFY(running.value(QLatin1String("fileUrl")).toString().isEmpty());
        // Every lesson carries the same ids in "id" and "classTimetableId", and the teacher of its class.
        for (const QJsonObject& lesson : lessons) {
            // The raw JSON values are compared, so the type counts as well: the string "300101"
            // against the number 300101 would fail.
            QCOMPARE(lesson.value(QLatin1String("classTimetableId")), lesson.value(QLatin1String("id")));
            QVERIFY(!lesson.value(QLatin1String("teacherName")).toString().isEmpty());
            // The comparison is strict, which also catches a lesson without times, since both
            // would read as 0.
            QVERIFY(ms(lesson, "endTime") > ms(lesson, "beginTime"));
        }
    }

    void dayListOfToday() {
        // No day is passed, so this covers the server's own choice of today, where the other tests
        // name the day themselves.
        const QJsonObject today = dayList(QStringLiteral("1"));
        const qint64 now = ms(today, "nowTime");
        // The clocks may differ by up to five seconds either way, which leaves room for the
        // request itself.
        QVERIFY(qAbs(now - QDateTime::currentMSecsSinceEpoch()) < 5000);
        // Starting at 0 lets the first lesson pass. After that each start must be no earlier than
        // the one before; two lessons at the same time are allowed.
        qint64 previous = 0;
        for (const QJsonValue& v : today.value(QLatin1String("classTimetableVoList")).toArray()) {
            const QJsonObject lesson = v.toObject();
            // One reply uses one reading of the clock: the time in each lesson equals the time
            // beside the list, so a countdown gives the same result from either.
            QCOMPARE(ms(lesson, "nowTime"), now);
            // Cutting both times down to their local midnight compares the dates alone, whatever
            // the hour of the lesson.
            QCOMPARE(localMidnight(ms(lesson, "beginTime")), localMidnight(now));
            QVERIFY(ms(lesson, "beginTime") >= previous);
            previous = ms(lesson, "beginTime");
        }
    }

    // Course type 1 may hold lesson kinds 1, 2 and 5, and course type 2 kinds 3 and 4. The sets do
    // not overlap, so a lesson that shows up under the wrong course type fails. A lesson without a
    // kind reads as 0, which is in neither set.
    void courseTypesSplitTheLessonKinds_data() {
        QTest::addColumn<QString>("courseType");
        QTest::addColumn<QList<int>>("kinds");
        QTest::newRow("small classes") << "1" << QList<int>{1, 2, 5};
        QTest::newRow("assessments and trials") << "2" << QList<int>{3, 4};
    }
    void courseTypesSplitTheLessonKinds() {
        QFETCH(QString, courseType);
        QFETCH(QList<int>, kinds);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // From 60 days back up to tomorrow, both included, makes 62 requests per row. The long way
        // back brings in past lessons that the three days around now do not reach.
        for (int day = -60; day <= 1; ++day) {
            for (const QJsonValue& v : dayList(courseType, localMidnight(now, day))
                                           .value(QLatin1String("classTimetableVoList"))
                                           .toArray()) {
                QVERIFY(kinds.contains(v.toObject().value(QLatin1String("type")).toInt()));
            }
        }
    }

    void calendarCountsMatchTheDayLists() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The month is named by a moment inside it, here the present one, sent as a string of
        // milliseconds.
        const auto reply =
            m_run.client->post(QStringLiteral("/classTimetable/statisticsStuTimetableCntByDate"),
                               {{QStringLiteral("monthDate"), QString::number(now)}});
        QCOMPARE(reply.code, 200);
        const QDate month = QDate::currentDate();
        // An empty reply would skip the loop and pass with nothing compared, so it is ruled out
        // first.
        QVERIFY(!reply.data.toArray().isEmpty());
        for (const QJsonValue& v : reply.data.toArray()) {
            const qint64 day = v.toObject().value(QLatin1String("date")).toString().toLongLong();
            // Taking the local midnight of a local midnight changes nothing, so equality shows
            // that the server dates its days in the same zone as the test. A day cut at midnight
            // of another zone would differ by the offset.
            QCOMPARE(localMidnight(day), day);
            const QDate date = QDateTime::fromMSecsSinceEpoch(day).date();
            // The counts cover the asked month alone; days of the neighbouring months, as a
            // calendar page often shows them, would fail here.
            QCOMPARE(date.month(), month.month());
            // A calendar count covers both course types, while a day list covers one. A day with
            // two small classes and one trial must therefore count 3. A refused day list adds 0
            // and shows up as a mismatch.
            const qsizetype listed = dayList(QStringLiteral("1"), day)
                                         .value(QLatin1String("classTimetableVoList"))
                                         .toArray()
                                         .size() +
                                     dayList(QStringLiteral("2"), day)
                                         .value(QLatin1String("classTimetableVoList"))
                                         .toArray()
                                         .size();
            QCOMPARE(v.toObject().value(QLatin1String("count")).toInt(), int(listed));
        }
    }

    void classLists_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QStringList>("classes");
        // The order is part of the expectation: 8804 stands before 8803. This row and the next
        // reach the same path with different body keys, status and studentType, and must get the
        // same four classes.
        QTest::newRow("my classes") << "/classInfo/queryStuClassList" << QJsonObject{{"status", "12"}}
                                    << QStringList{"8801", "8802", "8804", "8803"};
        QTest::newRow("classes in the schedule")
            << "/classInfo/queryStuClassList" << QJsonObject{{"studentType", "12"}}
            << QStringList{"8801", "8802", "8804", "8803"};
        QTest::newRow("ended classes")
            << "/classInfo/queryStuHistoryClassList" << QJsonObject{} << QStringList{"8790"};
        // A class on long holiday is still a current one, so 8803 is here and in the two lists
        // above, while the ended 8790 is in its own list only.
        QTest::newRow("long holiday") << "/classInfo/queryLeaveClassList"
                                      << QJsonObject{{"studentId", "100231"}} << QStringList{"8803"};
    }
    void classLists() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QStringList, classes);
        const auto reply = m_run.client->post(path, body);
        QCOMPARE(reply.code, 200);
        // Lists of strings are compared position by position, so a class in another place fails as
        // surely as a missing one.
        QCOMPARE(SandboxClient::ids(reply.data.toArray()), classes);
        for (const QJsonValue& v : reply.data.toArray()) {
            // A class without a status reads as 0 and is refused by the next check, in the lists
            // of ended and holiday classes as well.
            const int status = v.toObject().value(QLatin1String("status")).toInt();
            QVERIFY(status == 1 || status == 2);
        }
    }

    void classInfo() {
        const auto reply =
            m_run.client->post(QStringLiteral("/classInfo/queryStuClassInfo"), {{"classInfoId", "8801"}});
        QCOMPARE(reply.code, 200);
        const QJsonObject info = reply.object();
        QCOMPARE(info.value(QLatin1String("classInfoId")).toString(), QStringLiteral("8801"));
        // The number of students and the hours left are strings in this reply. Sent as JSON
        // numbers they would read as empty here and fail, so the form is checked along with the
        // value.
        QCOMPARE(info.value(QLatin1String("stuNumber")).toString(), QStringLiteral("4"));
        QCOMPARE(info.value(QLatin1String("teacherName")).toString(), QStringLiteral("李静"));
        QCOMPARE(info.value(QLatin1String("unUsedClassHour")).toString(), QStringLiteral("26.25"));
        // 8807 is a class of the account's other child. For the child signed in here it answers
        // 404, as if it did not exist.
        QCOMPARE(m_run.client->post(QStringLiteral("/classInfo/queryStuClassInfo"), {{"classInfoId", "8807"}})
                     .code,
                 404);
    }

    // The classType of these rows has its own numbering, apart from the courseType of the day
    // lists: 1 asks for one class by its id, while 2, 3 and 4 ask for assessments, trials and
    // temporary lessons with an empty class id. The lists of lessons not yet ended are asked
    // without paging, the others with it.
    void lessonLists_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QStringList>("lessons");
        const QString noEnd = QStringLiteral("/classTimetable/queryNoEndTimetableList");
        const QString ended = QStringLiteral("/classTimetable/queryEndedTimetableList");
        const QString history = QStringLiteral("/classTimetable/queryHistoryTimetableSimpleList");
        const QJsonObject paging{{"pageNo", "1"}, {"pageSize", "200"}};
        // Adds the first page of 200 rows, enough to hold each seeded list whole. The body is a
        // copy, so the caller's object stays as it was. The paging overwrites keys already there,
        // which is why the row that tests paging spells out its own body.
        auto with = [&](QJsonObject body) {
            for (auto it = paging.constBegin(); it != paging.constEnd(); ++it) {
                body.insert(it.key(), it.value());
            }
            return body;
        };
        // The temporary lesson 300501 belongs to class 8801 as well, so it appears here and again
        // in the temporary row below.
        QTest::newRow("class, not ended") << noEnd << QJsonObject{{"classType", "1"}, {"classInfoId", "8801"}}
                                          << QStringList{"300101", "300501", "300103"};
        QTest::newRow("temporary, not ended")
            << noEnd << QJsonObject{{"classType", "4"}, {"classInfoId", ""}} << QStringList{"300501"};
        QTest::newRow("trial, not ended")
            << noEnd << QJsonObject{{"classType", "3"}, {"classInfoId", ""}} << QStringList{"300402"};
        // Nothing to list is a normal answer: code 200 with no rows, not an error.
        QTest::newRow("assessment, not ended")
            << noEnd << QJsonObject{{"classType", "2"}, {"classInfoId", ""}} << QStringList{};
        QTest::newRow("class, ended, newest first")
            << ended << with({{"classType", "1"}, {"classInfoId", "8801"}})
            << QStringList{"300095", "300094", "300093"};
        // Pages count from 1. With one row per page the ended lessons 300095, 300094, 300093 fall
        // on pages 1, 2 and 3, so page 2 holds 300094. Counting from 0 would give 300093.
        QTest::newRow("one per page")
            << ended
            << QJsonObject{{"classType", "1"}, {"classInfoId", "8801"}, {"pageNo", "2"}, {"pageSize", "1"}}
            << QStringList{"300094"};
        QTest::newRow("ended class") << history << with({{"classType", "1"}, {"classInfoId", "8790"}})
                                     << QStringList{"300090", "300089", "300088"};
        QTest::newRow("assessments") << history << with({{"classType", "2"}, {"classInfoId", ""}})
                                     << QStringList{"300302", "300301"};
        QTest::newRow("trials") << history << with({{"classType", "3"}, {"classInfoId", ""}})
                                << QStringList{"300401"};
        QTest::newRow("temporary") << history << with({{"classType", "4"}, {"classInfoId", ""}})
                                   << QStringList{"300500"};
        QTest::newRow("long holiday")
            << "/classInfo/queryLeaveClassTimetableList"
            << with({{"studentId", "100231"}, {"classId", "8803"}}) << QStringList{"300801"};
    }
    void lessonLists() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QStringList, lessons);
        const auto reply = m_run.client->post(path, body);
        QCOMPARE(reply.code, 200);
        QStringList got = SandboxClient::ids(reply.object().value(QLatin1String("rows")).toArray());
        if (path.contains(QLatin1String("NoEnd"))) {
            // Not-ended lessons come in time order, which depends on the hour the sandbox started.
            QCOMPARE(QSet<QString>(got.cbegin(), got.cend()),
                     QSet<QString>(lessons.cbegin(), lessons.cend()));
        } else {
            // Past lessons have a fixed order, newest first, so the lists must match position by
            // position.
            QCOMPARE(got, lessons);
        }
    }

    // The room number is that of the class, so the two lessons of 8801 share a room. They differ
    // in inTiwGroup alone: true for the one starting soon, false for the later 300103. An auditor
    // enters as "pt" plus the child's id. The rows cover layout modes 1 to 4.
    void roomAndRosterAgree_data() {
        QTest::addColumn<QString>("lesson");
        QTest::addColumn<int>("roomId");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<int>("layoutMode");
        QTest::addColumn<bool>("inBoardGroup");
        QTest::newRow("small class starting soon") << "300101" << 8801 << "100231" << 2 << true;
        QTest::newRow("in progress") << "300201" << 8802 << "100231" << 3 << true;
        QTest::newRow("one-to-one trial") << "300402" << 8808 << "100231" << 1 << true;
        QTest::newRow("auditor") << "300601" << 8806 << "pt100231" << 4 << true;
        QTest::newRow("not in the board group") << "300103" << 8801 << "100231" << 2 << false;
    }
    // Enters the room first, then asks for the roster of the same lesson, and checks that the two
    // replies describe the same people.
    void roomAndRosterAgree() {
        QFETCH(QString, lesson);
        QFETCH(int, roomId);
        QFETCH(QString, userId);
        QFETCH(int, layoutMode);
        QFETCH(bool, inBoardGroup);
        const auto room = m_run.client->post(
            QStringLiteral("/student/comeInClassTimetableRoom"),
            {{"classTimetableId", lesson}, {"deviceType", "Mac"}, {"clientVersion", "1.0.0"}});
        QCOMPARE(room.code, 200);
        const QJsonObject r = room.object();
        QCOMPARE(r.value(QLatin1String("roomId")).toInt(), roomId);
        QCOMPARE(r.value(QLatin1String("stuId")).toString(), userId);
        QCOMPARE(r.value(QLatin1String("layoutMode")).toInt(), layoutMode);
        QCOMPARE(r.value(QLatin1String("inTiwGroup")).toBool(), inBoardGroup);
        // Both group names are built from the room number: room 8801 gives board_8801 and
        // chat_8801.
        QCOMPARE(r.value(QLatin1String("groupId")).toString(), QStringLiteral("board_%1").arg(roomId));
        QCOMPARE(r.value(QLatin1String("chatGroupId")).toString(), QStringLiteral("chat_%1").arg(roomId));
        QVERIFY(r.value(QLatin1String("userSig")).toString().startsWith(QLatin1String("sig_")));
        // Kept for the roster check below: the owner of the room must not be listed among the
        // students.
        const QString owner = r.value(QLatin1String("ownerAccount")).toString();
        QVERIFY(owner.startsWith(QLatin1String("t_")));

        const auto roster =
            m_run.client->post(QStringLiteral("/student/courseStudentList"), {{"classTimetableId", lesson}});
        QCOMPARE(roster.code, 200);
        const QStringList members = SandboxClient::ids(roster.data.toArray());
        // The roster names the child by the plain id in each row, also in the auditor's, where the
        // room reply gives pt100231.
        QVERIFY(members.contains(QStringLiteral("100231")));
        QVERIFY(!members.contains(owner));
        for (const QJsonValue& v : roster.data.toArray()) {
            const QJsonObject entry = v.toObject();
            QVERIFY(!entry.value(QLatin1String("name")).toString().isEmpty());
            // The cup count is compared when the roster has an entry under the very id the room
            // reply gave. Both replies must then show the same number, since the client may take
            // it from either.
            if (entry.value(QLatin1String("id")).toString() == userId) {
                QCOMPARE(entry.value(QLatin1String("cupCount")).toInt(),
                         r.value(QLatin1String("cupCount")).toInt());
            }
        }
    }

    // Code 1008 is for a lesson of the child that has no room to enter, 404 for one the child does
    // not have. Another child's lesson gets the same 404 as an id that does not exist.
    void noClassroomForEndedOrUnknownLessons_data() {
        QTest::addColumn<QString>("lesson");
        QTest::addColumn<int>("code");
        QTest::newRow("ended") << "300095" << 1008;
        QTest::newRow("assessment without a class") << "300301" << 1008;
        QTest::newRow("another child's") << "300901" << 404;
        QTest::newRow("unknown") << "999999" << 404;
    }
    void noClassroomForEndedOrUnknownLessons() {
        QFETCH(QString, lesson);
        QFETCH(int, code);
        const auto room = m_run.client->post(
            QStringLiteral("/student/comeInClassTimetableRoom"),
            {{"classTimetableId", lesson}, {"deviceType", "Mac"}, {"clientVersion", "1.0.0"}});
        QCOMPARE(room.code, code);
        QVERIFY(!room.msg.isEmpty());
    }

    // Having nothing to say is reported through the code: 500 with its own message, for an
    // ordinary and for an audited class. A class that is not the child's gives 404 instead, so the
    // two cases stay apart.
    void renewalTip_data() {
        QTest::addColumn<QString>("classId");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg");
        QTest::newRow("hours used up") << "8804" << 200 << "success";
        QTest::newRow("no tip") << "8801" << 500 << "无需提示";
        QTest::newRow("auditing class") << "8806" << 500 << "无需提示";
        QTest::newRow("not the child's class") << "8807" << 404 << "班级不存在";
    }
    void renewalTip() {
        QFETCH(QString, classId);
        QFETCH(int, code);
        QFETCH(QString, msg);
        const auto reply = m_run.client->post(QStringLiteral("/renew/getRenewalTip"),
                                              {{"classId", classId}, {"studentId", "100231"}});
        QCOMPARE(reply.code, code);
        QCOMPARE(reply.msg, msg);
        // The tip itself is the msg inside the data, not the msg of the reply, which is just
        // "success". The comparison works both ways: code 200 needs a text there, any other code
        // needs none.
        QCOMPARE(reply.object().value(QLatin1String("msg")).toString().isEmpty(), code != 200);
    }

    void summaryOfAPastLesson() {
        const auto evaluation = m_run.client->post(
            QStringLiteral("/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId"),
            {{"classTimetableId", "300095"}, {"studentId", "100231"}});
        QCOMPARE(evaluation.code, 200);
        const QJsonObject first = evaluation.data.toArray().first().toObject();
        QCOMPARE(first.value(QLatin1String("className")).toString(), QStringLiteral("第12课 我的学校"));
        QCOMPARE(first.value(QLatin1String("absorbedLevel")).toInt(), 4);
        QVERIFY(!first.value(QLatin1String("evaluateContent")).toString().isEmpty());

        const auto screenshots = m_run.client->post(QStringLiteral("/classTimetable/getRoomScreenshots"),
                                                    {{"classTimetableId", "300095"}});
        QCOMPARE(screenshots.data.toArray().size(), 3);
        for (const QJsonValue& url : screenshots.data.toArray()) {
            // The addresses are fetched as they stand, with a plain GET. The check on the first
            // bytes, the start of the PNG signature, tells a picture from an error page that was
            // also sent with status 200.
            const auto picture = m_run.client->send("GET", url.toString());
            QCOMPARE(picture.status, 200);
            QVERIFY(picture.body.startsWith("\x89PNG"));
        }
        // Absent from the lesson: no evaluation.
        const auto absent = m_run.client->post(
            QStringLiteral("/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId"),
            {{"classTimetableId", "300094"}, {"studentId", "100231"}});
        QCOMPARE(absent.code, 200);
        QCOMPARE(absent.data.toArray().size(), 0);
    }

    // Status "4" is a test with its result and "3" one still waiting for it. An ordinary lesson
    // answers 404 and carries no status, which reads as the empty string in the last row.
    void testResults_data() {
        QTest::addColumn<QString>("lesson");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("status");
        QTest::newRow("appraised") << "300301" << 200 << "4";
        QTest::newRow("pending") << "300302" << 200 << "3";
        QTest::newRow("not a test") << "300095" << 404 << "";
    }
    void testResults() {
        QFETCH(QString, lesson);
        QFETCH(int, code);
        QFETCH(QString, status);
        const auto reply = m_run.client->post(QStringLiteral("/courseApply/queryTimetableAppraise"),
                                              {{"classTimetableId", lesson}});
        QCOMPARE(reply.code, code);
        QCOMPARE(reply.object().value(QLatin1String("status")).toString(), status);
    }

    // The client's shipped key reads every replay address, and each names the sandbox's video.
    void replayAddressesOpenTheVideo() {
        const QString key = AppConfig::replayKey();
        QVERIFY(!key.isEmpty());
        const QStringList replays{"300095", "300094", "300093"};
        const QJsonArray ended =
            rows(QStringLiteral("/classTimetable/queryEndedTimetableList"),
                 {{"classType", "1"}, {"classInfoId", "8801"}, {"pageNo", "1"}, {"pageSize", "200"}});
        // Comparing the ids first makes sure the loop below has three replays to open.
        QCOMPARE(SandboxClient::ids(ended), replays);
        for (const QJsonValue& v : ended) {
            const QString lesson = v.toObject().value(QLatin1String("id")).toString();
            // The decrypted text must be the full address on the sandbox now running, with the
            // lesson's id as the file name: 300095 gives /static/replay/300095.mp4 after the base
            // address. A wrong key or a wrong host both fail at this comparison.
            const QString url =
                NSString::decrypt(v.toObject().value(QLatin1String("fileUrl")).toString(), key);
            QCOMPARE(url, m_run.sandbox->baseUrl() + QStringLiteral("/static/replay/%1.mp4").arg(lesson));
            const auto video = m_run.client->send("GET", url);
            QCOMPARE(video.status, 200);
            QCOMPARE(video.contentType, QByteArray("video/mp4"));
            // An MP4 file opens with a box: four bytes of length, then the type "ftyp" in bytes 4
            // to 7.
            QCOMPARE(video.body.mid(4, 4), QByteArray("ftyp"));
            QVERIFY(video.body.size() > 10000);
        }
        // Both ends of a byte range are included, so 4-7 asks for four bytes, the same "ftyp" as
        // above. Status 206 shows that the range was honoured; a server ignoring it would send the
        // whole file with 200. Video players depend on this to seek.
        const auto part =
            m_run.client->send("GET", m_run.sandbox->baseUrl() + QStringLiteral("/static/replay/300095.mp4"),
                               {}, {{"Range", "bytes=4-7"}});
        QCOMPARE(part.status, 206);
        QCOMPARE(part.body, QByteArray("ftyp"));
    }

    void serverClock() {
        const auto reply = m_run.client->post(QStringLiteral("/common/selectServerTime"));
        QCOMPARE(reply.code, 200);
        // This reply is a bare JSON number, unlike the times in the schedule, which are strings. A
        // double holds milliseconds of this size exactly.
        QVERIFY(reply.data.isDouble());
        QVERIFY(qAbs(qint64(reply.data.toDouble()) - QDateTime::currentMSecsSinceEpoch()) < 5000);
    }

    void signInToTheLessonMarksAttendance() {
        // Sends the class id as a number and hands back the reply code alone, so each case below
        // fits on one line.
        auto signIn = [&](const QString& lesson, int room) {
            return m_run.client
                ->post(QStringLiteral("/student/signIn"),
                       {{"classTimetableId", lesson}, {"classInfoId", room}})
                .code;
        };
        // The two refusals come before the sign-in that works. Lesson 300201 is held in 8802, so
        // naming 8801 finds nothing; 300601 is the audited lesson and is refused with 1008.
        QCOMPARE(signIn(QStringLiteral("300201"), 8801), 404);
        QCOMPARE(signIn(QStringLiteral("300601"), 8806), 1008);
        QCOMPARE(signIn(QStringLiteral("300201"), 8802), 200);
        // The day lists are fetched again, so the mark is read back from the server and not from
        // the sign-in reply.
        QCOMPARE(lessonsAroundNow()
                     .value(QStringLiteral("300201"))
                     .value(QLatin1String("listeningStatus"))
                     .toInt(),
                 2);
        QCOMPARE(m_run.client
                     ->post(QStringLiteral("/student/handsRaised"),
                            {{"classTimetableId", "300201"}, {"handsRaisedCount", "1"}})
                     .code,
                 200);
    }

private:
    // Holds the running sandbox and the client the tests post through. It is a member, so both
    // last from initTestCase to the end of the last test.
    SandboxFixture m_run;
};

QTEST_GUILESS_MAIN(TestSandboxSchedule)
#include "tst_sandbox_schedule.moc"
