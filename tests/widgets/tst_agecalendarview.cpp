// The birthday calendar: Monday-first grids, month and year steps with their bounds, picking a
// birthday, the owner's number fields, showing a stored birthday and how it draws.
#include "CalendarProbe.h"
#include "widgets/AgeCalendarView.h"
#include "widgets/AgeCalendarViewDelegate.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace CalendarProbe;

namespace {

// Plays a child form: it owns the navigation callback and writes picked days into its field.
struct Form : QObject, CalendarNavigationOwner, AgeCalendarViewDelegate {
    // Tests call this directly with a step code, standing in for the form's arrow buttons; it is
    // usable only once a calendar has been built with this form as its owner.
    ClickCallBack clickCallBack;
    // Dates in the order the delegate heard them. Tests also check that it stays empty, since
    // stepping, going back to today and loading a stored birthday must not count as picks.
    QStringList picked;
    void setClickCallBack(ClickCallBack callBack) override { clickCallBack = std::move(callBack); }
    void AgeCalendarViewTouchedOneDay(const QString& date) override { picked << date; }
};

// The calendar is a child of area and is deleted with it. Members are destroyed in reverse order,
// so the form and both fields are already gone by then; keep area first if members are added.
struct FormWindow {
    QWidget area;
    QLineEdit monthField;
    QLineEdit yearField;
    Form form;
    AgeCalendarView* calendar = nullptr;

    // The flag selects between two constructor overloads, which give the step codes different
    // meanings.
    explicit FormWindow(bool alertInitialiser = true) {
        if (alertInitialiser) {
            calendar = new AgeCalendarView(QRectF(0, 0, 250, 220), 200, 10, 15, 15, 30, 30, &form,
                                           &monthField, &yearField, nullptr, true, &area);
        } else {
            // This overload takes no alert flag, and the calendar then reports isAlert() as false.
            calendar = new AgeCalendarView(QRectF(0, 0, 250, 220), 200, 10, 15, 15, 30, 30, &form,
                                           &monthField, &yearField, nullptr, &area);
        }
        // The form is passed twice in two roles: to the constructor as owner of the navigation
        // callback, and here as the listener for picked days.
        calendar->setDelegate(&form);
        area.resize(250, 220);
        area.show();
    }
};

// Formatted like a cell's dateString(), so the result can be handed straight to cellFor().
QString today() {
    return QDate::currentDate().toString("yyyy-MM-dd");
}

} // namespace

