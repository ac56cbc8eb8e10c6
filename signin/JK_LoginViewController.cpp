/*
 * Drives sign-in from the form to the next window. Loading the view fills the form from the saved
 * accounts and asks for update information; that answer either presents the update dialog or lets
 * an automatic sign-in start, which may first have to wait for the password from the keychain.
 * Manual and automatic sign-in meet in loginTask, whose reply is stored and decides between the
 * home and profile windows. Two serial numbers, one for sign-ins and one for form fills, make late
 * answers harmless. The sign-in window is hidden while others are open and is shown again by
 * showLoginWindow.
 */
#include "signin/JK_LoginViewController.h"

#include "core/BaseWindow.h"
#include "core/ChildDialog.h"
#include "core/ChildWindows.h"
#include "core/EMRToast.h"
#include "core/GetManager.h"
#include "core/MaskView.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/Singleton.h"
#include "home/JK_CheckUpdateWindowController.h"
#include "home/JK_HomeWindowController.h"
#include "platform/JsonMapper.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "signin/CountryPickerHost.h"
#include "signin/JK_CompleteStuInfoWindowController.h"
#include "signin/JK_LoginView.h"
#include "signin/JK_RegisterWindowController.h"
#include "signin/JK_ResetPasswordWindowController.h"
#include "signin/JK_SelectHistoryUserAccountVC.h"
#include "signin/LoginSession.h"
#include "signin/PasswordFieldPair.h"
#include "signin/SavedAccounts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace {

constexpr int kPhoneLimit = 20;

// Keeps one controller per slot. The old one is released with deleteLater, so it can still finish
// a call it is in the middle of, and passing the controller already held changes nothing.
template <class T> void replaceController(QPointer<T>& slot, T* next) {
    if (slot && slot != next) {
        slot->deleteLater();
    }
    slot = next;
}

} // namespace

JK_LoginViewController::JK_LoginViewController(QObject* parent) : BaseViewController(parent) {
}

JK_LoginViewController::~JK_LoginViewController() = default;

// Has an effect only before the first savedAccounts() call, because the SavedAccounts object made
// there keeps the store it was given. Loading the view already makes that call.
void JK_LoginViewController::setSecretStore(std::shared_ptr<SecretStore> store) {
    m_secretStore = std::move(store);
}

// Created on first use and owned by this controller; without a store set beforehand it uses the
// keychain.
SavedAccounts* JK_LoginViewController::savedAccounts() {
    if (!m_savedAccounts) {
        m_savedAccounts = new SavedAccounts(m_secretStore ? m_secretStore : SecretStore::keychain(), this);
    }
    return m_savedAccounts;
}

// Like the other form getters below, this returns null until makeView has run and does not itself
// cause the view to load.
QLineEdit* JK_LoginViewController::phoneTF() const {
    return m_form ? m_form->phoneTF : nullptr;
}
QLabel* JK_LoginViewController::areaCodeLabel() const {
    return m_form ? m_form->areaCodeLabel : nullptr;
}
QLineEdit* JK_LoginViewController::passwordSecureTF() const {
    return m_form ? m_form->password->secureField() : nullptr;
}
QLineEdit* JK_LoginViewController::passwordTF() const {
    return m_form ? m_form->password->plainField() : nullptr;
}
QLabel* JK_LoginViewController::rememberImageView() const {
    return m_form ? m_form->rememberImageView : nullptr;
}
QLabel* JK_LoginViewController::autoImageView() const {
    return m_form ? m_form->autoImageView : nullptr;
}
QPushButton* JK_LoginViewController::loginBtn() const {
    return m_form ? m_form->loginBtn : nullptr;
}
QLabel* JK_LoginViewController::topImageView() const {
    return m_form ? m_form->topImageView : nullptr;
}
bool JK_LoginViewController::isOpenEye() const {
    return m_form && m_form->password->isOpenEye();
}

// Falls back to code 86 until a country has been picked, and remembers that default, which is why
// the getter is not const. Sign-in does not read this model: the request takes its code from the
// label, which fillForm also changes.
AreaModel JK_LoginViewController::selectAreaModel() {
    if (!m_hasSelectAreaModel) {
        m_selectAreaModel.setPhone_code(QStringLiteral("86"));
        m_hasSelectAreaModel = true;
    }
    return m_selectAreaModel;
}

