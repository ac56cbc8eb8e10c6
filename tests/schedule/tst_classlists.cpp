// The class lists of the schedule page's tabs 1 and 2 against a local fake of the service: the
// classes and the lessons of the first one, the category headers, the history flags of tab 2, the
// classes on leave and a class list that fails to load.
#include "FakeService.h"
#include "SignedInHome.h"
#include "SigninTestKit.h"
#include "core/Singleton.h"
#include "home/JK_HomeFeatures.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_StudentListItem.h"
#include "home/JK_StudentListWindowController.h"
#include "schedule/JK_MyClassViewController.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "schedule/ScheduleClassLists.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Lesson = JKSubjectClassClassTimetableVoListModel;

QJsonObject classRecord(const QString& id, const QString& name) {
    return {{"id", id}, {"name", name}, {"status", 1}};
}

// The ids restart with each call: two names get 300501 and 300502 with a total of 2, and another
// path's rows begin at 300501 again. Lessons of different replies can therefore share an id, which
// is why the tests tell them apart by name.
QJsonObject rows(const QStringList& names) {
    QJsonArray list;
    int id = 300500;
    for (const QString& name : names) {
        list.append(QJsonObject{{"classTimetableId", QString::number(++id)}, {"name", name}, {"status", 2}});
    }
    return {{"rows", list}, {"total", int(list.size())}};
}

// Keeps the order of the lessons, so a comparison with the result checks their order too.
QStringList names(const QList<Lesson>& lessons) {
    QStringList out;
    for (const Lesson& lesson : lessons) {
        out.append(lesson.name());
    }
    return out;
}

} // namespace

// The fake service is started once and shared, while each test gets its own settings file, a full
// set of replies and a new home window. Pages load asynchronously: the QTRY_ checks wait for a
// reply to take effect, and the plain checks read what must already hold at that point.
class TestClassLists : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    // Counted up before use, so the first test writes settings1.ini and no test starts from the
    // session of the one before.
    int m_file = 0;
    std::unique_ptr<JK_HomeWindowController> m_home;

    // Null without a home window, and lists() dereferences it. The QVERIFY(m_home) in init() keeps
    // a test from running in that case.
    JK_MyScheduleViewController* page() const { return SignedInHome::schedulePage(m_home); }
    ScheduleClassLists* lists() const { return page()->classLists(); }

