/*
 * Maps named settings to entries of the user defaults in three storage forms: plain text, archived
 * values, and raw booleans or integers. Macros generate most getter and setter pairs, and both
 * halves of a pair share one key literal, so they stay on the same entry. Plain text passes
 * through getString and setString; archived values are written by saveObjWithKey and read back
 * through SettingsArchive. An entry has to be read in the form it was written in, because an
 * archived one holds bytes rather than readable text.
 */
#include "core/Singleton.h"

#include "core/NSString.h"
#include "platform/SettingsArchive.h"
#include "platform/UserDefaults.h"

#include <cstdio>

// The instance is built on the first call and has static storage, so the pointer stays the same
// and callers must not delete it.
Singleton* Singleton::defaultSingleton() {
    static Singleton instance; // thread-safe initialisation
    return &instance;
}

QString Singleton::loadStringFromDefaultsWithKey(const QString& key) const {
    const QString stored = UserDefaults::stringValue(key);
    // isEmpty() holds for null and empty text alike, so both leave here as a non-null empty text.
    // Nothing is trimmed at this level; getString adds that.
    return stored.isEmpty() ? QStringLiteral("") : stored;
}

QString Singleton::getString(const QString& key) const {
    const QString trimmed = NSString::trimString(loadStringFromDefaultsWithKey(key));
    // The test runs after trimming, so padding cannot hide an empty value. The literal is returned
    // instead of `trimmed`, which may still hold a placeholder such as "(null)".
    if (NSString::isEmptyString(trimmed)) {
        return QStringLiteral("");
    }
    return trimmed;
}

void Singleton::setString(const QString& key, const QString& value) {
    // The test is isNull, not isEmpty: QString() stops here, while a non-null empty text goes on
    // and clears the entry. With isEmpty a value could no longer be cleared.
    if (value.isNull()) {
        return;
    }
    NSString::saveToNSDefaultsWithKey(value, key);
}

// There is no null check here: an invalid or empty variant is archived and stored like any other,
// so setArchivedText filters null before it calls.
void Singleton::saveObjWithKey(const QString& key, const QVariant& value) {
    UserDefaults::setValue(key, SettingsArchive::archive(value));
}

std::optional<QVariant> Singleton::getObjWithKey(const QString& key) const {
    const QByteArray data = UserDefaults::dataValue(key);
    // An entry without bytes counts as nothing stored and never reaches the archive reader.
    if (data.isEmpty()) {
        return std::nullopt;
    }
    return SettingsArchive::unarchive(data);
}

// Unlike getString, this gives a null text when nothing is stored or the archive holds no text.
// Passing such a result straight to a text setter therefore changes nothing, as the setters skip
// null.
QString Singleton::getArchivedText(const QString& key) const {
    const QByteArray data = UserDefaults::dataValue(key);
    if (data.isEmpty()) {
        return QString();
    }
    return SettingsArchive::unarchiveText(data).value_or(QString());
}

void Singleton::setArchivedText(const QString& key, const QString& value) {
    if (value.isNull()) {
        return;
    }
    saveObjWithKey(key, QVariant(value));
}

// `key` must be a string literal, since QStringLiteral builds its data at compile time.
#define DOLMESK_TEXT_PROPERTY(getter, setter, key)                                                           \
    QString Singleton::getter() const {                                                                      \
        return getString(QStringLiteral(key));                                                               \
    }                                                                                                        \
    void Singleton::setter(const QString& v) {                                                               \
        setString(QStringLiteral(key), v);                                                                   \
    }

// The getters made here may return a null text, and the values are texts even where the name
// sounds like a flag, as with isAutoLogin.
#define DOLMESK_ARCHIVED_TEXT_PROPERTY(getter, setter, key)                                                  \
    QString Singleton::getter() const {                                                                      \
        return getArchivedText(QStringLiteral(key));                                                         \
    }                                                                                                        \
    void Singleton::setter(const QString& v) {                                                               \
        setArchivedText(QStringLiteral(key), v);                                                             \
    }

// Flags are stored directly, neither trimmed nor archived. A bool has no null state, so every
// setter call writes.
#define DOLMESK_FLAG_PROPERTY(getter, setter, key)                                                           \
    bool Singleton::getter() const {                                                                         \
        return UserDefaults::boolValue(QStringLiteral(key));                                                 \
    }                                                                                                        \
    void Singleton::setter(bool v) {                                                                         \
        UserDefaults::setValue(QStringLiteral(key), v);                                                      \
    }

