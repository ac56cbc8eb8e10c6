/*
 * Reads a hexadecimal colour text into an opaque colour, stopping at the first character that is
 * not a hex digit; a text without digits gives black.
 */
#include "core/NSColor.h"

namespace NSColor {

QColor colorWithHexString(const QString& text) {
    QString s = text;
    s.remove(QLatin1Char('#'));
    if (s.size() == 3) {
        // Doubles each digit: "#f80" becomes "ff8800", which is 255, 136, 0.
        s = QString(2, s.at(0)) + QString(2, s.at(1)) + QString(2, s.at(2));
    }
    quint64 value = 0;
    bool overflow = false;
    for (const QChar c : s) {
        const int digit = QStringView(&c, 1).toInt(nullptr, 16);
        const bool isHex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        if (!isHex) {
            break;
        }
        value = value * 16 + quint64(digit);
        if (value > 0xFFFFFFFFull) {
            overflow = true;
        }
    }
    // Only the low 24 bits count, so "80FF0000" is plain red. A value beyond 32 bits is held at
    // the maximum and gives white.
    const quint32 number = overflow ? 0xFFFFFFFFu : quint32(value);
    return QColor::fromRgb((number >> 16) & 0xFF, (number >> 8) & 0xFF, number & 0xFF);
}

} // namespace NSColor
