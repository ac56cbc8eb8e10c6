// End to end, on the real program: the student's `dolmesk` runs against the sandbox, Prosody, Janus
// and the scripted teacher on the test display, and is driven as an assistive tool drives it (over
// the accessibility bus): it signs in, enters the lesson in progress and is seen in the room and in
// the class's chat and board groups. Then the desktop ends it with SIGTERM: the teacher sees the
// student leave the room and both groups at once, the engine's logs reach the object store, the
// program ends with status 0, and the sound server keeps no recording of it.
#include "SandboxClassFixture.h"
#include "SandboxProcess.h"
#include "TeacherProcess.h"
#include "classroom/JK_LiveWindowController.h"
#include "home/JK_HomeWindowController.h"
#include "support/AtSpiClient.h"
#include "support/ChildProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

constexpr int kWait = SandboxClassFixture::kWait;
// The teacher sees a student whose program is ended leave at once, not after the server's time-out.
constexpr qint64 kSeenWithinMs = 5000;

// The sound server's recordings (source outputs) of a process; -1 when it cannot be asked.
int recordingsOf(qint64 processId) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")});
    if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0) {
        return -1;
    }
    const QString mine = QStringLiteral("application.process.id = \"%1\"").arg(processId);
    return int(QString::fromUtf8(pactl.readAllStandardOutput()).count(mine));
}

// The audio/video engine's log folder of the program (its data folder is the fixture's).
QString programLogFolder() {
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Dolmesk/Dolmesk/log");
}

// The newest of the engine's log files that the process wrote ("rtc_<date>_<time>_<pid>_<n>.xlog",
// n counting up within the process); empty when it wrote none.
QString newestLogFileOf(qint64 processId) {
    const QRegularExpression name(QStringLiteral("^rtc_\\d+_\\d+_%1_(\\d+)\\.xlog$").arg(processId));
    QString newest;
    int highest = 0;
    for (const QString& file : QDir(programLogFolder()).entryList({QStringLiteral("*.xlog")}, QDir::Files)) {
        const QRegularExpressionMatch match = name.match(file);
        if (match.hasMatch() && match.captured(1).toInt() > highest) {
            highest = match.captured(1).toInt();
            newest = file;
        }
    }
    return newest;
}

} // namespace

class TestClassroomQuit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sigtermInAClassSaysGoodbye();

private:
    void startTheProgram();
    // The program's one shown element with this name (and role); null (and a failure) when none
    // came within kWait.
    AtSpiClient::Element shown(const QString& name, const QString& role = {});
    void signIn();
    void enterTheLessonInProgress();
    QString programOutput();

    SandboxClassFixture m_class;
    AtSpiClient m_atspi;
    QProcess m_program;
    QByteArray m_output;
    AtSpiClient::Element m_app;
};

void TestClassroomQuit::initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs a display: the program runs on it as a student's would");
    }
    QString skip;
    m_class.start(&skip);
    if (!skip.isEmpty()) {
        QSKIP(qPrintable(skip));
    }
    QString failure;
    QVERIFY2(m_atspi.connectToBus(&failure), qPrintable(failure));
}

void TestClassroomQuit::cleanupTestCase() {
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
    m_class.stop();
}

QString TestClassroomQuit::programOutput() {
    m_output += m_program.readAll();
    return QString::fromUtf8(m_output);
}

