#pragma once

#include <QString>

// Told of every day picked in a birthday calendar.
class AgeCalendarViewDelegate {
public:
    virtual ~AgeCalendarViewDelegate() = default;
    // The picked day as "yyyy-MM-dd".
    virtual void AgeCalendarViewTouchedOneDay(const QString& date) = 0;
};
