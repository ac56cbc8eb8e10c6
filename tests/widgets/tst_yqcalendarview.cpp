// The month calendar: month grids in every zone, lesson counts per day, choosing days, stepping,
// back to today, folding, the alert mode and how it draws.
#include "CalendarProbe.h"
#include "widgets/YQCalendarView.h"
#include "widgets/YQCalendarViewDelegate.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace CalendarProbe;

namespace {

// Plays the schedule page: it owns the navigation callback and hears of chosen days.
struct Owner : QObject, CalendarNavigationOwner, YQCalendarViewDelegate {
    // Installed by the calendar's constructor. Tests call it with a step code in place of clicking
    // the page's arrows.
    ClickCallBack clickCallBack;
    // Dates in the order they were reported. What counts as a report differs by mode: a month step
    // adds an entry in the normal mode and none in the alert mode.
    QStringList touched;
    void setClickCallBack(ClickCallBack callBack) override { clickCallBack = std::move(callBack); }
    void YQCalendarViewTouchedOneDay(const QString& date) override { touched << date; }
};

// The calendar is a child of host, which is declared first and so destroyed last; the owner and
// the buttons are gone before the calendar is. A test may delete the calendar earlier, since a
// deleted child leaves its parent's list.
struct Page {
    QWidget host;
    QPushButton monthBtn;
    QPushButton dayBtn;
    QPushButton weekDayBtn;
    Owner owner;
    YQCalendarView* calendar = nullptr;

    // The alert form is 600 × 370 with a month button only. The normal form is 400 × 250 and also
    // gets the day and weekday buttons.
    explicit Page(bool alert = false) {
        if (alert) {
            calendar = new YQCalendarView(QRectF(0, 0, 600, 370), 320, 10, 30, 30, 30, 30, &owner, &monthBtn,
                                          nullptr, nullptr, true, &host);
        } else {
            calendar = new YQCalendarView(QRectF(0, 0, 400, 250), 250, 10, 30, 30, 10, 10, &owner, &monthBtn,
                                          &dayBtn, &weekDayBtn, &host);
        }
        calendar->setDelegate(&owner);
        // Taken from the calendar, so the host fits either mode.
        host.resize(calendar->size());
        host.show();
    }
};

QString today() {
    return QDate::currentDate().toString("yyyy-MM-dd");
}

// The month has no leading zero: March 2024 gives 2024年3月.
QString title(int year, int month) {
    return QStringLiteral("%1年%2月").arg(year).arg(month);
}

// Builds the count items of a table row: "yyyy-MM-dd HH:mm:ss|ms or s|number or text|count".
QJsonArray countItems(const QStringList& entries) {
    QJsonArray items;
    for (const QString& entry : entries) {
        const QStringList fields = entry.split('|');
        // Read in the zone of the moment, so useZone() has to come before this call. In Berlin
        // "2024-03-31 00:00:00" becomes 1711839600 seconds, which "ms" turns into 1711839600000.
        const QDateTime local = QDateTime::fromString(fields.at(0), "yyyy-MM-dd HH:mm:ss");
        qint64 time = local.toSecsSinceEpoch();
        if (fields.at(1) == "ms") {
            time *= 1000;
        }
        QJsonObject item;
        // Stored either as a JSON string or as a JSON number. A double holds millisecond times of
        // this size exactly, so nothing is lost.
        item["date"] = fields.at(2) == "text" ? QJsonValue(QString::number(time)) : QJsonValue(double(time));
        bool number = false;
        const int count = fields.at(3).toInt(&number);
        // Text that is no integer goes through unchanged. An entry ending in "|" has an empty last
        // field and so makes an item with an empty count.
        item["count"] = number ? QJsonValue(count) : QJsonValue(fields.at(3));
        items.append(item);
    }
    return items;
}

} // namespace

// Tests build their own page. What they do share is the zone and the default locale of the
// process, which init() and cleanup() put back.
class TestYQCalendarView : public QObject {
    Q_OBJECT

private slots:
    void init() { useZone("Europe/Berlin"); }
    // Runs after a failed test too, so the German locale set in one test cannot leak into the
    // next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void startsOnTodayWithNothingChosen() {
        Page page;
        YQCalendarView& calendar = *page.calendar;
        const QDate now = QDate::currentDate();
        QCOMPARE(page.monthBtn.text(), title(now.year(), now.month()));
        // Qt numbers Sunday as 7; the remainder turns that into 0, the first entry of the
        // Sunday-first list.
        QCOMPARE(
            calendar.showWeekDay(),
            QStringList({"周日", "周一", "周二", "周三", "周四", "周五", "周六"}).at(now.dayOfWeek() % 7));
        QVERIFY(calendar.selectString().isEmpty());
        QCOMPARE(calendar.cells().size(), now.daysInMonth());
        QCOMPARE(calendar.buttonArray().size(), now.daysInMonth());
        QVERIFY(page.owner.touched.isEmpty());
        QVERIFY(page.owner.clickCallBack);
        // The day and weekday buttons are the page's to fill.
        QVERIFY(page.dayBtn.text().isEmpty());
        QVERIFY(page.weekDayBtn.text().isEmpty());

