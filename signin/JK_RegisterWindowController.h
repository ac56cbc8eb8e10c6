#pragma once

#include "signin/GHLoginModel.h"
#include "signin/JK_SmsCodeWindowController.h"

#include <QVariantList>

class JK_CompleteStuInfoWindowController;
class JK_HomeWindowController;
class PasswordFieldPair;

// Registration: phone, SMS code and password, after accepting the user agreement. A reply with
// exactly one child stores the session, joins the saved accounts and opens the home window, or
// completing the child's profile when the child has no country yet.
class JK_RegisterWindowController : public JK_SmsCodeWindowController {
    Q_OBJECT
public:
    explicit JK_RegisterWindowController(QObject* parent = nullptr);
    ~JK_RegisterWindowController() override;

    QLineEdit* passwordSecureTF() const;
    QLineEdit* passwordTF() const;
    bool isOpenEye() const;
    bool isSelectXieyi() const { return m_isSelectXieyi; }
    QPushButton* xieyiSelectBtn() const { return m_xieyiSelectBtn; }
    QPushButton* nextBtn() const { return m_nextBtn; }
    const GHLoginModel& model() const { return m_model; }
    const QVariantList& loginUsersDataSource() const { return m_loginUsersDataSource; }
    JK_CompleteStuInfoWindowController* completeStuInfoVC() const;
    JK_HomeWindowController* homeWC() const;

    void openEye();
    void selectXieyi();
    void gotoXieyi();
    void gotoYinsi();
    void nextStepClick();
    void saveToNSDefaultsWith(const GHLoginModel& model);

protected:
    QString codeRequestPath() const override { return QStringLiteral("/customer/sendPhoneLoginVerifyCode"); }
    int pickerHeight() const override { return 317; }
    QString windowTitle() const override { return QStringLiteral("注册账号"); }
    void windowDidLoad() override;

private:
    void setupUI();

    PasswordFieldPair* m_password = nullptr;
    QPushButton* m_xieyiSelectBtn = nullptr;
    QPushButton* m_nextBtn = nullptr;
    bool m_isSelectXieyi = false;
    GHLoginModel m_model;
    QVariantList m_loginUsersDataSource;
    QPointer<JK_CompleteStuInfoWindowController> m_completeStuInfoVC;
    QPointer<JK_HomeWindowController> m_homeWC;
};
