#pragma once

#include <QByteArray>
#include <QString>

// Pictures the chat cannot send as the student chose them (too large, turned, not JPEG or PNG) are
// written, made ready, as files of their own into the program's cache folder and removed once the
// send has ended (and, what a quit left behind, at the next start).
class JK_ChatPictureFile {
public:
    // <the program's cache folder>/chat-pictures
    static QString folder();
    // Writes the encoded picture under a name no other file there has ("<milliseconds since
    // 1970>.<suffix>", with "-<n>" added when that name is taken); the path, or the empty text when
    // it failed. Safe on any thread.
    static QString write(const QByteArray& bytes, const QString& suffix);
    // Removes a file that write() made; other paths are left alone.
    static void remove(const QString& path);
};
