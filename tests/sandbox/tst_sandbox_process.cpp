// The sandbox a test starts goes with the test, also when the test aborts before any destructor
// runs: no sandbox is left running on the machine.
#include "SandboxProcess.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

bool alive(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0;
}

} // namespace

class TestSandboxProcess : public QObject {
    Q_OBJECT

private slots:
    void abortedTestLeavesNoSandbox() {
        QProcess test;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DOLMESK_ABORT_AFTER_SANDBOX"), QStringLiteral("1"));
        test.setProcessEnvironment(env);
        test.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(test.waitForFinished(60000));
        QCOMPARE(test.exitStatus(), QProcess::CrashExit); // it aborted
        const QByteArray out = test.readAllStandardOutput();
        const qint64 pid = out.mid(out.indexOf("SANDBOX ") + 8).trimmed().toLongLong();
        QVERIFY2(pid > 0, out.constData());
        QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("DOLMESK_ABORT_AFTER_SANDBOX")) {
        // The test that crashes: it starts the sandbox and aborts while the sandbox runs.
        QCoreApplication app(argc, argv);
        auto* sandbox = new SandboxProcess;
        if (!sandbox->start()) {
            std::fputs("no sandbox\n", stdout);
            return 1;
        }
        std::printf("SANDBOX %lld\n", static_cast<long long>(sandbox->process().processId()));
        std::fflush(stdout);
        std::abort();
    }
    QCoreApplication app(argc, argv);
    TestSandboxProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sandbox_process.moc"