QWidget* JK_LoginViewController::makeView() {
    m_form = new JK_LoginView;
    return m_form;
}

// The form must be set up before the update request goes out, since the reply reads the automatic
// sign-in flag and the fields that setUpUI fills.
void JK_LoginViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setUpUI();
    QPointer<JK_LoginViewController> self(this);
    NotificationCenter::defaultCenter()->addObserver(this, GetManager::kSessionEndedNotification,
                                                     [self](const Notification&) {
                                                         if (self) {
                                                             self->sessionEnded();
                                                         }
                                                     });
    getUpdate();
}

// The child windows are only ordered out here; their controllers stay in their slots until
// replaceController swaps them at the next opening.
void JK_LoginViewController::sessionEnded() {
    // The windows of the ended session go (home windows leave by themselves); a sign-in on its way
    // no longer holds the form, and the sign-in view is shown ready for a new one.
    for (BaseWindowController* controller : {static_cast<BaseWindowController*>(m_completeStuInfoVC.data()),
                                             static_cast<BaseWindowController*>(m_registerWC.data()),
                                             static_cast<BaseWindowController*>(m_resetPasswordWC.data())}) {
        if (controller) {
            controller->orderOut();
        }
    }
    if (m_loginInFlight) {
        ++m_loginSerial; // its reply, should one still come, no longer counts
        loginFinished();
    }
    // Cleared before the window is shown: showing it refills the form through viewWillAppear, and
    // a flag left set could turn the keychain's answer into a new sign-in right after the session
    // ended.
    m_autoLoginWaiting = false;
    showLoginWindow();
}

void JK_LoginViewController::setUpUI() {
    QWidget* root = view();
    root->setAccessibleName(QStringLiteral("登录"));
    // Connected ahead of the first fillForm, so a phone from the saved accounts passes through the
    // length limit just like a typed one.
    connect(m_form->phoneTF, &QLineEdit::textChanged, this,
            [this] { controlTextDidChange(m_form->phoneTF); });

    NSButton::setTitleColor(m_form->loginBtn, Qt::white,
                            NSColor::colorWithHexString(QStringLiteral("#4DC975")), QStringLiteral("登录"),
                            20, 14);
    // Defaults for a form without saved accounts. When there is one, fillForm below replaces both
    // flags with those stored in its entry.
    m_isSelectRemember = true;
    m_isSelectAuto = false;
    setTickImages();

    for (QObject* watched :
         {static_cast<QObject*>(m_form->topImageView), static_cast<QObject*>(m_form->phoneTF),
          static_cast<QObject*>(m_form->password->plainField()),
          static_cast<QObject*>(m_form->password->secureField()), static_cast<QObject*>(root)}) {
        watched->installEventFilter(this);
    }

    m_loginUsersDataSource = savedAccounts()->load();
    if (!m_loginUsersDataSource.isEmpty()) {
        fillForm(m_loginUsersDataSource.first().toMap());
    }
    m_form->password->showSecure();

    // The main Return key and the keypad's Enter are different keys in Qt, so each needs a
    // shortcut. The context lets them work from any focused field inside the view without reacting
    // in other windows.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, root);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &JK_LoginViewController::loginAction);
    }
    connect(m_form->loginBtn, &QPushButton::clicked, this, &JK_LoginViewController::loginAction);
    connect(m_form->registerButton, &QPushButton::clicked, this, &JK_LoginViewController::gotoRegister);
    connect(m_form->forgotButton, &QPushButton::clicked, this, &JK_LoginViewController::gotoSetPassword);
    connect(m_form->areaCodeButton, &QPushButton::clicked, this, &JK_LoginViewController::gotoSelectAreacode);
    connect(m_form->historyButton, &QPushButton::clicked, this,
            &JK_LoginViewController::selectHistoryPhoneClick);
    connect(m_form->rememberButton, &QPushButton::clicked, this, &JK_LoginViewController::rememberClick);
    connect(m_form->autoButton, &QPushButton::clicked, this, &JK_LoginViewController::autoLoginClick);
    connect(m_form->closeButton, &QPushButton::clicked, this, &JK_LoginViewController::closeAction);
}

