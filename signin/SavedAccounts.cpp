/*
 * Keeps the sign-in history in two places: the account list goes through the session singleton,
 * the passwords through the secret store under the phone. Changes build a new list and hand it to
 * save(), which blanks the entries and forgets the secrets of phones that fell out; sign-in and
 * removal then settle the password of their own phone. No copy of the list is held here:
 * recordSignIn() and remove() start from the list their caller passes, the others from the stored
 * one.
 */
#include "signin/SavedAccounts.h"

#include "core/Singleton.h"

namespace {

const QString kPhone = QStringLiteral("phone");
const QString kPassword = QStringLiteral("password");

// Works on its own copy, and inserts the key even where it was missing, so the caller's entry
// keeps its password.
QVariantMap blanked(QVariantMap entry) {
    entry.insert(kPassword, QStringLiteral(""));
    return entry;
}

} // namespace

SavedAccounts::SavedAccounts(std::shared_ptr<SecretStore> secrets, QObject* parent)
    : QObject(parent), m_secrets(std::move(secrets)) {
}

QVariantList SavedAccounts::load() {
    QVariantList entries = Singleton::defaultSingleton()->loginUsers().value_or(QVariantList());
    bool moved = false;
    for (QVariant& value : entries) {
        QVariantMap entry = value.toMap();
        const QString password = entry.value(kPassword).toString();
        if (!password.isEmpty()) {
            rememberPassword(entry.value(kPhone).toString(), password);
            value = blanked(entry);
            moved = true;
        }
    }
    // Writes back just when a password was moved; a list that is already blank costs no store
    // write.
    if (moved) {
        Singleton::defaultSingleton()->setLoginUsers(entries);
    }
    return entries;
}

void SavedAccounts::save(const QVariantList& entries) {
    // Must be read before the store is overwritten, since the dropped phones can be told only from
    // the old list. With A and B stored and just B passed in, A's password is forgotten and B's
    // stays.
    const QStringList before = phones(Singleton::defaultSingleton()->loginUsers().value_or(QVariantList()));
    QVariantList stored;
    for (const QVariant& value : entries) {
        stored.append(blanked(value.toMap()));
    }
    Singleton::defaultSingleton()->setLoginUsers(stored);
    const QStringList after = phones(stored);
    for (const QString& phone : before) {
        if (!after.contains(phone)) {
            forgetPassword(phone);
        }
    }
}

QVariantMap SavedAccounts::signInEntry(const QString& areaCode, const QString& phone, bool remember,
                                       bool autoLogin) {
    return QVariantMap{{QStringLiteral("areaCode"), areaCode},
                       {kPhone, phone},
                       {kPassword, QStringLiteral("")},
                       {QStringLiteral("isSelectRemember"), remember},
                       {QStringLiteral("isSelectAuto"), autoLogin}};
}

QVariantMap SavedAccounts::registrationEntry(const QString& areaCode, const QString& phone) {
    return QVariantMap{
        {QStringLiteral("areaCode"), areaCode}, {kPhone, phone}, {kPassword, QStringLiteral("")}};
}

QStringList SavedAccounts::phones(const QVariantList& entries) {
    QStringList list;
    for (const QVariant& value : entries) {
        list.append(value.toMap().value(kPhone).toString());
    }
    return list;
}

QVariantList SavedAccounts::withEntryFirst(QVariantList entries, const QVariantMap& entry) {
    const QString phone = entry.value(kPhone).toString();
    // Removing the same phone before the prepend keeps one entry per phone. With A B C D E, adding
    // C gives C A B D E; adding F gives F A B C D E, and the loop below then drops E.
    entries.erase(
        std::remove_if(entries.begin(), entries.end(),
                       [&](const QVariant& v) { return v.toMap().value(kPhone).toString() == phone; }),
        entries.end());
    entries.prepend(entry);
    while (entries.size() > kMaxEntries) {
        entries.removeLast();
    }
    return entries;
}

QVariantList SavedAccounts::recordSignIn(const QVariantList& working, const QVariantMap& entry,
                                         const QString& password) {
    const QVariantList list = withEntryFirst(working, blanked(entry));
    save(list);
    const QString phone = entry.value(kPhone).toString();
    // Without the remember flag, or with an empty password, a secret left from an earlier sign-in
    // is removed too.
    if (entry.value(QStringLiteral("isSelectRemember")).toBool() && !password.isEmpty()) {
        rememberPassword(phone, password);
    } else {
        forgetPassword(phone);
    }
    return list;
}

QVariantList SavedAccounts::recordRegistration(const QVariantMap& entry) {
    const QVariantList stored = Singleton::defaultSingleton()->loginUsers().value_or(QVariantList());
    // A known phone keeps its place, flags and remembered password.
    if (phones(stored).contains(entry.value(kPhone).toString())) {
        return stored;
    }
    const QVariantList list = withEntryFirst(stored, blanked(entry));
    save(list);
    return list;
}

QVariantList SavedAccounts::remove(const QVariantList& working, const QVariantMap& entry) {
    QVariantList list = working;
    // Compares whole maps: an entry that differs in one flag stays, so the caller passes the entry
    // as it stands in the list.
    list.removeAll(QVariant(entry));
    save(list);
    forgetPassword(entry.value(kPhone).toString());
    return list;
}

void SavedAccounts::passwordWasReset(const QString& phone, const QString& newPassword) {
    const QVariantList stored = Singleton::defaultSingleton()->loginUsers().value_or(QVariantList());
    for (const QVariant& value : stored) {
        const QVariantMap entry = value.toMap();
        if (entry.value(kPhone).toString() == phone) {
            // A missing flag, as in an entry from registrationEntry(), reads as false, and the
            // outdated password is then forgotten.
            if (entry.value(QStringLiteral("isSelectRemember")).toBool() && !newPassword.isEmpty()) {
                rememberPassword(phone, newPassword);
                return;
            }
            break;
        }
    }
    forgetPassword(phone);
}

void SavedAccounts::readPassword(const QString& phone, QObject* context,
                                 std::function<void(const QString&)> done) {
    // Here done runs before this method returns, so callers need their state ready before the
    // call.
    if (!m_secrets || phone.isEmpty()) {
        done(QString());
        return;
    }
    m_secrets->readSecret(phone, context,
                          [done](bool found, const QString& secret) { done(found ? secret : QString()); });
}

void SavedAccounts::rememberPassword(const QString& phone, const QString& password) {
    // An empty phone is no usable key: entries without one would share a single secret.
    if (m_secrets && !phone.isEmpty()) {
        m_secrets->writeSecret(phone, password, this, {});
    }
}

void SavedAccounts::forgetPassword(const QString& phone) {
    if (m_secrets && !phone.isEmpty()) {
        m_secrets->removeSecret(phone, this, {});
    }
}
