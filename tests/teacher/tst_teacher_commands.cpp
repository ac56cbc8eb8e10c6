// How the scripted teacher reads what it is given: typed command lines (whom a command goes to, and
// the mistakes it refuses), students' messages (the lines it writes for them), and a script's waits.

#include "StudentMessageReader.h"
#include "TeacherCommandParser.h"
#include "TeacherConsole.h"
#include "TeacherScript.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The class that the rows below are written against: one student with a plain id, one auditor
// whose id begins with "pt", and a teacher who is not among the students. Changing an id here
// means changing the rows that use it.
TeacherClassroom classroom() {
    TeacherClassroom c;
    c.lessonId = QStringLiteral("300201");
    c.ownerAccount = QStringLiteral("t_50027");
    c.students = {{QStringLiteral("100231"), QStringLiteral("王小明")},
                  {QStringLiteral("pt100240"), QStringLiteral("旁听生")}};
    return c;
}

} // namespace

// Covers the teacher's parts inside this process, without a server or a child process. The parser
// turns a line into an action or a reason for refusing it, the message reader turns a student's
// payload into one output line, and the script feeds parsed steps to a callback while it watches
// the console's lines for its waits.
class TestTeacherCommands : public QObject {
    Q_OBJECT

private slots:
    void commandsGoToTheirStudents_data();
    void commandsGoToTheirStudents();
    void mistakesAreRefused_data();
    void mistakesAreRefused();
    void sayKeepsTheWholeText();
    void ownStepsAreRead_data();
    void ownStepsAreRead();
    void studentMessagesBecomeLines_data();
    void studentMessagesBecomeLines();
    void eachWaitTakesItsOwnLine();
    void demoScriptIsValid();
};

void TestTeacherCommands::commandsGoToTheirStudents_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("receivers"); // empty: every student in class
    QTest::newRow("layout to everyone") << "layout 3"
                                        << "layoutMode" << QStringList();
    // The teacher's own account is accepted as main speaker, although "mic t_50027 0" is refused
    // further down because the teacher is no student.
    QTest::newRow("teacher as main speaker") << "speaker t_50027"
                                             << "mainSpeakerId" << QStringList();
    // For mic, camera and remove the id on the line also decides the receiver, so nobody else gets
    // the command.
    QTest::newRow("microphone to its student") << "mic pt100240 1"
                                               << "mic" << QStringList{"pt100240"};
    QTest::newRow("camera to its student") << "camera 100231 1"
                                           << "camera" << QStringList{"100231"};
    QTest::newRow("removal to its student") << "remove 100231"
                                            << "removeClassroom" << QStringList{"100231"};
    // Unlike mic or camera, a cup names one student but goes to the whole class.
    QTest::newRow("cup seen by everyone") << "cup pt100240"
                                          << "cup" << QStringList();
    QTest::newRow("share request to one") << "share request 100231"
                                          << "students_share" << QStringList{"100231"};
    QTest::newRow("share request to all") << "share request"
                                          << "students_share" << QStringList();
    QTest::newRow("query to one") << "query pt100240"
                                  << "students_share" << QStringList{"pt100240"};
    // "fast" alone has no id and would go to everyone; the prefix narrows it to one student. The
    // extra spaces between the words don't count.
    QTest::newRow("to one student") << "to pt100240   fast 0"
                                    << "speedModel" << QStringList{"pt100240"};
}

void TestTeacherCommands::commandsGoToTheirStudents() {
    QFETCH(QString, line);
    QFETCH(QString, type);
    QFETCH(QStringList, receivers);
    QString error;
    const std::optional<TeacherAction> action = TeacherCommandParser(classroom()).parse(line, &error);
    // Ends the test when the line was refused, so the lines below read the action only when there
    // is one.
    QVERIFY2(action, qPrintable(error));
    QCOMPARE(action->kind, TeacherAction::Command);
    QCOMPARE(action->payload.value(QLatin1String("type")).toString(), type);
    QCOMPARE(action->receivers, receivers);
}

