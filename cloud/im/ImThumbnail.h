#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// The small copy of a picture that message lists show in place of the picture itself: the bubble is
// at most 150 x 300 points, so the copy fits 300 x 600 pixels (twice that, for high-density
// screens), keeps the picture's proportions and is a JPEG. A picture that already fits needs no copy.
class ImThumbnail {
public:
    static constexpr int kMaxWidth = 300;
    static constexpr int kMaxHeight = 600;
    static constexpr int kJpegQuality = 80;

    struct Result {
        QByteArray jpeg; // empty when none was made
        QSize size;
    };

    // Whether a picture of that size needs a smaller copy.
    static bool isNeeded(QSize picture);
    // The copy of the picture file at `path` (blocking; any thread). Empty when the file needs none
    // or cannot be decoded.
    static Result make(const QString& path);
};
