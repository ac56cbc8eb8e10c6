/*
 * Checks the functions of ClassroomSignalling that translate between message payloads and
 * classroom commands, with plain values and no class window. Incoming bytes are decoded to a JSON
 * object, from which a command, a shared student's id or a board zoom is read; outgoing messages
 * are built and parsed back for comparison. A further group decides who a message or share comes
 * from by comparing ids with the teacher's account. Most cases are table rows, where a _data slot
 * fills the columns that the slot of the same name fetches.
 */
#include "classroom/ClassroomSignalling.h"
#include "cloud/im/ImMessage.h"

#include <QJsonDocument>
#include <QtTest>

using Signalling = ClassroomSignalling;

// QtTest runs a slot once for every row of its _data partner, and a failing row does not stop the
// rows after it. The names given to addColumn must equal the variable names in QFETCH, and the
// types must match too, or the fetch fails at run time.
class TestSignalling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandsMatchExactly_data();
    void commandsMatchExactly();
    void modulesMatchExactly_data();
    void modulesMatchExactly();
    void commandsRoundTrip_data();
    void commandsRoundTrip();
    void valuesAreReadAsText();
    void payloadsThatAreNoObject_data();
    void payloadsThatAreNoObject();
    void integerAndTruthValues_data();
    void integerAndTruthValues();
    void shareStudentIdReadsData();
    void outgoingMessages();
    void teacherCommandsNeedTheTeacherOneToOne_data();
    void teacherCommandsNeedTheTeacherOneToOne();
    void boardZoomSources();
    void zoomScaleIsTheLastZoomEntry_data();
    void zoomScaleIsTheLastZoomEntry();
    void teacherShareIsTheTeachersIdsOnly_data();
    void teacherShareIsTheTeachersIdsOnly();
    void rosterNameIsTheLastMatch();
};

// The texts are the names used in the messages and are matched letter by letter, odd spellings
// included. Enum values are stored as int, so the column needs no metatype of its own.
void TestSignalling::commandsMatchExactly_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("command");
    QTest::newRow("layout") << "layoutMode" << int(Signalling::Command::LayoutMode);
    QTest::newRow("speaker") << "mainSpeakerId" << int(Signalling::Command::MainSpeakerId);
    QTest::newRow("drawing") << "studehandle" << int(Signalling::Command::StudentHandle);
    QTest::newRow("mic") << "mic" << int(Signalling::Command::Mic);
    QTest::newRow("user volume") << "volumeMike" << int(Signalling::Command::VolumeMike);
    QTest::newRow("speaker volume") << "volumeSpeaker" << int(Signalling::Command::VolumeSpeaker);
    QTest::newRow("camera") << "camera" << int(Signalling::Command::Camera);
    QTest::newRow("cup") << "cup" << int(Signalling::Command::Cup);
    QTest::newRow("rapid") << "speedModel" << int(Signalling::Command::SpeedModel);
    QTest::newRow("hands, three s") << "handsPermisssion" << int(Signalling::Command::HandsPermission);
    // The more regular spelling is not accepted as an alias. Tidying the three-s name in the
    // lookup would make the real command Unknown.
    QTest::newRow("hands, two s") << "handsPermission" << int(Signalling::Command::Unknown);
    QTest::newRow("remove") << "removeClassroom" << int(Signalling::Command::RemoveClassroom);
    QTest::newRow("students share") << "students_share" << int(Signalling::Command::StudentsShare);
    QTest::newRow("teacher share") << "teacher_share" << int(Signalling::Command::TeacherShare);
    QTest::newRow("case matters") << "LayoutMode" << int(Signalling::Command::Unknown);
    // The trailing blank must not be trimmed away before matching.
    QTest::newRow("no padding") << "mic " << int(Signalling::Command::Unknown);
    QTest::newRow("empty") << "" << int(Signalling::Command::Unknown);
}

void TestSignalling::commandsMatchExactly() {
    QFETCH(QString, type);
    QFETCH(int, command);
    QCOMPARE(int(Signalling::commandOf(type)), command);
    // Many texts map to Unknown, so it has no single name to go back to; only known commands are
    // checked in both directions.
    if (command != int(Signalling::Command::Unknown)) {
        QCOMPARE(Signalling::commandName(Signalling::Command(command)), type);
    }
}

