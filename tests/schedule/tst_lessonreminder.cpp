// The lesson reminder against the session's real notification service (dunst under scripts/test):
// shown with its texts, removed by itself after its time, and its action reported.
#include "platform/DesktopNotifier.h"
#include "schedule/LessonReminder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Asks the service itself how many notifications are on screen, so the tests do not rely on the
// notifier's own account. A non-zero exit gives -1, which matches neither 0 nor 1 and keeps a
// polling check waiting. The call blocks without running the event loop.
int displayed() {
    QProcess p;
    p.start(QStringLiteral("dunstctl"), {QStringLiteral("count"), QStringLiteral("displayed")});
    p.waitForFinished(5000);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt() : -1;
}

// True only if the command ended within five seconds with exit code 0. The arguments go to the
// program directly, without a shell.
bool dunstctl(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("dunstctl"), arguments);
    return p.waitForFinished(5000) && p.exitCode() == 0;
}

// Only the name is set, as it is the lesson text these tests look for.
JKSubjectClassClassTimetableVoListModel lesson() {
    JKSubjectClassClassTimetableVoListModel l;
    l.setName(QStringLiteral("第13课 我的家"));
    return l;
}

} // namespace

// Each test creates its own reminder, attaches its spies before remind() so that no early signal
// is lost, and waits first for `delivered` and then for the count on screen before it acts. The
// service answers over D-Bus, so results are polled with the event loop running.
class TestLessonReminder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        // interface() is null without a session bus. A skip in initTestCase skips all the tests of
        // the class, so a machine without a service reports no failures.
        if (!bus || !bus->isServiceRegistered(DesktopNotifier::kService).value()) {
            QSKIP("no notification service in this session (scripts/test starts dunst)");
        }
        // The real time is checked as a constant, because no test waits thirty seconds for it.
        QCOMPARE(LessonReminder::kCloseAfterMs, 30000);
    }

    // Starts each test with an empty screen: the counts of 1 and 0, and the commands that act on
    // the top notification, rely on it.
    void init() { dunstctl({QStringLiteral("close-all")}); }

    // Shown at once, gone after its time whatever the user does.
    void removedAfterItsTime() {
        LessonReminder reminder;
        // Shortened before remind() so the removal can be watched.
        reminder.setCloseAfterMs(1500);
        QSignalSpy delivered(reminder.notifier(), &DesktopNotifier::delivered);
        QSignalSpy closed(reminder.notifier(), &DesktopNotifier::closed);
        QElapsedTimer clock;
        clock.start();
        reminder.remind(lesson());
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 0, 6000);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 3000);
        // 1500 ms less some slack for timer precision: a notification that vanished sooner would
        // have been closed by something else.
        QVERIFY(clock.elapsed() >= 1400);
        QVERIFY(reminder.notifier()->openNotifications().isEmpty());
    }

    // The texts reach the service: the history keeps the summary and body.
    void texts() {
        LessonReminder reminder;
        QSignalSpy delivered(reminder.notifier(), &DesktopNotifier::delivered);
        reminder.remind(lesson());
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 5000);
        // Closing moves the notification into the history, where its texts can be read.
        dunstctl({QStringLiteral("close-all")});
        QProcess again;
        again.start(QStringLiteral("dunstctl"), {QStringLiteral("history")});
        QVERIFY(again.waitForFinished(5000));
        const QString text = QString::fromUtf8(again.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("上课提醒")), qPrintable(text.left(400)));
        QVERIFY(text.contains(QStringLiteral("课程即将开始")));
        QVERIFY(text.contains(QStringLiteral("第13课 我的家")));
    }

    // Invoking the notification's action reports the activation once.
    void actionActivates() {
        LessonReminder reminder;
        QSignalSpy delivered(reminder.notifier(), &DesktopNotifier::delivered);
        QSignalSpy activated(&reminder, &LessonReminder::activated);
        reminder.remind(lesson());
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 5000);
        // Position 0 is the top notification, here the only one. The report comes back over the
        // bus, hence the polling below.
        QVERIFY(dunstctl({QStringLiteral("action"), QStringLiteral("0")}));
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 5000);
    }

    // Dismissing it is no activation.
    void closingTheReminderDoesNotActivate() {
        LessonReminder reminder;
        QSignalSpy delivered(reminder.notifier(), &DesktopNotifier::delivered);
        QSignalSpy activated(&reminder, &LessonReminder::activated);
        reminder.remind(lesson());
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 5000);
        QVERIFY(dunstctl({QStringLiteral("close")}));
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 0, 5000);
        // A wrong activation would arrive as a late signal, and its absence cannot be polled for.
        // Running the event loop a little longer gives it time to show up.
        QTest::qWait(300);
        QCOMPARE(activated.size(), 0);
    }
};

QTEST_MAIN(TestLessonReminder)
#include "tst_lessonreminder.moc"
