/*
 * Keeps at most one live code for each purpose, dialling code and phone. issue() overwrites the
 * entry, check() tests it against the caller's clock and leaves a matching code in place, and
 * consume() removes it. A caller has to call consume() after a successful check(), or the code can
 * be used again until it expires.
 */
#include "SmsCodes.h"

#include <QRandomGenerator>

QString SmsCodes::dialCode(const QString& phoneCode) {
    QString code = phoneCode.trimmed();
    if (code.startsWith(QLatin1Char('+'))) {
        code.remove(0, 1);
    }
    return code;
}

QString SmsCodes::key(Purpose purpose, const QString& phoneCode, const QString& phone) {
    return QStringLiteral("%1|%2|%3").arg(int(purpose)).arg(dialCode(phoneCode), phone);
}

QString SmsCodes::issue(Purpose purpose, const QString& phoneCode, const QString& phone, qint64 nowMs) {
    Entry entry;
    entry.code =
        m_fixedCode.isEmpty()
            ? QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'))
            : m_fixedCode;
    entry.issuedAt = nowMs;
    m_codes.insert(key(purpose, phoneCode, phone), entry);
    return entry.code;
}

bool SmsCodes::check(Purpose purpose, const QString& phoneCode, const QString& phone, const QString& code,
                     qint64 nowMs) {
    const QString k = key(purpose, phoneCode, phone);
    auto it = m_codes.find(k);
    if (it == m_codes.end()) {
        return false;
    }
    // An age equal to m_validMs is already too old: by default a code issued at 0 passes at 299999
    // and is dropped at 300000.
    if (nowMs - it->issuedAt >= m_validMs) {
        m_codes.erase(it);
        return false;
    }
    if (it->code != code) {
        // The fifth wrong try erases the entry, so afterwards even the right code fails until
        // issue() makes a new one.
        if (++it->wrongTries >= kMaxTries) {
            m_codes.erase(it);
        }
        return false;
    }
    return true;
}

void SmsCodes::consume(Purpose purpose, const QString& phoneCode, const QString& phone) {
    m_codes.remove(key(purpose, phoneCode, phone));
}
