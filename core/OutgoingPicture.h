#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class QObject;

// A picture about to leave the program (sent in the chat, put on the board). A chosen file goes as
// it stands when every receiver can take it so: a JPEG or PNG, upright as stored, within the byte and
// side limits. Anything else is scaled down to fit and encoded as JPEG into a file of the caller's.
// The reading, decoding and encoding run on a worker thread (prepare()).
class OutgoingPicture {
public:
    struct Limits {
        qint64 maxBytes = 0; // the largest file the receivers load
        int maxSide = 0;     // the most pixels a side they take
    };
    enum class Outcome { Ready, NotAPicture, TooLarge, WriteFailed };
    struct Result {
        Outcome outcome = Outcome::NotAPicture;
        QString path;         // the file to send (Ready)
        bool written = false; // the file was made for this send: the caller removes it afterwards
        QSize size;           // the picture's size as it goes
    };
    // Writes encoded bytes into a file of the caller's with the suffix ("jpg" or "png"); the path, or
    // the empty text when it failed. Runs on the worker thread.
    using Writer = std::function<QString(const QByteArray& bytes, const QString& suffix)>;

    // The picture file at `path` made ready to go (blocking: any thread).
    static Result fromFile(const QString& path, const Limits& limits, const Writer& write);
    // A picture in memory (a screenshot, a pasted picture): PNG when it fits the limits, else as a
    // file that was too large (blocking: any thread).
    static Result fromImage(const QImage& image, const Limits& limits, const Writer& write);

    // Runs `work` on a worker thread; `done` runs afterwards on the GUI thread while `receiver` still
    // lives. A file made for a receiver that has gone is removed.
    static void prepare(std::function<Result()> work, QObject* receiver,
                        std::function<void(const Result&)> done);

    // Pictures that are scaled down get at most this many pixels a side.
    static constexpr int kScaledSide = 4096;
    static constexpr int kJpegQuality = 85;

private:
    static Result asJpeg(QImage image, const Limits& limits, const Writer& write);
    static Result written(const QByteArray& bytes, const QString& suffix, QSize size, const Writer& write);
};