// The two flags are the truth and the form only mirrors them, so each change of a flag has to be
// followed by this call. setChecked does not emit clicked, so the click handlers are not entered
// again.
void JK_LoginViewController::setTickImages() {
    const QString on = QStringLiteral("对勾 (2)");
    const QString off = QStringLiteral("圆角矩形 2");
    m_form->rememberImageView->setPixmap(NSImage::imageNamed(m_isSelectRemember ? on : off));
    m_form->autoImageView->setPixmap(NSImage::imageNamed(m_isSelectAuto ? on : off));
    m_form->rememberButton->setChecked(m_isSelectRemember);
    m_form->autoButton->setChecked(m_isSelectAuto);
}

// Only observes: each event still goes on to the base class. A press on the phone field or top
// picture closes the country picker, and a press on either password field closes the account list.
bool JK_LoginViewController::eventFilter(QObject* watched, QEvent* event) {
    if (m_form) {
        if (event->type() == QEvent::MouseButtonPress) {
            if (watched == m_form->topImageView || watched == m_form->phoneTF) {
                selectCountryHide();
            } else if (watched == m_form->password->plainField() ||
                       watched == m_form->password->secureField()) {
                selectHistoryUserHide();
            }
        } else if (event->type() == QEvent::Show && watched == view()) {
            // The window is looked up on show because the view may not have been placed into it
            // any earlier.
            followWindow();
            viewWillAppear();
        } else if (event->type() == QEvent::Resize && watched == view()->window() && watched != view()) {
            // Filling the window resizes the view, which in turn makes the form centre its panel
            // again. A view that is its own window is excluded above, since it has nothing to
            // follow.
            view()->setGeometry(view()->window()->rect());
        }
    }
    return BaseViewController::eventFilter(watched, event);
}

void JK_LoginViewController::followWindow() {
    // The form keeps its size; the view follows the window it was placed into.
    QWidget* window = view()->window();
    // The flag keeps repeated shows from installing the filter again. The minimum size comes to
    // 460 × 560, a margin of 20 pixels on each side of the panel.
    if (window != view() && !m_followsWindow) {
        m_followsWindow = true;
        window->installEventFilter(this);
        window->setMinimumSize(JK_LoginView::kFormWidth + 40, JK_LoginView::kFormHeight + 40);
    }
}

// Runs at each show, so coming back from another window rereads the list and overwrites what was
// typed with the first entry. With no saved accounts the fields stay as they are. The first show
// repeats the fill done in setUpUI, and the fill serial discards the earlier password answer.
void JK_LoginViewController::viewWillAppear() {
    m_loginUsersDataSource = savedAccounts()->load();
    if (!m_loginUsersDataSource.isEmpty()) {
        fillForm(m_loginUsersDataSource.first().toMap());
    }
}

// Fills in two stages: phone, code and ticks at once, the password when the keychain answers. Both
// password fields are emptied first, so one account's password never stands beside another's
// phone, and so the answer can tell whether something has been typed since.
void JK_LoginViewController::fillForm(const QVariantMap& entry) {
    const QString phone = entry.value(QStringLiteral("phone")).toString();
    m_form->areaCodeLabel->setText(entry.value(QStringLiteral("areaCode")).toString());
    m_form->phoneTF->setText(phone);
    m_form->password->setBothTexts(QString());
    m_isSelectRemember = entry.value(QStringLiteral("isSelectRemember")).toBool();
    m_isSelectAuto = entry.value(QStringLiteral("isSelectAuto")).toBool();
    setTickImages();

    // The password comes from the keychain; an automatic sign-in waits for it.
    const quint64 serial = ++m_fillSerial;
    // Set before the read starts; set afterwards, it would stay true for good if the answer
    // arrived before the call returned.
    m_passwordPending = true;
    savedAccounts()->readPassword(phone, this, [this, serial, phone](const QString& password) {
        // Picking account B while A's password is still being read raises the serial from, say, 1
        // to 2. A's answer then leaves here, and the pending flag stays set until B's arrives.
        if (serial != m_fillSerial) {
            return;
        }
        m_passwordPending = false;
        // The stored password is used only if the phone is still the one it was read for and
        // nothing was typed meanwhile; typed input wins.
        if (!password.isEmpty() && m_form->phoneTF->text() == phone && m_form->password->bothEmpty()) {
            m_form->password->setBothTexts(password);
        }
        if (m_autoLoginWaiting) {
            // The parent may have cleared the tick or picked another account meanwhile.
            m_autoLoginWaiting = false;
            if (m_form->phoneTF->text() == m_autoLoginPhone) {
                runAutomaticSignIn();
            }
        }
    });
}

