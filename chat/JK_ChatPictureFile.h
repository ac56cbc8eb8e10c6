#pragma once

#include <QImage>
#include <QString>

// Pictures the chat sends are written as PNG files of their own into the program's cache folder
// and removed once the send has ended.
class JK_ChatPictureFile {
public:
    // <the program's cache folder>/chat-pictures
    static QString folder();
    // Writes the picture under a name no other file there has ("<milliseconds since 1970>.png",
    // with "-<n>" added when that name is taken); the path, or the empty text when it failed.
    static QString write(const QImage& image);
    // Removes a file that write() made; other paths are left alone.
    static void remove(const QString& path);
};