// Each test builds its own window, so the only state that carries over between tests is the time
// zone of the process.
class TestAgeCalendarView : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, which puts Berlin back after birthdayDateString has
    // switched the process to New York.
    void init() { useZone("Europe/Berlin"); }

    // Today is labelled 今 but is not a choice: the select string stays empty and the delegate
    // hears nothing.
    void startsOnTodayWithPlainNumbers() {
        FormWindow window;
        AgeCalendarView& calendar = *window.calendar;
        const QDate now = QDate::currentDate();
        QCOMPARE(window.yearField.text(), QString::number(now.year()));
        QCOMPARE(window.monthField.text(), QString::number(now.month()));
        QVERIFY(calendar.selectString().isEmpty());
        QCOMPARE(cellFor(calendar, today())->lab()->text(), QString("今"));
        QCOMPARE(calendar.weekView()->geometry(), QRect(0, 0, 250, 20));
        // Child labels come back in the order they were created, so index i is also the weekday
        // column, Monday being 0.
        const auto headers = calendar.weekView()->findChildren<QLabel*>();
        QCOMPARE(headers.size(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(headers.at(i)->text(), QStringList({"一", "二", "三", "四", "五", "六", "日"}).at(i));
            // Seven columns share 250, about 35.71 each. Widget geometry holds whole numbers only,
            // so the exact fractions are read through FlippedFrame.
            QCOMPARE(FlippedFrame::frame(headers.at(i)), QRectF(250.0 / 7 * i, 0, 250.0 / 7, 20));
            QCOMPARE(headers.at(i)->font().pixelSize(), 14);
        }
        QVERIFY(window.form.picked.isEmpty());
    }

    // firstColumn counts from Monday = 0, and filledRows is (firstColumn + days) / 7 rounded up.
    // sixthRows has its own column because it does not follow from the filled rows: June 2024 and
    // January 1999 both end exactly on slot 35, yet only June uses the lower rows.
    void monthGrid_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<int>("filledRows");
        QTest::addColumn<bool>("sixthRows");
        QTest::newRow("from a Saturday") << 2024 << 6 << 5 << 5 << true;
        QTest::newRow("from a Sunday") << 2025 << 6 << 6 << 6 << true;
        QTest::newRow("leap February") << 2024 << 2 << 3 << 5 << false;
        QTest::newRow("February from a Sunday") << 2026 << 2 << 6 << 5 << true;
        // February 2021 fills just four rows (0 + 28 slots), but the row height is still the one
        // for five.
        QTest::newRow("February from a Monday") << 2021 << 2 << 0 << 4 << false;
        QTest::newRow("31 days from a Friday") << 1999 << 1 << 4 << 5 << false;
        QTest::newRow("spring change") << 2015 << 3 << 6 << 6 << true;
    }

    // Works out each cell's place from the slot number and compares it with the real frame, so a
    // wrong first weekday, a skipped day or a wrong row height shows up at the first cell
    // affected.
    void monthGrid() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, firstColumn);
        QFETCH(int, filledRows);
        QFETCH(bool, sixthRows);
        FormWindow window;
        AgeCalendarView& calendar = *window.calendar;
        showMonth(calendar, year, month);
        QCOMPARE(dates(calendar).size(), QDate(year, month, 1).daysInMonth());

        // About 13.51 here, which puts the columns 2.6 g, or about 35.1, apart.
        const qreal g = 250 / 18.5;
        // 28.33 for six rows and 35 for five.
        const qreal r = (sixthRows ? 200.0 / 6 : 200.0 / 5) - 5;
        QSet<qreal> rows;
        const auto cells = calendar.cells();
        for (int i = 0; i < cells.size(); ++i) {
            // Leading blanks count as slots. For 30 June 2024, i is 29 and the slot is 5 + 29 =
            // 34, giving column 6 and row 4.
            const int column = (firstColumn + i) % 7;
            const int row = (firstColumn + i) / 7;
            const QRectF frame = FlippedFrame::frame(cells.at(i));
            // y is measured from the bottom, so later rows have smaller values. The width is a
            // fixed 30: column 6 starts at about 219.3 and ends just inside the 250.
            QCOMPARE(frame, QRectF(g + column * 2.6 * g - 5, 170 - row * r, 30, r));
            // Cells of one row share the same y, so the size of the set is the number of rows in
            // use.
            rows.insert(frame.y());
            QCOMPARE(cells.at(i)->dateString(), QDate(year, month, i + 1).toString("yyyy-MM-dd"));
            // The first row reaches a little above the grid: it is still drawn whole.
            QVERIFY(labIsWhole(calendar, cells.at(i)));
            QVERIFY(labRect(calendar, cells.at(i)).bottom() < 220 - 25); // above the hidden strip
        }
        QCOMPARE(rows.size(), filledRows);
    }

    // With the alert constructor, code 0 is the previous month, 1 the next month, 2 the previous
    // year and 3 the next year. Years run from 1 to 9999; a step beyond either end leaves year and
    // month as they were.
    void steps_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("newYear");
        QTest::addColumn<int>("newMonth");
        QTest::newRow("previous month") << 2024 << 3 << 0 << 2024 << 2;
        QTest::newRow("next month") << 2024 << 3 << 1 << 2024 << 4;
        QTest::newRow("December to January") << 2023 << 12 << 1 << 2024 << 1;
        QTest::newRow("January to December") << 2024 << 1 << 0 << 2023 << 12;
        QTest::newRow("next year keeps February") << 2024 << 2 << 3 << 2025 << 2;
        QTest::newRow("previous year from January 2000") << 2000 << 1 << 2 << 1999 << 1;
        QTest::newRow("no year after 9999") << 9999 << 12 << 3 << 9999 << 12;
        QTest::newRow("no month after December 9999") << 9999 << 12 << 1 << 9999 << 12;
        QTest::newRow("no year before 1") << 1 << 1 << 2 << 1 << 1;
        QTest::newRow("no month before January 1") << 1 << 1 << 0 << 1 << 1;
    }

    void steps() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, code);
        QFETCH(int, newYear);
        QFETCH(int, newMonth);
        FormWindow window;
        AgeCalendarView& calendar = *window.calendar;
        showMonth(calendar, year, month);
        // showMonth() sets the starting month without the callback, so this is the single
        // navigation step under test.
        window.form.clickCallBack(code);
        flushRemovedCells();
        QCOMPARE(calendar.showYear(), newYear);
        QCOMPARE(calendar.showMonth(), newMonth);
        QCOMPARE(window.yearField.text(), QString::number(newYear));
        QCOMPARE(window.monthField.text(), QString::number(newMonth));
        // Checked for refused steps too: at the bounds the grid must still hold one full month,
        // neither emptied nor doubled.
        QCOMPARE(dates(calendar).size(), QDate(newYear, newMonth, 1).daysInMonth());
        QCOMPARE(dates(calendar).first(), QDate(newYear, newMonth, 1).toString("yyyy-MM-dd"));
        QVERIFY(calendar.selectString().isEmpty());
        QVERIFY(window.form.picked.isEmpty());
    }

    void pickingABirthday() {
        FormWindow window;
        AgeCalendarView& calendar = *window.calendar;
        showMonth(calendar, 2016, 3);
        QCOMPARE(window.monthField.text(), QString("3"));
        clickDay(calendar, "2016-03-05");
        QCOMPARE(window.form.picked, QStringList{"2016-03-05"});
        QCOMPARE(calendar.selectString(), QString("2016-03-05"));
        // Looked up again by date, because picking can rebuild the grid and a cell pointer taken
        // before the click may be stale.
        QCOMPARE(cellFor(calendar, "2016-03-05")->labBackgroundColor(), hex("#4DC975"));
        QCOMPARE(cellFor(calendar, "2016-03-05")->labTintColor(), QColor(Qt::white));

        // Away from its month nothing is marked; back again it is.
        window.form.clickCallBack(3);
        flushRemovedCells();
        // March 2017 is on show now. The choice is still stored as 2016-03-05, so no cell matches
        // it, and today lies in another month, so none reads 今.
        const auto cells = calendar.cells();
        for (const YQCalendarEachDay* cell : cells) {
            QCOMPARE(cell->labTintColor(), hex("#333333"));
            QVERIFY(cell->lab()->text() != "今");
        }
        window.form.clickCallBack(2);
        flushRemovedCells();
        QCOMPARE(cellFor(calendar, "2016-03-05")->labBackgroundColor(), hex("#4DC975"));
        // Marking the day again on return is only drawing; the delegate is not told a second time.
        QCOMPARE(window.form.picked.size(), 1);

        clickDay(calendar, "2016-03-31");
        QCOMPARE(window.form.picked.last(), QString("2016-03-31"));
        calendar.selectOneDay(nullptr); // only a number button picks
        QCOMPARE(window.form.picked.size(), 2);
    }

    void backToToday() {
        FormWindow window;
        AgeCalendarView& calendar = *window.calendar;
        showMonth(calendar, 2010, 6);
        // A code outside 0 to 3 means today. Unlike a click, this stores today as the choice
        // without telling the delegate.
        window.form.clickCallBack(9);
        flushRemovedCells();
        const QDate now = QDate::currentDate();
        QCOMPARE(window.yearField.text(), QString::number(now.year()));
        QCOMPARE(calendar.selectString(), today());
        QCOMPARE(cellFor(calendar, today())->labBackgroundColor(), hex("#4DC975"));
        QVERIFY(window.form.picked.isEmpty());
        QCOMPARE(calendar.size(), QSize(250, 220)); // the form's height stays
    }

    // Here only codes 0 and 1 step. There is no flush because the test reads the month, the year
    // and the choice, not the cells.
    void initialiserWithoutAlertStepsMonthsOnly() {
        FormWindow window(false);
        AgeCalendarView& calendar = *window.calendar;
        QVERIFY(!calendar.isAlert());
        showMonth(calendar, 2012, 5);
        window.form.clickCallBack(1);
        QCOMPARE(calendar.showMonth(), 6);
        window.form.clickCallBack(2); // not a year step here: back to today
        QCOMPARE(calendar.showYear(), QDate::currentDate().year());
        QCOMPARE(calendar.selectString(), today());
    }

    void showingAStoredBirthday() {
        FormWindow window;
        AgeCalendarView& calendar = *window.calendar;
        // Moves the grid and both fields to the birthday's month and marks the day, without
        // reporting it as a pick.
        calendar.setSelectString("2015-03-29");
        flushRemovedCells();
        QCOMPARE(calendar.showYear(), 2015);
        QCOMPARE(calendar.showMonth(), 3);
        QCOMPARE(window.yearField.text(), QString("2015"));
        QCOMPARE(window.monthField.text(), QString("3"));
        QCOMPARE(cellFor(calendar, "2015-03-29")->labBackgroundColor(), hex("#4DC975"));
        QVERIFY(window.form.picked.isEmpty());

        // An empty string removes the mark but leaves March 2015 on screen.
        calendar.setSelectString(QString());
        flushRemovedCells();
        QVERIFY(calendar.selectString().isEmpty());
        QCOMPARE(cellFor(calendar, "2015-03-29")->labTintColor(), hex("#333333"));
        QCOMPARE(calendar.showMonth(), 3);
        // 30 February does not exist, so the string is not kept as a choice.
        calendar.setSelectString("2015-02-30");
        QVERIFY(calendar.selectString().isEmpty());
    }

    // A birthday arrives as text holding an instant, and the answer is its calendar date in the
    // local zone. Whatever cannot be read as a birthday gives an empty string.
    void birthdayDateString_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray("Europe/Berlin") << ""
                               << "";
        // As an instant, zero would be 1 January 1970; here it stands for no birthday.
        QTest::newRow("zero") << QByteArray("Europe/Berlin") << "0"
                              << "";
        QTest::newRow("blank") << QByteArray("Europe/Berlin") << "  "
                               << "";
        QTest::newRow("not a number") << QByteArray("Europe/Berlin") << "abc"
                                      << "";
        // 2015-03-29 00:00 in Berlin, the night the clocks went forward.
        QTest::newRow("milliseconds") << QByteArray("Europe/Berlin") << "1427583600000"
                                      << "2015-03-29";
        // The same instant without the last three digits. Taken as milliseconds it would land on
        // 17 January 1970.
        QTest::newRow("seconds") << QByteArray("Europe/Berlin") << "1427583600"
                                 << "2015-03-29";
        QTest::newRow("padded") << QByteArray("Europe/Berlin") << " 1427583600000 "
                                << "2015-03-29";
        // 2016-11-06 00:00 in New York, the day the clocks went back.
        QTest::newRow("New York") << QByteArray("America/New_York") << "1478404800000"
                                  << "2016-11-06";
        // Midnight in New York is 05:00 in Berlin, so both zones agree on the date.
        QTest::newRow("same instant in Berlin") << QByteArray("Europe/Berlin") << "1478404800000"
                                                << "2016-11-06";
        // Berlin's midnight is 19:00 of the evening before in New York, so the date moves back one
        // day.
        QTest::newRow("late evening west of UTC") << QByteArray("America/New_York") << "1427583600000"
                                                  << "2015-03-28";
    }

    void birthdayDateString() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, birthday);
        QFETCH(QString, expected);
        // Must come before the conversion, which depends on the process zone; init() has just set
        // Berlin.
        useZone(zone);
        QCOMPARE(AgeCalendarView::birthdayDateString(birthday), expected);
    }

    void drawsThePickedDay() {
        QWidget area;
        // Gives a known white wherever the calendar paints nothing, which the last pixel check
        // relies on.
        area.setAutoFillBackground(true);
        area.setPalette(QPalette(Qt::white));
        area.resize(250, 195); // the form hides the calendar's bottom 25
        Form form;
        QLineEdit monthField;
        QLineEdit yearField;
        auto* calendar = new AgeCalendarView(QRectF(0, 0, 250, 220), 200, 10, 15, 15, 30, 30, &form,
                                             &monthField, &yearField, nullptr, true, &area);
        calendar->setDelegate(&form);
        area.show();
        showMonth(*calendar, 2016, 5); // first row reaches above the grid
        clickDay(*calendar, "2016-05-01");
        const QImage image = area.grab().toImage();
        keepShot(image, "agecalendar.png");

        // The calendar sits at the area's origin, so its own coordinates are also pixel positions
        // in the grab.
        const QRect chosen = labRect(*calendar, cellFor(*calendar, "2016-05-01"));
        QVERIFY(chosen.top() >= 0);
        // Sampled near the top and again near the bottom, so a mark cut off at either end is
        // noticed.
        QCOMPARE(image.pixelColor(chosen.left() + 12, chosen.top() + 2), hex("#4DC975"));
        QCOMPARE(image.pixelColor(chosen.left() + 12, chosen.bottom() - 2), hex("#4DC975"));
        const QRect plain = labRect(*calendar, cellFor(*calendar, "2016-05-02"));
        QCOMPARE(image.pixelColor(plain.left() + 12, plain.top() + 2), QColor(Qt::white));
    }
};

// Supplies main() with the application object that widgets need. The moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAgeCalendarView)
#include "tst_agecalendarview.moc"