// Cuts the text to its first 20 characters, so a pasted 23 loses its last three. setText raises
// textChanged again, but the second pass finds 20 and stops.
void JK_LoginViewController::controlTextDidChange(QLineEdit* field) {
    if (m_form && field == m_form->phoneTF && field->text().size() > kPhoneLimit) {
        field->setText(field->text().left(kPhoneLimit));
    }
}

void JK_LoginViewController::openEye() {
    m_form->password->openEye();
}

// An automatic sign-in needs a remembered password, so clearing this tick clears the other too and
// drops a parked sign-in. autoLoginClick keeps the same rule from its side by setting this tick.
void JK_LoginViewController::rememberClick() {
    m_isSelectRemember = !m_isSelectRemember;
    if (!m_isSelectRemember) {
        m_isSelectAuto = false;
        m_autoLoginWaiting = false;
    }
    setTickImages();
}

void JK_LoginViewController::autoLoginClick() {
    m_isSelectAuto = !m_isSelectAuto;
    if (m_isSelectAuto) {
        m_isSelectRemember = true;
    } else {
        m_autoLoginWaiting = false; // a parked automatic sign-in no longer runs
    }
    setTickImages();
}

// Ends the application's event loop instead of merely hiding the sign-in window.
void JK_LoginViewController::closeAction() {
    QCoreApplication::exit(0);
}

// Entered from the button and from both key shortcuts. The result of the first view() call is
// unused; it is there so that the form exists before its fields are read. The checks report one
// problem at a time, phone first.
void JK_LoginViewController::loginAction() {
    view();
    QWidget* window = view()->window();
    if (m_form->phoneTF->text().isEmpty()) {
        EMRToast::Show(QStringLiteral("请输入手机号"), window);
        return;
    }
    if (m_form->password->bothEmpty()) {
        EMRToast::Show(QStringLiteral("请输入密码"), window);
        return;
    }
    loginTask();
}

void JK_LoginViewController::loginTask() {
    // Disabling the button does not stop the Return and Enter shortcuts, so this flag is what
    // prevents a second request while one is running.
    if (m_loginInFlight) {
        return;
    }
    m_loginInFlight = true;
    m_form->loginBtn->setEnabled(false);
    // Identifies this attempt. The reply handlers compare it with the current number and ignore
    // answers to an attempt that has since been replaced or cancelled by a session end.
    const quint64 serial = ++m_loginSerial;
    const QString typedPhone = m_form->phoneTF->text();
    const QJsonObject parameters{{QStringLiteral("phone"), typedPhone},
                                 {QStringLiteral("phoneCode"), m_form->areaCodeLabel->text()},
                                 {QStringLiteral("password"), m_form->password->text()},
                                 {QStringLiteral("signUpType"), QStringLiteral("2")}};
    QPointer<JK_LoginViewController> self(this);
    GetManager::Success success = [self, serial, typedPhone](const QJsonValue& data, const QString&) {
        if (!self || serial != self->m_loginSerial) {
            return;
        }
        self->loginFinished();
        GHLoginModel model = JsonMapper::modelWithDictionary<GHLoginModel>(data);
        // The tick counts as it stands when the reply arrives; without it an empty password is
        // passed on to the saved accounts.
        model.setPassword(self->m_isSelectRemember ? self->m_form->password->text() : QStringLiteral(""));
        model.setAreaCode(self->m_form->areaCodeLabel->text());
        if (model.phone().isEmpty()) {
            model.setPhone(typedPhone); // the saved account keeps a phone to fill the form with
        }
        // Has to be assigned before the next call, because openHomeWindow hands m_model to the
        // home window when a child must be chosen.
        self->m_model = model;
        self->saveToNSDefaultsWith(self->m_model);
    };
    GetManager::Failure failure = [self, serial](const QString& msg, int) {
        if (!self || serial != self->m_loginSerial) {
            return;
        }
        self->loginFinished();
        EMRToast::Show(msg, self->view()->window());
    };
    ProgressHud::showWhileExecuting(view(), QString(), [parameters, success, failure] {
        GetManager::httpManagerWithUrl(QStringLiteral("/customer/login"), parameters, 0, success, failure);
    });
    // A reply that never calls back (a session end) must not lock the form for good.
    QTimer::singleShot(GetManager::kTimeoutMs + 5000, this, [this, serial] {
        // The serial keeps an old timer away from a newer attempt: if attempt 1 failed quickly and
        // attempt 2 is running, the first timer finds number 2 and leaves the form locked.
        if (m_loginInFlight && serial == m_loginSerial) {
            loginFinished();
        }
    });
}

