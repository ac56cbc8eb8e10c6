// The ten-minute lesson reminder after the parent switched to another child, against a local fake
// of the service and the session's real notification service (dunst under scripts/test): the new
// child's lesson is reminded, the previous child's never again, also when the new child's day has
// fewer lessons (the card that showed the previous child's lesson is put aside).
#include "FakeService.h"
#include "SignedInHome.h"
#include "home/JK_HomeFeatures.h"
#include "home/JK_HomeLeftTabView.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_StudentListItem.h"
#include "home/JK_StudentListWindowController.h"
#include "platform/DesktopNotifier.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "schedule/LessonReminder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Names no other test uses: the notification history is the session's.
const QString kMingFar = QStringLiteral("王小明·第12课·换人测试");
const QString kMingNear = QStringLiteral("王小明·第13课·换人测试");
const QString kHongNear = QStringLiteral("王小红·第5课·换人测试");

QJsonObject lesson(const QString& id, const QString& name, qint64 beginMs) {
    return {{"id", id},
            {"name", name},
            {"status", 0},
            {"type", 1},
            {"listeningStatus", 0},
            {"beginTime", QString::number(beginMs)},
            {"endTime", QString::number(beginMs + 50 * 60 * 1000)}};
}

QJsonObject child(const QString& id, const QString& name) {
    return {{"id", id},   {"name", name},     {"sex", "1"},
            {"age", "8"}, {"countryId", "1"}, {"countryIdStr", "中国"}};
}

QString notificationHistory() {
    QProcess p;
    p.start(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
    p.waitForFinished(5000);
    p.start(QStringLiteral("dunstctl"), {QStringLiteral("history")});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestChildSwitchReminder : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    std::unique_ptr<JK_HomeWindowController> m_home;

private slots:
    void initTestCase() {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (!bus || !bus->isServiceRegistered(DesktopNotifier::kService).value()) {
            QSKIP("no notification service in this session (scripts/test starts dunst)");
        }
        QVERIFY(m_service.start());
    }

    void cleanup() { SignedInHome::closeAll(m_home); }

    void previousChildsLessonIsNotReminded() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // 王小明: a lesson in two hours and one that passes its ten minutes 3 s from now; 王小红: one
        // lesson, 6 s from its ten minutes.
        const QJsonArray ming{lesson("300112", kMingFar, now + 2 * 3600 * 1000),
                              lesson("300113", kMingNear, now + (600 + 3) * 1000)};
        const QJsonArray hong{lesson("300205", kHongNear, now + (600 + 6) * 1000)};
        // The page asks with an empty query ("…List?").
        m_service.setHandler("/student/classTimeTableList?", [ming, hong](const LocalHttpServer::Request& r) {
            const bool second = r.headers.value("token") == "tk_100232";
            const QJsonObject day{{"nowTime", QString::number(QDateTime::currentMSecsSinceEpoch())},
                                  {"classTimetableVoList", second ? hong : ming}};
            return LocalHttpServer::json(FakeService::envelope(200, day, "success"));
        });
        m_service.setReply("/student/list", QJsonArray{child("100231", "王小明"), child("100232", "王小红")});
        m_service.setReply("/customer/login/choiceStudent",
                           QJsonObject{{"token", "tk_100232"}, {"studentId", "100232"}});

        SignedInHome::signIn(m_dir.filePath(QStringLiteral("settings.ini")));
        m_home = SignedInHome::show();
        QVERIFY(m_home);
        JK_MyScheduleViewController* page = SignedInHome::schedulePage(m_home);
        QTRY_COMPARE(page->calendarDataSource().size(), 2);
        QSignalSpy delivered(page->reminder()->notifier(), &DesktopNotifier::delivered);

        // Switched to 王小红 before 王小明's lesson reaches its ten minutes.
        QSignalSpy changed(m_home.get(), &JK_HomeWindowController::childChanged);
        m_home->leftTabView()->switchChildButton->click();
        JK_StudentListWindowController* list = JK_HomeFeatures::of(m_home.get())->stuListWC();
        QVERIFY(list);
        QTRY_COMPARE(list->items().size(), 2);
        QTRY_VERIFY(!list->items().at(1)->changeBtn()->isHidden());
        list->items().at(1)->changeBtn()->click();
        QTRY_COMPARE(changed.size(), 1);
        QTRY_COMPARE(page->calendarDataSource().size(), 1);

        // 王小红's reminder comes; 王小明's, due 3 s before it, did not.
        QTRY_VERIFY_WITH_TIMEOUT(!delivered.isEmpty(), 20000);
        QString history;
        QTRY_VERIFY((history = notificationHistory()).contains(kHongNear));
        QVERIFY2(!history.contains(kMingNear),
                 "a reminder for 王小明's lesson came after switching to 王小红");
        QCOMPARE(delivered.size(), 1);
    }
};

QTEST_MAIN(TestChildSwitchReminder)
#include "tst_childswitchreminder.moc"
