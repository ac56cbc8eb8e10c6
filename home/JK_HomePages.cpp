#include "home/JK_HomePages.h"

#include "core/BaseViewController.h"
#include "home/JK_CommonQuestionsViewController.h"
#include "home/JK_HomeWindowController.h"

BaseViewController* JK_HomePages::makePage(Page page, JK_HomeWindowController* home) {
    if (page == Questions) {
        return new JK_CommonQuestionsViewController(home);
    }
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