// Undoes the locking done in loginTask but leaves the serial alone, so a caller that also wants to
// discard the reply must raise it first, as sessionEnded does.
void JK_LoginViewController::loginFinished() {
    m_loginInFlight = false;
    m_form->loginBtn->setEnabled(true);
}

// Stores the session before any window opens, then chooses by the children. One child with a
// country goes straight to home; one without goes to the profile window, and the login flag is not
// set here; none, or two and more, open home in its child selection mode.
void JK_LoginViewController::saveToNSDefaultsWith(const GHLoginModel& model) {
    const QList<GHLoginStudentListsModel>& children = model.studentLists();
    LoginSession::store(model, children.isEmpty() ? nullptr : &children.first());
    if (children.size() == 1 && !children.first().countryId().isEmpty()) {
        Singleton::defaultSingleton()->setIsLogin(true);
        openHomeWindow(false);
    } else if (children.size() == 1) {
        // Deferred to the event loop, so the account below is recorded before the profile window
        // appears.
        QTimer::singleShot(0, this, &JK_LoginViewController::openCompleteProfile);
    } else {
        Singleton::defaultSingleton()->setIsLogin(true);
        openHomeWindow(true);
    }
    const QVariantMap entry =
        SavedAccounts::signInEntry(model.areaCode(), model.phone(), m_isSelectRemember, m_isSelectAuto);
    // The returned list replaces the one in memory, which the account picker shows next time.
    m_loginUsersDataSource = savedAccounts()->recordSignIn(m_loginUsersDataSource, entry, model.password());
}

// The new window is shown before this one is hidden, so there is no gap without a window. Hiding
// keeps the form and this controller alive for a later return through showLoginWindow.
void JK_LoginViewController::openHomeWindow(bool selectChild) {
    auto* home = new JK_HomeWindowController(this);
    home->setLoginVC(this);
    if (selectChild) {
        home->setIsSelectStu(true);
        home->setModel(m_model);
    }
    replaceController(m_homeWC, home);
    home->showWindow();
    view()->window()->hide();
}

void JK_LoginViewController::openCompleteProfile() {
    auto* profile = new JK_CompleteStuInfoWindowController(this);
    profile->setLoginVC(this);
    replaceController(m_completeStuInfoVC, profile);
    profile->showWindow();
    view()->window()->hide();
}

// A fresh controller is made for each visit, so nothing entered during an earlier registration
// comes back. gotoSetPassword works the same way.
void JK_LoginViewController::gotoRegister() {
    auto* registration = new JK_RegisterWindowController(this);
    registration->setLoginVC(this);
    replaceController(m_registerWC, registration);
    registration->showWindow();
    view()->window()->hide();
}

void JK_LoginViewController::gotoSetPassword() {
    auto* reset = new JK_ResetPasswordWindowController(this);
    reset->setLoginVC(this);
    replaceController(m_resetPasswordWC, reset);
    reset->showWindow();
    view()->window()->hide();
}

// Showing a hidden window also sends the view a show event, so the saved accounts are reread and
// the form refilled.
void JK_LoginViewController::showLoginWindow() {
    QWidget* window = view()->window();
    window->show();
    window->raise();
    window->activateWindow();
}

// Pickers -------------------------------------------------------------------------------------------

