/*
 * Adds two password rows and a confirm button to the inherited SMS window, and sends the reset
 * once both entries agree. sureBtnClick() validates and posts the form. On success it passes the
 * new password to the sign-in controller's saved accounts, shows a message and closes after a
 * delay; on failure the window stays open with the server's message. The password pairs exist only
 * after windowDidLoad(), which matters to each method that uses them.
 */
#include "signin/JK_ResetPasswordWindowController.h"

#include "core/BaseView.h"
#include "core/BaseWindow.h"
#include "core/GetManager.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "signin/JK_LoginViewController.h"
#include "signin/PasswordFieldPair.h"
#include "signin/SavedAccounts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

JK_ResetPasswordWindowController::JK_ResetPasswordWindowController(QObject* parent)
    : JK_SmsCodeWindowController(parent) {
}

JK_ResetPasswordWindowController::~JK_ResetPasswordWindowController() = default;

// This accessor and the five after it can be called before the window loads: fields come back null
// and the eye states false.
QLineEdit* JK_ResetPasswordWindowController::passwordSecureTF() const {
    return m_password ? m_password->secureField() : nullptr;
}
QLineEdit* JK_ResetPasswordWindowController::passwordTF() const {
    return m_password ? m_password->plainField() : nullptr;
}
QLineEdit* JK_ResetPasswordWindowController::passwordSecureAgainTF() const {
    return m_passwordAgain ? m_passwordAgain->secureField() : nullptr;
}
QLineEdit* JK_ResetPasswordWindowController::passwordAgainTF() const {
    return m_passwordAgain ? m_passwordAgain->plainField() : nullptr;
}
bool JK_ResetPasswordWindowController::isOpenEye() const {
    return m_password && m_password->isOpenEye();
}
bool JK_ResetPasswordWindowController::isOpenEye1() const {
    return m_passwordAgain && m_passwordAgain->isOpenEye();
}
// Needs a loaded window, as neither pair is checked for null. Any tag other than 0 means the
// repeat pair.
QPushButton* JK_ResetPasswordWindowController::eyeButton(int tag) const {
    return tag == 0 ? m_password->eyeButton() : m_passwordAgain->eyeButton();
}

void JK_ResetPasswordWindowController::windowDidLoad() {
    JK_SmsCodeWindowController::windowDidLoad();
    setupUI();
}

// Builds one row so that both have the same geometry: the text stops 8 pixels short of the eye, at
// kFieldWidth - 48 against kFieldWidth - 40. Each row starts masked.
PasswordFieldPair* JK_ResetPasswordWindowController::passwordRow(int top, const QString& placeholder) {
    auto* box = WidgetFactory::fieldBox(m_content);
    box->setGeometry(kFieldX, top, kFieldWidth, kRowHeight);
    auto* pair = new PasswordFieldPair(box, placeholder);
    pair->setGeometry(QRect(12, 1, kFieldWidth - 60, kRowHeight - 2), QRect(kFieldWidth - 40, 1, 36, 38));
    pair->showSecure();
    return pair;
}

// Rows are 58 apart. With the first at y = T, the repeat row is at T + 58, the button at T + 124
// and the back link at T + 180.
void JK_ResetPasswordWindowController::setupUI() {
    const int top = phoneRowTop() + 116;
    m_password = passwordRow(top, QStringLiteral("请输入新密码"));
    m_passwordAgain = passwordRow(top + 58, QStringLiteral("请再次输入新密码"));

    m_sureBtn = new QPushButton(m_content);
    m_sureBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(m_sureBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            QStringLiteral("下一步"), 20, 14);
    m_sureBtn->setAccessibleName(QStringLiteral("下一步"));
    m_sureBtn->setGeometry(kFieldX, top + 58 * 2 + 8, kFieldWidth, kRowHeight);
    connect(m_sureBtn, &QPushButton::clicked, this, &JK_ResetPasswordWindowController::sureBtnClick);

    QPushButton* back = WidgetFactory::linkButton(m_content, QStringLiteral("返回登录"), 13);
    back->setGeometry(kFieldX, top + 58 * 2 + 64, kFieldWidth, 22);
    connect(back, &QPushButton::clicked, this, &JK_SmsCodeWindowController::closeAction);
}

void JK_ResetPasswordWindowController::openEye(int tag) {
    (tag == 0 ? m_password : m_passwordAgain)->openEye();
}

// Both passwords are read once, so the values compared are the values sent. Emptiness is tested
// before equality, so "abc1" with a blank repeat asks for the repeat, while "abc1" with "Abc1"
// reports a mismatch.
void JK_ResetPasswordWindowController::sureBtnClick() {
    const QString password = m_password->text();
    const QString again = m_passwordAgain->text();
    if (phoneTF()->text().isEmpty()) {
        toast(QStringLiteral("请输入手机号"));
        return;
    }
    if (codeTF()->text().isEmpty()) {
        toast(QStringLiteral("请输入验证码"));
        return;
    }
    if (password.isEmpty()) {
        toast(QStringLiteral("请输入密码"));
        return;
    }
    if (again.isEmpty()) {
        toast(QStringLiteral("请再次输入密码"));
        return;
    }
    if (password != again) {
        toast(QStringLiteral("两次密码不一致"));
        return;
    }
    // Copied along with the password into the success callback, so the saved account is updated
    // with what was sent even if the fields are edited before the reply.
    const QString phone = phoneTF()->text();
    const QJsonObject parameters{{QStringLiteral("phone"), phone},
                                 {QStringLiteral("phoneCode"), dialCodeDigits()},
                                 {QStringLiteral("verifyCode"), codeTF()->text()},
                                 {QStringLiteral("password"), password},
                                 {QStringLiteral("password2"), again}};
    QPointer<JK_ResetPasswordWindowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/customer/info/resetPwd"), parameters, 0,
        [self, phone, password](const QJsonValue&, const QString&) {
            if (!self) {
                return;
            }
            // The saved accounts are reached through the sign-in controller; without one this step
            // is skipped and the reset still counts as done.
            if (self->loginVC()) {
                self->loginVC()->savedAccounts()->passwordWasReset(phone, password);
            }
            self->toast(QStringLiteral("密码修改成功"));
            // The delay leaves the message readable. The user may close the window during it, so
            // visibility is tested again to keep closeAction() from running a second time; if the
            // controller is deleted first, the timer's context drops the call.
            QTimer::singleShot(kReturnDelayMs, self, [self] {
                if (self && self->window()->isVisible()) {
                    self->closeAction();
                }
            });
        },
        [self](const QString& msg, int) {
            if (self) {
                self->toast(msg);
            }
        });
}
