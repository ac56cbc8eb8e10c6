/*
 * Turns a picture file or an image in memory into a file within the given byte and side limits.
 * fromFile passes a suitable file through untouched and fromImage tries PNG first; whatever
 * remains goes to asJpeg, which shrinks and encodes until the bytes fit. New files are made by the
 * caller's Writer, reached through written(). prepare() runs such work on the global thread pool
 * and brings the Result back to the GUI thread, where it also settles who removes the file.
 */
#include "core/OutgoingPicture.h"

#include "platform/JpegBytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>

namespace {

// Below this many pixels a side a picture that still does not fit is given up.
constexpr int kSmallestSide = 256;

bool travelsAsItIs(const QByteArray& format) {
    return format == "jpeg" || format == "png";
}

bool fits(QSize size, int side) {
    return size.width() <= side && size.height() <= side;
}

// More pixels than the decoder may allocate at once (its limit is in megabytes of 32-bit pixels).
bool beyondDecoder(QSize size) {
    // The shift turns megabytes into bytes: a limit of 128 is 134217728 bytes, so 8000 x 4000
    // pixels (128000000 bytes) pass and 8000 x 5000 (160000000) do not. A limit of 0 means none.
    // The 64-bit product keeps large sides from overflowing.
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    return limit > 0 && qint64(size.width()) * size.height() * 4 > limit;
}

} // namespace

OutgoingPicture::Result OutgoingPicture::fromFile(const QString& path, const Limits& limits,
                                                  const Writer& write) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        return {};
    }
    QImageReader reader(path);
    // The content decides the format, so a JPEG named .png is still recognised as JPEG.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        return {};
    }
    // Invalid when the format cannot tell its size before decoding; such a file skips the
    // shortcuts below and is decoded in full.
    const QSize stored = reader.size();
    if (stored.isValid() && stored.isEmpty()) {
        return {};
    }
    const bool upright = reader.transformation() == QImageIOHandler::TransformationNone;
    if (stored.isValid() && travelsAsItIs(reader.format()) && upright && info.size() <= limits.maxBytes &&
        fits(stored, limits.maxSide)) {
        // written is false because this is the user's own file, which must not be removed after
        // sending.
        return {Outcome::Ready, path, false, stored};
    }
    // Decoded at the size it goes with, where the format can (JPEG decodes scaled at little cost).
    const int side = qMin(limits.maxSide, kScaledSide);
    if (stored.isValid() && !fits(stored, side)) {
        // This size applies before the rotation that setAutoTransform adds; the box is square, so
        // a turned picture fits it as well.
        reader.setScaledSize(stored.scaled(side, side, Qt::KeepAspectRatio));
    }
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        // The header reads but the pixels do not: more than can be decoded, or broken.
        Result refused;
        refused.outcome =
            stored.isValid() && beyondDecoder(stored) ? Outcome::TooLarge : Outcome::NotAPicture;
        return refused;
    }
    return asJpeg(image, limits, write);
}

OutgoingPicture::Result OutgoingPicture::fromImage(const QImage& image, const Limits& limits,
                                                   const Writer& write) {
    if (image.isNull()) {
        return {};
    }
    if (fits(image.size(), limits.maxSide)) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // A PNG over the byte limit is dropped here and the image goes on to JPEG.
        if (image.save(&buffer, "PNG") && bytes.size() <= limits.maxBytes) {
            return written(bytes, QStringLiteral("png"), image.size(), write);
        }
    }
    return asJpeg(image, limits, write);
}

OutgoingPicture::Result OutgoingPicture::asJpeg(QImage image, const Limits& limits, const Writer& write) {
    const int side = qMin(limits.maxSide, kScaledSide);
    if (!fits(image.size(), side)) {
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    image = JpegBytes::opaque(image); // once, not on every try
    for (;;) {
        const QByteArray bytes = JpegBytes::encode(image, kJpegQuality);
        if (bytes.isEmpty()) {
            Result failed;
            failed.outcome = Outcome::WriteFailed;
            return failed;
        }
        if (bytes.size() <= limits.maxBytes) {
            return written(bytes, QStringLiteral("jpg"), image.size(), write);
        }
        // Each round halves both sides. A longest side of 4096 is tried at 4096, 2048, 1024, 512
        // and 256; at 256 the next half would be 128, so the picture is given up as TooLarge. This
        // bound is what ends the loop.
        if (qMax(image.width(), image.height()) / 2 < kSmallestSide) {
            Result refused;
            refused.outcome = Outcome::TooLarge;
            return refused;
        }
        image = image.scaled(image.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
}

OutgoingPicture::Result OutgoingPicture::written(const QByteArray& bytes, const QString& suffix, QSize size,
                                                 const Writer& write) {
    // An empty Writer is treated like a failed write, since calling an empty std::function throws.
    const QString path = write ? write(bytes, suffix) : QString();
    if (path.isEmpty()) {
        Result failed;
        failed.outcome = Outcome::WriteFailed;
        return failed;
    }
    return {Outcome::Ready, path, true, size};
}

void OutgoingPicture::prepare(std::function<Result()> work, QObject* receiver,
                              std::function<void(const Result&)> done) {
    // The worker only carries this pointer along; it is tested on the GUI thread. With a null
    // receiver, done never runs and a written file is removed.
    const QPointer<QObject> alive(receiver);
    QThreadPool::globalInstance()->start([work = std::move(work), alive, done = std::move(done)] {
        const Result result = work();
        QCoreApplication* app = QCoreApplication::instance();
        const auto deliver = [alive, done, result] {
            if (alive) {
                done(result);
            } else if (result.written) {
                QFile::remove(result.path);
            }
        };
        // The call is queued on the application, not on the receiver: a call queued on a receiver
        // that has since been destroyed would be dropped, and the file left behind. If it cannot
        // be queued at all, the worker removes the file itself and done is not called.
        if (!app || !QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection)) {
            if (result.written) {
                QFile::remove(result.path);
            }
        }
    });
}
