#pragma once

#include <QHash>
#include <QString>

// The SMS codes of registration and password reset. Each request makes a fresh six-digit code for
// the phone (the one before it stops working); a code is accepted for five minutes, once, and is
// dropped after five wrong tries.
class SmsCodes {
public:
    enum class Purpose { Register, ResetPassword };
    static constexpr qint64 kDefaultValidMs = 5 * 60 * 1000;
    static constexpr int kMaxTries = 5;

    void setValidMs(qint64 ms) { m_validMs = ms; }

    // A code that every request gets instead of a random one (tests); empty for random codes.
    void setFixedCode(const QString& code) { m_fixedCode = code; }

    QString issue(Purpose purpose, const QString& phoneCode, const QString& phone, qint64 nowMs);
    // True when the code is the live one; a wrong code counts as a try.
    bool check(Purpose purpose, const QString& phoneCode, const QString& phone, const QString& code,
               qint64 nowMs);
    void consume(Purpose purpose, const QString& phoneCode, const QString& phone);

    // "+86" and "86" name the same dialling code.
    static QString dialCode(const QString& phoneCode);

private:
    struct Entry {
        QString code;
        qint64 issuedAt = 0;
        int wrongTries = 0;
    };
    static QString key(Purpose purpose, const QString& phoneCode, const QString& phone);

    QHash<QString, Entry> m_codes;
    QString m_fixedCode;
    qint64 m_validMs = kDefaultValidMs;
};
