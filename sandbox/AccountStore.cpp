/*
 * Keeps the parent accounts in a list and finds them by linear search over customer id, phone or
 * child id. The lookups return pointers into that list, so a result should not be kept across a
 * call that adds or removes accounts. The methods that edit records alter the list first and then
 * call changed(), so the listener sees the finished state. load() fills the list without notifying
 * the listener. Two counters supply new customer and child ids, and toJson() writes them beside
 * the accounts so that numbering continues after a reload.
 */
#include "AccountStore.h"

#include <QJsonArray>

bool AccountStore::load(const QJsonObject& object, qint64 firstChildId, QString* error) {
    const QJsonValue list = object.value(QLatin1String("accounts"));
    if (!list.isArray()) {
        *error = QStringLiteral("no \"accounts\" array");
        return false;
    }
    m_accounts.clear();
    // Both maxima start one below the lowest id that may be given out, so an empty list yields
    // 20001 and firstChildId.
    qint64 maxCustomer = 20000;
    qint64 maxChild = firstChildId - 1;
    for (const QJsonValue& value : list.toArray()) {
        AccountRecord account = AccountRecord::fromJson(value.toObject());
        // byPhone and byId search the accounts accepted so far, so the second of two accounts
        // sharing a phone or an id ends the load.
        if (account.customerId.isEmpty() || account.phone.isEmpty() || byPhone(account.phone) ||
            byId(account.customerId)) {
            *error =
                QStringLiteral("account without id or phone, or given twice: %1").arg(account.customerId);
            return false;
        }
        // An id that is not a number converts to 0 and leaves the maximum as it was.
        maxCustomer = qMax(maxCustomer, account.customerId.toLongLong());
        for (const ChildRecord& child : account.children) {
            maxChild = qMax(maxChild, child.id.toLongLong());
        }
        m_accounts.append(account);
    }
    // A saved counter can be ahead of the ids in use, because removed records leave gaps. With a
    // highest customer id of 20004 and a saved counter of 20009 the next id is 20009; seeded data
    // without the key reads as 0 and gives 20005.
    m_nextCustomerId =
        qMax(maxCustomer + 1, qint64(object.value(QLatin1String("nextCustomerId")).toDouble()));
    m_nextChildId = qMax(maxChild + 1, qint64(object.value(QLatin1String("nextChildId")).toDouble()));
    return true;
}

QJsonObject AccountStore::toJson() const {
    QJsonArray list;
    for (const AccountRecord& account : m_accounts) {
        list.append(account.toJson());
    }
    return QJsonObject{{QStringLiteral("accounts"), list},
                       {QStringLiteral("nextCustomerId"), double(m_nextCustomerId)},
                       {QStringLiteral("nextChildId"), double(m_nextChildId)}};
}

const AccountRecord* AccountStore::byId(const QString& customerId) const {
    for (const AccountRecord& account : m_accounts) {
        if (account.customerId == customerId) {
            return &account;
        }
    }
    return nullptr;
}

const AccountRecord* AccountStore::byPhone(const QString& phone) const {
    for (const AccountRecord& account : m_accounts) {
        if (account.phone == phone) {
            return &account;
        }
    }
    return nullptr;
}

const AccountRecord* AccountStore::ownerOf(const QString& childId) const {
    for (const AccountRecord& account : m_accounts) {
        if (account.child(childId)) {
            return &account;
        }
    }
    return nullptr;
}

// Gives the editing methods a writable record through the search of byId. Null means an unknown
// id: setPassword, setProfile and removeChild then do nothing and do not notify.
AccountRecord* AccountStore::find(const QString& customerId) {
    return const_cast<AccountRecord*>(byId(customerId));
}

void AccountStore::changed() {
    if (m_listener) {
        m_listener();
    }
}

const AccountRecord& AccountStore::create(const QString& phone, const QString& phoneCode,
                                          const QString& password) {
    AccountRecord account;
    account.customerId = QString::number(m_nextCustomerId++);
    account.phone = phone;
    account.phoneCode = phoneCode;
    account.setPassword(password);
    ChildRecord child;
    child.id = QString::number(m_nextChildId++);
    child.sex = QStringLiteral("1");
    account.children.append(child);
    m_accounts.append(account);
    changed();
    // The reference points into the list and holds only until the list next changes.
    return m_accounts.last();
}

void AccountStore::setPassword(const QString& customerId, const QString& password) {
    if (AccountRecord* account = find(customerId)) {
        account->setPassword(password);
        changed();
    }
}

void AccountStore::setProfile(const QString& customerId, const QHash<QString, QString>& values) {
    if (AccountRecord* account = find(customerId)) {
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            account->setProfileValue(it.key(), it.value());
        }
        // One notification covers the whole set of values, so the listener does not run between
        // two of them.
        changed();
    }
}

// The account must exist. kMaxChildren is not applied here, so the caller has to count the
// children before adding one.
const ChildRecord& AccountStore::saveChild(const QString& customerId, ChildRecord child) {
    AccountRecord* account = find(customerId);
    Q_ASSERT(account);
    for (ChildRecord& existing : account->children) {
        // An empty id means a new child. An id that matches none of this account's children also
        // falls through to the append and is replaced by a fresh one.
        if (!child.id.isEmpty() && existing.id == child.id) {
            existing = child;
            changed();
            return existing;
        }
    }
    child.id = QString::number(m_nextChildId++);
    account->children.append(child);
    changed();
    return account->children.last();
}

void AccountStore::removeChild(const QString& customerId, const QString& childId) {
    if (AccountRecord* account = find(customerId)) {
        // The counter is not moved back, so the id of a removed child is not given out again.
        account->children.removeIf([&](const ChildRecord& c) { return c.id == childId; });
        changed();
    }
}

void AccountStore::removeAccount(const QString& customerId) {
    m_accounts.removeIf([&](const AccountRecord& a) { return a.customerId == customerId; });
    changed();
}
