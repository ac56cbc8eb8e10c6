#pragma once

#include <QObject>
#include <QPointer>

class JK_DeleteAccountWindowController;
class JK_HomeWindowController;

// Deleting the account from the home window's account menu: the terms window with its tick box,
// then the confirm dialog ("是否确定注销账号？"), then "/customer/customerCancel". A deleted account
// leaves nothing behind: the session store's account and child are cleared and the account's saved
// password leaves the keychain; the sign-in window comes back. A refusal with code -4 shows the
// service's text in the confirm dialog.
class JK_AccountDeletion : public QObject {
    Q_OBJECT
public:
    explicit JK_AccountDeletion(JK_HomeWindowController* home);

    JK_DeleteAccountWindowController* deleteAccountWC();

    // Menu entry: the terms window, unticked.
    void start();
    void showDeleteAlert();
    void deleteAccountNetwork();

    static constexpr int kRefused = -4;

private:
    void deleted();
    void showRefusal(const QString& message);

    QPointer<JK_HomeWindowController> m_home;
    QPointer<JK_DeleteAccountWindowController> m_deleteAccountWC;
};
