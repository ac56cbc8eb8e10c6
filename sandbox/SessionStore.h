#pragma once

#include <QHash>
#include <QString>
#include <optional>

// One signed-in session: the token the sandbox handed out, the account and the child it serves.
struct Session {
    QString token;
    QString customerId;
    QString studentId; // empty while the account has no child
};

// The live sessions. A sign-in, a registration and every choice of a child open a new session with
// a new token; a choice of a child leaves the account's other tokens as they are.
class SessionStore {
public:
    QString open(const QString& customerId, const QString& studentId);

    // The session named by the three request headers: the token must be live, "uid" must name its
    // account and, when the session has a child, "stuId" must name that child.
    std::optional<Session> check(const QString& token, const QString& uid, const QString& stuId) const;

    void endAccount(const QString& customerId);
    void endChild(const QString& studentId);
    int count() const { return int(m_sessions.size()); }

private:
    QHash<QString, Session> m_sessions;
};