        YQCalendarEachDay* todayCell = cellFor(calendar, today());
        QVERIFY(todayCell);
        QCOMPARE(todayCell->lab()->text(), QString("今"));
        QCOMPARE(todayCell->lab()->accessibleName(), QString("今"));
        // An unchosen today is a green number on light grey. Once chosen it becomes white on
        // green, like any chosen day.
        QCOMPARE(todayCell->labTintColor(), hex("#4DC975"));
        QCOMPARE(todayCell->labBackgroundColor(), hex("#F6F6F6"));

        // The weekday strip sits 20 below the top edge, the grid fills the 200 below it.
        QCOMPARE(calendar.weekView()->geometry(), QRect(0, 20, 400, 30));
        const auto headers = calendar.weekView()->findChildren<QLabel*>();
        QCOMPARE(headers.size(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(headers.at(i)->text(),
                     QStringList({"周日", "周一", "周二", "周三", "周四", "周五", "周六"}).at(i));
            // Labels start every 400 / 7 (about 57.1) but are 360 / 7 (about 51.4) wide, so a gap
            // is left between neighbours.
            QCOMPARE(FlippedFrame::frame(headers.at(i)), QRectF(400.0 / 7 * i, 0, 360.0 / 7, 30));
        }
        // QRect::bottom() is the last row inside the rectangle, so 249 means the grid ends exactly
        // at the height of 250.
        QCOMPARE(calendar.dayView()->geometry().bottom(), 249);
        QCOMPARE(calendar.sizeHint(), QSize(400, 250));
    }

