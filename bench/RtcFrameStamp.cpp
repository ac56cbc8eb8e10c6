/*
 * Draws and samples the stamp on one grid whose block size comes from the image width alone, so no
 * size has to travel with the picture.
 */
#include "RtcFrameStamp.h"

#include <QPainter>

namespace {

constexpr uint32_t kCheck = 0x5A5AA5A5u;

int blockSize(int width) {
    return width / 40 < 4 ? 4 : width / 40;
}

} // namespace

void RtcFrameStamp::draw(QImage& image, uint32_t timeMs, uint32_t frameNo) {
    const int b = blockSize(image.width());
    const uint32_t rows[3] = {timeMs, frameNo, timeMs ^ frameNo ^ kCheck};
    QPainter painter(&image);
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 32; ++i) {
            painter.fillRect(b + i * b, b + r * b, b, b, (rows[r] >> (31 - i)) & 1 ? Qt::white : Qt::black);
        }
    }
}

bool RtcFrameStamp::read(const QImage& image, uint32_t* timeMs, uint32_t* frameNo) {
    const int b = blockSize(image.width());
    // Keeps the sampling inside the image: a width of 100 gives b = 4 and needs 136 pixels, so
    // such a picture counts as unstamped.
    if (image.width() < 34 * b || image.height() < 4 * b) {
        return false;
    }
    uint32_t rows[3] = {0, 0, 0};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 32; ++i) {
            const QRgb pixel = image.pixel(b + i * b + b / 2, b + r * b + b / 2);
            rows[r] = (rows[r] << 1) | (qGreen(pixel) > 128 ? 1u : 0u);
        }
    }
    // kCheck is not zero, so a plain black area, read as three zero words, is refused.
    if ((rows[0] ^ rows[1] ^ kCheck) != rows[2]) {
        return false;
    }
    *timeMs = rows[0];
    *frameNo = rows[1];
    return true;
}
