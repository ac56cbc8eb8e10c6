#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// A child (student profile) of an account. "birthday" is kept as "yyyy-MM-dd" (or empty), the form
// the child forms send; replies carry it as the milliseconds of that day's local midnight.
struct ChildRecord {
    QString id;
    QString name;
    QString sex;
    QString birthday;
    QString age; // as typed in the first profile; replaced by the age from "birthday" when there is one
    QString educationLevelIds;
    QString countryId;
    QString headPic;
    QString invitationCode;
    QString address;

    QJsonObject toJson() const;
    static ChildRecord fromJson(const QJsonObject& object);
};

// A parent account. The password is kept only as a salted SHA-256 digest.
struct AccountRecord {
    QString customerId;
    QString phone;
    QString phoneCode; // digits without "+"
    QString passwordSalt;
    QString passwordHash;
    QString name;
    QString nickName;
    QString signature;
    QString headPic;
    QString email;
    QString sex;
    QString age;
    QString address;
    QString countryId;
    QList<ChildRecord> children;

    void setPassword(const QString& password);
    bool checkPassword(const QString& password) const;
    const ChildRecord* child(const QString& id) const;

    QJsonObject toJson() const;
    // Reads a saved account, or a seeded one with a plain "password".
    static AccountRecord fromJson(const QJsonObject& object);
    // The profile keys that "/customer/info/edit" may change.
    static const QStringList& editableKeys();
    QString profileValue(const QString& key) const;
    void setProfileValue(const QString& key, const QString& value);

private:
    QString* profileField(const QString& key);
};
