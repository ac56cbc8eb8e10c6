#pragma once

#include <QtGlobal>
#include <functional>

// The owner of a calendar: it keeps the navigation callback that the calendar installs when it
// is made, and calls it from its own buttons with a code (0 previous month, 1 next month, 2
// previous year and 3 next year for the birthday calendar in alert mode, any other value back to
// today).
class CalendarNavigationOwner {
public:
    using ClickCallBack = std::function<void(qint64)>;

    virtual ~CalendarNavigationOwner() = default;
    virtual void setClickCallBack(ClickCallBack clickCallBack) = 0;
};
