#pragma once

#include <QString>

// Told of every day chosen in a month calendar.
class YQCalendarViewDelegate {
public:
    virtual ~YQCalendarViewDelegate() = default;
    // The chosen day as "yyyy-MM-dd".
    virtual void YQCalendarViewTouchedOneDay(const QString& date) = 0;
};