void TestSignalling::modulesMatchExactly_data() {
    QTest::addColumn<QString>("modules");
    QTest::addColumn<int>("module");
    QTest::newRow("request") << "startSharingRequest" << int(Signalling::Module::StartSharingRequest);
    QTest::newRow("end request") << "endSharingRequest" << int(Signalling::Module::EndSharingRequest);
    QTest::newRow("whole end") << "wholeSharingEnd" << int(Signalling::Module::WholeSharingEnd);
    QTest::newRow("follow") << "view_follow" << int(Signalling::Module::ViewFollow);
    QTest::newRow("student id") << "shareStudentId" << int(Signalling::Module::ShareStudentId);
    // Here too the odd spelling is the valid one, and the regular one in the next row is Unknown.
    QTest::newRow("device, two s") << "getSstudentsDevice" << int(Signalling::Module::GetStudentsDevice);
    QTest::newRow("device, one s") << "getStudentsDevice" << int(Signalling::Module::Unknown);
    QTest::newRow("state") << "query_student_state" << int(Signalling::Module::QueryStudentState);
    // studentsDevice is the module that deviceReport writes into the child's own message, so
    // reading it back must not yield a command.
    QTest::newRow("own report is no command") << "studentsDevice" << int(Signalling::Module::Unknown);
}

void TestSignalling::modulesMatchExactly() {
    QFETCH(QString, modules);
    QFETCH(int, module);
    QCOMPARE(int(Signalling::moduleOf(modules)), module);
}

void TestSignalling::commandsRoundTrip_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("modules");
    QTest::newRow("layout") << "layoutMode"
                            << "4"
                            << ""
                            << "";
    QTest::newRow("volume of a user") << "volumeMike"
                                      << "80"
                                      << "100231"
                                      << "";
    QTest::newRow("follow") << "students_share"
                            << "true"
                            << ""
                            << "view_follow";
    // Quotes, a line break and Chinese characters have to survive the JSON escaping and the UTF-8
    // encoding unchanged.
    QTest::newRow("chinese and quotes") << "cup"
                                        << "\"好\"\n"
                                        << "王小明"
                                        << "";
    // Empty fields are still a valid command: parseCommand must return a value with four empty
    // texts, not an empty optional.
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "";
}

void TestSignalling::commandsRoundTrip() {
    QFETCH(QString, type);
    QFETCH(QString, state);
    QFETCH(QString, userId);
    QFETCH(QString, modules);
    JK_ImControlModel command;
    command.setType(type);
    command.setState(state);
    command.setUserId(userId);
    command.setModules(modules);
    const QByteArray payload = Signalling::writeCommand(command);
    // A line break inside a value is escaped in JSON as a backslash and an n, so a raw one in the
    // payload can only come from the indented layout. The row with a line break in its state
    // therefore cannot fake this check.
    QVERIFY2(payload.contains('\n'), "messages are written pretty-printed");
    const std::optional<JK_ImControlModel> back = Signalling::parseCommand(payload);
    // QVERIFY leaves the function on failure, so the optional is dereferenced below only when it
    // holds a command.
    QVERIFY(back);
    QCOMPARE(back->type(), type);
    QCOMPARE(back->state(), state);
    QCOMPARE(back->userId(), userId);
    QCOMPARE(back->modules(), modules);
}

