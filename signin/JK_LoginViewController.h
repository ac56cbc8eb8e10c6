#pragma once

#include "core/AreaModel.h"
#include "core/BaseViewController.h"
#include "home/JKUpdateModel.h"
#include "signin/GHLoginModel.h"

#include <QPointer>
#include <QVariantList>
#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class BaseView;
class CountryPickerHost;
class JK_CheckUpdateWindowController;
class JK_CompleteStuInfoWindowController;
class JK_HomeWindowController;
class JK_LoginView;
class JK_RegisterWindowController;
class JK_ResetPasswordWindowController;
class JK_SelectCountryController;
class JK_SelectHistoryUserAccountVC;
class MaskView;
class SavedAccounts;
class SecretStore;

// The sign-in view, placed into the main window at start and kept for the whole run. A parent signs
// in with area code, phone and password; the reply goes into the session store and routes to the
// home window, to the home window with the choice of a child, or to completing the first child's
// profile, and the account joins the saved accounts. From here the parent also opens registration,
// password reset, the country picker and the saved-account picker. When the view loads it asks
// whether an update is due; only a check that succeeds without one lets the automatic sign-in run.
// One sign-in is in flight at a time.
class JK_LoginViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit JK_LoginViewController(QObject* parent = nullptr);
    ~JK_LoginViewController() override;

    // Where remembered passwords live (the keychain unless a test sets another before the view loads).
    void setSecretStore(std::shared_ptr<SecretStore> store);
    SavedAccounts* savedAccounts();

    // The form.
    JK_LoginView* loginView() const { return m_form; }
    QLineEdit* phoneTF() const;
    QLabel* areaCodeLabel() const;
    QLineEdit* passwordSecureTF() const;
    QLineEdit* passwordTF() const;
    QLabel* rememberImageView() const;
    QLabel* autoImageView() const;
    QPushButton* loginBtn() const;
    QLabel* topImageView() const;

    bool isSelectRemember() const { return m_isSelectRemember; }
    bool isSelectAuto() const { return m_isSelectAuto; }
    // An automatic sign-in is parked until the keychain gives the remembered password.
    bool isAutomaticSignInWaiting() const { return m_autoLoginWaiting; }
    bool isOpenEye() const;
    bool isSelectCountryVC() const;
    bool isSelectHistoryUser() const { return m_isSelectHistoryUser; }
    bool isLoginInFlight() const { return m_loginInFlight; }
    const GHLoginModel& model() const { return m_model; }
    AreaModel selectAreaModel();
    const QVariantList& loginUsersDataSource() const { return m_loginUsersDataSource; }
    const JKUpdateModel& updateModel() const { return m_updateModel; }

    JK_HomeWindowController* homeWC() const;
    JK_RegisterWindowController* registerWC() const;
    JK_ResetPasswordWindowController* resetPasswordWC() const;
    JK_CompleteStuInfoWindowController* completeStuInfoVC() const;
    JK_SelectCountryController* selectCountryVC() const;
    JK_SelectHistoryUserAccountVC* selectHistoryUserVC() const;
    JK_CheckUpdateWindowController* updateWC() const;
    MaskView* maskView();

    // Actions.
    void loginAction();
    void gotoRegister();
    void gotoSetPassword();
    void gotoSelectAreacode();
    void selectHistoryPhoneClick();
    void rememberClick();
    void autoLoginClick();
    void openEye();
    void closeAction();
    void minisizeAction() {}
    void controlTextDidChange(QLineEdit* field);
    void selectCountryHide();
    void selectHistoryUserHide();

    // Each time the view is about to appear: the form is filled from the newest saved account.
    void viewWillAppear();
    // The update check that runs once when the view loads.
    void getUpdate();
    // Sends the sign-in with the form as it is now (no checks); nothing while one is in flight.
    void loginTask();
    // Stores the reply, routes to the next window and records the saved account.
    void saveToNSDefaultsWith(const GHLoginModel& model);
    // Brings the sign-in window to the front (the windows that follow it call this to come back).
    void showLoginWindow();

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpUI();
    void followWindow();
    void fillForm(const QVariantMap& entry);
    void setTickImages();
    void loginFinished();
    void sessionEnded();
    void openHomeWindow(bool selectChild);
    void openCompleteProfile();
    void updateCheckSucceeded(const QJsonValue& data);
    void runAutomaticSignIn();
    void closeHistoryPicker();
    QRect historyPickerFrame(int count) const;

    JK_LoginView* m_form = nullptr;
    std::shared_ptr<SecretStore> m_secretStore;
    SavedAccounts* m_savedAccounts = nullptr;
    bool m_isSelectRemember = true;
    bool m_isSelectAuto = false;
    bool m_isSelectHistoryUser = false;
    bool m_loginInFlight = false;
    bool m_followsWindow = false;
    quint64 m_loginSerial = 0;
    quint64 m_fillSerial = 0;
    bool m_passwordPending = false;
    bool m_autoLoginWaiting = false;
    QString m_autoLoginPhone; // the account a parked automatic sign-in is for
    GHLoginModel m_model;
    AreaModel m_selectAreaModel;
    bool m_hasSelectAreaModel = false;
    QVariantList m_loginUsersDataSource;
    JKUpdateModel m_updateModel;

    QPointer<JK_HomeWindowController> m_homeWC;
    QPointer<JK_RegisterWindowController> m_registerWC;
    QPointer<JK_ResetPasswordWindowController> m_resetPasswordWC;
    QPointer<JK_CompleteStuInfoWindowController> m_completeStuInfoVC;
    CountryPickerHost* m_countryPicker = nullptr;
    QPointer<JK_SelectHistoryUserAccountVC> m_selectHistoryUserVC;
    QPointer<JK_CheckUpdateWindowController> m_updateWC;
    QPointer<MaskView> m_maskView;
};
