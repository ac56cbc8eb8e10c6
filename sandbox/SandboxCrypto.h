#pragma once

#include <QByteArray>
#include <QString>

// The sandbox's own cryptography over OpenSSL, kept apart from the client's code so that a fault
// on one side shows up as a refusal on the other.
class SandboxCrypto {
public:
    // Lower-case hex of HMAC-SHA256(key, data).
    static QByteArray hmacSha256Hex(const QByteArray& key, const QByteArray& data);
    // Lower-case hex of SHA-256(data).
    static QByteArray sha256Hex(const QByteArray& data);
    // Base64 of the AES-128-ECB ciphertext (PKCS#7 padding) of the UTF-8 text; the key's UTF-8
    // bytes, zero-filled or cut to 16. Empty on a cipher failure.
    static QString encryptReplayAddress(const QString& plainText, const QString& key);
    // Equality of two byte strings in a time that does not depend on where they differ.
    static bool sameBytes(const QByteArray& a, const QByteArray& b);
    // Hex of n random bytes.
    static QByteArray randomHex(int bytes);
};