// Numbers in the payload become their decimal text, 75 turning into "75". The absent modules key
// gives an empty text, and keys that are not part of the command, here data and extra, do not make
// the parse fail.
void TestSignalling::valuesAreReadAsText() {
    const auto command = Signalling::parseCommand(
        R"({"type":"volumeMike","state":75,"userId":100231,"data":{"id":"x"},"extra":[1]})");
    QVERIFY(command);
    QCOMPARE(command->type(), QStringLiteral("volumeMike"));
    QCOMPARE(command->state(), QStringLiteral("75"));
    QCOMPARE(command->userId(), QStringLiteral("100231"));
    QCOMPARE(command->modules(), QString());

    // The teacher's "shareStudentId" carries its data beside the command.
    const QByteArray withData = Signalling::writeCommand(
        [] {
            JK_ImControlModel c;
            c.setType(QStringLiteral("students_share"));
            c.setModules(QStringLiteral("shareStudentId"));
            return c;
        }(),
        QJsonObject{{QStringLiteral("id"), QStringLiteral("100301")}});
    // shareStudentId works on the decoded object and not on the parsed command, so a caller has to
    // keep the object to reach the data.
    QCOMPARE(Signalling::shareStudentId(*Signalling::decodeObject(withData)), QStringLiteral("100301"));
}

// The array and the text are valid JSON but not objects, and the broken row lacks its closing
// brace. An empty payload is refused like the others and is not taken for an empty object.
void TestSignalling::payloadsThatAreNoObject_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("array") << QByteArray("[{\"type\":\"mic\"}]");
    QTest::newRow("text") << QByteArray("\"layoutMode\"");
    QTest::newRow("broken") << QByteArray("{\"type\":\"mic\"");
    // The bytes ff and fe never occur in UTF-8. The whole payload is refused; it does not come
    // back with a damaged type.
    QTest::newRow("not utf-8") << QByteArray("{\"type\":\"\xff\xfe\"}");
}

void TestSignalling::payloadsThatAreNoObject() {
    QFETCH(QByteArray, payload);
    // The two readers must report the same failure as the decoder through an empty optional, so no
    // caller gets a command or a zoom made of default values.
    QVERIFY(!Signalling::decodeObject(payload));
    QVERIFY(!Signalling::parseCommand(payload));
    QVERIFY(!Signalling::zoomScale(payload));
}

// The two readings of a text are independent. The integer skips leading blanks, takes a sign and
// digits and stops at the first other character, so "12ab" gives 12 and "3.9" gives 3, and it is 0
// without digits. The truth value also accepts words, so "YES" is true although its integer is 0.
void TestSignalling::integerAndTruthValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<bool>("truth");
    QTest::newRow("1") << "1" << qint64(1) << true;
    QTest::newRow("0") << "0" << qint64(0) << false;
    QTest::newRow("2") << "2" << qint64(2) << true;
    QTest::newRow("empty") << "" << qint64(0) << false;
    QTest::newRow("true") << "true" << qint64(0) << true;
    QTest::newRow("YES") << "YES" << qint64(0) << true;
    QTest::newRow("yes") << "yes" << qint64(0) << true;
    QTest::newRow("false") << "false" << qint64(0) << false;
    QTest::newRow("no") << "no" << qint64(0) << false;
    QTest::newRow("leading digits") << "12ab" << qint64(12) << true;
    // A negative number shows that truth is not simply a nonzero integer: -7 is read as an
    // integer, yet counts as false.
    QTest::newRow("blank, sign") << "  -7" << qint64(-7) << false;
    QTest::newRow("fraction") << "3.9" << qint64(3) << true;
    QTest::newRow("letters") << "abc" << qint64(0) << false;
    // Twenty nines exceed the largest qint64, 9223372036854775807, and the result stops at that
    // limit instead of wrapping round.
    QTest::newRow("too long") << "99999999999999999999" << std::numeric_limits<qint64>::max() << true;
}

void TestSignalling::integerAndTruthValues() {
    QFETCH(QString, text);
    QFETCH(qint64, integer);
    QFETCH(bool, truth);
    QCOMPARE(Signalling::integerValue(text), integer);
    QCOMPARE(Signalling::boolValue(text), truth);
}

