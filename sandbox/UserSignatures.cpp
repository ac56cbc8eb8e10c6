/*
 * Derives each signature from the user id and the secret when it is needed, and stores only the
 * set of registered ids. add() is what registers an id; signatureFor() and checkUserSig() turn
 * down ids that never went through it.
 */
#include "UserSignatures.h"

#include "SandboxCrypto.h"

UserSignatures::UserSignatures(QByteArray secret)
    : m_secret(secret.isEmpty() ? SandboxCrypto::randomHex(32) : std::move(secret)) {
}

QString UserSignatures::sign(const QString& userId) const {
    return QStringLiteral("sig_") +
           QString::fromLatin1(SandboxCrypto::hmacSha256Hex(m_secret, userId.toUtf8()));
}

QString UserSignatures::add(const QString& userId) {
    const QString sig = sign(userId);
    if (!m_users.contains(userId)) {
        // The id is stored before the listener runs, so a listener that calls back into this
        // object finds the user registered.
        m_users.insert(userId);
        if (m_listener) {
            m_listener(userId, sig);
        }
    }
    return sig;
}

QString UserSignatures::signatureFor(const QString& userId) const {
    return m_users.contains(userId) ? sign(userId) : QString();
}

bool UserSignatures::checkUserSig(const QString& userId, const QString& sig) const {
    return m_users.contains(userId) && SandboxCrypto::sameBytes(sign(userId).toUtf8(), sig.toUtf8());
}

QStringList UserSignatures::users() const {
    QStringList list(m_users.cbegin(), m_users.cend());
    // A QSet has no fixed order; sorting makes the list the same for the same users.
    list.sort();
    return list;
}

// Users added earlier are not reported to a new listener; users() lists them.
void UserSignatures::setListener(std::function<void(const QString&, const QString&)> listener) {
    m_listener = std::move(listener);
}
