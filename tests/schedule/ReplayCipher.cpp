/*
 * Runs one OpenSSL init, update and final pass with no IV, so equal text and key always give equal
 * output.
 */
#include "ReplayCipher.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <memory>

QString ReplayCipher::encrypt(const QString& plain, const QString& key) {
    // AES-128 takes exactly 16 key bytes: a longer key is cut after 16 UTF-8 bytes, a shorter one
    // is filled up with zeros.
    QByteArray keyBytes = key.toUtf8().left(16);
    keyBytes.append(QByteArray(16 - keyBytes.size(), '\0'));
    const QByteArray in = plain.toUtf8();
    // Padding adds 1 to 16 bytes, so 16 bytes of text become 32.
    QByteArray out(in.size() + 32, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    int written = 0;
    int last = 0;
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(keyBytes.constData()), nullptr);
    EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(in.constData()), int(in.size()));
    EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last);
    out.resize(written + last);
    return QString::fromLatin1(out.toBase64());
}
