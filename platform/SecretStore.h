#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Where secrets (saved passwords) live: never in the settings file. Every operation answers later
// on the GUI thread, and not at all once `context` is gone.
class SecretStore {
public:
    using ReadDone = std::function<void(bool found, const QString& secret)>;
    using Done = std::function<void(bool ok)>;

    virtual ~SecretStore() = default;

    virtual void readSecret(const QString& key, QObject* context, ReadDone done) = 0;
    virtual void writeSecret(const QString& key, const QString& secret, QObject* context, Done done) = 0;
    virtual void removeSecret(const QString& key, QObject* context, Done done) = 0;

    // The process-wide store: the desktop keychain (Secret Service).
    static std::shared_ptr<SecretStore> keychain();
};
