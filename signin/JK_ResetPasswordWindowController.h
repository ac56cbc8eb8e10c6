#pragma once

#include "signin/JK_SmsCodeWindowController.h"

class PasswordFieldPair;

// Password reset: phone, SMS code, the new password twice (each with its own eye). After a reset the
// window closes 1.5 s later and the sign-in window comes back; a saved account of that phone keeps
// the new password when it remembered the old one.
class JK_ResetPasswordWindowController : public JK_SmsCodeWindowController {
    Q_OBJECT
public:
    explicit JK_ResetPasswordWindowController(QObject* parent = nullptr);
    ~JK_ResetPasswordWindowController() override;

    QLineEdit* passwordSecureTF() const;
    QLineEdit* passwordTF() const;
    QLineEdit* passwordSecureAgainTF() const;
    QLineEdit* passwordAgainTF() const;
    bool isOpenEye() const;
    bool isOpenEye1() const;
    QPushButton* sureBtn() const { return m_sureBtn; }
    QPushButton* eyeButton(int tag) const;

    // The eye of the first pair (tag 0) or of the repeat pair (any other tag).
    void openEye(int tag);
    void sureBtnClick();

    static constexpr int kReturnDelayMs = 1500;

protected:
    QString codeRequestPath() const override {
        return QStringLiteral("/customer/info/setPwd/sendVerifyCode");
    }
    int pickerHeight() const override { return 337; }
    QString windowTitle() const override { return QStringLiteral("重置密码"); }
    QSize defaultWindowSize() const override { return QSize(kWidth, 480); }
    void windowDidLoad() override;

private:
    void setupUI();
    PasswordFieldPair* passwordRow(int top, const QString& placeholder);

    PasswordFieldPair* m_password = nullptr;
    PasswordFieldPair* m_passwordAgain = nullptr;
    QPushButton* m_sureBtn = nullptr;
};