void TestSignalling::shareStudentIdReadsData() {
    const auto id = [](const QByteArray& json) {
        // The optional is dereferenced unchecked, so the texts passed to this lambda must be JSON
        // objects.
        return Signalling::shareStudentId(*Signalling::decodeObject(json));
    };
    QCOMPARE(id(R"({"data":{"id":"100301"}})"), QStringLiteral("100301"));
    QCOMPARE(id(R"({"data":{"id":100302}})"), QStringLiteral("100302"));
    // 1e19 does not fit into a qint64, and converting such a double directly is undefined in C++.
    // The value is therefore limited to 9.2e18, a little under 2^63, before it becomes text; the
    // next line shows the same limit on the negative side.
    QCOMPARE(id(R"({"data":{"id":1e19}})"), QStringLiteral("9200000000000000000"));
    QCOMPARE(id(R"({"data":{"id":-1e300}})"), QStringLiteral("-9200000000000000000"));
    // Data that is not an object, an object without an id and a missing data key all give an empty
    // id.
    QCOMPARE(id(R"({"data":"100301"})"), QString());
    QCOMPARE(id(R"({"data":{"name":"x"}})"), QString());
    QCOMPARE(id(R"({})"), QString());
}

void TestSignalling::outgoingMessages() {
    // A payload without line breaks becomes an empty object here, so compact output makes the
    // comparisons below fail instead of slipping through.
    const auto object = [](const QByteArray& payload) {
        // Written pretty-printed.
        return payload.contains('\n') ? QJsonDocument::fromJson(payload).object() : QJsonObject();
    };
    QJsonObject report = object(Signalling::deviceReport(QStringLiteral("100231"), QString()));
    QCOMPARE(report.value("type").toString(), QStringLiteral("students_share"));
    QCOMPARE(report.value("modules").toString(), QStringLiteral("studentsDevice"));
    const QJsonObject data = report.value("data").toObject();
    QCOMPARE(data.value("id").toString(), QStringLiteral("100231"));
    // A child missing from the roster still reports, with an empty name.
    QVERIFY(data.value("name").isString());
    // toString() also gives an empty text for a missing key, so only the isString() check before
    // it proves that the name is really sent.
    QCOMPARE(data.value("name").toString(), QString());
    QCOMPARE(data.value("device").toString(), QStringLiteral("Mac学生客户端"));
    QCOMPARE(data.value("state").toString(), QStringLiteral("yes"));

    // Comparing whole objects also catches an additional or missing key, which separate checks of
    // single values would not.
    QCOMPARE(object(Signalling::stateReply()),
             (QJsonObject{{"type", "students_share"}, {"modules", "query_student_state"}, {"state", "yes"}}));
    QCOMPARE(object(Signalling::raisedHand()), (QJsonObject{{"type", "raiseHands"}, {"state", "3"}}));
    QCOMPARE(object(Signalling::shareAnswer(true)), (QJsonObject{{"type", "students_share"},
                                                                 {"modules", "startSharingRequest"},
                                                                 {"state", "yes"},
                                                                 {"support", "yes"}}));
    QCOMPARE(object(Signalling::shareAnswer(false)).value("state").toString(), QStringLiteral("no"));
}

// A message counts as a command only if it has element type 2, no group and a peer equal to the
// teacher's account. The rows after the first each break one of these conditions, except the last,
// where peer and account match but are both empty.
void TestSignalling::teacherCommandsNeedTheTeacherOneToOne_data() {
    QTest::addColumn<int>("element");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("command");
    QTest::newRow("the teacher, one-to-one") << 2 << ""
                                             << "t_50012"
                                             << "t_50012" << true;
    QTest::newRow("a classmate") << 2 << ""
                                 << "100301"
                                 << "t_50012" << false;
    // The peer id merely starts with the teacher's id, so a prefix comparison would let this one
    // through.
    QTest::newRow("longer id") << 2 << ""
                               << "t_500123"
                               << "t_50012" << false;
    QTest::newRow("case") << 2 << ""
                          << "T_50012"
                          << "t_50012" << false;
    QTest::newRow("in a group") << 2 << "chat_8801"
                                << "t_50012"
                                << "t_50012" << false;
    QTest::newRow("text from the teacher") << 1 << ""
                                           << "t_50012"
                                           << "t_50012" << false;
    // Two empty ids are equal, so an unknown teacher account has to be refused explicitly;
    // otherwise a message without a peer would pass as the teacher's.
    QTest::newRow("no teacher account") << 2 << ""
                                        << ""
                                        << "" << false;
}

