#pragma once

#include "AccountRecords.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class CountryList;
class ScheduleData;

// Turns accounts and children into reply objects: the sign-in reply, the child list and the
// account profile.
class AccountView {
public:
    AccountView(const CountryList& countries, const ScheduleData& schedule, QString baseUrl);

    // The reply of a sign-in or a registration.
    QJsonObject signInReply(const AccountRecord& account, const QString& token) const;
    // A child of "/student/list".
    QJsonObject childRecord(const ChildRecord& child) const;
    // "/customer/info/getInfo".
    QJsonObject profile(const AccountRecord& account) const;

    // Milliseconds of the local midnight of a "yyyy-MM-dd" day, as text; empty for no day.
    static QString birthdayMs(const QString& day);
    // Whole years from the day to today; empty for no day.
    static QString ageFrom(const QString& day);

private:
    QString url(const QString& value) const;

    const CountryList& m_countries;
    const ScheduleData& m_schedule;
    QString m_baseUrl;
};
