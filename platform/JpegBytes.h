#pragma once

#include <QByteArray>
#include <QImage>

// Pictures encoded as JPEG in memory, for sending.
class JpegBytes {
public:
    // The picture without transparency: what is see-through shows white, as on a page (JPEG has no
    // transparency). An opaque picture comes back as it is.
    static QImage opaque(const QImage& image);
    // The picture (made opaque) as JPEG bytes at `quality` (0–100); empty when it cannot be encoded.
    static QByteArray encode(const QImage& image, int quality);
};