void TestSignalling::teacherCommandsNeedTheTeacherOneToOne() {
    QFETCH(int, element);
    QFETCH(QString, group);
    QFETCH(QString, peer);
    QFETCH(QString, owner);
    QFETCH(bool, command);
    ImMessage message;
    message.elementType = ImElementType(element);
    message.groupId = group;
    message.peerId = peer;
    // Sender and peer are the same in these rows, so they do not show which of the two the
    // function reads.
    message.sender = peer;
    QCOMPARE(Signalling::isTeacherCommand(message, owner), command);
}

// Two routes are accepted for a custom message: one in the board's group sent by the teacher, or a
// one-to-one message whose peer is the teacher. The steps change one message bit by bit, so each
// check depends on the fields left by the steps before it.
void TestSignalling::boardZoomSources() {
    ImMessage m;
    m.elementType = ImElementType::Custom;
    m.groupId = QStringLiteral("board_8801");
    m.sender = QStringLiteral("t_50012");
    QVERIFY(Signalling::isBoardZoomSource(m, "t_50012", "board_8801"));
    m.sender = QStringLiteral("100301"); // a classmate in the board's group
    QVERIFY(!Signalling::isBoardZoomSource(m, "t_50012", "board_8801"));
    m.sender.clear();
    QVERIFY(!Signalling::isBoardZoomSource(m, "t_50012", "board_8801"));
    // Sender and teacher account are both empty and therefore equal, and this must not count as a
    // match.
    QVERIFY(!Signalling::isBoardZoomSource(m, "", "board_8801"));
    m.sender = QStringLiteral("t_50012");
    m.groupId = QStringLiteral("chat_8801");
    QVERIFY(!Signalling::isBoardZoomSource(m, "t_50012", "board_8801"));
    // With the group cleared the peer decides. The sender is still the teacher, yet a classmate as
    // peer is refused.
    m.groupId.clear();
    m.peerId = QStringLiteral("100301");
    QVERIFY(!Signalling::isBoardZoomSource(m, "t_50012", "board_8801"));
    m.peerId = QStringLiteral("t_50012");
    QVERIFY(Signalling::isBoardZoomSource(m, "t_50012", "board_8801"));
    m.elementType = ImElementType::Text;
    QVERIFY(!Signalling::isBoardZoomSource(m, "t_50012", "board_8801"));
}

// One zoom per message: the last zoom entry's, however many the message names.
void TestSignalling::zoomScaleIsTheLastZoomEntry_data() {
    QTest::addColumn<QByteArray>("payload");
    // A list of no or one number takes the place of the optional, which keeps "no zoom" apart from
    // a zoom of 0.
    QTest::addColumn<QList<qint64>>("scale"); // empty: none
    QTest::newRow("two entries")
        << QByteArray(R"({"value":{"actions":[{"action":301,"scale":150},{"action":301,"scale":200}]}})")
        << QList<qint64>{200};
    QTest::newRow("action as text") << QByteArray(R"({"value":{"actions":[{"action":"301","scale":"120"}]}})")
                                    << QList<qint64>{120};
    // The bare number, the entry with action 302 and the zoom entry without a scale are each
    // passed over, and none of them ends the search before 90 is found.
    QTest::newRow("other entries skipped")
        << QByteArray(
               R"({"value":{"actions":[3,{"action":302,"scale":1},{"action":301},{"action":301,"scale":90}]}})")
        << QList<qint64>{90};
    // The last zoom entry counts, not the last entry: 500 belongs to action 302, so 90 stays the
    // result.
    QTest::newRow("a later entry of another kind")
        << QByteArray(R"({"value":{"actions":[{"action":301,"scale":90},{"action":302,"scale":500}]}})")
        << QList<qint64>{90};
    QTest::newRow("no value") << QByteArray(R"({"actions":[{"action":301,"scale":150}]})") << QList<qint64>{};
    QTest::newRow("actions not a list")
        << QByteArray(R"({"value":{"actions":{"action":301,"scale":1}}})") << QList<qint64>{};
    // A payload of another shape is a normal case and gives no zoom.
    QTest::newRow("board operation") << QByteArray(R"({"v":1,"id":"a.1","op":"add"})") << QList<qint64>{};
    // Numbers beyond every integer read as the nearest integer the reader holds.
    QTest::newRow("action beyond every integer")
        << QByteArray(R"({"value":{"actions":[{"action":1e300},{"action":-1e300,"scale":5}]}})")
        << QList<qint64>{};
    // Both scales are too large for a qint64. The last one, -1e19, wins and is limited to -9.2e18;
    // the next row has them in reverse order and ends at 9.2e18.
    QTest::newRow("scales beyond every integer")
        << QByteArray(R"({"value":{"actions":[{"action":301,"scale":1e300},{"action":301,"scale":-1e19}]}})")
        << QList<qint64>{qint64(-9.2e18)};
    QTest::newRow("a scale beyond every integer last")
        << QByteArray(R"({"value":{"actions":[{"action":301,"scale":-1e19},{"action":301,"scale":1e300}]}})")
        << QList<qint64>{qint64(9.2e18)};
}