void TestClassroomQuit::startTheProgram() {
    // The fixture has put this sandbox, its room server, a settings file, a data folder and a test
    // picture for the camera into this process's environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    ChildProcess::endWithTest(m_program);
    m_program.start(qEnvironmentVariable("DOLMESK_BINARY_DIR") + QStringLiteral("/dolmesk"), {});
    QVERIFY2(m_program.waitForStarted(), qPrintable(m_program.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(!(m_app = m_atspi.application(m_program.processId())).isNull(), kWait);
}

AtSpiClient::Element TestClassroomQuit::shown(const QString& name, const QString& role) {
    QList<AtSpiClient::Element> found;
    (void)QTest::qWaitFor([&] { return !(found = m_atspi.findNamed(m_app, name, role)).isEmpty(); }, kWait);
    if (found.isEmpty()) {
        qWarning().noquote() << programOutput();
        QTest::qFail(qPrintable(QStringLiteral("the program shows no \"%1\"").arg(name)), __FILE__, __LINE__);
        return {};
    }
    return found.constFirst();
}

void TestClassroomQuit::signIn() {
    const AtSpiClient::Element phone = shown(QStringLiteral("请输入手机号"));
    QVERIFY(!phone.isNull());
    QVERIFY(m_atspi.setText(phone, QStringLiteral("13800138000")));
    const AtSpiClient::Element password = shown(QStringLiteral("请输入密码"));
    QVERIFY(!password.isNull());
    QVERIFY(m_atspi.setText(password, QStringLiteral("Abc12345")));
    // The ticks read as check boxes with their state: the password is remembered, no automatic
    // sign-in.
    const AtSpiClient::Element remember = shown(QStringLiteral("记住密码"), QStringLiteral("check box"));
    const AtSpiClient::Element automatic = shown(QStringLiteral("自动登录"), QStringLiteral("check box"));
    QVERIFY(!remember.isNull() && !automatic.isNull());
    QVERIFY(m_atspi.hasState(remember, AtSpiClient::Checked));
    QVERIFY(!m_atspi.hasState(automatic, AtSpiClient::Checked));
    const AtSpiClient::Element login = shown(QStringLiteral("登录"), QStringLiteral("push button"));
    QVERIFY(!login.isNull());
    QVERIFY(m_atspi.doAction(login, QStringLiteral("press")));
}

void TestClassroomQuit::enterTheLessonInProgress() {
    // The card of the lesson in progress reads "正在上课" beside its enter button (the next lesson's
    // card has one too).
    AtSpiClient::Element enter;
    (void)QTest::qWaitFor(
        [&] {
            for (const AtSpiClient::Element& button :
                 m_atspi.findNamed(m_app, QStringLiteral("进入课堂"), QStringLiteral("push button"))) {
                const AtSpiClient::Element card = m_atspi.parent(button);
                if (m_atspi.hasState(button, AtSpiClient::Sensitive) &&
                    !m_atspi.findNamed(card, QStringLiteral("正在上课")).isEmpty()) {
                    enter = button;
                    return true;
                }
            }
            return false;
        },
        kWait);
    QVERIFY2(!enter.isNull(), qPrintable(programOutput()));
    QVERIFY(m_atspi.doAction(enter, QStringLiteral("press")));
    // The pre-class device check comes over the class; its button enters.
    const AtSpiClient::Element check = shown(QStringLiteral("进入教室"), QStringLiteral("push button"));
    QVERIFY(!check.isNull());
    QVERIFY(m_atspi.doAction(check, QStringLiteral("press")));
}

void TestClassroomQuit::sigtermInAClassSaysGoodbye() {
    TeacherProcess& teacher = m_class.teacher();
    const QString& student = m_class.student();
    startTheProgram();
    QVERIFY(!QTest::currentTestFailed());
    signIn();
    QVERIFY(!QTest::currentTestFailed());
    const qsizetype entered = teacher.lineCount();
    enterTheLessonInProgress();
    QVERIFY(!QTest::currentTestFailed());
    for (const QString& line :
         {QStringLiteral("IN %1"), QStringLiteral("GROUP chat IN %1"), QStringLiteral("GROUP board IN %1")}) {
        QVERIFY2(teacher.arrivalOf(entered, line.arg(student), kWait) >= 0, qPrintable(teacher.output()));
    }
    const qint64 pid = m_program.processId();
    if (recordingsOf(pid) >= 0) {
        QTRY_VERIFY_WITH_TIMEOUT(recordingsOf(pid) > 0, kWait); // the microphone is on
    }
    // The device report reached the teacher, and never went before the messaging login.
    QVERIFY2(teacher.arrivalOf(entered, QStringLiteral("REPORT %1 ").arg(student), kWait) >= 0,
             qPrintable(teacher.output()));
    QVERIFY2(!programOutput().contains(QStringLiteral("did not reach the teacher")),
             qPrintable(programOutput()));

    // The desktop ends the program.
    const qsizetype mark = teacher.lineCount();
    const qsizetype stored = m_class.sandbox().lines().size();
    const qint64 from = teacher.now();
    QElapsedTimer quitting;
    quitting.start();
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    QVERIFY2(m_program.waitForFinished(kWait), "the program did not end");
    qInfo("SIGTERM to the end of the program: %lld ms", quitting.elapsed());
    const QString output = programOutput();
    QVERIFY2(m_program.exitStatus() == QProcess::NormalExit, qPrintable(output.right(4000)));
    QCOMPARE(m_program.exitCode(), 0);
    const QRegularExpression over(QStringLiteral("quit: goodbyes over after (\\d+) ms"));
    const QRegularExpressionMatch goodbyes = over.match(output);
    QVERIFY2(goodbyes.hasMatch(), qPrintable(output.right(4000)));
    qInfo("the program's goodbyes: %s ms", qPrintable(goodbyes.captured(1)));
    QVERIFY2(!output.contains(QStringLiteral("some did not finish")), qPrintable(output.right(4000)));

    // The teacher sees the student leave the room and both groups.
    for (const QString& line : {QStringLiteral("OUT %1"), QStringLiteral("GROUP chat OUT %1"),
                                QStringLiteral("GROUP board OUT %1")}) {
        const qint64 seen = teacher.arrivalOf(mark, line.arg(student), kWait);
        QVERIFY2(seen >= 0, qPrintable(teacher.output()));
        qInfo("%s: %lld ms after SIGTERM", qPrintable(line.arg(student)), seen - from);
        QVERIFY2(seen - from <= kSeenWithinMs, qPrintable(line.arg(student)));
    }
    // The engine's newest log file of this run reached the object store, under the account's key of
    // this version, with the file's bytes ("STORED <key> <size> <SHA-256>"; the sandbox never serves
    // log files back).
    const QString logFile = newestLogFileOf(pid);
    QVERIFY2(!logFile.isEmpty(), qPrintable(QDir(programLogFolder()).entryList().join(QLatin1Char(' '))));
    QFile file(QDir(programLogFolder()).filePath(logFile));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.isEmpty());
    const QString key = QStringLiteral("logfile/ios/mac/%1-AppVersion-%2/%3")
                            .arg(student, QStringLiteral(DOLMESK_VERSION), logFile);
    const QString expected =
        QStringLiteral("STORED %1 %2 %3")
            .arg(key)
            .arg(bytes.size())
            .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    // The program has ended; what the sandbox printed for it is read as it arrives.
    QTRY_VERIFY2_WITH_TIMEOUT(m_class.sandbox().lines().mid(stored).contains(expected),
                              qPrintable(m_class.sandbox().lines().mid(stored).join(QLatin1Char('\n')) +
                                         QStringLiteral("\nexpected: ") + expected),
                              kWait);
    // Nothing of the program records at the sound server.
    if (recordingsOf(pid) >= 0) {
        QCOMPARE(recordingsOf(pid), 0);
    }
}

QTEST_MAIN(TestClassroomQuit)
#include "tst_classroomquit.moc"
