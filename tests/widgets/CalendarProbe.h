#pragma once

// Looking into a calendar from a test: its cells by date, what is on screen, clicks, and the
// zone the local clock is read in.
#include "widgets/BaseCalendarView.h"
#include "widgets/CalendarNavigationOwner.h"
#include "widgets/FlippedFrame.h"
#include "widgets/YQCalendarEachDay.h"

#include <QImage>
#include <QPushButton>
#include <QtTest>
#include <ctime>

namespace CalendarProbe {

// Switches the local time zone of the process.
inline void useZone(const QByteArray& zone) {
    qputenv("TZ", zone);
    tzset();
}

// The UTC offset the process gives a local time, to check that a zone switch took.
inline int offsetAt(int year, int month, int day, int hour) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0)).offsetFromUtc();
}

inline void flushRemovedCells() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline YQCalendarEachDay* cellFor(const BaseCalendarView& calendar, const QString& date) {
    const auto cells = calendar.cells();
    for (YQCalendarEachDay* cell : cells) {
        if (cell->dateString() == date) {
            return cell;
        }
    }
    return nullptr;
}

inline QStringList dates(const BaseCalendarView& calendar) {
    QStringList result;
    const auto cells = calendar.cells();
    for (const YQCalendarEachDay* cell : cells) {
        result << cell->dateString();
    }
    return result;
}

// A day number's rectangle in the calendar's own coordinates.
inline QRect labRect(const BaseCalendarView& calendar, const YQCalendarEachDay* cell) {
    const QPushButton* lab = cell->lab();
    return QRect(lab->mapTo(&calendar, QPoint(0, 0)), lab->size());
}

// The dates whose numbers can be seen: inside the calendar and inside the visible grid.
inline QStringList visibleDates(const BaseCalendarView& calendar) {
    QStringList result;
    const QRect grid = calendar.dayView()->geometry();
    const auto cells = calendar.cells();
    for (const YQCalendarEachDay* cell : cells) {
        const QRect rect = labRect(calendar, cell);
        if (calendar.rect().intersects(rect) && grid.intersects(rect)) {
            result << cell->dateString();
        }
    }
    return result;
}

// Nothing of the number is cut off by its cell, its grid or the calendar.
inline bool labIsWhole(const BaseCalendarView& calendar, const YQCalendarEachDay* cell) {
    const QRect rect = labRect(calendar, cell);
    const QRect cellRect(cell->mapTo(&calendar, QPoint(0, 0)), cell->size());
    return calendar.rect().contains(rect) && calendar.dayView()->geometry().contains(rect) &&
           cellRect.contains(rect);
}

inline void clickDay(BaseCalendarView& calendar, const QString& date) {
    YQCalendarEachDay* cell = cellFor(calendar, date);
    QVERIFY2(cell, qPrintable(date));
    QTest::mouseClick(cell->lab(), Qt::LeftButton);
    flushRemovedCells();
}

inline void showMonth(BaseCalendarView& calendar, int year, int month) {
    calendar.setShowYear(year);
    calendar.setShowMonth(month);
    calendar.loadData();
    calendar.freshLable();
    flushRemovedCells();
}

inline QColor hex(const char* text) {
    return QColor(QString::fromLatin1(text));
}

// Keeps a rendering when DOLMESK_SHOT_DIR names a folder.
inline void keepShot(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("DOLMESK_SHOT_DIR");
    if (!folder.isEmpty()) {
        image.save(folder + QLatin1Char('/') + name);
    }
}

} // namespace CalendarProbe
