/*
 * Writes picture files for tests: JPEG and PNG files with the photo-like pixels of photo(), and a
 * PNG assembled by hand whose header states a square of a given side. The same size gives the same
 * pixels on each run, because the noise starts from a fixed state.
 */
#include "PhotoFiles.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

namespace PhotoFiles {

namespace {

QImage photo(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // The start must not be zero, since the shifts and XORs below would then yield only zeros.
    quint32 state = 0x9E3779B9u;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The low five bits give 0 to 31, so the noise is -16 to 15. Red therefore stays
            // between 60 - 16 = 44 and 60 + 149 + 15 = 224. Noise also keeps the file from
            // compressing as far as a smooth gradient would.
            const int noise = int(state & 31) - 16;
            const int r = 60 + 150 * x / size.width() + noise;
            const int g = 90 + 120 * y / size.height() + (noise >> 1);
            const int b = 170 - 100 * (x + y) / (size.width() + size.height()) - noise;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    return image;
}

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) {
            // The subtraction builds a mask: a low bit of 1 gives all ones and applies the
            // polynomial, 0 leaves just the shift.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    // The checksum covers the type as well as the data, unlike the length before it.
    const QByteArray body = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + body + crc;
}

} // namespace

bool writeJpeg(const QString& path, QSize size, int quality) {
    return photo(size).save(path, "JPG", quality);
}

bool writePng(const QString& path, QSize size) {
    return photo(size).save(path, "PNG");
}

bool writeHugePng(const QString& path, int side) {
    // Grey, 8 bits a pixel; only the first rows follow (no decoder allocates that many pixels, so
    // none gets as far as the rest).
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(side), header.data());
    qToBigEndian<quint32>(quint32(side), header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 0; // greyscale
    // Sixteen rows of a filter byte and one byte a pixel: a side of 1000 gives 16 x 1001 = 16,016
    // bytes.
    const QByteArray rows(qsizetype(16) * (1 + side), '\0');
    const QByteArray deflated = qCompress(rows, 9).mid(4); // the zlib stream without Qt's length
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write("\x89PNG\r\n\x1a\n", 8);
    file.write(chunk("IHDR", header));
    file.write(chunk("IDAT", deflated));
    file.write(chunk("IEND", QByteArray()));
    return file.error() == QFileDevice::NoError;
}

} // namespace PhotoFiles
