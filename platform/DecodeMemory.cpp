#include "platform/DecodeMemory.h"

#include <QList>
#include <QtMath>
#include <algorithm>

namespace {

qint64 pixels(QSize size) {
    return qint64(size.width()) * size.height();
}

quint32 bigEndian(const QByteArray& data, qsizetype at, int bytes) {
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | uchar(data.at(at + i));
    }
    return value;
}

// What the frame header and the first scan header of a JPEG say about its decoding.
struct JpegFrame {
    bool read = false;       // both headers were found
    bool singleScan = false; // sequential, every component in its first scan: decoded row by row
    qint64 coefficients = 0; // bytes of the coefficients of the whole picture
};

bool isFrameMarker(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The coefficient blocks of every component (64 coefficients of two bytes each), as the library
// allocates them for a picture it must hold whole.
qint64 coefficientBytes(QSize source, const QList<QPair<int, int>>& sampling) {
    int hMax = 1;
    int vMax = 1;
    for (const auto& [h, v] : sampling) {
        hMax = qMax(hMax, h);
        vMax = qMax(vMax, v);
    }
    qint64 bytes = 0;
    for (const auto& [h, v] : sampling) {
        const qint64 columns = (qint64(source.width()) * h + hMax * 8 - 1) / (hMax * 8) + 1;
        const qint64 rows = (qint64(source.height()) * v + vMax * 8 - 1) / (vMax * 8) + 1;
        bytes += columns * rows * 128;
    }
    return bytes;
}

JpegFrame jpegFrame(const QByteArray& data, QSize source) {
    JpegFrame frame;
    if (data.size() < 4 || uchar(data.at(0)) != 0xFF || uchar(data.at(1)) != 0xD8) {
        return frame;
    }
    int frameMarker = 0;
    QList<QPair<int, int>> sampling; // horizontal and vertical sampling of each component
    qsizetype at = 2;
    while (at + 4 <= data.size()) {
        if (uchar(data.at(at)) != 0xFF) {
            return frame;
        }
        const int marker = uchar(data.at(at + 1));
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length of their own
            at += 2;
            continue;
        }
        const qsizetype length = bigEndian(data, at + 2, 2);
        const qsizetype body = at + 4;
        if (marker == 0xD9 || length < 2 || at + 2 + length > data.size()) {
            return frame;
        }
        if (isFrameMarker(marker)) {
            const int components = length >= 8 ? uchar(data.at(body + 5)) : 0;
            if (components < 1 || length < 8 + 3 * components) {
                return frame;
            }
            sampling.clear();
            for (int c = 0; c < components; ++c) {
                const int factors = uchar(data.at(body + 6 + 3 * c + 1));
                sampling.append({qBound(1, factors >> 4, 4), qBound(1, factors & 0x0F, 4)});
            }
            frameMarker = marker;
        } else if (marker == 0xDA) { // the first scan
            if (frameMarker == 0 || length < 3) {
                return frame;
            }
            const bool sequential = frameMarker == 0xC0 || frameMarker == 0xC1 || frameMarker == 0xC9;
            frame.read = true;
            frame.singleScan = sequential && uchar(data.at(body)) == sampling.size();
            frame.coefficients = coefficientBytes(source, sampling);
            return frame;
        }
        at += 2 + length;
    }
    return frame;
}

} // namespace

DecodeMemory::Plan DecodeMemory::plan(const QByteArray& format, const QByteArray& data, QSize source,
                                      QSize target, qint64 budget) {
    if (format == "png") {
        return png(data, source, target);
    }
    if (format == "jpeg" || format == "jpg") {
        return jpeg(data, source, target, budget);
    }
    if (format == "svg" || format == "svgz") {
        return {target, pixels(target) * 4};
    }
    return whole(source, target, 4);
}

DecodeMemory::Plan DecodeMemory::whole(QSize source, QSize target, int bytesPerPixel) {
    qint64 bytes = pixels(source) * bytesPerPixel;
    if (target != source) {
        // Smooth scaling works on 32 (or 64) bits a pixel, and on premultiplied alpha: a copy first.
        bytes += pixels(source) * 4 + pixels(target) * qMax(4, bytesPerPixel);
    }
    return {target, bytes};
}

DecodeMemory::Plan DecodeMemory::png(const QByteArray& data, QSize source, QSize target) {
    // The signature, then the header chunk: width, height, bit depth, colour type, compression,
    // filter, interlace.
    if (data.size() < 29 || data.mid(12, 4) != "IHDR") {
        return whole(source, target, 8);
    }
    const int depth = uchar(data.at(24));
    const int colourType = uchar(data.at(25));
    const bool interlaced = uchar(data.at(28)) != 0;
    const bool colour8 = depth == 8 && (colourType == 2 || colourType == 4 || colourType == 6);
    if (colour8 && !interlaced && target != source) {
        // The result, and three rows of the source for the scaler.
        return {target, pixels(target) * 4 + qint64(source.width()) * 24};
    }
    return whole(source, target, depth == 16 ? 8 : colour8 ? 4 : 1);
}

DecodeMemory::Plan DecodeMemory::jpeg(const QByteArray& data, QSize source, QSize target, qint64 budget) {
    const JpegFrame frame = jpegFrame(data, source);
    // Without readable headers: as if every component were held whole, unsubsampled.
    const qint64 held = !frame.read ? pixels(source) * 6 : frame.singleScan ? 0 : frame.coefficients;
    const auto atEighths = [&source](int eighths) {
        return QSize(int((qint64(source.width()) * eighths + 7) / 8),
                     int((qint64(source.height()) * eighths + 7) / 8));
    };
    // What the reader does when asked for `size`: the library decodes at the smallest M/8 that
    // covers it, and the reader scales the result to `size` when it differs.
    const auto cost = [&](QSize size) {
        QSize decoded = source;
        if (size != source) {
            const double factor =
                qMin(double(source.width()) / size.width(), double(source.height()) / size.height());
            decoded = atEighths(qBound(1, qCeil(8 / factor), 8));
        }
        return Plan{size, held + pixels(decoded) * 4 + (decoded != size ? pixels(size) * 4 : 0)};
    };
    const Plan atTarget = cost(target);
    if (atTarget.bytes <= budget || target == source) {
        return atTarget;
    }
    // The library's own scales need no second picture when they come out exact: the smallest of
    // them that covers the target, else the largest below it, within the budget.
    Plan best = atTarget;
    for (int eighths = 8; eighths >= 1; --eighths) {
        const Plan plan = cost(atEighths(eighths));
        const bool covers = plan.size.width() >= target.width() && plan.size.height() >= target.height();
        const bool bestCovers = best.size.width() >= target.width() && best.size.height() >= target.height();
        if (plan.bytes <= budget && (best.bytes > budget || covers || !bestCovers)) {
            best = plan;
            if (!covers) {
                break;
            }
        }
    }
    return best;
}
