/*
 * Gathers small text helpers and the decryption of Base64 ciphertexts. Both decrypting functions
 * run the same chain: lenientBase64 gives the bytes, aesEcbDecrypt the plain bytes and strictUtf8
 * the text. They differ only in how they report a step that failed. No state is kept between
 * calls.
 */
#include "core/NSString.h"

#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QDebug>
#include <QStringDecoder>
#include <openssl/evp.h>

namespace NSString {

QString trimString(const QString& text) {
    return text.trimmed();
}

bool isEmptyString(const QString& text) {
    // The comparison is exact: " (null)" with a leading space counts as a text, so trim first
    // where that matters.
    return text.isEmpty() || text == QLatin1String("(null)") || text == QLatin1String("<null>");
}

void saveToNSDefaultsWithKey(const QString& text, const QString& key) {
    UserDefaults::setValue(key, text);
}

AttributedString changeColor(const QString& text, const QColor& color, int start, int length) {
    AttributedString result(text);
    if (!color.isValid()) {
        qDebug().noquote() << "color is nil";
        return result;
    }
    result.addColor(color, start, length);
    return result;
}

bool deptPassInputShouldAlpha(const QString& text) {
    for (const QChar c : text) {
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        // The first character outside the two ranges decides: "ab1" and "é" give true, "abc" gives
        // false.
        if (!letter) {
            return true;
        }
    }
    return false;
}

namespace {

// Base64 with every character outside the alphabet skipped.
QByteArray lenientBase64(const QString& text) {
    QByteArray clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
            u == '/' || u == '=') {
            clean.append(char(u));
        }
    }
    // The strict decoder refuses malformed input, such as "=" in the middle; the fallback then
    // skips what it cannot use and decodes the rest.
    auto decoded = QByteArray::fromBase64Encoding(clean, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return QByteArray::fromBase64(clean);
    }
    return *decoded;
}

std::optional<QByteArray> aesEcbDecrypt(const QByteArray& cipher, const QString& keyText) {
    unsigned char key[16] = {0};
    const QByteArray keyBytes = keyText.toUtf8();
    // At most 16 bytes are copied: a longer key is cut, a shorter one leaves the remaining bytes
    // zero. The count is in UTF-8 bytes, so a key of six Chinese characters (18 bytes) is cut too.
    memcpy(key, keyBytes.constData(), size_t(qMin<qsizetype>(16, keyBytes.size())));
    if (cipher.isEmpty() || cipher.size() % 16 != 0) {
        return std::nullopt;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) {
        return std::nullopt;
    }
    // One block more than the input, the room OpenSSL asks for in a decrypting output buffer.
    QByteArray out(cipher.size() + 16, '\0');
    int written = 0;
    int tail = 0;
    // The chain stops at the first failing call, and the context is freed below on either outcome.
    // With padding on, the last block is held back until the final call: 16 bytes that hold
    // "hello" give written 0 and tail 5.
    const bool ok =
        EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, 1) == 1 &&
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(cipher.constData()),
                          int(cipher.size())) == 1 &&
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + written, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        return std::nullopt;
    }
    out.truncate(written + tail);
    return out;
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is assigned to a QString; with auto here, hasError()
    // would be asked too early.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

QString decrypt(const QString& base64, const QString& key) {
    const auto plain = aesEcbDecrypt(lenientBase64(base64), key);
    if (!plain) {
        return QStringLiteral("");
    }
    const auto text = strictUtf8(*plain);
    // An empty plain text may decode to a null QString; it is made non-null because null is the
    // sign for bytes that are not UTF-8.
    return text ? (text->isNull() ? QStringLiteral("") : *text) : QString();
}

std::optional<QString> decryptChecked(const QString& base64, const QString& key) {
    const auto plain = aesEcbDecrypt(lenientBase64(base64), key);
    if (!plain) {
        return std::nullopt;
    }
    return strictUtf8(*plain);
}

} // namespace NSString
