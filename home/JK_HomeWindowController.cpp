/*
 * Runs the main window: builds its shell, switches the pages, and drives the account menu, the
 * dialogs and the way back to sign-in. Loading builds the widgets, shows the schedule page, then
 * installs the features and the notification observers. Pages are made at first use and kept; each
 * entry click repaints the column and then shows its page. Dialogs share one lazily made mask, and
 * the account and child details come from the Singleton store. Switching accounts and an ended
 * session both finish in leave(), which acts once and schedules this object's deletion.
 */
#include "home/JK_HomeWindowController.h"

#include "core/BaseView.h"
#include "core/BaseViewController.h"
#include "core/ChildDialog.h"
#include "core/ChildWindows.h"
#include "core/FramelessWindow.h"
#include "core/GetManager.h"
#include "core/MaskView.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "core/Singleton.h"
#include "core/WebPages.h"
#include "core/WindowKeys.h"
#include "home/JK_HomeFeatures.h"
#include "home/JK_HomeLeftTabView.h"
#include "home/JK_HomeTopBar.h"
#include "home/JK_SelectStuWindowController.h"
#include "home/JK_UserSetPopoverVC.h"
#include "home/JK_loginOutAlertWindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/WidgetStyle.h"
#include "signin/JK_LoginViewController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

JK_HomeWindowController::JK_HomeWindowController(QObject* parent) : BaseWindowController(parent) {
}

// The menu popover deletes itself on closing, so the guarded pointer is null unless the menu is
// still open at this moment.
JK_HomeWindowController::~JK_HomeWindowController() {
    NotificationCenter::defaultCenter()->removeObserver(this);
    if (m_popover) {
        delete m_popover.data();
    }
}

// Replaces all three makers at once. An empty maker falls back to JK_HomePages in ensurePage. A
// page that already exists is not rebuilt, so a schedule maker given after loading comes too late
// for the first schedule page.
void JK_HomeWindowController::installPages(JK_HomePages::Factory schedule, JK_HomePages::Factory myClass,
                                           JK_HomePages::Factory questions) {
    m_factories[JK_HomePages::Schedule] = std::move(schedule);
    m_factories[JK_HomePages::MyClass] = std::move(myClass);
    m_factories[JK_HomePages::Questions] = std::move(questions);
}

// Looks up without building: the result is null until the page has first been opened.
BaseViewController* JK_HomeWindowController::page(JK_HomePages::Page page) const {
    return m_pages.value(page);
}

// A second call for the same tag replaces the first action. A non-empty action also takes
// precedence over the built-in handling of that tag in userMenuAction.
void JK_HomeWindowController::setMenuAction(int tag, std::function<void()> action) {
    m_menuActions[tag] = std::move(action);
}

void JK_HomeWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    // The widgets must exist before the features are installed on them. The first pageShown is
    // emitted inside setUpUI, so a connection made during the install does not receive it.
    setUpUI();
    JK_HomeFeatures::install(this);
    QPointer<JK_HomeWindowController> self(this);
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("changeWindow"),
                                                     [self](const Notification& n) {
                                                         if (self) {
                                                             self->changed(n);
                                                         }
                                                     });
    // The service ended the session: this home window is left like after "switch account".
    NotificationCenter::defaultCenter()->addObserver(this, GetManager::kSessionEndedNotification,
                                                     [self](const Notification&) {
                                                         if (self) {
                                                             self->leave();
                                                         }
                                                     });
}

