// The signed-in windows read and operated the way an assistive tool does, through Qt's
// accessibility interfaces only: the class items of the schedule page's class lists, the switches
// of the my-classes page, the sex and level choices of the child forms, the month calendars and
// the ratings of the lesson summary.
#include "FakeService.h"
#include "SignedInHome.h"
#include "SigninTestKit.h"
#include "core/Singleton.h"
#include "home/GHMyChildernMessageModel.h"
#include "home/JK_AddStudentWindowController.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_StudentDetailWindowController.h"
#include "schedule/JK_CalendarWindowController.h"
#include "schedule/JK_ClassSummaryWindowController.h"
#include "schedule/JK_MyClassViewController.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "schedule/ScheduleClassLists.h"
#include "signin/JK_CompleteStuInfoWindowController.h"
#include "support/AccessibleTree.h"
#include "widgets/YQCalendarView.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace AccessibleTree;

namespace {

QJsonObject classRecord(const QString& id, const QString& name, int status = 1) {
    return {{"id", id}, {"name", name}, {"status", status}};
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    int m_file = 0;
    std::unique_ptr<JK_HomeWindowController> m_home;

    JK_MyScheduleViewController* schedule() const { return SignedInHome::schedulePage(m_home); }

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init() {
        SignedInHome::signIn(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        m_service.clearReplies();
        m_service.setReply(
            "/classInfo/queryStuClassList",
            QJsonArray{classRecord("8801", "少儿中文L2·周六班"), classRecord("8802", "少儿中文L3·晚间班")});
        m_service.setReply(
            "/classInfo/queryStuHistoryClassList",
            QJsonArray{classRecord("8790", "少儿中文L1·暑期班"), classRecord("8791", "拼音启蒙·暑期班")});
        m_home = SignedInHome::show();
        QVERIFY(m_home);
        m_service.clearRequests();
    }

    void cleanup() { SignedInHome::closeAll(m_home); }

    // A class of "在读课程" and of "历史课程" is a named element that can be pressed, and the
    // chosen one reads as checked; pressing another chooses it and loads its lessons.
    void classItemsCanBeChosen_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("secondId");
        QTest::addColumn<QString>("lessonPath");
        QTest::newRow("在读课程") << 1 << "少儿中文L2·周六班"
                                  << "少儿中文L3·晚间班"
                                  << "8802"
                                  << "/classTimetable/queryNoEndTimetableList";
        QTest::newRow("历史课程") << 2 << "少儿中文L1·暑期班"
                                  << "拼音启蒙·暑期班"
                                  << "8791"
                                  << "/classTimetable/queryHistoryTimetableSimpleList";
    }

    void classItemsCanBeChosen() {
        QFETCH(int, tab);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, secondId);
        QFETCH(QString, lessonPath);
        QWidget* page = schedule()->view();
        schedule()->selectType(tab);
        QTRY_COMPARE(named(page, second).size(), 1);
        QAccessibleInterface* chosen = find(page, first);
        QAccessibleInterface* other = find(page, second);
        QVERIFY(chosen && other);
        QVERIFY(canActivate(other));
        QVERIFY(isCheckable(other));
        QTRY_VERIFY(isChecked(chosen));
        QVERIFY(!isChecked(other));
        m_service.clearRequests();
        QVERIFY(activate(other));
        // The requests for both classes may reach the service in either order.
        const auto askedForSecond = [&] {
            for (const QJsonObject& body : m_service.bodies(lessonPath)) {
                if (body.value("classInfoId").toString() == secondId) {
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY(askedForSecond());
        QTRY_VERIFY(named(page, second).size() == 1 && isChecked(named(page, second).first()));
        QVERIFY(!isChecked(find(page, first)));
    }

    // The my-classes page's switches are buttons that can be pressed; the one in force is checked.
    void myClassSwitches() {
        m_home->myClassClick();
        auto* page = qobject_cast<JK_MyClassViewController*>(m_home->myClassVC());
        QVERIFY(page);
        QTRY_VERIFY(page->collectionHeaderView->isVisible());
        QAccessibleInterface* current = find(page->view(), "当前课程");
        QAccessibleInterface* byDate = find(page->view(), "按日期");
        QVERIFY(current && byDate);
        QVERIFY(canActivate(current) && canActivate(byDate));
        QVERIFY(isChecked(current));
        QVERIFY(!isChecked(byDate));
        QVERIFY(activate(byDate));
        QTRY_VERIFY(page->calendarWC() && page->calendarWC()->window()->isVisible());
        QVERIFY(isChecked(find(page->view(), "按日期")));
        QVERIFY(!isChecked(find(page->view(), "当前课程")));
        page->calendarWC()->closeClick();
        m_service.clearRequests();
        QVERIFY(activate(find(page->view(), "当前课程")));
        // The lessons of the current course are asked for (timeType 1); a request of the calendar
        // sent before may still reach the service after it.
        const auto askedForCurrent = [&] {
            for (const QJsonObject& body : m_service.bodies("/student/classTimeTableList")) {
                if (body.value("timeType").toString() == "1") {
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY(askedForCurrent());
        QVERIFY(isChecked(find(page->view(), "当前课程")));
        QVERIFY(!isChecked(find(page->view(), "按日期")));
    }

    // Sex and levels of the add form and the first-profile form: each choice reads as checked or
    // not, and pressing one moves the check within its row only.
    void childFormChoices_data() {
        QTest::addColumn<bool>("firstProfile");
        QTest::newRow("adding a child") << false;
        QTest::newRow("first profile") << true;
    }

    void childFormChoices() {
        QFETCH(bool, firstProfile);
        std::unique_ptr<BaseWindowController> form;
        if (firstProfile) {
            form = std::make_unique<JK_CompleteStuInfoWindowController>();
        } else {
            form = std::make_unique<JK_AddStudentWindowController>();
        }
        form->showWindow();
        QWidget* w = form->window();
        QVERIFY(isChecked(find(w, "男")));
        QVERIFY(!isChecked(find(w, "女")));
        QVERIFY(activate(find(w, "女")));
        QVERIFY(isChecked(find(w, "女")));
        QVERIFY(!isChecked(find(w, "男")));
        QVERIFY(activate(find(w, "女"))); // pressed again it stays the choice
        QVERIFY(isChecked(find(w, "女")));
        for (const QString& level : {"零基础", "能听懂简单中文", "能简单交流", "能流利交流", "不认识汉字"}) {
            QVERIFY2(isCheckable(find(w, level)) && !isChecked(find(w, level)), qPrintable(level));
        }
        QVERIFY(activate(find(w, "能简单交流")));
        QVERIFY(activate(find(w, "认识100字以内")));
        QVERIFY(isChecked(find(w, "能简单交流")));
        QVERIFY(isChecked(find(w, "认识100字以内")));
        QVERIFY(activate(find(w, "零基础")));
        QVERIFY(isChecked(find(w, "零基础")));
        QVERIFY(!isChecked(find(w, "能简单交流")));
        QVERIFY(isChecked(find(w, "认识100字以内"))); // the other row keeps its choice
    }

    // The child details read the child's levels as checked ones; they change only while editing.
    void childDetailsLevels() {
        GHMyChildernMessageModel child;
        child.setStudentID("100232");
        child.setName("王小红");
        child.setSex("2");
        child.setBirthday("1457996400000");
        child.setEducationLevelIds("3,6");
        JK_StudentDetailWindowController details;
        details.setModel(child);
        details.showWindow();
        QTRY_COMPARE(details.nameTF()->text(), QString("王小红"));
        QWidget* w = details.window();
        const QList<QAccessibleInterface*> simple = named(w, "能简单交流");
        QVERIFY(!simple.isEmpty());
        for (QAccessibleInterface* e : simple) {
            QVERIFY(isChecked(e));
        }
        for (QAccessibleInterface* e : named(w, "认识100字以内")) {
            QVERIFY(isChecked(e));
        }
        // In view mode pressing a level changes nothing.
        QVERIFY(activate(named(w, "零基础").first()));
        QVERIFY(!isChecked(named(w, "零基础").first()));
        QCOMPARE(details.eduLevel1(), QString("3"));
        // Editing: every shown element of the level moves the check.
        details.saveClick();
        QVERIFY(details.isEditing());
        const QList<QAccessibleInterface*> fluent = named(w, "能流利交流");
        QCOMPARE(fluent.size(), 2); // the level and the area over it
        QVERIFY(activate(fluent.last()));
        for (QAccessibleInterface* e : named(w, "能流利交流")) {
            QVERIFY(isChecked(e));
        }
        for (QAccessibleInterface* e : named(w, "能简单交流")) {
            QVERIFY(!isChecked(e));
        }
        QCOMPARE(details.eduLevel1(), QString("4"));
    }

    // The month calendars: nothing pressable without a name under the days, the headers read as
    // what they show, and a day with lessons tells its count.
    void monthCalendars() {
        QWidget* page = schedule()->view();
        YQCalendarView* calendar = schedule()->calendarView();
        const QDate today = QDate::currentDate();
        calendar->setClassCountArray(QJsonArray{
            QJsonObject{{"date", QString::number(today.startOfDay().toMSecsSinceEpoch())}, {"count", 2}}});
        int pressableDays = 0;
        for (QAccessibleInterface* e : elements(calendar)) {
            if (isShown(e) && canActivate(e)) {
                QVERIFY2(!name(e).isEmpty(), "a pressable element without a name");
                ++pressableDays;
            }
        }
        QVERIFY(pressableDays >= 28);
        const QString month = QStringLiteral("%1年%2月").arg(today.year()).arg(today.month());
        QAccessibleInterface* header = find(page, month);
        QVERIFY(header);
        QVERIFY(!canActivate(header));
        // Today's number: the header's big number (read, not pressed) and the day of the grid.
        int pressable = 0;
        const QList<QAccessibleInterface*> days = named(page, QString::number(today.day()));
        for (QAccessibleInterface* e : days) {
            pressable += canActivate(e) ? 1 : 0;
        }
        QCOMPARE(days.size(), 2);
        QCOMPARE(pressable, 1);
        QVERIFY(!named(page, "2节").isEmpty());
        bool described = false;
        for (QAccessibleInterface* e : elements(calendar)) {
            described |= canActivate(e) && e->text(QAccessible::Description).contains("2节");
        }
        QVERIFY(described);

        JK_CalendarWindowController picker;
        picker.showWindow();
        QAccessibleInterface* pickerHeader = find(picker.window(), month);
        QVERIFY(pickerHeader);
        QVERIFY(!canActivate(pickerHeader));
    }

    void summaryRatings() {
        JK_ClassSummaryWindowController summary;
        JK_ClassSummaryModel model;
        model.setClassName("第12课 我的学校");
        model.setAbsorbedLevel(4);
        model.setInteractionLevel(5);
        model.setGraspLevel(0);
        summary.setModel(model);
        summary.fillNow();
        summary.showWindow();
        QWidget* w = summary.window();
        QVERIFY(find(w, "专注度：4颗星"));
        QVERIFY(find(w, "互动性：5颗星"));
        QVERIFY(find(w, "掌握度：0颗星"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
