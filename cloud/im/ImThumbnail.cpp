#include "cloud/im/ImThumbnail.h"

#include "platform/JpegBytes.h"

#include <QImage>
#include <QImageReader>

namespace {

const QSize kBound(ImThumbnail::kMaxWidth, ImThumbnail::kMaxHeight);

bool fits(QSize size) {
    return size.width() <= kBound.width() && size.height() <= kBound.height();
}

} // namespace

bool ImThumbnail::isNeeded(QSize picture) {
    return picture.isValid() && !picture.isEmpty() && !fits(picture);
}

ImThumbnail::Result ImThumbnail::make(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize stored = reader.size();
    if (stored.isValid() && !isNeeded(stored)) {
        return {};
    }
    if (stored.isValid()) {
        // Decoded straight at the small size where the format can (JPEG decodes scaled at little cost).
        reader.setScaledSize(stored.scaled(kBound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull() || (!stored.isValid() && !isNeeded(image.size()))) {
        return {};
    }
    if (!fits(image.size())) {
        // Turned upright on reading, or a format that does not state its size up front.
        image = image.scaled(kBound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const QByteArray bytes = JpegBytes::encode(image, kJpegQuality);
    if (bytes.isEmpty()) {
        return {};
    }
    return {bytes, image.size()};
}