void JK_HomeWindowController::setUpUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("Dolmesk"));
    // The top bar is the window's title bar: no frame of the window system's around it.
    FramelessWindow::install(w, QSize(1000, 640));

    // Created before the top bar and the column, so it lies beneath both. Page views become its
    // children and therefore cannot rise above the top bar or the column.
    m_backView = new QWidget(w);
    m_backView->setObjectName(QStringLiteral("backView"));
    m_topBar = new JK_HomeTopBar(w);
    m_topBar->shortLineView->setColor(NSColor::colorWithHexString(QStringLiteral("#EEEEEE")));
    m_topBar->bottomLineView->setColor(NSColor::colorWithHexString(QStringLiteral("#EEEEEE")));
    m_leftTabView = new JK_HomeLeftTabView(w);
    m_leftTabView->setAutoFillBackground(true);
    auto* shadow = new QGraphicsDropShadowEffect(m_leftTabView);
    shadow->setColor(QColor(0, 0, 0, 40));
    shadow->setOffset(-6, 8);
    shadow->setBlurRadius(6);
    m_leftTabView->setGraphicsEffect(shadow);

    connect(m_topBar->accountButton, &QPushButton::clicked, this,
            [this] { showSetAlert(m_topBar->accountButton); });
    connect(m_topBar->closeButton, &QPushButton::clicked, this, &JK_HomeWindowController::closeAction);
    connect(m_topBar->minimiseButton, &QPushButton::clicked, this, &JK_HomeWindowController::minisizeAction);
    connect(m_topBar->zoomButton, &QPushButton::clicked, this, &JK_HomeWindowController::maxsizeAction);
    connect(m_leftTabView->switchChildButton, &QPushButton::clicked, this,
            &JK_HomeWindowController::gotoSelectStudentListClick);
    connect(m_leftTabView->schedule.button, &QPushButton::clicked, this,
            &JK_HomeWindowController::mySchaduleClick);
    connect(m_leftTabView->myClass.button, &QPushButton::clicked, this,
            &JK_HomeWindowController::myClassClick);
    connect(m_leftTabView->question.button, &QPushButton::clicked, this,
            &JK_HomeWindowController::leftQuestionClick);

    // No page is current yet, so this places just the shell; showPage sets the frame of the first
    // page itself.
    layoutShell();
    ensurePage(JK_HomePages::Schedule);
    m_leftTabView->raise(); // the column stays above the pages
    mySchaduleClick();
    m_leftTabView->currentStudentHeaderView->setBorder(NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                                                       3);
    m_leftTabView->currentStudentHeaderView->setCornerRadius(30);
    // Checked once, during loading: setting the flag afterwards does not open the choice of a
    // child.
    if (m_isSelectStu) {
        openSelectStudent();
    }
    // The store's present values are shown even while the choice of a child is open; refreshChild
    // runs again once a child is chosen.
    refreshAccount();
    refreshChild();
}

void JK_HomeWindowController::refreshAccount(const QString& accountPlaceholder) {
    Singleton* store = Singleton::defaultSingleton();
    m_topBar->topHeaderImageV->setImageUrl(store->UserHeaderImage(), NSImage::imageNamed(accountPlaceholder));
    m_topBar->topPhoneLabel->setText(store->UserPhone());
}

void JK_HomeWindowController::refreshChild() {
    Singleton* store = Singleton::defaultSingleton();
    m_leftTabView->currentStudentHeaderView->setImageUrl(
        store->StudentHeaderImage(), NSImage::imageNamed(QStringLiteral("Student_Default")));
    m_leftTabView->currentStudentNameLabel->setText(store->studentName());
}

// Gives a null rectangle before setUpUI has run. At 1200 by 760 the result is x 130, y 50, 1070
// wide and 710 high. The back view sits at the window's origin, so these window coordinates also
// serve the page views inside it.
QRect JK_HomeWindowController::pageFrame() const {
    const QWidget* w = m_backView ? m_backView->parentWidget() : nullptr;
    if (!w) {
        return QRect();
    }
    return QRect(JK_HomeLeftTabView::kWidth, JK_HomeTopBar::kHeight, w->width() - JK_HomeLeftTabView::kWidth,
                 w->height() - JK_HomeTopBar::kHeight);
}

// Needs the widgets from setUpUI, which is why eventFilter tests m_backView before calling it. The
// page on show is resized here; hidden pages get their frame when showPage next brings them up.
void JK_HomeWindowController::layoutShell() {
    QWidget* w = window();
    m_backView->setGeometry(w->rect());
    m_topBar->setGeometry(0, 0, w->width(), JK_HomeTopBar::kHeight);
    m_leftTabView->setGeometry(0, JK_HomeTopBar::kHeight, JK_HomeLeftTabView::kWidth,
                               w->height() - JK_HomeTopBar::kHeight);
    if (m_currentVC) {
        m_currentVC->view()->setGeometry(pageFrame());
    }
}

bool JK_HomeWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (isWindowLoaded() && watched == window()) {
        // A close request from the window system is swallowed and turned into minimising, except
        // while the application object is being destroyed. Resize events are handled here and
        // still passed on to the base class.
        if (event->type() == QEvent::Close && !QCoreApplication::closingDown()) {
            event->ignore();
            hideWindow();
            return true;
        }
        if (event->type() == QEvent::Resize && m_backView) {
            layoutShell();
        }
    }
    return BaseWindowController::eventFilter(watched, event);
}