    // firstColumn counts from Sunday = 0, and filledRows is (firstColumn + days) / 7 rounded up.
    // rowCount and sixthRows are listed separately because neither follows from the filled rows:
    // February 2026 fills four rows but counts five.
    void monthGrid_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<int>("filledRows");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<bool>("sixthRows");
        QTest::newRow("Feb 2026 from a Sunday")
            << QByteArray("Europe/Berlin") << 2026 << 2 << 0 << 4 << 5 << false;
        QTest::newRow("30 days from a Friday")
            << QByteArray("Europe/Berlin") << 2023 << 9 << 5 << 5 << 6 << true;
        QTest::newRow("31 days from a Friday")
            << QByteArray("Europe/Berlin") << 2025 << 8 << 5 << 6 << 6 << true;
        QTest::newRow("from a Saturday") << QByteArray("Europe/Berlin") << 2022 << 10 << 6 << 6 << 6 << true;
        QTest::newRow("leap February") << QByteArray("Europe/Berlin") << 2024 << 2 << 4 << 5 << 5 << false;
        QTest::newRow("February from a Monday")
            << QByteArray("Europe/Berlin") << 2021 << 2 << 1 << 5 << 5 << false;
        QTest::newRow("December 1999") << QByteArray("Europe/Berlin") << 1999 << 12 << 3 << 5 << 5 << false;
        QTest::newRow("Berlin spring change")
            << QByteArray("Europe/Berlin") << 2024 << 3 << 5 << 6 << 6 << true;
        QTest::newRow("Berlin autumn change")
            << QByteArray("Europe/Berlin") << 2024 << 10 << 2 << 5 << 5 << false;
        QTest::newRow("New York spring change")
            << QByteArray("America/New_York") << 2024 << 3 << 5 << 6 << 6 << true;
        QTest::newRow("New York autumn change")
            << QByteArray("America/New_York") << 2024 << 11 << 5 << 5 << 6 << true;
        // In this zone 8 September 2024 has no midnight, so code that builds days from local
        // midnights could lose or repeat one.
        QTest::newRow("Santiago change at midnight")
            << QByteArray("America/Santiago") << 2024 << 9 << 0 << 5 << 5 << false;
        QTest::newRow("Santiago back at midnight")
            << QByteArray("America/Santiago") << 2024 << 4 << 1 << 5 << 5 << false;
        // The clocks move by half an hour here, so rounding to whole hours would not hide a
        // mistake.
        QTest::newRow("Lord Howe half hour")
            << QByteArray("Australia/Lord_Howe") << 2024 << 10 << 2 << 5 << 5 << false;
        // The zone left out 30 December 2011, but the grid still shows all 31 dates. It fills
        // exactly 35 slots and counts six rows, while the row height stays a fifth.
        QTest::newRow("Apia skipped a day")
            << QByteArray("Pacific/Apia") << 2011 << 12 << 4 << 5 << 6 << false;
    }

    void monthGrid() {
        QFETCH(QByteArray, zone);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, firstColumn);
        QFETCH(int, filledRows);
        QFETCH(int, rowCount);
        QFETCH(bool, sixthRows);
        // Set before the page is built, because the calendar already looks at the local date in
        // its constructor.
        useZone(zone);
        Page page;
        YQCalendarView& calendar = *page.calendar;
        showMonth(calendar, year, month);

        const QDate first(year, month, 1);
        QStringList expected;
        // Plain QDate steps know no time zone, so the expected list cannot be bent by the clock
        // change under test.
        for (QDate d = first; d.month() == month; d = d.addDays(1)) {
            expected << d.toString("yyyy-MM-dd");
        }
        QCOMPARE(dates(calendar), expected); // every day once, in order
        QCOMPARE(calendar.rowCount(), qint64(rowCount));

        // About 21.62, giving columns about 56.2 apart and cells about 34.6 wide.
        const qreal g = 400 / 18.5;
        // 33.33 for six rows and 40 for five.
        const qreal r = sixthRows ? 200.0 / 6 : 200.0 / 5;
        QSet<qreal> rowsUsed;
        const auto cells = calendar.cells();
        for (int i = 0; i < cells.size(); ++i) {
            // Blank cells before the first day count as slots. For 31 March 2024, i is 30 and the
            // slot is 5 + 30 = 35, giving column 0 and row 5.
            const int column = (firstColumn + i) % 7;
            const int row = (firstColumn + i) / 7;
            const QRectF frame = FlippedFrame::frame(cells.at(i));
            // y is measured from the bottom and falls with each row. In a month of six rows the
            // last one sits at 165 - 166.67 = -1.67, which is why the number being whole is
            // checked separately from the frame.
            QCOMPARE(frame, QRectF(g + column * 2.6 * g, 165 - row * r, 1.6 * g, r));
            // All cells of a row have the same y, so the set ends up with one value per row in
            // use.
            rowsUsed.insert(frame.y());
            QCOMPARE(cells.at(i)->lab()->text(), QString::number(i + 1));
            // Below the weekday strip, whole, inside the calendar.
            QVERIFY(labIsWhole(calendar, cells.at(i)));
            QVERIFY(labRect(calendar, cells.at(i)).top() >= calendar.weekView()->geometry().bottom());
        }
        QCOMPARE(rowsUsed.size(), filledRows);
    }

    // Each item is "time|unit|type|count" and each expectation "date=caption". Days that are not
    // listed must have an empty caption. januaryOffset is the zone's UTC offset in seconds in mid
    // January.
    void countsLandOnTheirOwnDay_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("januaryOffset");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("expected");
        // Two items name 31 March, first with 2 and later with 5. The later one replaces the
        // earlier, so the caption is 5节 and not 7节. The items in February and April must leave no
        // trace in March.
        QTest::newRow("Berlin spring change")
            << QByteArray("Europe/Berlin") << 3600 << 2024 << 3
            << QStringList{"2024-03-31 00:00:00|ms|number|2", "2024-03-05 00:00:00|s|number|4",
                           "2024-04-07 00:00:00|ms|number|9", "2024-02-29 23:30:00|ms|text|7",
                           "2024-03-31 00:00:00|ms|text|5",   "2024-03-10 12:00:00|ms|text|1"}
            << QStringList{"2024-03-31=5节", "2024-03-05=4节", "2024-03-10=1节"};
        // 3 November lasts 25 hours here. Late on 30 November it is already December in UTC, yet
        // the item belongs to the local day; one second before November stays out.
        QTest::newRow("New York autumn change")
            << QByteArray("America/New_York") << -18000 << 2024 << 11
            << QStringList{"2024-11-03 00:00:00|ms|text|3", "2024-11-04 00:00:00|ms|number|2",
                           "2024-10-31 23:59:59|ms|number|8", "2024-12-10 00:00:00|s|text|6",
                           "2024-11-30 23:00:00|s|number|1"}
            << QStringList{"2024-11-03=3节", "2024-11-04=2节", "2024-11-30=1节"};
        // 10 March lasts 23 hours. 10 April has the same day number but another month, so its 3
        // must not appear.
        QTest::newRow("New York spring change")
            << QByteArray("America/New_York") << -18000 << 2024 << 3
            << QStringList{"2024-03-10 00:00:00|ms|number|1", "2024-03-11 00:00:00|ms|number|2",
                           "2024-04-10 00:00:00|ms|number|3"}
            << QStringList{"2024-03-10=1节", "2024-03-11=2节"};
        // 8 September begins at 01:00, so its item cannot carry a midnight time and still has to
        // find its day.
        QTest::newRow("Santiago day without a midnight")
            << QByteArray("America/Santiago") << -10800 << 2024 << 9
            << QStringList{"2024-09-08 01:00:00|ms|number|2", "2024-09-07 00:00:00|ms|number|1",
                           "2024-08-31 23:00:00|ms|number|5"}
            << QStringList{"2024-09-08=2节", "2024-09-07=1节"};
        // Three items fall on a 5th, in December 2023, December 2024 and January 2025. Only the
        // one matching both year and month on show counts.
        QTest::newRow("December into January")
            << QByteArray("Europe/Berlin") << 3600 << 2024 << 12
            << QStringList{"2025-01-05 00:00:00|ms|number|2", "2024-12-05 08:00:00|ms|number|3",
                           "2023-12-05 08:00:00|ms|number|4", "2024-12-31 23:59:59|ms|number|1"}
            << QStringList{"2024-12-05=3节", "2024-12-31=1节"};
        QTest::newRow("bad items are left out")
            << QByteArray("Europe/Berlin") << 3600 << 2024 << 6
            << QStringList{"2024-06-02 00:00:00|ms|number|", "2024-06-03 00:00:00|ms|number|2"}
            << QStringList{"2024-06-03=2节"};
    }

    void countsLandOnTheirOwnDay() {
        QFETCH(QByteArray, zone);
        QFETCH(int, januaryOffset);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QStringList, items);
        QFETCH(QStringList, expected);
        useZone(zone);
        // Stops at once if the zone did not take effect; without this the checks below would run
        // against the wrong clock.
        QCOMPARE(offsetAt(2024, 1, 15, 12), januaryOffset);
        Page page;
        YQCalendarView& calendar = *page.calendar;
        showMonth(calendar, year, month);
        QJsonArray array = countItems(items);
        array.append(QJsonObject{{"date", "not a time"}, {"count", 3}});
        // Times beyond every integer land on no day.
        const QJsonArray beyond{QJsonObject{{"date", 1e300}, {"count", 3}},
                                QJsonObject{{"date", -1e300}, {"count", 3}},
                                QJsonObject{{"date", 1e19}, {"count", 3}}};
        // Even 1e19 is above the signed 64-bit limit of about 9.22e18, and converting such a
        // double to an integer is undefined in C++. Items are appended singly because appending
        // the array itself would nest it as one element.
        for (const QJsonValue& item : beyond) {
            array.append(item);
        }
        calendar.setClassCountArray(array);
        flushRemovedCells();

        QMap<QString, QString> wanted;
        for (const QString& entry : expected) {
            wanted.insert(entry.section('=', 0, 0), entry.section('=', 1));
        }
        const auto cells = calendar.cells();
        // Handing over counts rebuilds the grid; a full month, no more and no less, has to remain.
        QCOMPARE(cells.size(), QDate(year, month, 1).daysInMonth());
        for (const YQCalendarEachDay* cell : cells) {
            // For a date without an entry value() gives an empty string, so this also proves that
            // no count strayed to another day.
            QCOMPARE(cell->classCountLabel()->text(), wanted.value(cell->dateString()));
        }
        // The array is kept as it was given, unusable items included; they are left out only when
        // captions are made.
        QCOMPARE(calendar.classCountArray().size(), items.size() + 1 + beyond.size());
    }

    void countsStayAcrossRebuilds() {
        Page page;
        YQCalendarView& calendar = *page.calendar;
        showMonth(calendar, 2024, 5);
        calendar.setClassCountArray(countItems({"2024-05-20 00:00:00|ms|number|2"}));
        // Choosing another day rebuilds the cells, and the new ones must get the count again from
        // the kept array.
        clickDay(calendar, "2024-05-21");
        QCOMPARE(cellFor(calendar, "2024-05-20")->classCountLabel()->text(), QString("2节"));
        QCOMPARE(cellFor(calendar, "2024-05-20")->classCountLabel()->accessibleName(), QString("2节"));
        // An empty array removes the captions; it is not taken as "nothing new".
        calendar.setClassCountArray(QJsonArray());
        flushRemovedCells();
        QVERIFY(cellFor(calendar, "2024-05-20")->classCountLabel()->text().isEmpty());
    }

    void clickingADayTellsTheDelegate() {
        Page page;
        YQCalendarView& calendar = *page.calendar;
        showMonth(calendar, 2024, 3);
        clickDay(calendar, "2024-03-14");
        QCOMPARE(page.owner.touched, QStringList{"2024-03-14"});
        QCOMPARE(calendar.selectString(), QString("2024-03-14"));
        // March 2024 starts on a Friday: the 14th is in the third week of six.
        QCOMPARE(calendar.rowCount(), qint64(6));
        // The row is counted upwards from the last one. The 14th is in slot 5 + 13 = 18, row 2
        // from the top, which is 5 - 2 = 3 from the bottom; 1 March in the top row gives 5 further
        // down.
        QCOMPARE(calendar.selectRow(), qint64(3));
        const auto cells = calendar.cells();
        for (const YQCalendarEachDay* cell : cells) {
            QVERIFY(cell->lab()->text() != "今");
            if (cell->dateString() == "2024-03-14") {
                QCOMPARE(cell->labTintColor(), QColor(Qt::white));
                QCOMPARE(cell->labBackgroundColor(), hex("#4DC975"));
            } else {
                QCOMPARE(cell->labTintColor(), hex("#333333"));
            }
        }
        // The keyboard chooses the same way, and the focus stays on the chosen day.
        QApplication::setActiveWindow(&page.host);
        // Focus takes effect only in the active window, hence the activation just before.
        cellFor(calendar, "2024-03-01")->lab()->setFocus();
        QTest::keyClick(cellFor(calendar, "2024-03-01")->lab(), Qt::Key_Space);
        flushRemovedCells();
        QCOMPARE(page.owner.touched.last(), QString("2024-03-01"));
        QCOMPARE(calendar.selectRow(), qint64(5));
        // The chosen day's button was replaced by the rebuild, so the focus has to be handed to
        // the new one; comparing with a pointer taken earlier would miss that.
        QCOMPARE(QApplication::focusWidget(), cellFor(calendar, "2024-03-01")->lab());
    }

    void aButtonOfAnEarlierBuildChoosesNothing() {
        Page page;
        YQCalendarView& calendar = *page.calendar;
        showMonth(calendar, 2024, 3);
        // Index 4 is the button of 5 March.
        QPushButton* old = calendar.buttonArray().at(4);
        QPointer<QPushButton> guard(old);
        calendar.loadData();
        // The old button is out of the grid but still alive, since its deletion is deferred. The
        // call must therefore come before the flush, and it must not be taken for a day of the new
        // grid.
        calendar.selectOneDay(old);
        QVERIFY(page.owner.touched.isEmpty());
        flushRemovedCells();
        // The guard turns null when the button is destroyed, which shows that a rebuild does not
        // pile up old buttons.
        QVERIFY(guard.isNull());
    }

    void choosingTodayWithoutAButton() {
        Page page;
        YQCalendarView& calendar = *page.calendar;
        // Without an argument the day chosen is today, and unlike the way back through the
        // callback this one is reported.
        calendar.selectOneDay();
        QCOMPARE(page.owner.touched, QStringList{today()});
        QCOMPARE(cellFor(calendar, today())->labBackgroundColor(), hex("#4DC975"));

        // From another month the calendar comes back to today's month for it.
        page.owner.clickCallBack(1);
        // Each of these steps also chooses and reports the first of its month, so the later check
        // looks at the last entry only.
        page.owner.clickCallBack(1);
        flushRemovedCells();
        calendar.selectOneDay();
        flushRemovedCells();
        const QDate now = QDate::currentDate();
        QCOMPARE(page.owner.touched.last(), today());
        QCOMPARE(calendar.showMonth(), now.month());
        QCOMPARE(page.monthBtn.text(), title(now.year(), now.month()));
        QVERIFY(cellFor(calendar, today()));
    }

    // Code 0 goes back and code 1 goes forward. The rows cover year ends, Februaries of 28 and 29
    // days and months with odd local days, where adding a fixed number of seconds would miss the
    // target month.
    void monthSteps_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("newYear");
        QTest::addColumn<int>("newMonth");
        QTest::newRow("December to January") << QByteArray("Europe/Berlin") << 2024 << 12 << 1 << 2025 << 1;
        QTest::newRow("January to December") << QByteArray("Europe/Berlin") << 2025 << 1 << 0 << 2024 << 12;
        QTest::newRow("into a leap February") << QByteArray("Europe/Berlin") << 2024 << 1 << 1 << 2024 << 2;
        QTest::newRow("out of a leap February") << QByteArray("Europe/Berlin") << 2024 << 2 << 1 << 2024 << 3;
        QTest::newRow("back into February") << QByteArray("Europe/Berlin") << 2023 << 3 << 0 << 2023 << 2;
        QTest::newRow("across the DST change")
            << QByteArray("Europe/Berlin") << 2024 << 10 << 1 << 2024 << 11;
        QTest::newRow("Santiago into a month starting without midnight")
            << QByteArray("America/Santiago") << 2024 << 8 << 1 << 2024 << 9;
        QTest::newRow("Apia out of the month without 30 December")
            << QByteArray("Pacific/Apia") << 2011 << 12 << 1 << 2012 << 1;
        QTest::newRow("Lord Howe back into a leap February")
            << QByteArray("Australia/Lord_Howe") << 2024 << 3 << 0 << 2024 << 2;
    }

    void monthSteps() {
        QFETCH(QByteArray, zone);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, code);
        QFETCH(int, newYear);
        QFETCH(int, newMonth);
        useZone(zone);
        Page page;
        YQCalendarView& calendar = *page.calendar;
        showMonth(calendar, year, month);
        // Kept because a step does not delete the current grid but turns it into preDayView(), so
        // the pointer stays valid for the checks below.
        BaseView* before = calendar.dayView();
        // In the normal mode a step also chooses the first day of the new month and tells the
        // delegate.
        page.owner.clickCallBack(code);
        flushRemovedCells();

        const QString firstDay = QDate(newYear, newMonth, 1).toString("yyyy-MM-dd");
        QCOMPARE(calendar.showYear(), newYear);
        QCOMPARE(calendar.showMonth(), newMonth);
        QCOMPARE(page.monthBtn.text(), title(newYear, newMonth));
        // Exactly one entry: showMonth() reports nothing, and the step reports once.
        QCOMPARE(page.owner.touched, QStringList{firstDay});
        QCOMPARE(calendar.selectString(), firstDay);
        QCOMPARE(dates(calendar).size(), QDate(newYear, newMonth, 1).daysInMonth());
        QCOMPARE(dates(calendar).first(), firstDay);
        // The old grid slid out to the side and was emptied.
        QCOMPARE(calendar.preDayView(), before);
        // Going forward pushes the old grid out to the left by the full width of 400, going back
        // pushes it to the right.
        QCOMPARE(before->geometry().x(), code == 1 ? -400 : 400);
        // Removed cells stay children until their deferred deletion has run, so this holds only
        // after the flush above.
        QVERIFY(before->findChildren<YQCalendarEachDay*>().isEmpty());
        QCOMPARE(calendar.dayView()->geometry().x(), 0);
    }

    // Codes other than 0 and 1 lead back to today, negative ones included. The folded row checks
    // that this does not unfold the calendar.
    void backToToday_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("folded");
        QTest::newRow("code 2") << 2 << false;
        QTest::newRow("code 7") << 7 << false;
        QTest::newRow("negative code") << -1 << false;
        QTest::newRow("code 2 folded") << 2 << true;
    }

    void backToToday() {
        QFETCH(int, code);
        QFETCH(bool, folded);
        Page page;
        YQCalendarView& calendar = *page.calendar;
        showMonth(calendar, 2021, 7);
        // Leaves an old choice in another month, which the way back has to replace.
        clickDay(calendar, "2021-07-31");
        if (folded) {
            calendar.changeFrameWithIsPackUp(true, false);
        }
        page.owner.clickCallBack(code);
        flushRemovedCells();

        const QDate now = QDate::currentDate();
        QCOMPARE(calendar.selectString(), today());
        QCOMPARE(page.monthBtn.text(), title(now.year(), now.month()));
        QCOMPARE(calendar.isPackUp(), folded);
        YQCalendarEachDay* todayCell = cellFor(calendar, today());
        QCOMPARE(todayCell->labBackgroundColor(), hex("#4DC975"));
        // The word 今 is only for an unchosen today; once chosen, the cell shows its day number.
        QCOMPARE(todayCell->lab()->text(), QString::number(now.day()));
        // Rebuilding does not tell the delegate.
        QCOMPARE(page.owner.touched, QStringList{"2021-07-31"});
        if (folded) {
            QStringList week;
            const int column = now.dayOfWeek() % 7;
            // Walks from the Sunday before today to the Saturday after it and leaves out days of
            // other months. If today were Wednesday the 1st, column would be 3 and only the 1st to
            // the 4th would remain.
            for (QDate d = now.addDays(-column); d <= now.addDays(6 - column); d = d.addDays(1)) {
                if (d.month() == now.month()) {
                    week << d.toString("yyyy-MM-dd");
                }
            }
            QCOMPARE(visibleDates(calendar), week);
        } else {
            QCOMPARE(visibleDates(calendar).size(), now.daysInMonth());
        }
    }

    void foldingShowsTheChosenWeek_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("week");
        // March 2024: six rows, the first two days alone in the first.
        QTest::newRow("first row") << "2024-03-02" << QStringList{"2024-03-01", "2024-03-02"};
        for (int row = 1; row < 5; ++row) {
            QStringList week;
            // Row 1 covers 3 to 9 March and row 4 covers 24 to 30 March.
            for (int day = 3 + (row - 1) * 7; day < 10 + (row - 1) * 7; ++day) {
                week << QDate(2024, 3, day).toString("yyyy-MM-dd");
            }
            // A different weekday is chosen in each row, such as Monday the 4th in row 1 and
            // Thursday the 28th in row 4, so the result cannot depend on one column.
            QTest::addRow("row %d", row) << week.at(row % 7) << week;
        }
        QTest::newRow("last row") << "2024-03-31" << QStringList{"2024-03-31"};
    }

    void foldingShowsTheChosenWeek() {
        QFETCH(QString, chosen);
        QFETCH(QStringList, week);
        Page page;
        YQCalendarView& calendar = *page.calendar;
        showMonth(calendar, 2024, 3);
        clickDay(calendar, chosen);
        // Folding keeps the row of the chosen day on screen, so a day has to be chosen first.
        calendar.changeFrameWithIsPackUp(true, false);
        flushRemovedCells();
        QVERIFY(calendar.isPackUp());
        QCOMPARE(calendar.sizeHint(), QSize(400, 130));
        // Both the hint and the real size drop from 250 to 130, since a layout reads one and a
        // plain parent the other. The weekday strip moves from 20 to 30.
        QCOMPARE(calendar.size(), QSize(400, 130));
        QCOMPARE(calendar.weekView()->geometry(), QRect(0, 30, 400, 30));
        QCOMPARE(visibleDates(calendar), week);
        for (const QString& date : week) {
            // visibleDates() accepts a number that shows only in part; this makes sure the
            // remaining week is not clipped.
            QVERIFY(labIsWhole(calendar, cellFor(calendar, date)));
        }

        // Counts arriving while folded keep the same week on screen.
        calendar.setClassCountArray(countItems({"2024-03-12 00:00:00|ms|number|1"}));
        flushRemovedCells();
        QCOMPARE(visibleDates(calendar), week);

        calendar.changeFrameWithIsPackUp(false, false);
        flushRemovedCells();
        QCOMPARE(calendar.size(), QSize(400, 250));
        QCOMPARE(calendar.weekView()->geometry(), QRect(0, 20, 400, 30));
        QCOMPARE(visibleDates(calendar).size(), 31);
        // Folding, new counts and unfolding must all leave the choice alone.
        QCOMPARE(calendar.selectString(), chosen);
    }

    void foldedMonthStepShowsTheFirstWeek() {
        Page page;
        YQCalendarView& calendar = *page.calendar;
        showMonth(calendar, 2024, 3);
        clickDay(calendar, "2024-03-20");
        calendar.changeFrameWithIsPackUp(true, false);
        // The step moves the choice from 20 March to 1 April, and the fold follows the choice, so
        // the first row is shown instead of the row the 20th was in.
        page.owner.clickCallBack(1);
        flushRemovedCells();
        QVERIFY(calendar.isPackUp());
        QCOMPARE(page.owner.touched.last(), QString("2024-04-01"));
        // April 2024 starts on a Monday, so the Sunday slot of the first row is blank and six days
        // remain.
        QCOMPARE(visibleDates(calendar), QStringList({"2024-04-01", "2024-04-02", "2024-04-03", "2024-04-04",
                                                      "2024-04-05", "2024-04-06"}));
    }

    void alertModeSteppingKeepsTheChoice() {
        Page page(true);
        YQCalendarView& calendar = *page.calendar;
        QVERIFY(calendar.isAlert());
        QCOMPARE(calendar.weekView()->geometry(), QRect(0, 10, 600, 30));
        QCOMPARE(calendar.dayView()->geometry().bottom(), 369);
        showMonth(calendar, 2024, 2);
        clickDay(calendar, "2024-02-29");
        QCOMPARE(page.owner.touched, QStringList{"2024-02-29"});

        // Here a step only turns the page: nothing is chosen or reported, and 29 February stays
        // the choice while March is on show.
        page.owner.clickCallBack(1);
        flushRemovedCells();
        QCOMPARE(page.monthBtn.text(), QString("2024年3月"));
        QCOMPARE(page.owner.touched.size(), 1);
        QCOMPARE(calendar.selectString(), QString("2024-02-29"));
        const auto march = calendar.cells();
        // The chosen day is not in this month, so each cell has the ordinary colour; being whole
        // is checked for the alert size as well.
        for (const YQCalendarEachDay* cell : march) {
            QCOMPARE(cell->labTintColor(), hex("#333333"));
            QVERIFY(labIsWhole(calendar, cell));
        }
        page.owner.clickCallBack(0);
        flushRemovedCells();
        // The mark comes back from the stored date alone, again without a report.
        QCOMPARE(cellFor(calendar, "2024-02-29")->labBackgroundColor(), hex("#4DC975"));
        QCOMPARE(page.owner.touched.size(), 1);
        QCOMPARE(calendar.size(), QSize(600, 370));
    }

    void weekdaysDoNotDependOnTheLocale() {
        // Weeks start on Monday in this locale, while the grid has to stay Sunday-first. Set
        // before the page is built so that the constructor sees it too.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Page page;
        YQCalendarView& calendar = *page.calendar;
        showMonth(calendar, 2026, 5); // 1 May 2026 is a Friday
        const qreal g = 400 / 18.5;
        // Friday is column 5 and Sunday, two days later, column 0. The 31st is in slot 5 + 30 = 35
        // and so opens row 5.
        QCOMPARE(FlippedFrame::frame(cellFor(calendar, "2026-05-01")).x(), g + 5 * 2.6 * g);
        QCOMPARE(FlippedFrame::frame(cellFor(calendar, "2026-05-03")).x(), g);
        QCOMPARE(FlippedFrame::frame(cellFor(calendar, "2026-05-31")).y(), 165 - 5 * 200.0 / 6);
    }

    void goneDelegateAndGoneCalendar() {
        Page page;
        YQCalendarView& calendar = *page.calendar;
        auto* delegate = new Owner;
        // Replaces the page's owner as listener; the owner still holds the navigation callback.
        calendar.setDelegate(delegate);
        delete delegate;
        // The calendar notices the deletion and gives back null, not a dangling pointer.
        QVERIFY(!calendar.delegate());
        showMonth(calendar, 2024, 3);
        clickDay(calendar, "2024-03-05"); // nobody to tell
        // Choosing a day must work in full with no listener.
        QCOMPARE(calendar.selectString(), QString("2024-03-05"));

        // Takes the calendar out of host, which therefore does not delete it again. The pointer in
        // page dangles from here on and must not be used.
        delete page.calendar;
        page.owner.clickCallBack(1); // the installed navigation outlives its calendar harmlessly
    }

    void dayColourAndDefaults() {
        Page page;
        YQCalendarView& calendar = *page.calendar;
        QCOMPARE(calendar.dayColor(), hex("#333333"));
        QCOMPARE(calendar.titleColor(), hex("#333333"));
        QCOMPARE(calendar.selectedBackColor(), hex("#4DC975"));
        QCOMPARE(calendar.titleFont().pixelSize(), 17);
        QCOMPARE(calendar.dayFont().pixelSize(), 17);
        QVERIFY(!calendar.selectedIcon().isNull());
        QVERIFY(!calendar.nextBTNIcon().isNull());
        QVERIFY(!calendar.preBTNIcon().isNull());
        // No title label is made; the month is shown on the page's button.
        QVERIFY(!calendar.titleLab());

        showMonth(calendar, 2024, 3);
        // Takes effect on the cells without a call to loadData().
        calendar.setDayColor(hex("#FF0000"));
        flushRemovedCells();
        QCOMPARE(cellFor(calendar, "2024-03-08")->labTintColor(), hex("#FF0000"));
        clickDay(calendar, "2024-03-09");
        // The colour lasts only until the next choice, which puts the default back on the other
        // days.
        QCOMPARE(cellFor(calendar, "2024-03-08")->labTintColor(), hex("#333333"));
    }

    void drawsTheChosenDayAndTheCounts() {
        QWidget area;
        area.setAutoFillBackground(true);
        QPalette palette = area.palette();
        // A known background, so that a pixel the calendar leaves unpainted can be told from the
        // green mark.
        palette.setColor(QPalette::Window, hex("#F6F6F6"));
        area.setPalette(palette);
        area.resize(400, 250);
        Owner owner;
        QPushButton monthBtn;
        auto* calendar = new YQCalendarView(QRectF(0, 0, 400, 250), 250, 10, 30, 30, 10, 10, &owner,
                                            &monthBtn, nullptr, nullptr, &area);
        area.show();
        showMonth(*calendar, 2024, 3);
        calendar->setClassCountArray(
            countItems({"2024-03-12 00:00:00|ms|number|2", "2024-03-14 00:00:00|ms|number|1",
                        "2024-03-21 00:00:00|ms|number|3"}));
        // Comes after the counts, so the picture also shows that they survive the rebuild; the
        // 14th carries both a count and the mark.
        clickDay(*calendar, "2024-03-14");
        const QImage image = area.grab().toImage();
        keepShot(image, "yqcalendar.png");

        const QRect chosen = labRect(*calendar, cellFor(*calendar, "2024-03-14"));
        // Sampled just inside the top edge and then the left edge, both away from the corner, so
        // the mark must fill the button in both directions.
        QCOMPARE(image.pixelColor(chosen.left() + 12, chosen.top() + 3), hex("#4DC975"));
        QCOMPARE(image.pixelColor(chosen.left() + 4, chosen.top() + 12), hex("#4DC975"));
        const QRect plain = labRect(*calendar, cellFor(*calendar, "2024-03-15"));
        QCOMPARE(image.pixelColor(plain.left() + 12, plain.top() + 3), hex("#F6F6F6"));
        // Something green is drawn in each count caption.
        const YQCalendarEachDay* counted = cellFor(*calendar, "2024-03-21");
        // Mapped to the area, whose coordinates are the pixel positions in the grab.
        const QRect caption(counted->classCountLabel()->mapTo(&area, QPoint(0, 0)),
                            counted->classCountLabel()->size());
        bool green = false;
        for (int x = caption.left(); x <= caption.right(); ++x) {
            for (int y = caption.top(); y <= caption.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Smoothed text blends with the background, so no exact colour is expected. Full
                // #4DC975 passes (201 against 77 + 40 and 117 + 20), while the grey background and
                // #333333 have three equal channels and fail.
                green = green || (c.green() > c.red() + 40 && c.green() > c.blue() + 20);
            }
        }
        QVERIFY(green);
    }
};

QTEST_MAIN(TestYQCalendarView)
#include "tst_yqcalendarview.moc"
