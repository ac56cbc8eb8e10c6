/*
 * Builds the JSON bodies for the lesson lists; a list for one day gets the start time and zone
 * fields, the others leave them out. Numbers travel as strings.
 */
#include "schedule/ScheduleRequests.h"

#include "core/GH_Tools.h"

#include <QDateTime>
#include <QTimeZone>

qint64 ScheduleRequests::localMidnightMs(const QString& day) {
    return GH_Tools::DateStringToTimeStemp(day, QStringLiteral("yyyy-MM-dd"));
}

qint64 ScheduleRequests::localMidnightMs(const QDate& day) {
    // Where a clock change skips midnight, startOfDay() gives the first moment that exists on that
    // day.
    return day.startOfDay().toMSecsSinceEpoch();
}

QString ScheduleRequests::zoneAbbreviation(qint64 ms) {
    return QTimeZone::systemTimeZone().abbreviation(QDateTime::fromMSecsSinceEpoch(ms));
}

// With selectType 0 and selectDate "0" the body is just courseType "1"; any other selectType gives
// "2".
QJsonObject ScheduleRequests::dayList(int selectType, const QString& selectDate) {
    QJsonObject parameters{
        {QStringLiteral("courseType"), selectType != 0 ? QStringLiteral("2") : QStringLiteral("1")}};
    if (selectDate != QLatin1String("0") && !selectDate.isEmpty()) {
        parameters.insert(QStringLiteral("startTime"), selectDate);
        parameters.insert(QStringLiteral("timeType"), QStringLiteral("3"));
        parameters.insert(QStringLiteral("timeZone"), zoneAbbreviation(selectDate.toLongLong()));
    }
    return parameters;
}

QJsonObject ScheduleRequests::classLessons(const QString& classId, const QString& day) {
    // toLongLong() gives 0 for text that is no number, so such a day asks for the current lessons,
    // like "" and "0".
    if (day.toLongLong() == 0) {
        return {{QStringLiteral("courseType"), QStringLiteral("1")},
                {QStringLiteral("classInfoId"), classId},
                {QStringLiteral("timeType"), QStringLiteral("1")}};
    }
    return {{QStringLiteral("courseType"), QStringLiteral("1")},
            {QStringLiteral("startTime"), day},
            {QStringLiteral("timeType"), QStringLiteral("3")},
            {QStringLiteral("timeZone"), zoneAbbreviation(day.toLongLong())},
            {QStringLiteral("classInfoId"), classId}};
}
