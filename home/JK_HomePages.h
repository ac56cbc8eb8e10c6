#pragma once

#include <QString>
#include <functional>

class BaseViewController;
class JK_HomeWindowController;

// The pages of the home window's content area. A page whose feature is not built yet is an empty
// page; when a page lands, makePage returns it here (it gets the home window to reach its mask and
// window and to follow its child changes).
class JK_HomePages {
public:
    enum Page { Schedule = 0, MyClass = 1, Questions = 2 };
    using Factory = std::function<BaseViewController*(JK_HomeWindowController* home)>;

    static BaseViewController* makePage(Page page, JK_HomeWindowController* home);
    static QString title(Page page);
};
