/*
 * Flattens pictures onto white and writes them to a byte array; encode() calls opaque() itself, so
 * callers may pass transparent images directly.
 */
#include "platform/JpegBytes.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

QImage JpegBytes::opaque(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return image;
    }
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    // The temporary painter ends with this statement, before the image is returned.
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

QByteArray JpegBytes::encode(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(opaque(image))) {
        return QByteArray();
    }
    return bytes;
}