// The second column is a fragment of the reason, not its full text, so the wording around it may
// change without breaking a row.
void TestTeacherCommands::mistakesAreRefused_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << "   "
                           << "empty command";
    QTest::newRow("unknown") << "layot 2"
                             << "unknown command \"layot\"";
    // 0 and 6 are the nearest values outside the allowed 1 to 5, so both ends of the range are
    // checked.
    QTest::newRow("layout 0") << "layout 0"
                              << "from 1 to 5";
    QTest::newRow("layout 6") << "layout 6"
                              << "from 1 to 5";
    QTest::newRow("layout word") << "layout two"
                                 << "not \"two\"";
    QTest::newRow("layout without number") << "layout"
                                           << "usage: layout <1-5>";
    QTest::newRow("switch 2") << "hands 2"
                              << "from 0 to 1";
    QTest::newRow("volume above 100") << "volume 100231 101"
                                      << "from 0 to 100";
    QTest::newRow("student not in class") << "mic 100300 0"
                                          << "\"100300\" is no student of this class";
    // Ids are compared whole: 100240 is refused although pt100240 is in the class.
    QTest::newRow("auditor without prefix") << "cup 100240"
                                            << "no student of this class";
    QTest::newRow("teacher is no student") << "mic t_50027 0"
                                           << "no student of this class";
    QTest::newRow("mic without state") << "mic 100231"
                                       << "usage: mic <id> <0|1>";
    QTest::newRow("too many words") << "fast 1 1"
                                    << "usage: fast <0|1>";
    QTest::newRow("share without what") << "share"
                                        << "share takes request";
    QTest::newRow("share student without id") << "share student"
                                              << "usage: share student <id>";
    QTest::newRow("teacher's share maybe") << "teachershare maybe"
                                           << "yes or no";
    QTest::newRow("to a stranger") << "to 1 layout 2"
                                   << "\"1\" is no student";
    // "to" narrows only commands that go to students as JSON; a chat line has no single receiver
    // and is refused.
    QTest::newRow("to with a chat line") << "to 100231 say hi"
                                         << "classroom commands only";
    QTest::newRow("draw a cat") << "draw cat"
                                << "stroke, shape, text or page";
    QTest::newRow("wait negative") << "wait HAND -1"
                                   << "number of seconds";
    QTest::newRow("say nothing") << "say"
                                 << "usage: say <text>";
    QTest::newRow("room without what") << "room"
                                       << "usage: room <leave|enter>";
    QTest::newRow("room out") << "room out"
                              << "room takes leave or enter, not \"out\"";
}

void TestTeacherCommands::mistakesAreRefused() {
    QFETCH(QString, line);
    QFETCH(QString, error);
    QString reason;
    // The result must be empty and the reason filled in: a refusal without an explanation fails at
    // the next check.
    QVERIFY(!TeacherCommandParser(classroom()).parse(line, &reason));
    QVERIFY2(reason.contains(error), qPrintable(reason));
}

void TestTeacherCommands::sayKeepsTheWholeText() {
    QString error;
    const std::optional<TeacherAction> action =
        TeacherCommandParser(classroom()).parse(QStringLiteral("  say  请看  第 3 页 "), &error);
    QVERIFY(action);
    QCOMPARE(action->kind, TeacherAction::Say);
    // The blanks around the text are dropped, but the two spaces inside it stay. The text is
    // therefore taken from the line as typed and can't be put together again from its split words.
    QCOMPARE(action->text, QStringLiteral("请看  第 3 页"));
}

// What the teacher does itself rather than send to students.
void TestTeacherCommands::ownStepsAreRead_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    // The kind is stored as an int so that the column needs no meta type for the enumeration;
    // ownStepsAreRead converts it back the same way for the comparison.
    QTest::newRow("share start") << "share start" << int(TeacherAction::ShareStart);
    QTest::newRow("share stop") << "share stop" << int(TeacherAction::ShareStop);
    QTest::newRow("out of the room only") << "room leave" << int(TeacherAction::RoomLeave);
    QTest::newRow("into the room again") << " room   enter " << int(TeacherAction::RoomEnter);
    QTest::newRow("leave the class") << "leave" << int(TeacherAction::Leave);
}

void TestTeacherCommands::ownStepsAreRead() {
    QFETCH(QString, line);
    QFETCH(int, kind);
    QString error;
    const std::optional<TeacherAction> action = TeacherCommandParser(classroom()).parse(line, &error);
    QVERIFY2(action, qPrintable(error));
    QCOMPARE(int(action->kind), kind);
}

