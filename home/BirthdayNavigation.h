#pragma once

#include "widgets/CalendarNavigationOwner.h"

// The birthday calendar's navigation as a child form owns it: the calendar installs clickCallBack
// when it is made, and the form's four arrows step it (0 previous month, 1 next month, 2 previous
// year, 3 next year).
class BirthdayNavigation : public CalendarNavigationOwner {
public:
    ClickCallBack clickCallBack;
    void setClickCallBack(ClickCallBack callBack) override { clickCallBack = std::move(callBack); }

    void leftMonthClick() { navigate(0); }
    void rightMonthClick() { navigate(1); }
    void leftYearClick() { navigate(2); }
    void rightYearClick() { navigate(3); }
    // Runs clickCallBack with the code when it is set.
    void navigate(qint64 code) {
        if (clickCallBack) {
            clickCallBack(code);
        }
    }
};