bool JK_LoginViewController::isSelectCountryVC() const {
    return m_countryPicker && m_countryPicker->isShown();
}

// Null until the picker has been opened for the first time, as the host is created on demand.
JK_SelectCountryController* JK_LoginViewController::selectCountryVC() const {
    return m_countryPicker ? m_countryPicker->picker() : nullptr;
}

// The host is built once and then toggled. Its frame has its top at 520 - 5 - 234 = 281, five
// pixels below the phone box, which ends at 276. A pick of code 86 writes "+86", the form in which
// the label's text is sent at sign-in.
void JK_LoginViewController::gotoSelectAreacode() {
    if (!m_countryPicker) {
        m_countryPicker = new CountryPickerHost(m_form->formView(), m_form->formFrame(50, 5, 320, 234), this);
        m_countryPicker->setPickAction([this](const AreaModel& country) {
            m_selectAreaModel = country;
            m_hasSelectAreaModel = true;
            m_form->areaCodeLabel->setText(QStringLiteral("+%1").arg(country.phone_code()));
        });
    }
    m_countryPicker->toggle();
}

void JK_LoginViewController::selectCountryHide() {
    if (m_countryPicker) {
        m_countryPicker->hide();
    }
}

// The list hangs from the lower edge of the phone box and grows downwards. Rows totalling 100
// pixels give y = 139 and height 105, so the top is 520 - 139 - 105 = 276; the top is the same for
// each count that fits. From above 239 pixels y turns negative and the fixed frame of the country
// picker is used instead.
QRect JK_LoginViewController::historyPickerFrame(int count) const {
    const qreal y = 239 - JK_SelectHistoryUserAccountVC::kRowHeight * count;
    if (y < 0) {
        return m_form->formFrame(50, 5, 320, 234);
    }
    return m_form->formFrame(50, y, 320, JK_SelectHistoryUserAccountVC::kRowHeight * count + 5);
}

// Toggles the account list. The country picker covers the same area, so it is closed first, and an
// empty list opens nothing.
void JK_LoginViewController::selectHistoryPhoneClick() {
    selectCountryHide();
    if (m_loginUsersDataSource.isEmpty()) {
        return;
    }
    if (m_isSelectHistoryUser) {
        closeHistoryPicker();
    } else {
        auto* picker = new JK_SelectHistoryUserAccountVC(this);
        picker->setSelectAction([this](const QVariantMap& entry) {
            m_autoLoginWaiting = false; // picking an account cancels a parked automatic sign-in
            fillForm(entry);
            selectHistoryUserHide();
        });
        // The entry is still read after the picker has been closed, which relies on
        // closeHistoryPicker deleting it later and not at once.
        picker->setDeleteAction([this](const QVariantMap& entry) {
            m_loginUsersDataSource = savedAccounts()->remove(m_loginUsersDataSource, entry);
            selectHistoryUserHide();
            // Deleting the account now in the form empties the form. A password answer still on
            // its way for that phone is then dropped too, because the phone no longer matches.
            if (entry.value(QStringLiteral("phone")).toString() == m_form->phoneTF->text()) {
                m_form->phoneTF->clear();
                m_form->password->setBothTexts(QString());
                m_form->areaCodeLabel->setText(QStringLiteral("+86"));
            }
        });
        picker->setAllDataSource(m_loginUsersDataSource);
        m_selectHistoryUserVC = picker;
        QWidget* panel = picker->view();
        // Qt hides a widget when its parent changes, so the panel must be shown explicitly
        // afterwards; raising it puts it above the form's other controls.
        panel->setParent(m_form->formView());
        panel->setGeometry(historyPickerFrame(int(m_loginUsersDataSource.size())));
        panel->show();
        panel->raise();
    }
    // Flips for both branches, since closeHistoryPicker leaves the flag untouched. The picker's
    // own actions go through selectHistoryUserHide, which resets it itself.
    m_isSelectHistoryUser = !m_isSelectHistoryUser;
}

void JK_LoginViewController::selectHistoryUserHide() {
    if (m_isSelectHistoryUser) {
        closeHistoryPicker();
        m_isSelectHistoryUser = false;
    }
}

