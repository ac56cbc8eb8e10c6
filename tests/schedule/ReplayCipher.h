#pragma once

#include <QString>

// Encrypts a replay address the way the service does (AES-128-ECB, PKCS#7, Base64), for tests.
namespace ReplayCipher {
QString encrypt(const QString& plain, const QString& key);
}
