#pragma once

#include "core/AreaModel.h"
#include "core/BaseWindowController.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class BaseView;
class CountryPickerHost;
class JK_LoginViewController;
class JK_SelectCountryController;
class SmsCodeCountdown;

// What the registration and password-reset windows share: a green header band over a white form,
// the dialling code with its country picker, the phone field (at most 20 characters), the SMS code
// field and the get-code button with its 60-second countdown. The code request sends the dialling
// code with "+"; the subclasses' own requests send its digits. Closing the window stops the
// countdown and brings the sign-in window back.
class JK_SmsCodeWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_SmsCodeWindowController(QObject* parent = nullptr);
    ~JK_SmsCodeWindowController() override;

    JK_LoginViewController* loginVC() const;
    void setLoginVC(JK_LoginViewController* loginVC);

    QLineEdit* phoneTF() const { return m_phoneTF; }
    QLineEdit* codeTF() const { return m_codeTF; }
    QLabel* areaCodeLabel() const { return m_areaCodeLabel; }
    QPushButton* getCodeBtn() const { return m_getCodeBtn; }
    BaseView* topView() const { return m_topView; }
    BaseView* backView() const { return m_backView; }
    AreaModel selectAreaModel();
    bool isSelectCountryVC() const;
    JK_SelectCountryController* selectCountryVC() const;
    SmsCodeCountdown* countdown() const { return m_countdown; }
    qint64 time() const;

    void controlTextDidChange(QLineEdit* field);
    void gotoSelectAreacode();
    void selectCountryHide();
    void getCodeClick();
    void timeji();
    // Closes the window; the sign-in window comes back.
    void closeAction();

protected:
    static constexpr int kWidth = 422;
    static constexpr int kRowHeight = 40;
    static constexpr int kFieldX = 51;
    static constexpr int kFieldWidth = 320;

    // The code request's path; the height of the country picker, whose top edge lies 5 below the
    // phone row.
    virtual QString codeRequestPath() const = 0;
    virtual int pickerHeight() const = 0;
    virtual QString windowTitle() const = 0;

    QSize defaultWindowSize() const override;
    void windowDidLoad() override;
    // The top of the phone row; the subclass lays its own rows below it.
    int phoneRowTop() const;
    // A bordered field box with a text field, at the given top.
    QLineEdit* fieldRow(int top, const QString& placeholder, BaseView** box);
    QString dialCodeWithPlus();
    QString dialCodeDigits();
    void toast(const QString& text);
    // The window's own state when it closes (countdown stopped).
    virtual void windowDidClose();

    QWidget* m_content = nullptr;

private:
    void buildCommon();

    QPointer<JK_LoginViewController> m_loginVC;
    QLineEdit* m_phoneTF = nullptr;
    QLineEdit* m_codeTF = nullptr;
    QLabel* m_areaCodeLabel = nullptr;
    QPushButton* m_getCodeBtn = nullptr;
    BaseView* m_topView = nullptr;
    BaseView* m_backView = nullptr;
    CountryPickerHost* m_countryPicker = nullptr;
    SmsCodeCountdown* m_countdown = nullptr;
    AreaModel m_selectAreaModel;
    bool m_hasSelectAreaModel = false;
    bool m_codeRequestPending = false;
};
