#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// The process-wide session and settings store. It keeps nothing itself: every getter reads the
// user defaults and every setter writes them and is on disk when it returns.
//
// Text properties: a null text written does nothing (the stored value stays); the empty text
// clears. Reads trim, and give the empty text (never a null one) for a missing value, the empty
// text, "(null)" and "<null>". Archived properties give nothing when nothing (or something of
// another shape) is stored.
class Singleton {
public:
    static Singleton* defaultSingleton();

    QString token() const;
    void setToken(const QString& v);
    QString UserName() const;
    void setUserName(const QString& v);
    QString UserNickName() const;
    void setUserNickName(const QString& v);
    QString UserPhone() const;
    void setUserPhone(const QString& v);
    QString UserEmail() const;
    void setUserEmail(const QString& v);
    QString userID() const;
    void setUserID(const QString& v);
    QString UserHeaderImage() const;
    void setUserHeaderImage(const QString& v);
    QString UserSignature() const;
    void setUserSignature(const QString& v);
    QString UserSex() const;
    void setUserSex(const QString& v);
    QString studentToken() const;
    void setStudentToken(const QString& v);
    QString studentID() const;
    void setStudentID(const QString& v);
    QString StudentHeaderImage() const;
    void setStudentHeaderImage(const QString& v);
    QString studentName() const;
    void setStudentName(const QString& v);
    QString studentSex() const;
    void setStudentSex(const QString& v);
    bool isLogin() const;
    void setIsLogin(bool v);
    qint64 timeDifference() const;
    void setTimeDifference(qint64 v);
    QString password() const;
    void setPassword(const QString& v);

    // Saved accounts: an array of dictionaries of texts and booleans.
    std::optional<QVariantList> loginUsers() const;
    void setLoginUsers(const QVariantList& v);
    QString isAutoLogin() const;
    void setIsAutoLogin(const QString& v);

    bool isMirror() const;
    void setIsMirror(bool v);
    QString selectCameraId() const;
    void setSelectCameraId(const QString& v);
    QString selectMicId() const;
    void setSelectMicId(const QString& v);
    QString micVoiceValue() const;
    void setMicVoiceValue(const QString& v);
    QString selectLoudSpeakerId() const;
    void setSelectLoudSpeakerId(const QString& v);
    QString loudSpeakerVoiceValue() const;
    void setLoudSpeakerVoiceValue(const QString& v);
    QString selectItem() const;
    void setSelectItem(const QString& v);
    QString selectName() const;
    void setSelectName(const QString& v);
    bool isFollow() const;
    void setIsFollow(bool v);

    // The text-style read: trimmed, empty for missing, "(null)" and "<null>".
    QString getString(const QString& key) const;
    QString loadStringFromDefaultsWithKey(const QString& key) const;
    // The archived-style write and read.
    void saveObjWithKey(const QString& key, const QVariant& value);
    std::optional<QVariant> getObjWithKey(const QString& key) const;

private:
    Singleton() = default;
    void setString(const QString& key, const QString& value);
    QString getArchivedText(const QString& key) const;
    void setArchivedText(const QString& key, const QString& value);
};
