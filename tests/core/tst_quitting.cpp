// Quitting: the farewell the application waits for, and the termination signals that quit the real
// program through its own quit (a running class says goodbye there) instead of ending it on the
// spot.
#include "core/QuitFarewell.h"
#include "support/ChildProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

class TestQuitting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theFarewellIsWaitedFor();
    void theWaitIsBounded();
    void terminationSignalsQuitTheProgram_data();
    void terminationSignalsQuitTheProgram();
};

void TestQuitting::theFarewellIsWaitedFor() {
    QuitFarewell farewell;
    QVERIFY(farewell.wait(0)); // nothing held: nothing to wait for
    farewell.hold();
    farewell.hold();
    QTimer::singleShot(10, &farewell, [&farewell] {
        farewell.release();
        QTimer::singleShot(10, &farewell, [&farewell] { farewell.release(); });
    });
    QVERIFY(farewell.wait(60000));
    QCOMPARE(farewell.pending(), 0);
    farewell.release(); // one release too many changes nothing
    QCOMPARE(farewell.pending(), 0);
}

void TestQuitting::theWaitIsBounded() {
    QuitFarewell farewell;
    farewell.hold();
    QVERIFY(!farewell.wait(20));
    QCOMPARE(farewell.pending(), 1);
}

void TestQuitting::terminationSignalsQuitTheProgram_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestQuitting::terminationSignalsQuitTheProgram() {
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DOLMESK_SETTINGS_FILE"), dir.filePath(QStringLiteral("settings.ini")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    // Nothing answers here: the program's requests fail, which does not matter.
    environment.insert(QStringLiteral("DOLMESK_API_BASE"), QStringLiteral("http://127.0.0.1:9/api"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    ChildProcess::endWithTest(program);
    program.start(qEnvironmentVariable("DOLMESK_BINARY_DIR") + QStringLiteral("/dolmesk"), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    // The sign-in view's first request is logged once the program is set up.
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("token===="), 60000);
    ::kill(pid_t(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_MAIN(TestQuitting)
#include "tst_quitting.moc"
