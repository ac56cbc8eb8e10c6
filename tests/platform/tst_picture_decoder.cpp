// Decoding received pictures within bounds: the size a picture is decoded at for its view, which
// files are refused from their header alone, and that the memory a decoding takes stays within what
// the header let us expect (the kernel's high-water mark of this process, reset before each).
#include "ResidentMemory.h"
#include "cloud/board/BoardPictureLoader.h"
#include "platform/DecodeMemory.h"
#include "platform/PictureDecoder.h"
#include "support/LargePictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Maker = std::function<QByteArray()>;
// The same colour as #1e8c5a in the SVG files below (0x1e = 30, 0x8c = 140, 0x5a = 90), so one
// constant serves the check of every kind of picture.
const QColor kColour(30, 140, 90);

// Fills the picture in RGB32 and converts it to `pixels` only when writing. Format_Indexed8 thus
// gives a BMP with a palette of one byte a pixel. A failed write gives an empty array, which the
// tests would then see as a file that is not a picture.
QByteArray encoded(QSize size, const char* format, bool progressive = false,
                   QImage::Format pixels = QImage::Format_RGB32) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image.convertToFormat(pixels)) ? bytes : QByteArray();
}

// One arg() call is enough, as it replaces every "%1", here four of them.
QByteArray svg(int side) {
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%1'>"
                          "<rect width='%1' height='%1' fill='#1e8c5a'/></svg>")
        .arg(side)
        .toUtf8();
}

// `finished` tells whether the decoding ended by itself in time. It can be false beside a filled
// image or error, when the decoding ended only after being released; an abandoned one leaves all
// three at their defaults.
struct Decoded {
    QImage image;
    QString error;
    bool finished = false;
};

// A picture others send decoded as the picture loader (PictureDecoder) or the board's loader does,
// on a thread of its own, for 10 s at most: a decoding that has not finished by then is not
// waited for (`release`, when given, is called until it ends, or for 10 s more).
Decoded decodeOnItsOwn(bool board, const QByteArray& file, const std::function<void()>& release) {
    struct Decoding {
        QImage image;
        QString error;
        std::atomic_bool done = false;
    };
    // Shared with the worker, because a detached worker may write its result after this function
    // has returned. The file and the flag are captured by value for the same reason.
    const auto decoding = std::make_shared<Decoding>();
    std::thread worker([decoding, file, board] {
        if (board) {
            decoding->image = BoardPictureLoader::decode(file, &decoding->error);
        } else {
            const PictureDecoder::Result result = PictureDecoder::decode(file, {});
            decoding->image = result.image;
            decoding->error = result.error;
        }
        // Set last: whoever reads `done` as true may then read the image and the error, which the
        // worker no longer touches.
        decoding->done = true;
    });
    // qWaitFor keeps handling events while it waits. The answer is kept apart from `done`, since
    // the loop below may still bring a late decoding to its end.
    const bool finished = QTest::qWaitFor([&] { return decoding->done.load(); }, 10000);
    // 1,000 rounds of 10 ms make the further 10 s. Without a `release` the loop is skipped at
    // once.
    for (int i = 0; i < 1000 && release && !decoding->done; ++i) {
        release();
        QThread::msleep(10);
    }
    if (!decoding->done) {
        // A std::thread destroyed while neither joined nor detached ends the whole process, so a
        // worker that is still running has to be let go.
        worker.detach();
        return {};
    }
    worker.join();
    return {decoding->image, decoding->error, finished};
}

} // namespace

