/*
 * Makes the home window's pages by number and gives their titles. Schedule, my classes and
 * questions get their own controllers; another value gets a blank page.
 */
#include "home/JK_HomePages.h"

#include "core/BaseViewController.h"
#include "home/JK_CommonQuestionsViewController.h"
#include "home/JK_HomeWindowController.h"
#include "schedule/JK_MyClassViewController.h"
#include "schedule/JK_MyScheduleViewController.h"

BaseViewController* JK_HomePages::makePage(Page page, JK_HomeWindowController* home) {
    switch (page) {
    case Schedule: {
        auto* schedule = new JK_MyScheduleViewController(home, home);
        QPointer<JK_HomeWindowController> owner(home);
        // A click on the schedule page first brings that page to the front through the home
        // window, if it still exists, and then selects type 0.
        schedule->setClickNoti([owner, schedule] {
            if (owner) {
                owner->mySchaduleClick();
            }
            schedule->selectType(0);
        });
        return schedule;
    }
    case MyClass:
        return new JK_MyClassViewController(home, home);
    case Questions:
        return new JK_CommonQuestionsViewController(home);
    default:
        break;
    }
    // Reached for values outside the enum, so makePage returns a page in every case; title() gives
    // such a page a null string as its name.
    auto* empty = new BaseViewController(home);
    empty->view()->setObjectName(QStringLiteral("emptyPage%1").arg(int(page)));
    empty->view()->setAccessibleName(title(page));
    return empty;
}

QString JK_HomePages::title(Page page) {
    switch (page) {
    case Schedule:
        return QStringLiteral("我的课表");
    case MyClass:
        return QStringLiteral("我的班级");
    case Questions:
        return QStringLiteral("常见问题");
    }
    return QString();
}
