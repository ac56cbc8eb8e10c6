/*
 * Holds account and child data in memory and converts it to and from JSON. Profile fields are
 * reached by key through one table, which serves saving, loading and editing alike. Passwords
 * enter as plain text and are kept as a salt and a digest; checking one repeats the digest with
 * the stored salt.
 */
#include "AccountRecords.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>

namespace {

// Hashes "salt:password" as UTF-8 and returns lowercase hex. Changing the separator, the order or
// the encoding would make the stored hashes stop matching.
QString digest(const QString& salt, const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + QLatin1Char(':') + password).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

// A missing key or a value that is not a JSON string reads as empty, so a number such as 7 is not
// taken as "7".
QString str(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

} // namespace

QJsonObject ChildRecord::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("sex"), sex},
                       {QStringLiteral("birthday"), birthday},
                       {QStringLiteral("age"), age},
                       {QStringLiteral("educationLevelIds"), educationLevelIds},
                       {QStringLiteral("countryId"), countryId},
                       {QStringLiteral("headPic"), headPic},
                       {QStringLiteral("invitationCode"), invitationCode},
                       {QStringLiteral("address"), address}};
}

ChildRecord ChildRecord::fromJson(const QJsonObject& object) {
    ChildRecord child;
    child.id = str(object, "id");
    child.name = str(object, "name");
    child.sex = str(object, "sex");
    child.birthday = str(object, "birthday");
    child.age = str(object, "age");
    child.educationLevelIds = str(object, "educationLevelIds");
    child.countryId = str(object, "countryId");
    child.headPic = str(object, "headPic");
    child.invitationCode = str(object, "invitationCode");
    child.address = str(object, "address");
    return child;
}

void AccountRecord::setPassword(const QString& password) {
    const quint64 salt = QRandomGenerator::system()->generate64();
    // Pads the 64-bit salt to 16 hex digits: 255 becomes "00000000000000ff". Each call draws a new
    // salt, so the same password set twice gives different hashes.
    passwordSalt = QStringLiteral("%1").arg(salt, 16, 16, QLatin1Char('0'));
    passwordHash = digest(passwordSalt, password);
}

bool AccountRecord::checkPassword(const QString& password) const {
    // An account without a stored hash accepts no password, not even an empty one.
    return !passwordHash.isEmpty() && digest(passwordSalt, password) == passwordHash;
}

// The pointer leads into the children list, so it must not be used after that list changes; null
// when no child has the id.
const ChildRecord* AccountRecord::child(const QString& id) const {
    for (const ChildRecord& c : children) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

// Adding a key here makes it saved and loaded as well as editable, and needs a matching entry in
// profileField().
const QStringList& AccountRecord::editableKeys() {
    static const QStringList keys{
        QStringLiteral("headPic"),   QStringLiteral("name"),  QStringLiteral("nickName"),
        QStringLiteral("signature"), QStringLiteral("age"),   QStringLiteral("address"),
        QStringLiteral("countryId"), QStringLiteral("email"), QStringLiteral("sex")};
    return keys;
}

QString* AccountRecord::profileField(const QString& key) {
    // Must stay in the order of editableKeys(), because a key's position there picks the field
    // here: "nickName" is at index 2, and so is &nickName. A swap would silently mix up values.
    QString* fields[] = {&headPic, &name, &nickName, &signature, &age, &address, &countryId, &email, &sex};
    const qsizetype index = editableKeys().indexOf(key);
    return index >= 0 ? fields[index] : nullptr;
}

QString AccountRecord::profileValue(const QString& key) const {
    // The cast only lets the lookup be shared; the field is read, not changed.
    const QString* field = const_cast<AccountRecord*>(this)->profileField(key);
    return field ? *field : QString();
}

// An unknown key is ignored.
void AccountRecord::setProfileValue(const QString& key, const QString& value) {
    if (QString* field = profileField(key)) {
        *field = value;
    }
}

QJsonObject AccountRecord::toJson() const {
    QJsonArray childArray;
    for (const ChildRecord& c : children) {
        childArray.append(c.toJson());
    }
    QJsonObject object{
        {QStringLiteral("customerId"), customerId},     {QStringLiteral("phone"), phone},
        {QStringLiteral("phoneCode"), phoneCode},       {QStringLiteral("passwordSalt"), passwordSalt},
        {QStringLiteral("passwordHash"), passwordHash}, {QStringLiteral("children"), childArray}};
    for (const QString& key : editableKeys()) {
        object.insert(key, profileValue(key));
    }
    return object;
}

AccountRecord AccountRecord::fromJson(const QJsonObject& object) {
    AccountRecord account;
    account.customerId = str(object, "customerId");
    account.phone = str(object, "phone");
    account.phoneCode = str(object, "phoneCode");
    // A plain password wins over a stored salt and hash. Since toJson() writes no "password", a
    // seeded account is saved with its digest only.
    if (object.contains(QLatin1String("password"))) {
        account.setPassword(str(object, "password"));
    } else {
        account.passwordSalt = str(object, "passwordSalt");
        account.passwordHash = str(object, "passwordHash");
    }
    for (const QString& key : editableKeys()) {
        account.setProfileValue(key, object.value(key).toString());
    }
    for (const QJsonValue& child : object.value(QLatin1String("children")).toArray()) {
        account.children.append(ChildRecord::fromJson(child.toObject()));
    }
    return account;
}