void JK_HomeWindowController::changed(const Notification& notification) {
    if (!m_backView) {
        return;
    }
    QWidget* w = window();
    m_backView->setGeometry(w->rect());
    // A missing "a" reads as 0 and leaves the back view at window size. With 666 the back view
    // takes the screen's size, while the page keeps a frame computed from the window, because
    // pageFrame measures the back view's parent.
    if (notification.userInfo.value(QStringLiteral("a")).toInt() == 666) {
        if (QScreen* screen = w->screen()) {
            m_backView->setGeometry(QRect(QPoint(0, 0), screen->geometry().size()));
        }
    }
    if (m_currentVC) {
        m_currentVC->view()->setGeometry(pageFrame());
    }
    if (m_maskView) {
        m_maskView->setGeometry(w->rect());
    }
}

// Pages ---------------------------------------------------------------------------------------------

BaseViewController* JK_HomeWindowController::ensurePage(JK_HomePages::Page which) {
    // The map holds guarded pointers, so a page destroyed elsewhere reads as null here and is
    // built anew.
    if (BaseViewController* existing = m_pages.value(which)) {
        return existing;
    }
    const JK_HomePages::Factory factory = m_factories.value(which);
    // An installed maker may be empty or return null; both cases end in JK_HomePages::makePage, so
    // the callers can use the result without a test.
    BaseViewController* made = factory ? factory(this) : JK_HomePages::makePage(which, this);
    if (!made) {
        made = JK_HomePages::makePage(which, this);
    }
    m_pages[which] = made;
    made->view()->setParent(m_backView);
    // The explicit hide matters: Qt shows a child together with its parent unless the child was
    // hidden explicitly, and a page built in advance must stay out of sight until showPage.
    made->view()->hide();
    return made;
}

void JK_HomeWindowController::showPage(JK_HomePages::Page which) {
    // Hides just the pages that already exist; looking them up in the map does not build them.
    for (int other : {JK_HomePages::Schedule, JK_HomePages::MyClass, JK_HomePages::Questions}) {
        if (other != which) {
            if (BaseViewController* p = m_pages.value(other)) {
                p->view()->hide();
            }
        }
    }
    BaseViewController* shown = ensurePage(which);
    QWidget* v = shown->view();
    v->setParent(m_backView);
    v->setGeometry(pageFrame());
    v->show();
    v->raise();
    // Set before the signal, so a receiver asking currentVC() gets the new page. The signal is
    // also emitted when the page was already on show.
    m_currentVC = shown;
    emit pageShown(which);
}

// The entry numbers differ from the page numbers: the schedule is entry type 1 but page 0, and my
// classes is type 0 but page 1. Questions is 2 in both, so the two numbers must not be swapped for
// one another.
void JK_HomeWindowController::mySchaduleClick() {
    setBtnUIWithType(1);
    showPage(JK_HomePages::Schedule);
}

void JK_HomeWindowController::myClassClick() {
    setBtnUIWithType(0);
    showPage(JK_HomePages::MyClass);
}

void JK_HomeWindowController::leftQuestionClick() {
    setBtnUIWithType(2);
    showPage(JK_HomePages::Questions);
}

// Repaints all three entries, so the previous selection clears without being remembered. A type
// outside 0 to 2 leaves every entry unselected. It changes looks alone; the click methods show the
// page as a separate step. The grey must stay the exact text that paint compares for its selected
// description.
void JK_HomeWindowController::setBtnUIWithType(int type) {
    const QString white = QStringLiteral("#FFFFFF");
    const QString grey = QStringLiteral("#EEEEEE");
    const QString green = QStringLiteral("#4DC975");
    const QString dark = QStringLiteral("#333333");
    JK_HomeLeftTabView::paint(m_leftTabView->myClass, type == 0 ? grey : white,
                              type == 0 ? QStringLiteral("班级管理1") : QStringLiteral("班级管理"),
                              type == 0 ? green : dark);
    JK_HomeLeftTabView::paint(m_leftTabView->schedule, type == 1 ? grey : white,
                              type == 1 ? QStringLiteral("课表1") : QStringLiteral("课表"),
                              type == 1 ? green : dark);
    // The questions entry shows which page is up in the same way.
    JK_HomeLeftTabView::paint(m_leftTabView->question, type == 2 ? grey : white,
                              type == 2 ? QStringLiteral("常见问题1") : QStringLiteral("常见问题"),
                              type == 2 ? green : dark);
}

