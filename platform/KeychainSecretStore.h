#pragma once

#include "platform/SecretStore.h"

// Secrets in the desktop keychain through the Secret Service, under one service name. Nothing is
// ever written elsewhere: without a keychain, writes fail and reads find nothing.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(const QString& service = QStringLiteral("Dolmesk"));

    void readSecret(const QString& key, QObject* context, ReadDone done) override;
    void writeSecret(const QString& key, const QString& secret, QObject* context, Done done) override;
    void removeSecret(const QString& key, QObject* context, Done done) override;

    QString service() const { return m_service; }

private:
    QString m_service;
};
