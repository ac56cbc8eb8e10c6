#pragma once

#include "AccountRecords.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

// The parent accounts and their children, in memory. Every change is reported to the listener
// (which saves the state file); a change is made only after all its checks have passed.
class AccountStore {
public:
    static constexpr int kMaxChildren = 3;

    // Reads the seeded accounts ({"accounts": [...]}) or a saved state ({"accounts", "nextCustomerId",
    // "nextChildId"}). Child ids are never handed out below firstChildId.
    bool load(const QJsonObject& object, qint64 firstChildId, QString* error);
    QJsonObject toJson() const;
    void setListener(std::function<void()> listener) { m_listener = std::move(listener); }

    const AccountRecord* byId(const QString& customerId) const;
    const AccountRecord* byPhone(const QString& phone) const;
    // The account holding the child, or nothing.
    const AccountRecord* ownerOf(const QString& childId) const;
    const QList<AccountRecord>& accounts() const { return m_accounts; }

    // A new account with one child that has no profile yet.
    const AccountRecord& create(const QString& phone, const QString& phoneCode, const QString& password);
    void setPassword(const QString& customerId, const QString& password);
    void setProfile(const QString& customerId, const QHash<QString, QString>& values);
    // The child gets a new id unless it replaces one of the account's children (same id).
    const ChildRecord& saveChild(const QString& customerId, ChildRecord child);
    void removeChild(const QString& customerId, const QString& childId);
    void removeAccount(const QString& customerId);

private:
    AccountRecord* find(const QString& customerId);
    void changed();

    QList<AccountRecord> m_accounts;
    qint64 m_nextCustomerId = 20001;
    qint64 m_nextChildId = 100001;
    std::function<void()> m_listener;
};