// Mask, dialogs and the choice of a child ------------------------------------------------------------

MaskView* JK_HomeWindowController::maskView() {
    // Made hidden at the first request and then shared by the dialogs. Its black has an alpha of
    // 77 out of 255, about 30 percent.
    if (!m_maskView) {
        m_maskView = new MaskView(window(), QColor(0, 0, 0, 77));
        m_maskView->hide();
    }
    return m_maskView;
}

void JK_HomeWindowController::openSelectStudent() {
    ChildWindows::detachAll(window());
    if (!m_selectStuWC) {
        m_selectStuWC = new JK_SelectStuWindowController(this);
    }
    // The dialog's controller is reused, so its sign-in view, list and model are handed over again
    // at each opening, before it is presented.
    m_selectStuWC->setLoginVC(m_loginVC);
    m_selectStuWC->setDataSource(m_model.studentLists());
    m_selectStuWC->setModel(m_model);
    QPointer<JK_HomeWindowController> self(this);
    // The id passed in is ignored: the name and picture come from the session store, which must
    // already hold the chosen child. Pages are told through childChanged before the dialog is
    // dismissed.
    m_selectStuWC->setClickAction([self](qint64) {
        if (!self) {
            return;
        }
        self->refreshChild();
        emit self->childChanged();
        ChildDialog::dismiss(self->window(), self->maskView(), self->m_selectStuWC->window());
    });
    ChildDialog::present(window(), maskView(), m_selectStuWC->window());
}

void JK_HomeWindowController::gotoSelectStudentListClick() {
    ChildWindows::detachAll(window());
    // Without an installed action the click does no more than detach the child windows.
    if (m_childSwitcherAction) {
        m_childSwitcherAction();
    }
}

// Account menu and window controls ------------------------------------------------------------------

