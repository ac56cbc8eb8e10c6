/*
 * Builds the JSON objects that describe accounts and children, reading the records without
 * altering them. Picture paths pass through url(), which applies the base address, and country ids
 * are turned into names by the country list. A child's record also draws on the schedule for its
 * classes. The two static date helpers convert a stored day into text and answer a day that does
 * not parse with an empty string, so a missing birthday needs no special case in the replies.
 */
#include "AccountView.h"

#include "CountryList.h"
#include "ScheduleData.h"
#include "StaticFiles.h"

#include <QDateTime>

// The country list and the schedule are held by reference and must outlive the view; the base
// address is the view's own string.
AccountView::AccountView(const CountryList& countries, const ScheduleData& schedule, QString baseUrl)
    : m_countries(countries), m_schedule(schedule), m_baseUrl(std::move(baseUrl)) {
}

QString AccountView::url(const QString& value) const {
    return StaticFiles::absoluteUrl(m_baseUrl, value);
}

QString AccountView::birthdayMs(const QString& day) {
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    // The result depends on the time zone of the machine: "2020-01-01" gives 1577808000000 at
    // UTC+8 and 1577836800000 at UTC.
    return date.isValid() ? QString::number(date.startOfDay().toMSecsSinceEpoch()) : QString();
}

QString AccountView::ageFrom(const QString& day) {
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        return QString();
    }
    const QDate today = QDate::currentDate();
    // The difference of the years is one too high until this year's birthday is reached. For
    // 2015-06-10 it gives 9 on 2024-06-09, which the check below lowers to 8; on 2024-06-10 it
    // stays 9.
    int years = today.year() - date.year();
    if (today.month() < date.month() || (today.month() == date.month() && today.day() < date.day())) {
        --years;
    }
    // A day in the future would give a negative count, so the result stops at 0.
    return QString::number(qMax(0, years));
}

QJsonObject AccountView::signInReply(const AccountRecord& account, const QString& token) const {
    QJsonArray children;
    for (const ChildRecord& child : account.children) {
        // The sign-in reply carries a shorter form of the child than childRecord(), without age,
        // birthday, address or classes.
        children.append(QJsonObject{{QStringLiteral("id"), child.id},
                                    {QStringLiteral("name"), child.name},
                                    {QStringLiteral("headPic"), url(child.headPic)},
                                    {QStringLiteral("sex"), child.sex},
                                    {QStringLiteral("countryId"), child.countryId},
                                    {QStringLiteral("invitationCode"), child.invitationCode}});
    }
    return QJsonObject{{QStringLiteral("token"), token},
                       {QStringLiteral("customerId"), account.customerId},
                       {QStringLiteral("name"), account.name},
                       {QStringLiteral("nickName"), account.nickName},
                       {QStringLiteral("signature"), account.signature},
                       {QStringLiteral("headPic"), url(account.headPic)},
                       {QStringLiteral("phone"), account.phone},
                       {QStringLiteral("email"), account.email},
                       {QStringLiteral("studentLists"), children}};
}

QJsonObject AccountView::childRecord(const ChildRecord& child) const {
    QJsonArray classList;
    // The plan type goes out twice, as number text and as a label. Only type 1 gets the one-to-one
    // label; any other value gets the small-class label.
    for (const ClassRecord* cls : m_schedule.classesOf(child.id)) {
        classList.append(
            QJsonObject{{QStringLiteral("name"), cls->name},
                        {QStringLiteral("totalHour"), cls->totalHour},
                        {QStringLiteral("pricePlanType"), QString::number(cls->pricePlanType)},
                        {QStringLiteral("pricePlanTypeStr"),
                         cls->pricePlanType == 1 ? QStringLiteral("一对一") : QStringLiteral("小班课")}});
    }
    // A stored birthday takes precedence over the stored age, so the age moves on with the
    // calendar. The stored age counts only when the birthday is empty; a birthday that does not
    // parse gives an empty age.
    const QString age = child.birthday.isEmpty() ? child.age : ageFrom(child.birthday);
    // "classInfoVO" repeats the first entry of "classInfoVOList". For a child without classes it
    // is an empty object, so the key keeps its type.
    return QJsonObject{
        {QStringLiteral("id"), child.id},
        {QStringLiteral("name"), child.name},
        {QStringLiteral("headPic"), url(child.headPic)},
        {QStringLiteral("sex"), child.sex},
        {QStringLiteral("age"), age},
        {QStringLiteral("birthday"), birthdayMs(child.birthday)},
        {QStringLiteral("educationLevelIds"), child.educationLevelIds},
        {QStringLiteral("countryId"), child.countryId},
        {QStringLiteral("countryIdStr"), m_countries.name(child.countryId)},
        {QStringLiteral("address"), child.address},
        {QStringLiteral("classInfoVO"), classList.isEmpty() ? QJsonValue(QJsonObject()) : classList.first()},
        {QStringLiteral("classInfoVOList"), classList}};
}

QJsonObject AccountView::profile(const AccountRecord& account) const {
    // The age is the stored text here, not worked out from a birthday as it is for a child.
    return QJsonObject{{QStringLiteral("headPic"), url(account.headPic)},
                       {QStringLiteral("name"), account.name},
                       {QStringLiteral("nickName"), account.nickName},
                       {QStringLiteral("signature"), account.signature},
                       {QStringLiteral("age"), account.age},
                       {QStringLiteral("cname"), m_countries.name(account.countryId)},
                       {QStringLiteral("address"), account.address},
                       {QStringLiteral("countryId"), account.countryId},
                       {QStringLiteral("sex"), account.sex}};
}