void TestSignalling::zoomScaleIsTheLastZoomEntry() {
    QFETCH(QByteArray, payload);
    QFETCH(QList<qint64>, scale);
    const std::optional<qint64> read = Signalling::zoomScale(payload);
    // Turning the optional into a list lets one comparison cover both the presence of a value and
    // the value itself.
    QCOMPARE(read ? QList<qint64>{*read} : QList<qint64>{}, scale);
}

// A share is the teacher's if its id is the teacher's id or share_ followed by exactly that id.
// Stream 1 belongs to the second form only; the other rows expect stream 2.
void TestSignalling::teacherShareIsTheTeachersIdsOnly_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<int>("stream");
    QTest::newRow("the teacher") << "t_50012" << true << 2;
    QTest::newRow("the teacher's screen user") << "share_t_50012" << true << 1;
    QTest::newRow("a classmate") << "100301" << false << 2;
    QTest::newRow("a classmate named share") << "sharecat" << false << 2;
    // The prefix is right but the id behind it is a classmate's, so neither the teacher's rights
    // nor stream 1 apply.
    QTest::newRow("another screen user") << "share_100301" << false << 2;
}

void TestSignalling::teacherShareIsTheTeachersIdsOnly() {
    QFETCH(QString, id);
    QFETCH(bool, teacher);
    QFETCH(int, stream);
    QCOMPARE(Signalling::isTeacherShare(id, QStringLiteral("t_50012")), teacher);
    QCOMPARE(Signalling::shareStreamType(id, QStringLiteral("t_50012")), stream);
    // Without a known teacher id no share may count as the teacher's, whatever its own id looks
    // like.
    QVERIFY(!Signalling::isTeacherShare(id, QString()));
}

void TestSignalling::rosterNameIsTheLastMatch() {
    JKHomeCourseStudentList roster;
    // 100231 is entered twice under different names, so the lookup has to return the later one,
    // 小明.
    for (const auto& [id, name] : {std::pair{"100231", "王小明"}, {"100301", "陈可欣"}, {"100231", "小明"}}) {
        auto entry = std::make_shared<JKHomeCourseStudentListModel>();
        entry->setStudentID(QString::fromUtf8(id));
        entry->setName(QString::fromUtf8(name));
        roster.append(entry);
    }
    // A roster may hold a null entry, and the lookup must step over it without reading it. It is
    // the last one, so a search from the end meets it first.
    roster.append(nullptr);
    QCOMPARE(Signalling::rosterName(roster, QStringLiteral("100231")), QStringLiteral("小明"));
    QCOMPARE(Signalling::rosterName(roster, QStringLiteral("100301")), QStringLiteral("陈可欣"));
    // "1" is the first character of every id in the roster, so this fails if ids are matched by
    // prefix. An id that is not found gives an empty name.
    QCOMPARE(Signalling::rosterName(roster, QStringLiteral("1")), QString());
}

// Only a QCoreApplication is created, so these tests run without a display, and the code they call
// must not need widgets.
QTEST_GUILESS_MAIN(TestSignalling)
#include "tst_signalling.moc"
