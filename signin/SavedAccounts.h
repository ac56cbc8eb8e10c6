#pragma once

#include "platform/SecretStore.h"

#include <QObject>
#include <QVariantList>
#include <memory>

// The accounts that signed in on this computer ("loginUsers" in the session store): newest first,
// one entry per phone, at most five. Each entry is {"areaCode", "phone", "password",
// "isSelectRemember", "isSelectAuto"}; its "password" is always stored empty, the remembered
// password itself lives in the secret store (the keychain) under the phone.
class SavedAccounts : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 5;

    explicit SavedAccounts(std::shared_ptr<SecretStore> secrets, QObject* parent = nullptr);

    SecretStore* secrets() const { return m_secrets.get(); }

    // The stored list. A password still found in an entry (written by an older version) is moved
    // into the secret store and blanked in the file.
    QVariantList load();
    // Stores the list (passwords blanked) and forgets the secrets of phones no longer in it.
    void save(const QVariantList& entries);

    // The entry of a sign-in.
    static QVariantMap signInEntry(const QString& areaCode, const QString& phone, bool remember,
                                   bool autoLogin);
    // The entry of a registration: area code and phone only.
    static QVariantMap registrationEntry(const QString& areaCode, const QString& phone);
    // The list with the entry first: an entry of the same phone leaves, and the oldest beyond five.
    static QVariantList withEntryFirst(QVariantList entries, const QVariantMap& entry);
    static QStringList phones(const QVariantList& entries);

    // After a sign-in: the entry goes first and the password is remembered or forgotten.
    QVariantList recordSignIn(const QVariantList& working, const QVariantMap& entry, const QString& password);
    // After a registration: a new phone goes first; a known one leaves the list as it is.
    QVariantList recordRegistration(const QVariantMap& entry);
    // Removes every entry equal to the given one and forgets its password.
    QVariantList remove(const QVariantList& working, const QVariantMap& entry);
    // After a password reset: a saved account that remembers its password remembers the new one;
    // otherwise any stored password of that phone is forgotten.
    void passwordWasReset(const QString& phone, const QString& newPassword);

    // The remembered password of a phone (empty when none).
    void readPassword(const QString& phone, QObject* context, std::function<void(const QString&)> done);
    void rememberPassword(const QString& phone, const QString& password);
    void forgetPassword(const QString& phone);

private:
    std::shared_ptr<SecretStore> m_secrets;
};
