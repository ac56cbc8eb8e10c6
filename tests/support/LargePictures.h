#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

// Picture files of any size, made without holding their pixels, as a hostile sender makes them: a
// PNG of one colour is deflated row by row (7,900 x 7,900 pixels come to about a quarter of a
// megabyte).
namespace LargePictures {

// An 8-bit RGB PNG of `size` in `colour`, Adam7-interlaced when `interlaced`.
QByteArray png(QSize size, const QColor& colour, bool interlaced = false);
// An 8-bit grey PNG whose header states `size`, followed by its first rows only.
QByteArray statedPng(QSize size);

} // namespace LargePictures
