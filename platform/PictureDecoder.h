#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

// Decodes picture files that others name (chat pictures, avatars), on any thread, within bounds
// checked from the file's header before any pixel is decoded: at most kMaxSide pixels a side and
// kMaxPixels in all, and at most kMaxDecodeBytes of memory on the way (DecodeMemory). A picture is
// decoded straight at the size it is shown at, never larger than its own. An SVG picture is refused
// when it links to anything outside itself or draws too much (SvgContent).
class PictureDecoder {
public:
    static constexpr int kMaxSide = 16384;
    static constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxDecodeBytes = 20LL * 1024 * 1024;
    // The most a picture is decoded at, whatever it is shown at.
    static constexpr qint64 kMaxShownPixels = 4LL * 1024 * 1024;

    // The size a picture of `source` pixels is wanted at.
    using SizeFor = std::function<QSize(QSize source)>;

    struct Result {
        QImage image;  // in the format a pixmap takes over as it is; null when refused or broken
        QString error; // why there is no picture
        QSize source;  // the size the file states
    };

    static Result decode(const QByteArray& data, const SizeFor& sizeFor);

    // The size a picture of `source` pixels is decoded at to be shown in `box` (device pixels),
    // filling it (Qt::KeepAspectRatioByExpanding) or fitting in it (Qt::KeepAspectRatio): never
    // larger than `source`, at most kMaxShownPixels, at least 1 x 1. An invalid box (QSize()) takes
    // the most.
    static QSize shownSize(QSize source, QSize box, Qt::AspectRatioMode mode);
};
