// The schedule page's day view against a local server whose replies come late and in any order:
// the list shows one day only, the refresh keeps the chosen day, a failure is shown as one.
#include "DeferredServer.h"
#include "core/GetManager.h"
#include "platform/NotificationCenter.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "schedule/JK_NewClassScheduleCollectionViewItem.h"
#include "schedule/ScheduleClassLists.h"
#include "schedule/ScheduleEmptyView.h"
#include "schedule/ScheduleImageView.h"
#include "schedule/ScheduleRequests.h"
#include "schedule/SectionedItemList.h"
#include "widgets/YQCalendarView.h"

#include <QPushButton>
#include <QtTest>

namespace {

// Selects the day-list requests among those the server holds; requests to other paths are not
// counted with them.
const QByteArray kDayPath = "/api/student/classTimeTableList";

// Builds a successful reply with one lesson for each name, with ids counting up from 300101: two
// names give 300101 and 300102. The times are fixed whatever day was asked for, so tests tell
// replies apart by lesson name only. An empty list of names gives a valid day without lessons,
// which is not a failure.
QByteArray dayReply(const QStringList& names) {
    QJsonArray lessons;
    int id = 300100;
    for (const QString& name : names) {
        lessons.append(QJsonObject{{"id", QString::number(++id)},
                                   {"name", name},
                                   {"status", 2},
                                   {"type", 1},
                                   {"beginTime", "1718406000000"},
                                   {"endTime", "1718409000000"}});
    }
    // The service's time lies 6,000,000 ms, or 100 minutes, after the lessons' end, and the
    // lessons last 3,000,000 ms, or 50 minutes, so each of them is over.
    const QJsonObject reply{
        {"code", 200},
        {"msg", "success"},
        {"data", QJsonObject{{"nowTime", "1718415000000"}, {"classTimetableVoList", lessons}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Wraps data in the success reply shared by the class lists and the lesson pages.
QByteArray envelope(const QJsonValue& data) {
    return QJsonDocument(QJsonObject{{"code", 200}, {"msg", "success"}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

// One page with a single lesson. The id is the same for each call, so only the name shows which
// class's answer ended up in the list.
QByteArray lessonRows(const QString& name) {
    const QJsonArray rows{QJsonObject{{"classTimetableId", "300601"}, {"name", name}, {"status", 2}}};
    return envelope(QJsonObject{{"rows", rows}, {"total", 1}});
}

QStringList names(const QList<JKSubjectClassClassTimetableVoListModel>& lessons) {
    QStringList out;
    for (const auto& lesson : lessons) {
        out.append(lesson.name());
    }
    return out;
}

// Reads the page's data, not its cards, so a check does not depend on what is laid out or scrolled
// into view. The local list hides the names() function above within this body.
QStringList shownNames(JK_MyScheduleViewController* page) {
    QStringList names;
    for (const auto& lesson : page->calendarDataSource()) {
        names.append(lesson.name());
    }
    return names;
}

} // namespace

// Each test gets a new page from init(), while the server is shared. A test acts on the page,
// waits with held() until the requests have arrived, and then answers or drops them by index in
// the order it wants to try. The indices point into pending(), which keeps answered requests too,
// whereas pendingFor() gives those still open. Clearing pending() makes old indices meaningless,
// so that is done only between tests.
class TestSchedulePage : public QObject {
    Q_OBJECT
    DeferredServer m_server;
    // Declared after the server, so at destruction the page goes first and never outlives the
    // server it talks to.
    std::unique_ptr<JK_MyScheduleViewController> m_page;

    // Answers every held day-list request in order, with a list named after its day.
    void answerAllDays() {
        for (int i : m_server.pendingFor(kDayPath)) {
            // The single lesson's name is the startTime text of the request, a local midnight in
            // milliseconds, so a test can compare the shown name with localMidnightMs() to see
            // which day was loaded.
            m_server.answer(i, dayReply({m_server.pending().at(i).body.value("startTime").toString()}));
        }
    }

    // Calls the handler directly with an ISO date, as if that day had been clicked in the
    // calendar.
    void touch(const QString& day) { m_page->YQCalendarViewTouchedOneDay(day); }

    // The requests to a path held now, once `count` of them have arrived.
    QList<int> held(int count, const QByteArray& path = kDayPath) {
        QElapsedTimer clock;
        clock.start();
        // qWait keeps the event loop running, without which neither the page nor the server in
        // this process could get on. After 15 s the loop gives up and returns what there is,
        // perhaps fewer than count, so the caller's check of the size is what reports a missing
        // request.
        while (m_server.pendingFor(path).size() < count && clock.elapsed() < 15000) {
            QTest::qWait(20);
        }
        return m_server.pendingFor(path);
    }

private slots:
    // The server has to listen before its address is known, and the address has to be in the
    // environment before init() makes the first page.
    void initTestCase() {
        QVERIFY(m_server.listen());
        qputenv("DOLMESK_API_BASE", m_server.apiBase().toUtf8());
        qputenv("DOLMESK_API_TIMEOUT_MS", "3000");
        // Answers at once what the tests do not steer, so that those requests do not linger. An
        // empty QByteArray means no automatic answer: the request is held until a test deals with
        // it.
        m_server.setAutoAnswer([](const QByteArray& path) {
            if (path.contains("statisticsStuTimetableCntByDate")) {
                return QByteArray(R"({"code":200,"msg":"","data":[]})");
            }
            // With the ended lessons answered as an empty page, only the lessons in section 0 are
            // left for a test to answer on tab 1.
            if (path.contains("queryEndedTimetableList")) {
                return envelope(QJsonObject{{"rows", QJsonArray()}, {"total", 0}});
            }
            return QByteArray();
        });
    }

    // Leaves every test with today loaded and exactly one lesson shown. failedRefreshKeepsTheDay()
    // counts on that lesson.
    void init() {
        m_server.pending().clear();
        m_page = std::make_unique<JK_MyScheduleViewController>(nullptr);
        // Called for its effect: building the view sends the first day request.
        m_page->view();
        // On a busy machine the first request can come late: answer whatever day requests arrive.
        const auto loaded = [&] {
            answerAllDays();
            return m_page->calendarDataSource().size() == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 15000);
    }

    // Without this the old page would live until init() assigns the new one, and make_unique
    // builds the new page before the old one is freed. For a moment two pages would exist and
    // could both send requests.
    void cleanup() { m_page.reset(); }

    // The load of the view asks for today's local midnight with the zone.
    void loadsToday() {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QJsonObject sent;
        // init() has already answered this request, so it is looked up in pending(), which still
        // has it, and not through held(). If there is none, sent stays empty and the first
        // comparison fails.
        for (const DeferredServer::Pending& request : m_server.pending()) {
            if (request.path.startsWith(kDayPath)) {
                sent = request.body;
                break;
            }
        }
        QCOMPARE(sent.value("startTime").toString(),
                 QString::number(ScheduleRequests::localMidnightMs(today)));
        QCOMPARE(sent.value("courseType").toString(), QStringLiteral("1"));
        QCOMPARE(sent.value("timeType").toString(), QStringLiteral("3"));
        QCOMPARE(sent.value("timeZone").toString(),
                 ScheduleRequests::zoneAbbreviation(ScheduleRequests::localMidnightMs(today)));
        QCOMPARE(m_page->selectDateString(), today);
    }

    // Replies for days no longer chosen never replace the list, success or failure, in any order.
    void lateRepliesForAnotherDay_data() {
        QTest::addColumn<bool>("lateFails");
        QTest::newRow("late success") << false;
        QTest::newRow("late failure") << true;
    }
    void lateRepliesForAnotherDay() {
        QFETCH(bool, lateFails);
        // Neither reply is awaited, so both requests are open together. init() left no day request
        // unanswered, so the two held ones are exactly these.
        touch(QStringLiteral("2024-06-03"));
        touch(QStringLiteral("2024-06-04"));
        const QList<int> requests = held(2);
        QCOMPARE(requests.size(), 2);
        const QString day4 = QString::number(ScheduleRequests::localMidnightMs(QStringLiteral("2024-06-04")));
        // The requests may reach the server in either order: pick them by their day.
        const bool fourthFirst =
            m_server.pending().at(requests.at(0)).body.value("startTime").toString() == day4;
        const int forDay4 = fourthFirst ? requests.at(0) : requests.at(1);
        const int forDay3 = fourthFirst ? requests.at(1) : requests.at(0);
        // The chosen day is answered first and its list awaited, so that the other reply surely
        // arrives late.
        m_server.answer(forDay4, dayReply({QStringLiteral("四日课")}));
        QTRY_COMPARE(shownNames(m_page.get()), QStringList{QStringLiteral("四日课")});
        if (lateFails) {
            m_server.answer(forDay3, R"({"code":500,"msg":"服务繁忙","data":null})");
        } else {
            m_server.answer(forDay3, dayReply({QStringLiteral("三日课"), QStringLiteral("三日课2")}));
        }
        // Nothing is supposed to happen, so there is no change to wait for; half a second gives
        // the late reply time to do harm if it could.
        QTest::qWait(500);
        QCOMPARE(shownNames(m_page.get()), QStringList{QStringLiteral("四日课")});
        // The test does not show the view itself, so isVisible() would not help; isVisibleTo()
        // tells whether the widget would appear if the view did.
        QVERIFY(!m_page->emptyView1()->isVisibleTo(m_page->view()));
        QCOMPARE(m_page->selectDate(), day4);
    }

    // On tabs 1 and 2, the lessons of a class chosen earlier never replace those of the class
    // chosen since, whichever answer comes first.
    void lateLessonsForAnotherClass_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QByteArray>("classPath");
        QTest::addColumn<QByteArray>("lessonPath");
        QTest::newRow("在读课程") << 1 << QByteArray("/api/classInfo/queryStuClassList")
                                  << QByteArray("/api/classTimetable/queryNoEndTimetableList");
        QTest::newRow("历史课程") << 2 << QByteArray("/api/classInfo/queryStuHistoryClassList")
                                  << QByteArray("/api/classTimetable/queryHistoryTimetableSimpleList");
    }
    void lateLessonsForAnotherClass() {
        QFETCH(int, tab);
        QFETCH(QByteArray, classPath);
        QFETCH(QByteArray, lessonPath);
        ScheduleClassLists* lists = m_page->classLists();
        m_page->selectType(tab);
        const QList<int> classList = held(1, classPath);
        QCOMPARE(classList.size(), 1);
        m_server.answer(classList.first(),
                        envelope(QJsonArray{QJsonObject{{"id", "8801"}, {"name", "周六班"}},
                                            QJsonObject{{"id", "8802"}, {"name", "晚间班"}}}));
        // Choosing the tab selects the first class without a click. Its lesson request is left
        // open on purpose, to be overtaken by the second class's.
        QTRY_COMPARE(held(1, lessonPath).size(), 1); // the first class's lessons, asked for at once
        const auto& classes = tab == 1 ? lists->myClassDataSource() : lists->historyClassDataSource();
        QCOMPARE(classes.size(), 2);
        lists->classClicked(classes.at(1));
        // Two are expected because the first class's request is still open. They may arrive in
        // either order, so classInfoId decides which is which.
        const QList<int> requests = held(2, lessonPath);
        QCOMPARE(requests.size(), 2);
        const bool secondFirst =
            m_server.pending().at(requests.at(0)).body.value("classInfoId").toString() == "8802";
        const int forSecond = secondFirst ? requests.at(0) : requests.at(1);
        const int forFirst = secondFirst ? requests.at(1) : requests.at(0);
        m_server.answer(forSecond, lessonRows(QStringLiteral("晚间班的课")));
        QTRY_COMPARE(names(lists->rightSection(0)), QStringList{QStringLiteral("晚间班的课")});
        m_server.answer(forFirst, lessonRows(QStringLiteral("周六班的课")));
        QTRY_COMPARE(GetManager::pendingRequestCount(), 0); // every answer has been handled
        QCOMPARE(names(lists->rightSection(0)), QStringList{QStringLiteral("晚间班的课")});
        // The late answer must not move the selection back to the first class either.
        QVERIFY(classes.at(1)->isSelect());
    }

    // The 600-s refresh reloads the chosen day, not the service's default day.
    void refreshKeepsTheChosenDay() {
        // This request is answered before the refresh, so that the one held afterwards can only
        // come from the refresh.
        touch(QStringLiteral("2024-06-05"));
        held(1);
        answerAllDays();
        const QString day5 = QString::number(ScheduleRequests::localMidnightMs(QStringLiteral("2024-06-05")));
        QTRY_COMPARE(shownNames(m_page.get()), QStringList{day5});
        // Posts the notification by hand instead of waiting ten minutes for it.
        NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("refreshMyschedule"));
        const QList<int> requests = held(1);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(m_server.pending().at(requests.first()).body.value("startTime").toString(), day5);
        // A name unlike the one shown before proves that the refresh's reply has replaced the
        // list.
        m_server.answer(requests.first(), dayReply({QStringLiteral("刷新后")}));
        QTRY_COMPARE(shownNames(m_page.get()), QStringList{QStringLiteral("刷新后")});
        QCOMPARE(m_page->selectDate(), day5);
        QCOMPARE(m_page->selectDateString(), QStringLiteral("2024-06-05"));
    }

    // A failed load of a new day says so (not "no lessons"), and its retry loads the day again.
    void failureIsShownAsFailure_data() {
        QTest::addColumn<bool>("transport");
        QTest::newRow("connection dropped") << true;
        QTest::newRow("service failure") << false;
    }
    void failureIsShownAsFailure() {
        QFETCH(bool, transport);
        touch(QStringLiteral("2024-06-06"));
        // Both kinds of failure start from the same open request: the connection is cut without a
        // reply, or a complete reply arrives whose code is 500 instead of 200.
        const int request = held(1).first();
        if (transport) {
            m_server.drop(request);
        } else {
            m_server.answer(request, R"({"code":500,"msg":"服务繁忙","data":null})");
        }
        ScheduleEmptyView* empty = m_page->emptyView1();
        QTRY_VERIFY(empty->isFailure());
        QVERIFY(empty->isVisibleTo(m_page->view()));
        QVERIFY(m_page->calendarDataSource().isEmpty());
        QVERIFY(empty->textButton()->text().startsWith(QStringLiteral("课程加载失败")));
        QVERIFY(empty->textButton()->text() != QStringLiteral("暂无课程"));
        QTest::mouseClick(empty->retryButton(), Qt::LeftButton);
        QVERIFY(!held(1).isEmpty());
        // Every day request that reaches the server now gets the empty day (a dropped connection
        // may bring the old request back besides the retry).
        const auto answerDays = [&] {
            for (int i : m_server.pendingFor(kDayPath)) {
                // A successful reply without lessons, so the same view has to turn from the
                // failure text to the plain "暂无课程".
                m_server.answer(i, dayReply({}));
            }
            return !empty->isFailure();
        };
        QTRY_VERIFY_WITH_TIMEOUT(answerDays(), 8000);
        QCOMPARE(empty->textButton()->text(), QStringLiteral("暂无课程"));
    }

    // A failed refresh of the day shown keeps its lessons.
    void failedRefreshKeepsTheDay() {
        NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("refreshMyschedule"));
        // The day has not changed, so its lessons are still right and stay. In
        // failureIsShownAsFailure() a new day was chosen, and there the old list has to go.
        m_server.drop(held(1).first());
        QTest::qWait(500);
        QCOMPARE(m_page->calendarDataSource().size(), 1);
        QVERIFY(!m_page->emptyView1()->isVisibleTo(m_page->view()));
    }

    void courseTypeSwitch() {
        // The page counts course types from 0 and the service from 1: index 1 is sent as "2", just
        // as the load of the view sent "1".
        m_page->btnSelect(1);
        const QList<int> requests = held(1);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(m_server.pending().at(requests.first()).body.value("courseType").toString(),
                 QStringLiteral("2"));
        m_server.answer(requests.first(), dayReply({QStringLiteral("试读课 · 认识汉字")}));
        QTRY_COMPARE(shownNames(m_page.get()), QStringList{QStringLiteral("试读课 · 认识汉字")});
        QCOMPARE(m_page->courseType(), 1);
    }

    void bigDayNumberAndWeekday() {
        // The labels are compared without a wait or a reply, so they have to change within the
        // call itself. The day has no leading zero, and 2024-06-09 covers Sunday, the last day of
        // the ISO week.
        touch(QStringLiteral("2024-06-05"));
        QCOMPARE(m_page->nowTimeDayBtn->text(), QStringLiteral("5"));
        QCOMPARE(m_page->nowTimeWeekDayBtn->text(), QStringLiteral("周三"));
        touch(QStringLiteral("2024-06-09"));
        QCOMPARE(m_page->nowTimeWeekDayBtn->text(), QStringLiteral("周日"));
    }

    // Folding moves the top of the list up by 130, from 321 to 191, and shrinks the day number
    // from 60 to 20 pixels. The button's title names what the next click does, so it says "展开日历"
    // while the calendar is folded.
    void foldingTwiceRestores() {
        QCOMPARE(m_page->isPackUp(), false);
        QCOMPARE(m_page->collectionViewTopConstant(), 321);
        m_page->packUpClick();
        QCOMPARE(m_page->collectionViewTopConstant(), 191);
        QCOMPARE(m_page->packUpTitleBtn->text(), QStringLiteral("展开日历"));
        QCOMPARE(m_page->packUpImageV->imageName(), QStringLiteral("展开"));
        QVERIFY(!m_page->backToTodayBtn->isVisibleTo(m_page->view()));
        QCOMPARE(m_page->nowTimeDayBtn->font().pixelSize(), 20);
        m_page->packUpClick();
        QCOMPARE(m_page->collectionViewTopConstant(), 321);
        QCOMPARE(m_page->packUpTitleBtn->text(), QStringLiteral("收起日历"));
        QCOMPARE(m_page->packUpImageV->imageName(), QStringLiteral("收起"));
        QCOMPARE(m_page->nowTimeDayBtn->font().pixelSize(), 60);
    }

    // The tabs keep the day and the course type; back on tab 0 the chosen day loads again.
    void tabsKeepTheDay() {
        touch(QStringLiteral("2024-06-05"));
        // Answers the touch's request first; otherwise the check after the return to tab 0 could
        // pick up that one instead of the reload. Tab 1 asks for its classes on another path,
        // which held() does not count here.
        held(1);
        answerAllDays();
        m_page->selectType(1);
        QVERIFY(!m_page->calendarBackView->isVisibleTo(m_page->view()));
        m_page->selectType(0);
        const QList<int> requests = held(1);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(m_server.pending().at(requests.first()).body.value("startTime").toString(),
                 QString::number(ScheduleRequests::localMidnightMs(QStringLiteral("2024-06-05"))));
    }
};

QTEST_MAIN(TestSchedulePage)
#include "tst_schedulepage.moc"
