/*
 * Keeps the live sessions in memory, keyed by token: open() adds one, check() matches it against
 * the request's ids, and the end methods remove sessions by account or child.
 */
#include "SessionStore.h"

#include <QRandomGenerator>

QString SessionStore::open(const QString& customerId, const QString& studentId) {
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    QString suffix;
    for (const quint32 part : random) {
        // Zero padding keeps the suffix at 32 hex digits: 0x1f becomes "0000001f".
        suffix += QStringLiteral("%1").arg(part, 8, 16, QLatin1Char('0'));
    }
    Session session{QStringLiteral("tk_%1_%2_%3").arg(customerId, studentId, suffix), customerId, studentId};
    m_sessions.insert(session.token, session);
    return session.token;
}

std::optional<Session> SessionStore::check(const QString& token, const QString& uid,
                                           const QString& stuId) const {
    const auto it = m_sessions.constFind(token);
    if (token.isEmpty() || it == m_sessions.constEnd() || it->customerId != uid) {
        return std::nullopt;
    }
    // A session opened without a child skips this comparison, so stuId is not considered.
    if (!it->studentId.isEmpty() && it->studentId != stuId) {
        return std::nullopt;
    }
    return *it;
}

void SessionStore::endAccount(const QString& customerId) {
    m_sessions.removeIf([&](const auto& it) { return it.value().customerId == customerId; });
}

void SessionStore::endChild(const QString& studentId) {
    m_sessions.removeIf([&](const auto& it) { return it.value().studentId == studentId; });
}
