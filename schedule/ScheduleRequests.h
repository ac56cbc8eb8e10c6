#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>

// The bodies of the lesson-list requests and the day arithmetic behind them. A day travels as the
// milliseconds of its local midnight; requests with a day also carry the abbreviation of the local
// time zone in force at that midnight (so a day after a daylight-saving change names the new zone).
class ScheduleRequests {
public:
    // Local midnight of a "yyyy-MM-dd" day in milliseconds; 0 when the text is no day.
    static qint64 localMidnightMs(const QString& day);
    static qint64 localMidnightMs(const QDate& day);
    // The abbreviation of the system time zone at that moment ("CST", "EDT", ...).
    static QString zoneAbbreviation(qint64 ms);

    // The day list of the schedule page: courseType "1" (small classes) or "2" (assessments and
    // trials); with a day (not "0") also startTime, timeType "3" and timeZone.
    static QJsonObject dayList(int selectType, const QString& selectDate);
    // The lessons of one class: the current ones (no day: "" or "0") or those of a day.
    static QJsonObject classLessons(const QString& classId, const QString& day);
};
