#pragma once

#include "core/BaseViewController.h"
#include "core/BaseWindowController.h"
#include "home/JK_HomePages.h"
#include "signin/GHLoginModel.h"

#include <QHash>
#include <QPointer>
#include <functional>

class QPushButton;
class QWidget;
struct Notification;
class JK_HomeLeftTabView;
class JK_HomeTopBar;
class JK_LoginViewController;
class JK_SelectStuWindowController;
class JK_UserSetPopoverVC;
class JK_loginOutAlertWindowController;
class MaskView;

// The main window of a signed-in parent: a top bar with the account, a left column with the current
// child and the three entries, and a content area that shows one page at a time (schedule first,
// my classes, questions). Dialogs over it share one dim mask over its content. The opener sets
// loginVC, isSelectStu and model before the window is first used.
//
// Pages: the content area hosts BaseViewController pages made by JK_HomePages (or by the factories
// given to installPages); each page's view takes the frame right of the left column and under the
// top bar. Pages follow childChanged() to reload for a newly chosen child.
// Account menu: entries 3 (switch account), 4 (log out) and 5 (web site) are handled here; the
// features behind the others install their action with setMenuAction.
class JK_HomeWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_HomeWindowController(QObject* parent = nullptr);
    ~JK_HomeWindowController() override;

    JK_LoginViewController* loginVC() const;
    void setLoginVC(JK_LoginViewController* loginVC);
    bool isSelectStu() const { return m_isSelectStu; }
    void setIsSelectStu(bool select) { m_isSelectStu = select; }
    const GHLoginModel& model() const { return m_model; }
    void setModel(const GHLoginModel& model) { m_model = model; }

    // The pages' makers (before the window is first used); a page without one is JK_HomePages'.
    void installPages(JK_HomePages::Factory schedule, JK_HomePages::Factory myClass,
                      JK_HomePages::Factory questions);
    BaseViewController* page(JK_HomePages::Page page) const;
    BaseViewController* myScheduleVC() const { return page(JK_HomePages::Schedule); }
    BaseViewController* myClassVC() const { return page(JK_HomePages::MyClass); }
    BaseViewController* questionVC() const { return page(JK_HomePages::Questions); }
    BaseViewController* currentVC() const { return m_currentVC; }
    // A page's frame in the content: right of the left column, under the top bar.
    QRect pageFrame() const;

    // The account menu's action for an entry; it runs after the menu closed.
    void setMenuAction(int tag, std::function<void()> action);
    // What the child switcher opens (the child list); child windows are detached first.
    void setChildSwitcherAction(std::function<void()> action) { m_childSwitcherAction = std::move(action); }

    QWidget* backView() const { return m_backView; }
    JK_HomeTopBar* topBar() const { return m_topBar; }
    JK_HomeLeftTabView* leftTabView() const { return m_leftTabView; }
    QWidget* popover() const { return m_popover; }
    JK_SelectStuWindowController* selectStuWC() const;
    JK_loginOutAlertWindowController* loginOutWC();
    MaskView* maskView();

    void mySchaduleClick();
    void myClassClick();
    void leftQuestionClick();
    void setBtnUIWithType(int type);
    void showSetAlert(QPushButton* sender);
    void userMenuAction(qint64 tag);
    void gotoSelectStudentListClick();
    void changed(const Notification& notification);
    // The title bar's close button: the window is put away (minimised); nothing is closed.
    void hideWindow();
    void closeAction();
    void minisizeAction();
    void maxsizeAction();
    // The parent leaves this home window for the sign-in view (switching account, a deleted account,
    // an ended session): it is put away and goes for good once the current work is done, with its
    // pages, their countdowns and reminders and the windows over it; the sign-in view comes back
    // (without one the program ends, and the next start shows it).
    void leave();
    bool hasBeenLeft() const { return m_left; }
    // Refills the top bar and the left column from the session store.
    void refreshAccount(const QString& accountPlaceholder = QStringLiteral("账号默认头像"));
    void refreshChild();

signals:
    // The current child changed (chosen at start or switched): pages reload.
    void childChanged();
    // The page shown changed.
    void pageShown(int page);

protected:
    QSize defaultWindowSize() const override { return QSize(1200, 760); }
    void windowDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpUI();
    BaseViewController* ensurePage(JK_HomePages::Page page);
    void showPage(JK_HomePages::Page page);
    void layoutShell();
    void openSelectStudent();
    void confirm(qint64 type, std::function<void()> onSure);
    void switchAccount();

    QPointer<JK_LoginViewController> m_loginVC;
    bool m_isSelectStu = false;
    GHLoginModel m_model;
    QHash<int, JK_HomePages::Factory> m_factories;
    QHash<int, QPointer<BaseViewController>> m_pages;
    QPointer<BaseViewController> m_currentVC;
    QHash<int, std::function<void()>> m_menuActions;
    std::function<void()> m_childSwitcherAction;
    QWidget* m_backView = nullptr;
    JK_HomeTopBar* m_topBar = nullptr;
    JK_HomeLeftTabView* m_leftTabView = nullptr;
    QPointer<QWidget> m_popover;
    QPointer<JK_SelectStuWindowController> m_selectStuWC;
    QPointer<JK_loginOutAlertWindowController> m_loginOutWC;
    QPointer<MaskView> m_maskView;
    bool m_left = false;
};
