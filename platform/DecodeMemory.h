#pragma once

#include <QByteArray>
#include <QSize>

// The memory Qt's picture readers take to decode a file at a given size, told from the file's
// header before any pixel is decoded:
// - PNG of 8-bit colour, not interlaced, is scaled row by row while it is decoded: only the result
//   is held;
// - JPEG is decoded by its library at M/8 of its size (M = 1..8, the smallest that still covers the
//   size asked for) and then scaled; a JPEG of several scans (progressive ones) also holds all its
//   coefficients, two bytes for each of its samples, whatever the size asked for;
// - SVG is drawn at the size asked for;
// - every other picture is decoded whole and then scaled.
class DecodeMemory {
public:
    struct Plan {
        QSize size;       // the size to ask the reader for
        qint64 bytes = 0; // what decoding at that size takes at most
    };

    // How to decode `data` (in `format` as QImageReader names it, `source` pixels as its header
    // states) at `target` pixels (at most `source`): at `target` when that takes at most `budget`
    // bytes; else, for a JPEG that would hold two pictures on the way, at the library's own scale
    // that covers `target`, a larger picture for less memory.
    static Plan plan(const QByteArray& format, const QByteArray& data, QSize source, QSize target,
                     qint64 budget);

private:
    static Plan png(const QByteArray& data, QSize source, QSize target);
    static Plan jpeg(const QByteArray& data, QSize source, QSize target, qint64 budget);
    // Decoded whole at `bytesPerPixel`, converted to 32 bits to be scaled when it has fewer.
    static Plan whole(QSize source, QSize target, int bytesPerPixel);
};
