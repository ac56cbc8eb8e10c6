/*
 * Changes or looks up the secret during the call and delays just the answer through later(), so a
 * callback never runs before the call that asked for it has returned.
 */
#include "MemorySecretStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

void later(int delayMs, QObject* context, std::function<void()> step) {
    QPointer<QObject> guard(context);
    // Noted now because a guard without an object and one whose object has died both read as null:
    // without a context the answer comes anyway, with a dead one it is dropped.
    const bool hasContext = context != nullptr;
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [guard, hasContext, step] {
        if (!hasContext || guard) {
            step();
        }
    });
}

} // namespace

void MemorySecretStore::readSecret(const QString& key, QObject* context, ReadDone done) {
    ++reads;
    // The result is fixed here; changing `available` or `secrets` during the delay doesn't alter
    // an answer on its way.
    const bool found = available && secrets.contains(key);
    const QString secret = secrets.value(key);
    later(delayMs, context, [done, found, secret] {
        if (done) {
            done(found, found ? secret : QString());
        }
    });
}

void MemorySecretStore::writeSecret(const QString& key, const QString& secret, QObject* context, Done done) {
    if (available) {
        secrets.insert(key, secret);
    }
    const bool ok = available;
    later(delayMs, context, [done, ok] {
        if (done) {
            done(ok);
        }
    });
}

void MemorySecretStore::removeSecret(const QString& key, QObject* context, Done done) {
    if (available) {
        secrets.remove(key);
    }
    const bool ok = available;
    later(delayMs, context, [done, ok] {
        if (done) {
            done(ok);
        }
    });
}