// The key is the name on disk and need not match the accessor: UserEmail() reads "userEmails" and
// UserName() reads "userName". Changing a literal leaves values already saved under the old key
// unread.
DOLMESK_TEXT_PROPERTY(token, setToken, "token")
DOLMESK_TEXT_PROPERTY(UserName, setUserName, "userName")
DOLMESK_TEXT_PROPERTY(UserNickName, setUserNickName, "userNickName")
DOLMESK_TEXT_PROPERTY(UserPhone, setUserPhone, "userPhone")
DOLMESK_TEXT_PROPERTY(UserEmail, setUserEmail, "userEmails")
DOLMESK_TEXT_PROPERTY(userID, setUserID, "userID")
DOLMESK_TEXT_PROPERTY(UserHeaderImage, setUserHeaderImage, "userHeaderImage")
DOLMESK_TEXT_PROPERTY(UserSignature, setUserSignature, "userSignature")
DOLMESK_TEXT_PROPERTY(UserSex, setUserSex, "userSex")
DOLMESK_TEXT_PROPERTY(studentToken, setStudentToken, "studentToken")
DOLMESK_TEXT_PROPERTY(studentID, setStudentID, "studentID")
DOLMESK_TEXT_PROPERTY(StudentHeaderImage, setStudentHeaderImage, "studentHeaderImage")
DOLMESK_TEXT_PROPERTY(studentName, setStudentName, "studentName")
DOLMESK_TEXT_PROPERTY(studentSex, setStudentSex, "studentSex")
DOLMESK_TEXT_PROPERTY(password, setPassword, "password")
DOLMESK_TEXT_PROPERTY(selectItem, setSelectItem, "selectItem")
DOLMESK_TEXT_PROPERTY(selectName, setSelectName, "selectName")

DOLMESK_ARCHIVED_TEXT_PROPERTY(isAutoLogin, setIsAutoLogin, "isAutoLogin")
DOLMESK_ARCHIVED_TEXT_PROPERTY(selectCameraId, setSelectCameraId, "selectCameraId")
DOLMESK_ARCHIVED_TEXT_PROPERTY(selectMicId, setSelectMicId, "selectMicId")
DOLMESK_ARCHIVED_TEXT_PROPERTY(micVoiceValue, setMicVoiceValue, "micVoiceValue")
DOLMESK_ARCHIVED_TEXT_PROPERTY(selectLoudSpeakerId, setSelectLoudSpeakerId, "selectLoudSpeakerId")
DOLMESK_ARCHIVED_TEXT_PROPERTY(loudSpeakerVoiceValue, setLoudSpeakerVoiceValue, "loudSpeakerVoiceValue")

DOLMESK_FLAG_PROPERTY(isMirror, setIsMirror, "isMirror")
DOLMESK_FLAG_PROPERTY(isFollow, setIsFollow, "isFollow")

bool Singleton::isLogin() const {
    const bool value = UserDefaults::boolValue(QStringLiteral("isLogin"));
    // Reading the flag also writes "1" or "0" as a line to standard output; the flush makes it
    // appear at once even when the output is a pipe or a file.
    std::printf("%d\n", value ? 1 : 0);
    std::fflush(stdout);
    return value;
}

void Singleton::setIsLogin(bool v) {
    UserDefaults::setValue(QStringLiteral("isLogin"), v);
}

qint64 Singleton::timeDifference() const {
    return UserDefaults::integerValue(QStringLiteral("timeDifference"));
}

void Singleton::setTimeDifference(qint64 v) {
    UserDefaults::setValue(QStringLiteral("timeDifference"), v);
}

std::optional<QVariantList> Singleton::loginUsers() const {
    const QByteArray data = UserDefaults::dataValue(QStringLiteral("loginUsers"));
    if (data.isEmpty()) {
        return std::nullopt;
    }
    // The list reader is used in place of getObjWithKey, so the caller gets a list of records and
    // not a bare variant.
    return SettingsArchive::unarchiveRecordList(data);
}

// The whole stored list is replaced. To add one account, read the list, append to it and write it
// back. An empty list is archived too; it does not remove the entry.
void Singleton::setLoginUsers(const QVariantList& v) {
    saveObjWithKey(QStringLiteral("loginUsers"), QVariant(v));
}