private slots:
    // When this check fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(m_service.start()); }

    void init() {
        SignedInHome::signIn(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        // Replies that one test sets for itself, such as the child list, must not reach the next
        // test.
        m_service.clearReplies();
        m_service.setReply("/classInfo/queryStuClassList",
                           QJsonArray{classRecord("8801", "周六班"), classRecord("8802", "晚间班")});
        m_service.setReply("/classInfo/queryStuHistoryClassList", QJsonArray{classRecord("8790", "暑期班")});
        m_service.setReply("/classInfo/queryLeaveClassList",
                           QJsonArray{classRecord("8803", "拼音班"), classRecord("8805", "阅读班")});
        m_service.setReply("/classTimetable/queryNoEndTimetableList", rows({"第13课", "第14课"}));
        m_service.setReply("/classTimetable/queryEndedTimetableList", rows({"第12课"}));
        m_service.setReply("/classTimetable/queryHistoryTimetableSimpleList", rows({"第20课"}));
        m_service.setReply("/classInfo/queryLeaveClassTimetableList", rows({"第3课"}));
        // The replies are in place before the window exists, because its pages may ask for data as
        // soon as they are shown. The requests that have arrived by then are forgotten, so that a
        // test looks at its own.
        m_home = SignedInHome::show();
        QVERIFY(m_home);
        m_service.clearRequests();
    }

    // A failed check returns from the test function at once, so the windows are closed here and
    // not at the end of each test.
    void cleanup() { SignedInHome::closeAll(m_home); }

    // Tab 1: the classes under "学习中课程", the first chosen, its coming lessons in section 0 and
    // its ended lessons in section 1.
    void classesBeingStudied() {
        page()->selectType(1);
        QTRY_COMPARE(lists()->myClassDataSource().size(), 2);
        // Whole bodies are compared, so an extra field fails the test just as a missing one does.
        QCOMPARE(m_service.lastBody("/classInfo/queryStuClassList"), (QJsonObject{{"studentType", "12"}}));
        QVERIFY(lists()->myClassDataSource().at(0)->isSelect());
        QVERIFY(!lists()->myClassDataSource().at(1)->isSelect());
        // Compares pointers: the chosen model is the very entry of the list, not an equal one.
        QCOMPARE(lists()->selectMyClassModel(), lists()->myClassDataSource().at(0));
        // Both the section and its count are strings here: section "0" shows the two classes,
        // section "1" shows none.
        QCOMPARE(lists()->leftCounts().value("0"), QString("2"));
        QCOMPARE(lists()->leftCounts().value("1"), QString("0"));
        QTRY_COMPARE(names(lists()->rightSection(0)), (QStringList{"第13课", "第14课"}));
        QTRY_COMPARE(names(lists()->rightSection(1)), QStringList{"第12课"});
        // The two sections differ in their study type: 0 for coming lessons, 1 for ended ones.
        QCOMPARE(lists()->rightSection(0).first().studyType(), 0);
        QCOMPARE(lists()->rightSection(1).first().studyType(), 1);
        QCOMPARE(
            m_service.lastBody("/classTimetable/queryEndedTimetableList"),
            (QJsonObject{{"classType", "1"}, {"classInfoId", "8801"}, {"pageNo", "1"}, {"pageSize", "200"}}));
        QVERIFY(!page()->emptyView()->isVisible());
    }

    // A category header of tab 1 asks for the category's coming lessons only, unmarks the classes
    // and folds the class section; header 0 brings the classes back.
    void categoriesOfTab1_data() {
        // The header's position and the type sent to the service are numbered differently: header
        // 1 asks for type "4", header 2 for "3" and header 3 for "2".
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("classType");
        QTest::newRow("临时课") << 1 << "4";
        QTest::newRow("试读课") << 2 << "3";
        QTest::newRow("测评课") << 3 << "2";
    }

    void categoriesOfTab1() {
        QFETCH(int, section);
        QFETCH(QString, classType);
        page()->selectType(1);
        // The ended lesson of the first class has to be there before the requests are cleared.
        // Otherwise its request could arrive late and be counted below as one made by the
        // category.
        QTRY_COMPARE(lists()->rightSection(1).size(), 1);
        m_service.clearRequests();
        lists()->headerClick(section);
        QTRY_COMPARE(m_service.count("/classTimetable/queryNoEndTimetableList"), 1);
        // A category belongs to no class, so the class id is sent empty rather than left out.
        QCOMPARE(m_service.lastBody("/classTimetable/queryNoEndTimetableList"),
                 (QJsonObject{{"classType", classType}, {"classInfoId", ""}}));
        // That a request is not sent cannot be waited for, so an unwanted one gets 100 ms to
        // arrive before the count is read.
        QTest::qWait(100);
        QCOMPARE(m_service.count("/classTimetable/queryEndedTimetableList"), 0);
        QCOMPARE(lists()->leftCounts().value("0"), QString("0"));
        for (const auto& c : lists()->myClassDataSource()) {
            QVERIFY(!c->isSelect());
        }
        // This section held one ended lesson before the click, so the old class's lessons must
        // have been removed.
        QCOMPARE(lists()->rightSection(1).size(), 0);
        QCOMPARE(lists()->selectSection(), section);

        lists()->headerClick(0);
        QCOMPARE(lists()->leftCounts().value("0"), QString("0")); // folded until the classes arrive
        QTRY_COMPARE(lists()->leftCounts().value("0"), QString("2"));
        QVERIFY(lists()->myClassDataSource().first()->isSelect());
    }

    // Tab 2: the history lessons of a class or category carry the history flags of their type.
    void historyFlags_data() {
        // Section 0 stands for the class chosen when the tab opens, sections 2 to 4 for category
        // headers. Section 1 is left to classesOnLeave(), as it asks other paths. Types "1" and
        // "3" give study type 1, types "4" and "2" give 0, and only "2" sets the test flag.
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("classType");
        QTest::addColumn<qint64>("studyType");
        QTest::addColumn<bool>("test");
        QTest::newRow("the first ended class") << 0 << "1" << qint64(1) << false;
        QTest::newRow("临时课") << 2 << "4" << qint64(0) << false;
        QTest::newRow("试读课") << 3 << "3" << qint64(1) << false;
        QTest::newRow("测评课") << 4 << "2" << qint64(0) << true;
    }

    void historyFlags() {
        QFETCH(int, section);
        QFETCH(QString, classType);
        QFETCH(qint64, studyType);
        QFETCH(bool, test);
        page()->selectType(2);
        QTRY_COMPARE(lists()->historyClassDataSource().size(), 1);
        QTRY_COMPARE(names(lists()->rightSection(0)), QStringList{"第20课"});
        // The tab loads the first class by itself, so section 0 needs no click and its request
        // must not be cleared.
        if (section != 0) {
            m_service.clearRequests();
            // Every history reply here holds the same lesson, so the names cannot show whether the
            // list is the old or the new one. The signal does, and the spy has to exist before the
            // click to catch it.
            QSignalSpy loaded(lists(), &ScheduleClassLists::rightListLoaded);
            lists()->headerClick(section);
            QTRY_VERIFY(loaded.size() >= 1);
        }
        // The ended class sends its id 8790, a category an empty one.
        QCOMPARE(m_service.lastBody("/classTimetable/queryHistoryTimetableSimpleList"),
                 (QJsonObject{{"classType", classType},
                              {"classInfoId", section == 0 ? QString("8790") : QString()},
                              {"pageNo", "1"},
                              {"pageSize", "200"}}));
        const Lesson lesson = lists()->rightSection(0).first();
        QVERIFY(lesson.isHistory());
        QCOMPARE(lesson.studyType(), studyType);
        QCOMPARE(lesson.isHistoryTest(), test);
        QVERIFY(lists()->rightSection(1).isEmpty());
    }

    // "长假中课程": the classes on leave under section 1, section 0 emptied, the first one's lessons.
    void classesOnLeave() {
        page()->selectType(2);
        QTRY_COMPARE(lists()->historyClassDataSource().size(), 1);
        m_service.clearRequests();
        lists()->headerClick(1);
        QTRY_COMPARE(lists()->leaveClassDataSource().size(), 2);
        QCOMPARE(m_service.lastBody("/classInfo/queryLeaveClassList"),
                 (QJsonObject{{"studentId", "100231"}}));
        // Opening section 1 folds section 0, which had shown the one ended class.
        QCOMPARE(lists()->leftCounts().value("0"), QString("0"));
        QCOMPARE(lists()->leftCounts().value("1"), QString("2"));
        QTRY_COMPARE(names(lists()->rightSection(0)), QStringList{"第3课"});
        // This path calls the class "classId", not "classInfoId", and takes the child's id in
        // place of a class type.
        QCOMPARE(m_service.lastBody("/classInfo/queryLeaveClassTimetableList"),
                 (QJsonObject{
                     {"studentId", "100231"}, {"classId", "8803"}, {"pageNo", "1"}, {"pageSize", "200"}}));
        const Lesson lesson = lists()->rightSection(0).first();
        QVERIFY(lesson.isHistory());
        QVERIFY(!lesson.isHistoryTest());
        QCOMPARE(lesson.studyType(), 0);
        // Choosing the second class on leave loads its lessons.
        lists()->classClicked(lists()->leaveClassDataSource().at(1));
        // Both classes on leave get the same lesson from the fake service, so the change shows in
        // the requested class id and not in the list.
        QTRY_COMPARE(
            m_service.lastBody("/classInfo/queryLeaveClassTimetableList").value("classId").toString(),
            QString("8805"));
        QVERIFY(lists()->leaveClassDataSource().at(1)->isSelect());
        QVERIFY(!lists()->leaveClassDataSource().at(0)->isSelect());
    }

    // Switching to another child in the child list: the schedule page goes back to its day tab and
    // loads the day for the new child, and the my-classes page loads the new child's classes.
    void pagesReloadForANewChild() {
        // The my-classes page is opened and loaded for the first child beforehand, so that its
        // later request is a reload and not its first load.
        m_home->myClassClick();
        auto* myClass = qobject_cast<JK_MyClassViewController*>(m_home->myClassVC());
        QVERIFY(myClass);
        QTRY_COMPARE(myClass->myClassDataSource().size(), 2);
        m_home->mySchaduleClick();
        // Leaves the day tab, so that being back on tab 0 after the switch proves something.
        page()->selectType(2);
        QTRY_COMPARE(lists()->historyClassDataSource().size(), 1);

        QJsonArray children;
        for (const auto& [id, name] : {std::pair{"100231", "王小明"}, std::pair{"100232", "王小红"}}) {
            children.append(QJsonObject{{"id", id}, {"name", name}, {"sex", "1"}});
        }
        m_service.setReply("/student/list", children);
        // The service answers the choice with a new token, which the my-classes request must carry
        // at the end of this test.
        m_service.setReply("/customer/login/choiceStudent", QJsonObject{{"token", "tk_100232"}});
        JK_HomeFeatures::of(m_home.get())->showStudentList();
        JK_StudentListWindowController* list = JK_HomeFeatures::of(m_home.get())->stuListWC();
        QTRY_COMPARE(list->items().size(), 2);
        // Cleared just before the switch, so that the requests found afterwards are not those made
        // for the first child.
        m_service.clearRequests();
        list->items().at(1)->changeBtn()->click();
        QTRY_COMPARE(Singleton::defaultSingleton()->studentID(), QString("100232"));
        QTRY_VERIFY(m_service.count("/student/classTimeTableList?") >= 1);
        // The headers show whom the request was for: the day is asked for with the new child's id,
        // not the old 100231.
        QCOMPARE(m_service.lastHeaders("/student/classTimeTableList?").value("stuid"), QByteArray("100232"));
        QCOMPARE(page()->selectBtnTag(), 0);
        QCOMPARE(m_home->currentVC(), page());
        // The schedule page is in front and on its day tab, so this class list is asked for by the
        // my-classes page while it is in the background.
        QTRY_VERIFY(m_service.count("/classInfo/queryStuClassList") >= 1);
        QCOMPARE(m_service.lastHeaders("/classInfo/queryStuClassList").value("token"),
                 QByteArray("tk_100232"));
    }

    // A class list that fails to load leaves the tab without classes and says there are no lessons.
    void classListFailure() {
        // A complete first load comes before the failure, so there are classes to lose. Waiting
        // for the two coming lessons also means their request has arrived and cannot be counted
        // after the clearing below.
        page()->selectType(1);
        QTRY_COMPARE(lists()->myClassDataSource().size(), 2);
        QTRY_COMPARE(lists()->rightSection(0).size(), 2);
        m_service.setFailure("/classInfo/queryStuClassList", 500, "服务繁忙");
        m_service.clearRequests();
        lists()->loadZaiduClassList();
        // Read straight after the call without waiting, so it sees the list before the failed
        // reply is dealt with.
        QVERIFY(lists()->myClassDataSource().isEmpty()); // replaced when the load starts
        QTRY_COMPARE(m_service.count("/classInfo/queryStuClassList"), 1);
        QTRY_VERIFY(page()->emptyView()->isVisible());
        QCOMPARE(page()->emptyText(), QString("暂无课程"));
        QVERIFY(lists()->myClassDataSource().isEmpty());
        // Without a class list there is no first class to choose, so no lessons are asked for.
        QCOMPARE(m_service.count("/classTimetable/queryNoEndTimetableList"), 0);
    }
};

QTEST_MAIN(TestClassLists)
#include "tst_classlists.moc"