void JK_HomeWindowController::showSetAlert(QPushButton* sender) {
    ChildWindows::detachAll(window());
    // An earlier menu is closed first, so at most one is open.
    if (m_popover) {
        m_popover->close();
    }
    auto* popover = new QWidget(window(), Qt::Popup | Qt::FramelessWindowHint);
    popover->setObjectName(QStringLiteral("userSetPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setAccessibleName(QStringLiteral("账号菜单"));
    // Return on an entry chooses it; Escape closes the menu (as any popup).
    WindowKeys::install(popover);
    auto* content = new JK_UserSetPopoverVC(popover);
    QPointer<JK_HomeWindowController> self(this);
    content->setClickAction([self](qint64 tag) {
        if (self) {
            self->userMenuAction(tag);
        }
    });
    QWidget* menu = content->view();
    menu->setParent(popover);
    // A hairline outline keeps the white menu apart from the white pages under it.
    popover->setAttribute(Qt::WA_StyledBackground);
    WidgetStyle::set(popover, QStringLiteral("background-color"), QStringLiteral("#DDDDDD"));
    menu->setAttribute(Qt::WA_StyledBackground);
    WidgetStyle::set(menu, QStringLiteral("background-color"), QStringLiteral("#FFFFFF"));
    // The popover is 2 pixels larger than the menu in each direction and the menu starts at (1,
    // 1), which leaves a rim of 1 pixel in the popover's grey.
    menu->move(1, 1);
    popover->resize(menu->size() + QSize(2, 2));
    // Lines the menu's right edge up with the button's, just below it. For a button of 196 by 40
    // and a menu 150 wide, the offset is (46, 40). The point is global because a popup is a
    // top-level window.
    const QPoint below = sender->mapToGlobal(QPoint(sender->width() - menu->width(), sender->height()));
    popover->move(below);
    m_popover = popover;
    popover->show();
}

void JK_HomeWindowController::userMenuAction(qint64 tag) {
    // The menu goes first, since an open popup grabs mouse and keyboard and the action may present
    // a dialog. Clearing the member beforehand means popover() is already null while the menu
    // closes.
    if (QWidget* popover = m_popover) {
        m_popover.clear(); // it deletes itself once closed
        popover->close();
    }
    // An installed action replaces the built-in one: with an action for tag 3, the question about
    // switching accounts no longer appears. The action is copied out of the map, so it may install
    // another for its own tag while running. A tag with neither does nothing.
    if (const auto action = m_menuActions.value(int(tag))) {
        action();
        return;
    }
    switch (tag) {
    case JK_UserSetPopoverVC::SwitchAccount:
        // Capturing this directly relies on confirm, which runs the function only after checking
        // that the home window still exists.
        confirm(0, [this] { switchAccount(); });
        break;
    case JK_UserSetPopoverVC::LogOut:
        confirm(1, [] { QCoreApplication::exit(0); });
        break;
    case JK_UserSetPopoverVC::WebSite:
        WebPages::openSecure(WebPages::site());
        break;
    default:
        break;
    }
}

JK_loginOutAlertWindowController* JK_HomeWindowController::loginOutWC() {
    if (!m_loginOutWC) {
        m_loginOutWC = new JK_loginOutAlertWindowController(this);
    }
    return m_loginOutWC;
}

// One dialog serves both questions, so its type and both click actions are set anew each time;
// otherwise a log-out question could still carry the action for switching accounts. The type is 0
// for switching and 1 for logging out.
void JK_HomeWindowController::confirm(qint64 type, std::function<void()> onSure) {
    JK_loginOutAlertWindowController* dialog = loginOutWC();
    dialog->setType(type);
    QPointer<JK_HomeWindowController> self(this);
    dialog->setSureClickAction([self, onSure] {
        if (self) {
            // Dismissed before onSure, because that function may hide this window or end the
            // program.
            ChildDialog::dismiss(self->window(), self->maskView(), self->m_loginOutWC->window());
            onSure();
        }
    });
    dialog->setCancelClickAction([self] {
        if (self) {
            ChildDialog::dismiss(self->window(), self->maskView(), self->m_loginOutWC->window());
        }
    });
    ChildDialog::present(window(), maskView(), dialog->window());
}

void JK_HomeWindowController::switchAccount() {
    // The stored token is overwritten before leave() brings the sign-in view back. An ended
    // session calls leave() directly and does not pass through here.
    Singleton::defaultSingleton()->setStudentToken(QStringLiteral(""));
    leave();
}

void JK_HomeWindowController::leave() {
    // The menu and an ended session can both lead here, so a second call returns at once instead
    // of showing the sign-in view again. The flag is set before anything is hidden, which also
    // stops nested calls. Deletion is deferred because the call may come from a click action of a
    // dialog made with this object as its parent.
    if (m_left) {
        return;
    }
    m_left = true;
    if (m_maskView) {
        m_maskView->hide();
    }
    orderOut();
    if (m_loginVC) {
        m_loginVC->showLoginWindow();
    } else {
        QCoreApplication::exit(0);
    }
    // A home window that was left keeps nothing running: no countdowns, no reminders to bring it
    // back over the sign-in view.
    deleteLater();
}

void JK_HomeWindowController::hideWindow() {
    // A desktop without a dock cannot bring hidden windows back: the window is minimised instead.
    window()->showMinimized();
}

// The top bar's close button ends the program, unlike a close request to the window itself, which
// eventFilter turns into minimising.
void JK_HomeWindowController::closeAction() {
    // exit, not quit: quitting asks every window to close, and this window only hides on close.
    QCoreApplication::exit(0);
}

void JK_HomeWindowController::minisizeAction() {
    window()->showMinimized();
    ChildWindows::detachAll(window());
}

void JK_HomeWindowController::maxsizeAction() {
    QWidget* w = window();
    // Asks the window for its present state rather than keeping a flag, so it is also right after
    // the window system has maximised or restored the window. The resize that follows reaches
    // layoutShell through eventFilter.
    if (w->isMaximized()) {
        w->showNormal();
    } else {
        w->showMaximized();
    }
}

JK_LoginViewController* JK_HomeWindowController::loginVC() const {
    return m_loginVC;
}

JK_SelectStuWindowController* JK_HomeWindowController::selectStuWC() const {
    return m_selectStuWC;
}

// Held through a guarded pointer, not owned: if the sign-in view is destroyed, leave() ends the
// program instead of showing it. The child dialog receives the value when it is opened, so a later
// change reaches it at the next opening.
void JK_HomeWindowController::setLoginVC(JK_LoginViewController* loginVC) {
    m_loginVC = loginVC;
}
