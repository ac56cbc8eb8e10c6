/*
 * Adds the password row, the agreement tick and the buttons below the phone and code rows
 * inherited from the SMS window, and turns a filled form into a signed-in session. Control runs
 * from windowDidLoad() through setupUI() to nextStepClick(), which checks the form and posts it.
 * The reply is mapped into m_model and handed to saveToNSDefaultsWith(), which stores the session,
 * records the account through the sign-in controller and picks the next window. Both callbacks
 * hold a guarded pointer, because the reply can arrive after this controller is gone.
 */
#include "signin/JK_RegisterWindowController.h"

#include "core/BaseView.h"
#include "core/BaseWindow.h"
#include "core/GetManager.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/Singleton.h"
#include "core/WebPages.h"
#include "core/WidgetFactory.h"
#include "home/JK_HomeWindowController.h"
#include "platform/AccessibleCheckBox.h"
#include "platform/JsonMapper.h"
#include "signin/JK_CompleteStuInfoWindowController.h"
#include "signin/JK_LoginViewController.h"
#include "signin/LoginSession.h"
#include "signin/PasswordFieldPair.h"
#include "signin/SavedAccounts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

JK_RegisterWindowController::JK_RegisterWindowController(QObject* parent)
    : JK_SmsCodeWindowController(parent) {
}

JK_RegisterWindowController::~JK_RegisterWindowController() = default;

// Null until windowDidLoad() has run, because setupUI() creates the pair; callers must allow for
// that.
QLineEdit* JK_RegisterWindowController::passwordSecureTF() const {
    return m_password ? m_password->secureField() : nullptr;
}

QLineEdit* JK_RegisterWindowController::passwordTF() const {
    return m_password ? m_password->plainField() : nullptr;
}

bool JK_RegisterWindowController::isOpenEye() const {
    return m_password && m_password->isOpenEye();
}

// The base goes first, since setupUI() places its widgets in the inherited m_content and measures
// from phoneRowTop(). The agreement starts ticked; the button was already built with the ticked
// image, so only its checked state has to be set here.
void JK_RegisterWindowController::windowDidLoad() {
    JK_SmsCodeWindowController::windowDidLoad();
    setupUI();
    m_isSelectXieyi = true;
    m_xieyiSelectBtn->setChecked(m_isSelectXieyi);
}

void JK_RegisterWindowController::setupUI() {
    // Every row hangs off this value. With the phone row at y = P, the password box is at P + 116,
    // the agreement line at P + 178, the next button at P + 218 and the back link at P + 274.
    const int top = phoneRowTop() + 116;
    auto* box = WidgetFactory::fieldBox(m_content);
    box->setGeometry(kFieldX, top, kFieldWidth, kRowHeight);
    m_password = new PasswordFieldPair(box, QStringLiteral("请输入密码"));
    // Positions are relative to the box. The text ends at 12 + kFieldWidth - 60 = kFieldWidth -
    // 48, which leaves 8 pixels before the eye at kFieldWidth - 40. The height of kRowHeight - 2
    // keeps one pixel free above and below for the box's edge.
    m_password->setGeometry(QRect(12, 1, kFieldWidth - 60, kRowHeight - 2),
                            QRect(kFieldWidth - 40, 1, 36, 38));
    m_password->showSecure();

    const int agreementTop = top + 62;
    m_xieyiSelectBtn = WidgetFactory::imageButton(m_content, QStringLiteral("协议选中"),
                                                  QStringLiteral("同意用户协议和隐私政策"));
    m_xieyiSelectBtn->setGeometry(kFieldX, agreementTop, 20, 20);
    AccessibleCheckBox::expose(m_xieyiSelectBtn);
    connect(m_xieyiSelectBtn, &QPushButton::clicked, this, &JK_RegisterWindowController::selectXieyi);
    // The sentence is split into separate widgets so that just the two document names react to a
    // click. From the first link on, each piece starts where the one before it ends: 108 + 76 =
    // 184, then 184 + 16 = 200.
    QLabel* agreeText =
        WidgetFactory::label(m_content, QStringLiteral("我已阅读并同意"), 12, QStringLiteral("#999999"));
    agreeText->setGeometry(kFieldX + 24, agreementTop, 86, 20);
    QPushButton* userAgreement = WidgetFactory::linkButton(m_content, QStringLiteral("《用户协议》"), 12);
    userAgreement->setGeometry(kFieldX + 108, agreementTop, 76, 20);
    connect(userAgreement, &QPushButton::clicked, this, &JK_RegisterWindowController::gotoXieyi);
    QLabel* andText =
        WidgetFactory::label(m_content, QStringLiteral("和"), 12, QStringLiteral("#999999"), Qt::AlignCenter);
    andText->setGeometry(kFieldX + 184, agreementTop, 16, 20);
    QPushButton* privacy = WidgetFactory::linkButton(m_content, QStringLiteral("《隐私政策》"), 12);
    privacy->setGeometry(kFieldX + 200, agreementTop, 76, 20);
    connect(privacy, &QPushButton::clicked, this, &JK_RegisterWindowController::gotoYinsi);

    m_nextBtn = new QPushButton(m_content);
    m_nextBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(m_nextBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            QStringLiteral("下一步"), 20, 14);
    m_nextBtn->setAccessibleName(QStringLiteral("下一步"));
    m_nextBtn->setGeometry(kFieldX, agreementTop + 40, kFieldWidth, kRowHeight);
    connect(m_nextBtn, &QPushButton::clicked, this, &JK_RegisterWindowController::nextStepClick);

    QPushButton* back = WidgetFactory::linkButton(m_content, QStringLiteral("已有账号，去登录"), 13);
    back->setGeometry(kFieldX, agreementTop + 96, kFieldWidth, 22);
    connect(back, &QPushButton::clicked, this, &JK_SmsCodeWindowController::closeAction);
}

