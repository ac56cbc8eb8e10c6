// The lesson-list request bodies and the day arithmetic behind them, in a zone with a
// daylight-saving change (the test runs with TZ=America/New_York).
#include "schedule/ScheduleRequests.h"

#include <QtTest>

// Each test pairs with a `_data` function: QtTest runs the test once per row, and QFETCH reads the
// row's columns by name, so names and types must match on both sides. The functions under test are
// static and no state passes between rows. Expected instants are written as fixed milliseconds
// since the epoch, not computed with Qt here, so an error in the zone arithmetic cannot cancel
// itself out.
class TestScheduleRequests : public QObject {
    Q_OBJECT

private slots:
    // The fixed midnights below hold only in New York. If this check fails, QtTest runs none of
    // the tests, which gives one clear failure in place of many wrong instants.
    void initTestCase() { QCOMPARE(qgetenv("TZ"), QByteArray("America/New_York")); }

    // Local midnights around the spring change (10 March 2024, a 23-hour day) and the autumn one
    // (3 November 2024, a 25-hour day), and the zone abbreviation at each.
    void days_data() {
        QTest::addColumn<QString>("day");
        QTest::addColumn<qint64>("midnight");
        QTest::addColumn<QString>("zone");
        QTest::newRow("before spring") << "2024-03-09" << qint64(1709960400000) << "EST";
        // Midnight comes before the clock change at 2 a.m., so the day of the change itself still
        // starts in EST; only the next midnight is EDT. The autumn rows mirror this.
        QTest::newRow("spring day") << "2024-03-10" << qint64(1710046800000) << "EST";
        QTest::newRow("after spring") << "2024-03-11" << qint64(1710129600000) << "EDT";
        QTest::newRow("autumn day") << "2024-11-03" << qint64(1730606400000) << "EDT";
        QTest::newRow("after autumn") << "2024-11-04" << qint64(1730696400000) << "EST";
        // Month 13 and day 40 make no date, and the answer for that is 0. `days()` takes 0 as the
        // sign to skip the QDate overload and the abbreviation.
        QTest::newRow("no day") << "2024-13-40" << qint64(0) << "";
    }
    void days() {
        QFETCH(QString, day);
        QFETCH(qint64, midnight);
        QFETCH(QString, zone);
        QCOMPARE(ScheduleRequests::localMidnightMs(day), midnight);
        if (midnight) {
            QCOMPARE(ScheduleRequests::localMidnightMs(QDate::fromString(day, Qt::ISODate)), midnight);
            QCOMPARE(ScheduleRequests::zoneAbbreviation(midnight), zone);
        }
    }

    // Subtracts neighbouring midnights: 1710129600000 - 1710046800000 = 82800000 ms, or 23 hours,
    // and in autumn 90000000 ms, or 25 hours. Adding a fixed 24 hours to get the next day would
    // miss both.
    void dayLengthsFollowTheZone() {
        const qint64 spring = ScheduleRequests::localMidnightMs(QStringLiteral("2024-03-11")) -
                              ScheduleRequests::localMidnightMs(QStringLiteral("2024-03-10"));
        const qint64 autumn = ScheduleRequests::localMidnightMs(QStringLiteral("2024-11-04")) -
                              ScheduleRequests::localMidnightMs(QStringLiteral("2024-11-03"));
        QCOMPARE(spring, qint64(23) * 3600 * 1000);
        QCOMPARE(autumn, qint64(25) * 3600 * 1000);
    }

    void dayList_data() {
        QTest::addColumn<int>("selectType");
        QTest::addColumn<QString>("selectDate");
        QTest::addColumn<QJsonObject>("expected");
        // With the date "0" the body carries the course type alone; no start, time type or zone
        // may be sent. Select type 0 becomes course type "1" and 1 becomes "2".
        QTest::newRow("service's day, small classes") << 0 << "0" << QJsonObject{{"courseType", "1"}};
        QTest::newRow("service's day, assessments") << 1 << "0" << QJsonObject{{"courseType", "2"}};
        // A real date is passed on unchanged as text, and the zone is the abbreviation at that
        // instant, not today's: EST for this March day, EDT two days later.
        QTest::newRow("a winter day") << 0 << "1709960400000"
                                      << QJsonObject{{"courseType", "1"},
                                                     {"startTime", "1709960400000"},
                                                     {"timeType", "3"},
                                                     {"timeZone", "EST"}};
        QTest::newRow("a summer day, assessments") << 1 << "1710129600000"
                                                   << QJsonObject{{"courseType", "2"},
                                                                  {"startTime", "1710129600000"},
                                                                  {"timeType", "3"},
                                                                  {"timeZone", "EDT"}};
    }
    void dayList() {
        QFETCH(int, selectType);
        QFETCH(QString, selectDate);
        QFETCH(QJsonObject, expected);
        // Compares whole objects, so an extra key fails as surely as a missing one, while the
        // order of the keys does not matter.
        QCOMPARE(ScheduleRequests::dayList(selectType, selectDate), expected);
    }

    void classLessons_data() {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QJsonObject>("expected");
        // An empty day and "0" must give this same body: time type "1", with neither start nor
        // zone. A real day switches the time type to "3" and adds both.
        const QJsonObject current{{"courseType", "1"}, {"classInfoId", "8801"}, {"timeType", "1"}};
        QTest::newRow("no day") << "" << current;
        QTest::newRow("day 0") << "0" << current;
        QTest::newRow("a day") << "1730696400000"
                               << QJsonObject{{"courseType", "1"},
                                              {"startTime", "1730696400000"},
                                              {"timeType", "3"},
                                              {"timeZone", "EST"},
                                              {"classInfoId", "8801"}};
    }
    void classLessons() {
        QFETCH(QString, day);
        QFETCH(QJsonObject, expected);
        QCOMPARE(ScheduleRequests::classLessons(QStringLiteral("8801"), day), expected);
    }
};

// No widgets are used, so the test runs without a GUI application. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestScheduleRequests)
#include "tst_schedulerequests.moc"
