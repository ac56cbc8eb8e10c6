#pragma once

#include <QString>

// One size of a picture carried by an image message.
struct ImImage {
    enum class Kind { Original = 0, Large = 1, Thumbnail = 2 };

    Kind kind = Kind::Original;
    QString url; // http or https only
    qint32 width = 0;
    qint32 height = 0;
    qint64 size = 0; // bytes; 0 when unknown
};
