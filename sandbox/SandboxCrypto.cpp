/*
 * Hashing, encryption, comparison and random bytes over OpenSSL and Qt, as static functions that
 * share no state. Results leave as hex or Base64 text, and a failed HMAC or cipher call gives an
 * empty one, so callers have to treat empty as failure.
 */
#include "SandboxCrypto.h"

#include <QRandomGenerator>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <memory>

QByteArray SandboxCrypto::hmacSha256Hex(const QByteArray& key, const QByteArray& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()),
              reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), out, &length)) {
        return QByteArray();
    }
    return QByteArray(reinterpret_cast<const char*>(out), int(length)).toHex();
}

QByteArray SandboxCrypto::sha256Hex(const QByteArray& data) {
    unsigned char out[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), out);
    return QByteArray(reinterpret_cast<const char*>(out), SHA256_DIGEST_LENGTH).toHex();
}

QString SandboxCrypto::encryptReplayAddress(const QString& plainText, const QString& key) {
    // After the cut to 16 bytes the fill below is never negative: a 5-byte key gets 11 zero bytes,
    // a 20-byte key none.
    QByteArray keyBytes = key.toUtf8().left(16);
    keyBytes.append(QByteArray(16 - keyBytes.size(), '\0'));
    const QByteArray plain = plainText.toUtf8();

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    // The padding adds 1 to 16 bytes, so one spare block is enough: 5 bytes become 16, and 16
    // become 32.
    QByteArray cipher(plain.size() + 16, '\0');
    int written = 0;
    int finalWritten = 0;
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                           reinterpret_cast<const unsigned char*>(keyBytes.constData()), nullptr) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(plain.constData()),
                          int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + written, &finalWritten) != 1) {
        return QString();
    }
    // Drops the unused tail before encoding; the final call has written the padded last block
    // behind the first part.
    cipher.resize(written + finalWritten);
    return QString::fromLatin1(cipher.toBase64());
}

bool SandboxCrypto::sameBytes(const QByteArray& a, const QByteArray& b) {
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray SandboxCrypto::randomHex(int bytes) {
    QByteArray raw(bytes, '\0');
    for (char& c : raw) {
        // system() draws from the operating system's generator. Each byte becomes two hex digits,
        // so 16 bytes give 32 characters.
        c = char(QRandomGenerator::system()->bounded(256));
    }
    return raw.toHex();
}
