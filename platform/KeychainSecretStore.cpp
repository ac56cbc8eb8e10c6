/*
 * Hands each read, write or removal to a QtKeychain job of its own and returns before the outcome
 * is known. The job's finished signal carries the result to the caller's callback, which runs only
 * while the context object still exists. The jobs share nothing but the service name, and a job
 * deletes itself after it has finished.
 */
#include "platform/KeychainSecretStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace {

// Jobs live on the GUI thread; their owner is the application so that a job outlives a caller that
// goes away while it runs (the answer is then dropped).
template <class Job> Job* makeJob(const QString& service, const QString& key) {
    auto* job = new Job(service, QCoreApplication::instance());
    job->setAutoDelete(true);
    // With the fallback on, QtKeychain could store the secret as plain text in settings when no
    // keychain answers; off, the job fails instead.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

std::shared_ptr<SecretStore> SecretStore::keychain() {
    // Built on the first call with the default service name, then shared by later callers.
    static std::shared_ptr<SecretStore> store = std::make_shared<KeychainSecretStore>();
    return store;
}

KeychainSecretStore::KeychainSecretStore(const QString& service) : m_service(service) {
}

void KeychainSecretStore::readSecret(const QString& key, QObject* context, ReadDone done) {
    auto* job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    QPointer<QObject> guard(context);
    // The job is both sender and context, so the connection ends with it.
    QObject::connect(job, &QKeychain::Job::finished, job, [guard, done](QKeychain::Job* j) {
        if (!guard || !done) {
            return;
        }
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
        // A missing entry and a keychain error look the same to the caller: found is false and the
        // text is null.
        const bool found = read->error() == QKeychain::NoError;
        done(found, found ? read->textData() : QString());
    });
    job->start();
}

void KeychainSecretStore::writeSecret(const QString& key, const QString& secret, QObject* context,
                                      Done done) {
    auto* job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(secret);
    QPointer<QObject> guard(context);
    QObject::connect(job, &QKeychain::Job::finished, job, [guard, done](QKeychain::Job* j) {
        if (guard && done) {
            done(j->error() == QKeychain::NoError);
        }
    });
    job->start();
}

void KeychainSecretStore::removeSecret(const QString& key, QObject* context, Done done) {
    auto* job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    QPointer<QObject> guard(context);
    QObject::connect(job, &QKeychain::Job::finished, job, [guard, done](QKeychain::Job* j) {
        if (guard && done) {
            // Removing a secret that is not there is no failure.
            done(j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound);
        }
    });
    job->start();
}
