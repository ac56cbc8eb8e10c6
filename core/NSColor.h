#pragma once

#include <QColor>
#include <QString>

namespace NSColor {

// An opaque colour from "#" and six hexadecimal digits, or three that each stand twice. Every "#"
// is removed first; the hexadecimal digits at the start are read as one 32-bit number (reading
// stops at the first other character, and a number too large for 32 bits reads as all ones);
// red, green and blue are its bits 16–23, 8–15 and 0–7. Without any digit at the start: black.
QColor colorWithHexString(const QString& text);

} // namespace NSColor