// May run inside one of the picker's own actions, hence deleteLater. The panel is taken out of the
// form first, and clearing the pointer makes the picker count as gone immediately.
void JK_LoginViewController::closeHistoryPicker() {
    if (!m_selectHistoryUserVC) {
        return;
    }
    QWidget* panel = m_selectHistoryUserVC->view();
    panel->hide();
    panel->setParent(nullptr);
    m_selectHistoryUserVC->deleteLater();
    m_selectHistoryUserVC.clear();
}

// Update check and automatic sign-in ----------------------------------------------------------------

MaskView* JK_LoginViewController::maskView() {
    if (!m_maskView) {
        // Black at 77 of 255, about 30 percent opaque. It starts hidden and is used only behind
        // the update dialog.
        m_maskView = new MaskView(view(), QColor(0, 0, 0, 77));
        m_maskView->hide();
    }
    return m_maskView;
}

// A failed check is ignored without a message. Since the automatic sign-in is started from the
// success path, it does not run in that case and the form waits for input.
void JK_LoginViewController::getUpdate() {
    QPointer<JK_LoginViewController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/common/appConf"), JK_CheckUpdateWindowController::requestParameters(), 0,
        [self](const QJsonValue& data, const QString&) {
            if (self) {
                self->updateCheckSucceeded(data);
            }
        },
        [](const QString&, int) {});
}

void JK_LoginViewController::updateCheckSucceeded(const QJsonValue& data) {
    m_updateModel = JsonMapper::modelWithDictionary<JKUpdateModel>(data);
    // Any value other than "1" means there is nothing to offer, and only then does the automatic
    // sign-in start. With an update offered it is not started, not even after an optional dialog
    // is dismissed.
    if (m_updateModel.update() != QLatin1String("1")) {
        if (m_isSelectAuto) {
            runAutomaticSignIn();
        }
        return;
    }
    if (!m_updateWC) {
        m_updateWC = new JK_CheckUpdateWindowController(this);
    }
    QPointer<JK_LoginViewController> self(this);
    // Closing a forced update quits the application, while an optional one just removes the dialog
    // and its mask. The model is read at closing time, so the latest answer decides.
    m_updateWC->setCloseAction([self] {
        if (!self) {
            return;
        }
        if (self->m_updateModel.forceUpdate()) {
            self->maskView()->hide();
            QCoreApplication::exit(0);
        } else {
            ChildDialog::dismiss(self->view()->window(), self->maskView(), self->m_updateWC->window());
        }
    });
    ChildDialog::present(view()->window(), maskView(), m_updateWC->window());
}

// Called after the update check and again from fillForm once a password has been read, so the
// conditions are tested anew each time; the tick may have been cleared in between.
void JK_LoginViewController::runAutomaticSignIn() {
    if (m_loginInFlight || !m_isSelectAuto) {
        return;
    }
    if (m_passwordPending) {
        // Parks the sign-in together with its phone. When the answer comes, fillForm resumes it
        // only if the form still shows that phone.
        m_autoLoginWaiting = true;
        m_autoLoginPhone = m_form->phoneTF->text();
        return;
    }
    // Without a phone or a remembered password a sign-in cannot succeed: the form waits for the parent.
    if (m_form->phoneTF->text().isEmpty() || m_form->password->text().isEmpty()) {
        // Leaves silently, unlike loginAction, which shows a message: nobody pressed anything
        // here.
        return;
    }
    loginTask();
}

// Null before the first home window and again once that controller has been deleted, because the
// slot is a QPointer.
JK_HomeWindowController* JK_LoginViewController::homeWC() const {
    return m_homeWC;
}

JK_RegisterWindowController* JK_LoginViewController::registerWC() const {
    return m_registerWC;
}

JK_ResetPasswordWindowController* JK_LoginViewController::resetPasswordWC() const {
    return m_resetPasswordWC;
}

JK_CompleteStuInfoWindowController* JK_LoginViewController::completeStuInfoVC() const {
    return m_completeStuInfoVC;
}

// Set only while the account list is open, as closing it clears the pointer.
JK_SelectHistoryUserAccountVC* JK_LoginViewController::selectHistoryUserVC() const {
    return m_selectHistoryUserVC;
}

JK_CheckUpdateWindowController* JK_LoginViewController::updateWC() const {
    return m_updateWC;
}