class TestPictureDecoder : public QObject {
    Q_OBJECT

private slots:
    void shownSize_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QSize>("expected");
        // The shorter side decides when filling and the longer when fitting. In the two wide rows,
        // 16,000 x 4,000 filling 150 x 150 is scaled by 150/4,000 to 600 x 150, and fitting 1,920
        // x 1,080 it is scaled by 1,920/16,000 to 1,920 x 480.
        QTest::newRow("square filling an avatar")
            << QSize(7900, 7900) << QSize(34, 34) << true << QSize(34, 34);
        QTest::newRow("wide filling a bubble")
            << QSize(16000, 4000) << QSize(150, 150) << true << QSize(600, 150);
        QTest::newRow("wide fitting a screen")
            << QSize(16000, 4000) << QSize(1920, 1080) << false << QSize(1920, 480);
        QTest::newRow("never enlarged") << QSize(20, 20) << QSize(34, 34) << true << QSize(20, 20);
        // Filling a width of 150 from 1 pixel would mean enlarging, so the picture stays as it is,
        // although its height is far beyond the box.
        QTest::newRow("a thread of a picture")
            << QSize(1, 16384) << QSize(150, 300) << true << QSize(1, 16384);
        // Fitting the box alone would give 3,000 x 3,000, or 9,000,000 pixels. The limit is 4 x
        // 1,024 x 1,024 = 4,194,304, which is 2,048 x 2,048.
        QTest::newRow("at most 4 Mi pixels")
            << QSize(4000, 4000) << QSize(3000, 3000) << false << QSize(2048, 2048);
    }

    void shownSize() {
        QFETCH(QSize, source);
        QFETCH(QSize, box);
        QFETCH(bool, fill);
        QFETCH(QSize, expected);
        QCOMPARE(PictureDecoder::shownSize(source, box,
                                           fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio),
                 expected);
    }

    // No box: the picture's own size, within the bound.
    void shownSizeWithoutABox() {
        const QSize size = PictureDecoder::shownSize(QSize(7900, 7900), QSize(), Qt::KeepAspectRatio);
        // Multiplied as qint64, so that a size far over the bound gives a large number and not an
        // overflowed int.
        QVERIFY(qint64(size.width()) * size.height() <= PictureDecoder::kMaxShownPixels);
        // The lower limit keeps the test from passing with a needlessly small picture. It lies
        // just under 2,048 to leave room for rounding.
        QVERIFY(size.width() >= 2040 && size.width() == size.height());
    }

    void decode_data() {
        // The column holds a function rather than the bytes, so a row's file is made when that row
        // runs and the large ones are not all in memory together.
        QTest::addColumn<Maker>("file");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QSize>("decoded"); // empty: refused
        QTest::addColumn<QString>("reason");
        // Rows that are decoded leave out the reason. Refused rows pass {} as the decoded size, an
        // invalid QSize, for which isEmpty() is true.
        const auto row = [](const char* name, Maker file, QSize box, bool fill, QSize decoded,
                            const char* reason = "") {
            QTest::newRow(name) << file << box << fill << decoded << QString::fromLatin1(reason);
        };
        row("PNG 7,900 x 7,900 in a bubble",
            [] {
                return LargePictures::png({7900, 7900}, kColour);
            },
            {150, 150}, true, {150, 150});
        row("PNG 16,000 x 4,000 on a screen",
            [] {
                return LargePictures::png({16000, 4000}, kColour);
            },
            {1920, 1080}, false, {1920, 480});
        // The height is the tighter side here: 1,080/3,000 = 0.36 against 1,920/4,000 = 0.48,
        // hence 1,440 x 1,080.
        row("JPEG 4,000 x 3,000 on a screen",
            [] {
                return encoded({4000, 3000}, "jpeg");
            },
            {1920, 1080}, false, {1440, 1080});
        row("progressive JPEG 2,000 x 2,000",
            [] {
                return encoded({2000, 2000}, "jpeg", true);
            },
            {150, 150}, true, {150, 150});
        row("interlaced PNG 1,000 x 1,000",
            [] {
                return LargePictures::png({1000, 1000}, kColour, true);
            },
            {150, 150}, true, {150, 150});
        row("8-bit BMP 1,000 x 1,000",
            [] {
                return encoded({1000, 1000}, "bmp", false, QImage::Format_Indexed8);
            },
            {150, 150}, true, {150, 150});
        row("SVG drawn at its own size", [] { return svg(100); }, {1920, 1080}, false, {100, 100});
        // The box is the one of the accepted 2,000 x 2,000 row, and only the source has grown, to
        // 2.25 times the pixels. A progressive JPEG has to be held whole before it can be
        // finished, so a small box does not make it cheap.
        row(
            "progressive JPEG 3,000 x 3,000",
            [] {
                return encoded({3000, 3000}, "jpeg", true);
            },
            {150, 150}, true, {}, "would take");
        // The same pair for interlaced PNG: its passes are spread over the whole picture, and this
        // source has four times the pixels of the accepted row.
        row(
            "interlaced PNG 2,000 x 2,000",
            [] {
                return LargePictures::png({2000, 2000}, kColour, true);
            },
            {150, 150}, true, {}, "would take");
        row(
            "8-bit BMP 3,000 x 3,000",
            [] {
                return encoded({3000, 3000}, "bmp", false, QImage::Format_Indexed8);
            },
            {150, 150}, true, {}, "would take");
        // Only 200,000 pixels, so it is the length of one side that gets this picture refused, not
        // its area or its memory.
        row(
            "PNG 20,000 x 10",
            [] {
                return LargePictures::png({20000, 10}, kColour);
            },
            {150, 150}, true, {}, "more than a picture may have");
        // At 4 bytes a pixel this size would need about 17 GB, so the refusal has to come before
        // any pixels are allocated.
        row(
            "header of 65,535 x 65,535",
            [] {
                return LargePictures::statedPng({65535, 65535});
            },
            {150, 150}, true, {}, "more than a picture may have");
        row(
            "not a picture", [] { return QByteArray("just some notes"); }, {150, 150}, true, {},
            "not a picture");
        // 80 bytes keep the signature and the header chunk, which take the first 33, and cut off
        // the picture data. The size can therefore be read and decoding begins, which is why the
        // reason differs from the row above.
        row(
            "broken PNG",
            [] {
                return LargePictures::png({300, 200}, kColour).left(80);
            },
            {150, 150}, true, {}, "not decoded");
    }

    void decode() {
        QFETCH(Maker, file);
        QFETCH(QSize, box);
        QFETCH(bool, fill);
        QFETCH(QSize, decoded);
        QFETCH(QString, reason);
        const auto mode = fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
        // The decoder calls back with the size it found in the file and gets the size to decode
        // at. The box and the way of fitting are thus applied without the test knowing the source
        // size.
        const PictureDecoder::Result result = PictureDecoder::decode(
            file(), [&](QSize source) { return PictureDecoder::shownSize(source, box, mode); });
        if (decoded.isEmpty()) {
            QVERIFY2(result.image.isNull(), qPrintable(QStringLiteral("decoded at %1 x %2")
                                                           .arg(result.image.width())
                                                           .arg(result.image.height())));
            QVERIFY2(result.error.contains(reason), qPrintable(result.error));
            return;
        }
        QVERIFY2(!result.image.isNull(), qPrintable(result.error));
        QCOMPARE(result.image.size(), decoded);
        // Qt paints these two formats without converting them first.
        QVERIFY(result.image.format() == QImage::Format_RGB32 ||
                result.image.format() == QImage::Format_ARGB32_Premultiplied);
        // The middle is far from any edge that scaling could blend. The margin of 12 on green
        // allows for JPEG, which does not give colours back exactly.
        const QColor middle = result.image.pixelColor(decoded.width() / 2, decoded.height() / 2);
        QVERIFY2(qAbs(middle.green() - kColour.green()) < 12, qPrintable(middle.name()));
    }

    // An SVG that names anything outside itself is refused by both decoders of others' pictures:
    // the SVG renderer reads the files an image of it names, a picture of this machine (shown in
    // another's picture) or a pipe (a worker blocked for good), and decodes any picture it carries
    // without the bounds. Links to parts of itself stay.
    void svgNamingAnythingOutsideItselfIsRefused_data() {
        QTest::addColumn<bool>("board");
        // What an image of the SVG names ("%1": a local red picture, "%2": a pipe); none when empty.
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("refused");
        // Each case runs through both decoders, and the prefix in the row's name tells which of
        // them failed.
        for (const bool board : {false, true}) {
            const auto name = [board](const char* what) {
                return QByteArray(board ? "board: " : "picture: ") + what;
            };
            QTest::newRow(name("a local picture")) << board << QStringLiteral("%1") << true;
            QTest::newRow(name("a local picture by address")) << board << QStringLiteral("file://%1") << true;
            QTest::newRow(name("a pipe")) << board << QStringLiteral("%2") << true;
            QTest::newRow(name("a picture of its own"))
                << board
                << QStringLiteral("data:image/png;base64,") +
                       QString::fromLatin1(encoded({8, 8}, "png").toBase64())
                << true;
            QTest::newRow(name("only parts of itself")) << board << QString() << false;
        }
    }

    void svgNamingAnythingOutsideItselfIsRefused() {
        QFETCH(bool, board);
        QFETCH(QString, link);
        QFETCH(bool, refused);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString picture = folder.filePath(QStringLiteral("red.png"));
        // Red, so that a decoder that does follow the link shows a middle quite unlike the green
        // of the SVG's own square. The failure message gives that colour.
        QImage red(20, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(picture));
        const QString pipe = folder.filePath(QStringLiteral("pipe"));
        // Opening a pipe to read waits until someone opens it to write. Nobody does so during the
        // first 10 s, so a decoder that opens the named file gives itself away by hanging.
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // The paths are put into the link before the link goes into the markup, whose own "%1"
        // would otherwise be confused with the link's. A base64 picture contains no "%" and passes
        // through unchanged.
        const QString image = link.isEmpty()
                                  ? QString()
                                  : QStringLiteral("<image width='20' height='20' xlink:href='%1'/>")
                                        .arg(QString(link)
                                                 .replace(QLatin1String("%1"), picture)
                                                 .replace(QLatin1String("%2"), pipe));
        // The square is drawn through a link to a part of the same file, which has to stay
        // allowed. The image follows it, so if it were shown it would cover the green.
        const QByteArray file =
            QStringLiteral(
                "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                "width='20' height='20'><defs><rect id='shape' width='20' height='20' fill='#1e8c5a'/>"
                "</defs><use xlink:href='#shape'/>%1</svg>")
                .arg(image)
                .toUtf8();
        const Decoded decoded = decodeOnItsOwn(board, file, [&pipe] {
            // Without O_NONBLOCK this call would itself wait for a reader. With it, open() fails
            // while nobody reads and succeeds once a decoder is stuck on the pipe; closing this
            // end then gives that reader an end of file, and its thread can finish.
            const int end = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (end >= 0) {
                ::close(end);
            }
        });
        // Checked before the result, because a decoding freed by the release may still have ended
        // with a refusal that would otherwise pass.
        QVERIFY2(decoded.finished, "the decoding waited for the pipe");
        const QString& error = decoded.error;
        if (!refused) {
            QVERIFY2(!decoded.image.isNull(), qPrintable(error));
            QCOMPARE(decoded.image.pixelColor(10, 10), QColor(0x1e, 0x8c, 0x5a));
            return;
        }
        QVERIFY2(
            decoded.image.isNull(),
            qPrintable(QStringLiteral("shown, its middle %1").arg(decoded.image.pixelColor(10, 10).name())));
        QVERIFY2(error.contains(QLatin1String("names")), qPrintable(error));
    }

    // An SVG picture whose elements drawn, uses counted as what they draw, are more than a bound
    // allows is refused before the renderer spends its time on it (it follows every use as often as
    // it is used, and a use of its own ancestor without end); one within the bound is drawn.
    void svgDrawingTooMuchIsRefused_data() {
        QTest::addColumn<bool>("board");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("refused");
        // Eight uses of eight uses ... of a square, `levels` deep: 8^levels squares.
        const auto uses = [](int levels, const char* size) {
            QByteArray svg = QByteArray("<svg xmlns='http://www.w3.org/2000/svg' "
                                        "xmlns:xlink='http://www.w3.org/1999/xlink' ") +
                             size + "><defs><rect id='a0' width='20' height='20' fill='#1e8c5a'/>";
            // Group a1 uses the square a0 eight times, a2 uses a1 eight times, and so on. The file
            // grows by eight uses a level while the drawing grows eightfold: 11 levels are 88 uses
            // in the groups but 8,589,934,592 squares.
            for (int level = 1; level <= levels; ++level) {
                svg += "<g id='a" + QByteArray::number(level) + "'>";
                for (int i = 0; i < 8; ++i) {
                    svg += "<use xlink:href='#a" + QByteArray::number(level - 1) + "'/>";
                }
                svg += "</g>";
            }
            return svg + "</defs><use xlink:href='#a" + QByteArray::number(levels) + "'/></svg>";
        };
        // Here counting by multiplication never ends, as the group contains a use of itself. A
        // count that follows uses has to stop by itself on such a file.
        const QByteArray ancestor("<svg xmlns='http://www.w3.org/2000/svg' "
                                  "xmlns:xlink='http://www.w3.org/1999/xlink'><g id='loop'>"
                                  "<rect width='20' height='20'/><use xlink:href='#loop'/></g></svg>");
        for (const bool board : {false, true}) {
            const auto name = [board](const char* what) {
                return QByteArray(board ? "board: " : "picture: ") + what;
            };
            QTest::newRow(name("8^11 squares without a size")) << board << uses(11, "") << true;
            QTest::newRow(name("8^11 squares of a stated size"))
                << board << uses(11, "width='20' height='20'") << true;
            QTest::newRow(name("a use of its own ancestor")) << board << ancestor << true;
            // 512 squares, all in the same place. This row shows that nested uses are not refused
            // as such.
            QTest::newRow(name("8^3 squares")) << board << uses(3, "width='20' height='20'") << false;
        }
    }

    void svgDrawingTooMuchIsRefused() {
        QFETCH(bool, board);
        QFETCH(QByteArray, file);
        QFETCH(bool, refused);
        // There is nothing to release here, so a decoding still running after 10 s is left behind
        // at once.
        const Decoded decoded = decodeOnItsOwn(board, file, {});
        QVERIFY2(decoded.finished, "the decoding took more than 10 s");
        if (!refused) {
            QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
            QCOMPARE(decoded.image.pixelColor(10, 10), QColor(0x1e, 0x8c, 0x5a));
            return;
        }
        QVERIFY(decoded.image.isNull());
        QVERIFY2(decoded.error.contains(QLatin1String("draws more than")), qPrintable(decoded.error));
    }

    // A JPEG whose decoding at the shown size would hold two pictures over the bound is decoded at
    // the library's own scale instead.
    void jpegTakesTheLibraryScaleWhenTheTargetCostsTooMuch() {
        const QByteArray file = encoded({4000, 3000}, "jpeg");
        const DecodeMemory::Plan plan =
            DecodeMemory::plan("jpeg", file, QSize(4000, 3000), QSize(2000, 1500), 20 * 1024 * 1024);
        QCOMPARE(plan.size, QSize(2000, 1500)); // already 4/8: one picture
        QCOMPARE(plan.bytes, qint64(2000) * 1500 * 4);
        // 2,000 x 1,500 and then 1,900 x 1,425: more than 14 MB; 2,000 x 1,500 alone is less.
        const DecodeMemory::Plan tight =
            DecodeMemory::plan("jpeg", file, QSize(4000, 3000), QSize(1900, 1425), 14 * 1024 * 1024);
        // 1,900 of 4,000 is 3.8 eighths, so the library would decode at 4/8 and a second picture
        // would be scaled from that: 12,000,000 + 10,830,000 bytes against a bound of 14,680,064.
        // The plan therefore stops at the first picture. Its size can thus be larger than the one
        // asked for, and callers have to go by plan.size.
        QCOMPARE(tight.size, QSize(2000, 1500));
        QCOMPARE(tight.bytes, qint64(2000) * 1500 * 4);
    }

    void memoryStaysWithinThePlan_data() {
        QTest::addColumn<Maker>("file");
        QTest::addColumn<QSize>("box");
        // Held whole at 4 bytes a pixel, this picture would take about 238 MB, so a decoder that
        // reads it in full before scaling would stand out clearly.
        row("PNG 7,900 x 7,900 in a bubble",
            [] {
                return LargePictures::png({7900, 7900}, kColour);
            },
            {150, 150});
        row("PNG 16,000 x 4,000 on a screen",
            [] {
                return LargePictures::png({16000, 4000}, kColour);
            },
            {1920, 1080});
        row("JPEG 4,000 x 3,000 on a screen", [] { return encoded({4000, 3000}, "jpeg"); }, {1920, 1080});
        row("progressive JPEG 2,000 x 2,000", [] { return encoded({2000, 2000}, "jpeg", true); }, {150, 150});
        row("interlaced PNG 1,000 x 1,000",
            [] {
                return LargePictures::png({1000, 1000}, kColour, true);
            },
            {150, 150});
    }

    // The bound is only as good as the plan: what decoding takes, measured, stays within it (with a
    // few megabytes for the libraries' own buffers).
    void memoryStaysWithinThePlan() {
        QFETCH(Maker, file);
        QFETCH(QSize, box);
        const QByteArray bytes = file();
        QBuffer buffer;
        // setData() has to come before open(), as an open QBuffer does not accept new data.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Read from the header, without decoding. The plan is then made from the file, source,
        // target and bound meant for the decoding below, or the two figures could not be compared.
        const QSize source = reader.size();
        const QSize target = PictureDecoder::shownSize(source, box, Qt::KeepAspectRatio);
        const DecodeMemory::Plan plan =
            DecodeMemory::plan(reader.format(), bytes, source, target, PictureDecoder::kMaxDecodeBytes);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        // On Linux, writing 5 to this file sets the peak (VmHWM) back to what the process holds
        // now. Elsewhere, or where it may not be written, there is nothing to measure and the test
        // is skipped.
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
            QSKIP("the high-water mark of this process cannot be reset here");
        }
        // QFile buffers what it writes, so the reset may only reach the kernel here. It has to
        // happen before the measurement starts.
        clear.close();
        // Taken after the file's bytes were made, so they are part of the starting level and are
        // not charged to the decoding.
        const double before = statusMb("VmRSS");
        const PictureDecoder::Result result = PictureDecoder::decode(
            bytes, [&](QSize s) { return PictureDecoder::shownSize(s, box, Qt::KeepAspectRatio); });
        // The peak minus the starting level also catches memory that was freed again before
        // decode() returned, which a second look at VmRSS would miss.
        const double peak = statusMb("VmHWM") - before;
        QVERIFY2(!result.image.isNull(), qPrintable(result.error));
        const double planned = double(plan.bytes) / (1024 * 1024);
        qInfo("decoded at %d x %d: took %.1f MB, planned %.1f MB", result.image.width(),
              result.image.height(), peak, planned);
        QVERIFY2(peak <= planned + 6,
                 qPrintable(QStringLiteral("took %1 MB, planned %2 MB").arg(peak).arg(planned)));
    }

private:
    // decode_data has a local `row` with more columns, which hides this one there.
    static void row(const char* name, Maker file, QSize box) { QTest::newRow(name) << file << box; }
};

QTEST_MAIN(TestPictureDecoder)
#include "tst_picture_decoder.moc"
