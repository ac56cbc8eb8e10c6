#pragma once

#include "platform/SecretStore.h"

#include <QHash>

// Secrets in memory, answered on a later turn of the event loop like the keychain. Without
// `available` every write fails and every read finds nothing, as on a desktop without a keychain.
class MemorySecretStore : public SecretStore {
public:
    void readSecret(const QString& key, QObject* context, ReadDone done) override;
    void writeSecret(const QString& key, const QString& secret, QObject* context, Done done) override;
    void removeSecret(const QString& key, QObject* context, Done done) override;

    bool available = true;
    int delayMs = 0; // how long each answer takes
    QHash<QString, QString> secrets;
    int reads = 0;
};
