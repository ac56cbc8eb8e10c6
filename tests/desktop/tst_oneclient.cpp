// One client per user, with the program itself on a real desktop (the test display's window
// manager, openbox under scripts/test): a second start for the same settings brings the running
// client to the front and ends, also after an earlier client died and left its socket behind;
// clients with other settings files (test runs, a second student) run side by side.
#include "DesktopChecks.h"
#include "platform/SingleInstance.h"
#include "support/ChildProcess.h"
#include "support/X11Desktop.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

constexpr int kStartMs = 60000;

// A socket file with nobody listening, as a client that died leaves it.
bool leaveDeadSocket(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= int(sizeof(address.sun_path))) {
        return false;
    }
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd); // the file stays
    return bound && QFileInfo::exists(path);
}

} // namespace

class TestOneClient : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    void start(QProcess& program, const QString& settings) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DOLMESK_SETTINGS_FILE"), m_dir.filePath(settings));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        // Nothing answers here: the program's requests fail, which does not matter.
        environment.insert(QStringLiteral("DOLMESK_API_BASE"), QStringLiteral("http://127.0.0.1:9/api"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        ChildProcess::endWithTest(program);
        program.start(qEnvironmentVariable("DOLMESK_BINARY_DIR") + QStringLiteral("/dolmesk"), {});
    }

    static bool hasWindow(const QProcess& program) {
        return !X11Desktop::windowsOfProcess(program.processId()).isEmpty();
    }

    static bool isInFront(const QProcess& program) {
        const quint32 active = X11Desktop::activeWindow();
        return active && X11Desktop::windowsOfProcess(program.processId()).contains(active);
    }

    static void end(QProcess& program) {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(15000)) {
                program.kill();
                program.waitForFinished(5000);
            }
        }
    }

private slots:
    void initTestCase() {
        const QString missing = DesktopChecks::windowManagerMissing();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    void secondStartBringsTheFirstToTheFront_data() {
        QTest::addColumn<bool>("deadSocket");
        QTest::newRow("first start") << false;
        QTest::newRow("after a client died") << true;
    }

    void secondStartBringsTheFirstToTheFront() {
        QFETCH(bool, deadSocket);
        const QString settings = QStringLiteral("front%1.ini").arg(deadSocket);
        if (deadSocket) {
            QVERIFY(leaveDeadSocket(SingleInstance::serverName(m_dir.filePath(settings))));
        }
        QProcess first;
        start(first, settings);
        QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow(first), kStartMs);

        // Another window takes the front.
        QWidget other;
        other.setWindowTitle(QStringLiteral("其他程序"));
        other.resize(400, 300);
        other.show();
        other.activateWindow();
        QVERIFY(DesktopChecks::isActive(&other, 5000).isEmpty());
        QVERIFY(!isInFront(first));

        QProcess second;
        start(second, settings);
        QVERIFY2(second.waitForStarted(), qPrintable(second.errorString()));
        QVERIFY2(second.waitForFinished(kStartMs), "the second start runs on as a client of its own");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY2(isInFront(first), qPrintable(X11Desktop::describe()));
        QCOMPARE(first.state(), QProcess::Running);
        end(first);
    }

    void otherSettingsRunSideBySide() {
        QProcess first;
        start(first, QStringLiteral("one.ini"));
        QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow(first), kStartMs);
        QProcess other;
        start(other, QStringLiteral("two.ini"));
        QVERIFY2(other.waitForStarted(), qPrintable(other.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow(other), kStartMs);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(other.state(), QProcess::Running);
        end(other);
        end(first);
    }
};

QTEST_MAIN(TestOneClient)
#include "tst_oneclient.moc"
