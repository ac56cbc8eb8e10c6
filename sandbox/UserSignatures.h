#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// The cloud user ids the sandbox hands out (children, classmates, auditor ids, teacher accounts)
// and their user signatures. A signature is "sig_" and the hex HMAC-SHA256 of the user id under a
// secret made at start, so it is fixed for one run of the sandbox and unguessable. The same
// signature is the user's instant-messaging password, and the audio/video room server checks it.
class UserSignatures {
public:
    // With an empty secret a random one is made.
    explicit UserSignatures(QByteArray secret = QByteArray());

    // Registers the user (telling the listener when it is new) and returns its signature.
    QString add(const QString& userId);
    // The signature of a registered user; empty for an unknown one.
    QString signatureFor(const QString& userId) const;
    // True when the user is registered and the signature is its own.
    bool checkUserSig(const QString& userId, const QString& sig) const;
    QStringList users() const;

    // Told of every new user with its signature.
    void setListener(std::function<void(const QString& userId, const QString& sig)> listener);

private:
    QString sign(const QString& userId) const;

    QByteArray m_secret;
    QSet<QString> m_users;
    std::function<void(const QString&, const QString&)> m_listener;
};
