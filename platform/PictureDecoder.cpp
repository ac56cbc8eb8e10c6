/*
 * Turns the bytes of a picture file into an image, or into an error text with the size if that was
 * known. The checks go from cheap to costly: format, SVG content, stated size, planned memory, and
 * only then the pixels. decode keeps its state in local variables; shownSize is a separate
 * calculation that a caller's SizeFor can use.
 */
#include "platform/PictureDecoder.h"

#include "platform/DecodeMemory.h"
#include "platform/SvgContent.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>

namespace {

qint64 pixels(QSize size) {
    // Widened before multiplying, since the product of two ints can overflow.
    return qint64(size.width()) * size.height();
}

PictureDecoder::Result refused(QSize source, const QString& error) {
    return {QImage(), error, source};
}

} // namespace

QSize PictureDecoder::shownSize(QSize source, QSize box, Qt::AspectRatioMode mode) {
    if (source.isEmpty()) {
        return QSize();
    }
    // A 4000 x 2000 source in a 100 x 100 box gives 200 x 100 when filling and 100 x 50 when
    // fitting.
    QSize size = box.isValid() ? source.scaled(box, mode) : source;
    if (size.width() > source.width() || size.height() > source.height()) {
        size = source;
    }
    if (pixels(size) > kMaxShownPixels) {
        // The root spreads the reduction over both sides: 8192 x 8192 is 16 times the limit, so
        // the factor is 0.25 and the result 2048 x 2048.
        const double factor = std::sqrt(double(kMaxShownPixels) / double(pixels(size)));
        size = QSize(int(size.width() * factor), int(size.height() * factor));
    }
    // Rounding down can leave a side at 0: 16384 x 1 fitted in 100 x 100 becomes 100 x 0, raised
    // here to 100 x 1.
    return size.expandedTo(QSize(1, 1));
}

PictureDecoder::Result PictureDecoder::decode(const QByteArray& data, const SizeFor& sizeFor) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead()) {
        return refused(QSize(), QStringLiteral("not a picture"));
    }
    if (const QString why = SvgContent::isSvg(reader.format()) ? SvgContent::refusal(data) : QString();
        !why.isEmpty()) {
        return refused(QSize(), why);
    }
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty()) {
        return refused(
            source,
            QStringLiteral("a %1 file that states no size").arg(QString::fromLatin1(reader.format())));
    }
    // Both limits are needed: 16384 x 16384 passes the side test but has four times kMaxPixels.
    if (source.width() > kMaxSide || source.height() > kMaxSide || pixels(source) > kMaxPixels) {
        return refused(source, QStringLiteral("%1 x %2 pixels, more than a picture may have")
                                   .arg(source.width())
                                   .arg(source.height()));
    }
    const QSize wanted = sizeFor ? sizeFor(source) : source;
    // An empty wish falls back to the full size, and a larger one is cut to the source on each
    // side.
    const QSize target = wanted.isEmpty() ? source : wanted.boundedTo(source);
    const DecodeMemory::Plan plan =
        DecodeMemory::plan(reader.format(), data, source, target, kMaxDecodeBytes);
    // Tested before read, which is where the pixel memory would be taken.
    if (plan.bytes > kMaxDecodeBytes) {
        return refused(source, QStringLiteral("decoding %1 x %2 pixels of %3 would take %4 MB")
                                   .arg(source.width())
                                   .arg(source.height())
                                   .arg(QString::fromLatin1(reader.format()))
                                   .arg(double(plan.bytes) / (1024 * 1024), 0, 'f', 1));
    }
    if (plan.size != source) {
        reader.setScaledSize(plan.size);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return refused(source, QStringLiteral("not decoded: %1").arg(reader.errorString()));
    }
    // The formats the raster pixmaps keep, so that the GUI thread takes the picture over as it is.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return {image, QString(), source};
}