void TestTeacherCommands::studentMessagesBecomeLines_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("line");
    QTest::newRow("hand with another state")
        << QByteArray(R"({"type":"raiseHands","state":"1"})") << "HAND s1";
    // A report without its data still gives a complete line, with an empty object in place of the
    // details.
    QTest::newRow("report without data")
        << QByteArray(R"({"type":"students_share","modules":"studentsDevice"})") << "REPORT s1 {}";
    // The state may be a string or a number: 1 is written as "1". When it is missing, as in the
    // next row, a dash keeps the third word in place.
    QTest::newRow("share answer as a number")
        << QByteArray(R"({"type":"students_share","modules":"startSharingRequest","state":1})")
        << "SHARE s1 1";
    QTest::newRow("share answer without state")
        << QByteArray(R"({"type":"students_share","modules":"startSharingRequest"})") << "SHARE s1 -";
    QTest::newRow("other modules") << QByteArray(R"({"type":"students_share","modules":"x"})")
                                   << R"(OTHER s1 {"modules":"x","type":"students_share"})";
    QTest::newRow("board zoom") << QByteArray(R"({"value":{"actions":[]}})")
                                << R"(OTHER s1 {"value":{"actions":[]}})";
    // The line break becomes a space, because the output is read line by line and one message must
    // stay on one line.
    QTest::newRow("not JSON") << QByteArray("hello\nthere") << "OTHER s1 hello there";
    // Valid JSON that is not an object is passed on as it came, like text that is not JSON at all.
    QTest::newRow("a JSON list") << QByteArray("[1,2]") << "OTHER s1 [1,2]";
}

void TestTeacherCommands::studentMessagesBecomeLines() {
    QFETCH(QByteArray, payload);
    QFETCH(QString, line);
    QCOMPARE(StudentMessageReader::lineFor(QStringLiteral("s1"), payload), line);
}

// A line counts for one wait only: the second wait for HAND needs a second hand (or times out).
void TestTeacherCommands::eachWaitTakesItsOwnLine() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The hand sent before the start serves step 1, so "a" is said. Step 3 finds no further hand,
    // gives up after 0.3 seconds, and "b" is said all the same. Step 5 waits up to 20 seconds and
    // gets the second hand, which lets "c" through.
    file.write(R"([{"do": "wait HAND"}, {"do": "say a"}, {"do": "wait HAND 0.3"}, {"do": "say b"},
                   {"do": "wait HAND 20"}, {"do": "say c"}])");
    file.close();

    TeacherConsole console;
    QStringList said;
    // The callback stands in for the teacher: it only notes the text, so the list shows which
    // steps ran and in which order.
    TeacherScript script(&console,
                         [&](const TeacherAction& action, const QString&) { said.append(action.text); });
    QString error;
    QVERIFY2(script.load(path, &error), qPrintable(error));
    // A bare list of steps ends when it is through; the demo script, tested below, is one that
    // stays.
    QVERIFY(!script.stays());
    console.line(QStringLiteral("HAND 100231")); // before the script starts: it counts
    // Made before the start so that the signal can't be missed.
    QSignalSpy finished(&script, &TeacherScript::finished);
    const TeacherCommandParser parser(classroom());
    script.start(&parser);
    // The parentheses keep the commas of the list from being read as separate macro arguments.
    QTRY_COMPARE(said, (QStringList{"a", "b"}));
    QVERIFY(console.lines().contains(
        QStringLiteral("ERROR step 3: no line beginning with \"HAND\" within 0.3 s")));
    // Time for the script to run on if it wrongly let the first hand count again; "c" would then
    // show up as a third entry.
    QTest::qWait(100);
    QCOMPARE(said.size(), 2); // the third wait holds
    console.line(QStringLiteral("HAND 100231"));
    QTRY_COMPARE(said, (QStringList{"a", "b", "c"}));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(console.lines().last(), QStringLiteral("DONE"));
}

// The script scripts/run plays: every step reads (the ids it may use are nobody's).
void TestTeacherCommands::demoScriptIsValid() {
    const QString path = QDir(qEnvironmentVariable("DOLMESK_SOURCE_DIR"))
                             .filePath(QStringLiteral("sandbox/teacher/demo.json"));
    TeacherConsole console;
    // The script is loaded but never started, so the callback has nothing to do.
    TeacherScript script(&console, [](const TeacherAction&, const QString&) {});
    QString error;
    QVERIFY2(script.load(path, &error), qPrintable(error));
    QVERIFY(script.stays());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray steps =
        QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("steps")).toArray();
    // A missing or misnamed "steps" gives an empty array, and the loop below would then pass
    // without checking anything.
    QVERIFY(steps.size() > 10);
    const TeacherCommandParser parser(classroom());
    for (const QJsonValue& step : steps) {
        // Each step must be an object with a "do" text; anything else gives an empty command,
        // which the parser refuses. A student named in a step has to be one of classroom(), or
        // that step is refused too.
        const QString command = step.toObject().value(QLatin1String("do")).toString();
        QVERIFY2(parser.parse(command, &error), qPrintable(command + QStringLiteral(": ") + error));
    }
}

QTEST_MAIN(TestTeacherCommands)
#include "tst_teacher_commands.moc"
