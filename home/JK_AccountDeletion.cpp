/*
 * Leads the user through deleting the account in steps, each started by the one before: start()
 * shows the terms, their confirmation calls showDeleteAlert(), and confirming that sends the
 * request. A success clears the session and the saved password and then leaves the home window,
 * while a refusal comes back as a dialog. All windows are presented over the home window with its
 * one mask view, so each is dismissed before the next is presented. The callbacks hold guarded
 * pointers, since the windows may be gone when they run.
 */
#include "home/JK_AccountDeletion.h"

#include "core/ChildDialog.h"
#include "core/GetManager.h"
#include "core/MaskView.h"
#include "core/Singleton.h"
#include "home/JK_DeleteAccountWindowController.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_loginOutAlertWindowController.h"
#include "platform/SecretStore.h"
#include "signin/JK_LoginViewController.h"
#include "signin/SavedAccounts.h"

#include <QJsonObject>

JK_AccountDeletion::JK_AccountDeletion(JK_HomeWindowController* home) : QObject(home), m_home(home) {
}

JK_DeleteAccountWindowController* JK_AccountDeletion::deleteAccountWC() {
    // Made on first use and kept for later runs; the guarded pointer turns null if the controller
    // is destroyed, and then a new one is made.
    if (!m_deleteAccountWC) {
        m_deleteAccountWC = new JK_DeleteAccountWindowController(this);
    }
    return m_deleteAccountWC;
}

void JK_AccountDeletion::start() {
    if (!m_home) {
        return;
    }
    JK_DeleteAccountWindowController* terms = deleteAccountWC();
    terms->click();
    QPointer<JK_AccountDeletion> self(this);
    terms->setSureClickAction([self] {
        if (self && self->m_home) {
            // The mask view is shared, so the terms have to be dismissed before showDeleteAlert()
            // presents the next window on it.
            ChildDialog::dismiss(self->m_home->window(), self->m_home->maskView(),
                                 self->m_deleteAccountWC->window());
            self->showDeleteAlert();
        }
    });
    terms->setCancelClickAction([self] {
        if (self && self->m_home) {
            ChildDialog::dismiss(self->m_home->window(), self->m_home->maskView(),
                                 self->m_deleteAccountWC->window());
        }
    });
    ChildDialog::present(m_home->window(), m_home->maskView(), terms->window());
}

void JK_AccountDeletion::showDeleteAlert() {
    if (!m_home) {
        return;
    }
    // This dialog belongs to the home window and is used for other questions too, so its type and
    // both actions are set anew before each showing.
    JK_loginOutAlertWindowController* dialog = m_home->loginOutWC();
    dialog->setType(3);
    QPointer<JK_AccountDeletion> self(this);
    QPointer<JK_loginOutAlertWindowController> guard(dialog);
    auto close = [self, guard] {
        if (self && self->m_home && guard) {
            ChildDialog::dismiss(self->m_home->window(), self->m_home->maskView(), guard->window());
        }
    };
    dialog->setSureClickAction([self, close] {
        // Closing comes before the request because showRefusal() may present this same dialog
        // again.
        close();
        if (self) {
            self->deleteAccountNetwork();
        }
    });
    dialog->setCancelClickAction(close);
    ChildDialog::present(m_home->window(), m_home->maskView(), dialog->window());
}

void JK_AccountDeletion::deleteAccountNetwork() {
    QPointer<JK_AccountDeletion> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/customer/customerCancel"), QJsonObject(), 0,
        [self](const QJsonValue&, const QString&) {
            if (self) {
                self->deleted();
            }
        },
        [self](const QString& msg, int code) {
            // Only code -4 brings up a dialog here; after any other failure the session and the
            // saved password stay untouched.
            if (self && code == kRefused) {
                self->showRefusal(msg);
            }
        });
}

void JK_AccountDeletion::deleted() {
    Singleton* store = Singleton::defaultSingleton();
    // Read before the fields are cleared: the saved password is looked up by this phone number,
    // which setUserPhone() wipes below.
    const QString phone = store->UserPhone();
    const QString empty = QStringLiteral("");
    store->setUserID(empty);
    store->setUserHeaderImage(empty);
    store->setUserName(empty);
    store->setUserNickName(empty);
    store->setUserSignature(empty);
    store->setUserPhone(empty);
    store->setUserEmail(empty);
    store->setStudentToken(empty);
    store->setStudentSex(empty);
    store->setStudentHeaderImage(empty);
    store->setStudentName(empty);
    store->setStudentID(empty);
    store->setIsLogin(false);

    // The deleted account's remembered password must not outlive it.
    JK_LoginViewController* login = m_home ? m_home->loginVC() : nullptr;
    // An existing sign-in window has its own account list, so the password is removed through that
    // one; otherwise a temporary list over the keychain does it.
    if (login) {
        login->savedAccounts()->forgetPassword(phone);
    } else {
        SavedAccounts(SecretStore::keychain()).forgetPassword(phone);
    }
    if (m_home) {
        // Without a sign-in window to come back to the program ends; the next start shows it.
        m_home->leave();
    }
}

void JK_AccountDeletion::showRefusal(const QString& message) {
    if (!m_home) {
        return;
    }
    JK_loginOutAlertWindowController* dialog = m_home->loginOutWC();
    // Fills the shared dialog with the service's text, where showDeleteAlert() picks a type.
    dialog->setContent(message);
    QPointer<JK_AccountDeletion> self(this);
    QPointer<JK_loginOutAlertWindowController> guard(dialog);
    auto close = [self, guard] {
        if (self && self->m_home && guard) {
            ChildDialog::dismiss(self->m_home->window(), self->m_home->maskView(), guard->window());
        }
    };
    // Both buttons just close, replacing the action left by showDeleteAlert(), which would send
    // the request again.
    dialog->setSureClickAction(close);
    dialog->setCancelClickAction(close);
    ChildDialog::present(m_home->window(), m_home->maskView(), dialog->window());
}