// Unlike the accessors above, this has no null check, so the window must have loaded.
void JK_RegisterWindowController::openEye() {
    m_password->openEye();
}

// m_isSelectXieyi is the value nextStepClick() tests. The icon and the checked state are both
// derived from it, so change all three together or the tick will disagree with what is enforced.
void JK_RegisterWindowController::selectXieyi() {
    m_isSelectXieyi = !m_isSelectXieyi;
    m_xieyiSelectBtn->setIcon(QIcon(
        NSImage::imageNamed(m_isSelectXieyi ? QStringLiteral("协议选中") : QStringLiteral("协议未选中"))));
    m_xieyiSelectBtn->setChecked(m_isSelectXieyi);
}

void JK_RegisterWindowController::gotoXieyi() {
    WebPages::openSecure(WebPages::webPage(QStringLiteral("/file/userAgreement.html")));
}

void JK_RegisterWindowController::gotoYinsi() {
    WebPages::openSecure(WebPages::webPage(QStringLiteral("/file/privacy.html")));
}

// The checks follow the form from top to bottom and stop at the first failure, so one press shows
// one message and sends nothing until all four pass.
void JK_RegisterWindowController::nextStepClick() {
    if (phoneTF()->text().isEmpty()) {
        toast(QStringLiteral("请输入手机号"));
        return;
    }
    if (codeTF()->text().isEmpty()) {
        toast(QStringLiteral("请输入验证码"));
        return;
    }
    if (m_password->bothEmpty()) {
        toast(QStringLiteral("请输入密码"));
        return;
    }
    if (!m_isSelectXieyi) {
        toast(QStringLiteral("请先阅读同意"));
        return;
    }
    const QJsonObject parameters{{QStringLiteral("phone"), phoneTF()->text()},
                                 {QStringLiteral("phoneCode"), dialCodeDigits()},
                                 {QStringLiteral("verifyCode"), codeTF()->text()},
                                 {QStringLiteral("password"), m_password->text()},
                                 {QStringLiteral("registerSource"), 4}};
    // The request can outlive this window; the pointer turns null when the controller is deleted,
    // and both callbacks then do nothing.
    QPointer<JK_RegisterWindowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/customer/register"), parameters, 0,
        [self](const QJsonValue& data, const QString&) {
            if (self) {
                self->m_model = JsonMapper::modelWithDictionary<GHLoginModel>(data);
                self->saveToNSDefaultsWith(self->m_model);
            }
        },
        [self](const QString& msg, int) {
            if (self) {
                self->toast(msg);
            }
        });
}

// A reply with 0 or 2 children returns before anything is stored, so the session, the saved
// accounts and the visible window stay as they were; m_model already holds that reply.
void JK_RegisterWindowController::saveToNSDefaultsWith(const GHLoginModel& model) {
    if (model.studentLists().size() != 1) {
        return;
    }
    // A local copy whose address goes to the session store, so the pointer is good only until this
    // method returns.
    const GHLoginStudentListsModel child = model.studentLists().first();
    LoginSession::store(model, &child);
    // Without a sign-in controller there is no account list to write to; the session is still
    // stored and the next window still opens.
    if (loginVC()) {
        const QVariantMap entry =
            SavedAccounts::registrationEntry(areaCodeLabel()->text(), phoneTF()->text());
        m_loginUsersDataSource = loginVC()->savedAccounts()->recordRegistration(entry);
    }
    // The country decides the route. A child with a country id counts as signed in and goes to the
    // home window; with an empty id the profile window opens and the login flag is not set here.
    if (!child.countryId().isEmpty()) {
        Singleton::defaultSingleton()->setIsLogin(true);
        auto* home = new JK_HomeWindowController(this);
        home->setLoginVC(loginVC());
        // A home controller from an earlier registration is released through the event loop, so it
        // is not destroyed while one of its own handlers may still be running. The new one has
        // this controller as parent and goes with it.
        if (m_homeWC) {
            m_homeWC->deleteLater();
        }
        m_homeWC = home;
        home->showWindow();
    } else {
        auto* profile = new JK_CompleteStuInfoWindowController(this);
        profile->setRegisterWC(this);
        profile->setLoginVC(loginVC());
        if (m_completeStuInfoVC) {
            m_completeStuInfoVC->deleteLater();
        }
        m_completeStuInfoVC = profile;
        profile->showWindow();
    }
    // Runs after showWindow() in both branches, so the next window is requested before this one is
    // taken off the screen.
    orderOut();
}

JK_CompleteStuInfoWindowController* JK_RegisterWindowController::completeStuInfoVC() const {
    return m_completeStuInfoVC;
}

JK_HomeWindowController* JK_RegisterWindowController::homeWC() const {
    return m_homeWC;
}
