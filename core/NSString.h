#pragma once

#include "core/AttributedString.h"

#include <QColor>
#include <QString>
#include <optional>

// Text helpers the client relies on throughout.
namespace NSString {

// Without white space and line breaks at either end.
QString trimString(const QString& text);
// True for a null text, the empty text, and exactly "(null)" or "<null>".
bool isEmptyString(const QString& text);
// Stores the text in the user defaults under the key; on disk when the call returns.
void saveToNSDefaultsWithKey(const QString& text, const QString& key);
// A copy of the text with the colour over [start, start + length). An invalid colour logs
// "color is nil" and colours nothing.
AttributedString changeColor(const QString& text, const QColor& color, int start, int length);
// False when the text consists of the letters a–z and A–Z only (the empty text included).
bool deptPassInputShouldAlpha(const QString& text);

// Decrypts Base64 text of an AES-128-ECB ciphertext (PKCS#7 padding) with the key's UTF-8 bytes,
// zero-filled to 16. A cipher failure (bad padding, wrong key, no data) gives the empty text;
// bytes that are not UTF-8 give a null text.
QString decrypt(const QString& base64, const QString& key);
// The same, for callers that must tell a failure from an empty plain text: nothing on any failure.
std::optional<QString> decryptChecked(const QString& base64, const QString& key);

} // namespace NSString
