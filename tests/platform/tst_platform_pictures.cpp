// The image loader against pictures that others name: decoded off the GUI thread, at the size their
// view shows them, within bounds read from the file's header before decoding; a picture that fails
// or is refused is fetched once for the session, however often its views are filled again, and its
// view keeps the placeholder.
#include "ProbeImagePlugin.h"
#include "core/RoundImageView.h"
#include "platform/ImageLoader.h"
#include "support/CountingPictureServer.h"
#include "support/LargePictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtPlugin>
#include <QtTest>
#include <functional>
#include <memory>

Q_IMPORT_PLUGIN(ProbeImagePlugin)

namespace {

using Maker = std::function<QByteArray()>;

QByteArray encoded(const QImage& image, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? bytes : QByteArray();
}

// A picture of `size` in `colour` with a white disc in its middle, as a camera or screenshot would
// not make it, but enough to give the encoders some work.
QImage drawn(QSize size, const QColor& colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(QPoint(), size)
                      .adjusted(size.width() / 3, size.height() / 3, -size.width() / 3, -size.height() / 3));
    p.end();
    return image.convertToFormat(format);
}

// A window with a round picture view of `side` x `side` at its top left.
struct Host {
    QWidget window;
    RoundImageView* view = new RoundImageView(&window);
    QPixmap placeholder;

    explicit Host(int side) {
        window.setWindowTitle(QStringLiteral("头像"));
        window.resize(300, 300);
        view->setGeometry(10, 10, side, side);
        placeholder = QPixmap(side, side);
        placeholder.fill(Qt::gray);
        window.show();
    }
    QSize box() const { return (QSizeF(view->size()) * view->devicePixelRatioF()).toSize(); }
    bool showsPlaceholder() const { return view->pixmap().cacheKey() == placeholder.cacheKey(); }
};

} // namespace

class TestPlatformPictures : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CountingPictureServer> m_server;

    // The answer of the shared loader for the address.
    QPixmap load(const QString& address) {
        bool done = false;
        QPixmap picture;
        ImageLoader::shared()->loadImage(address, nullptr, [&](const QPixmap& p) {
            picture = p;
            done = true;
        });
        if (!QTest::qWaitFor([&done] { return done; }, 30000)) {
            qWarning() << "no answer for" << address;
        }
        return picture;
    }

private slots:
    void init() {
        m_server = std::make_unique<CountingPictureServer>();
        QVERIFY(m_server->listen());
        ImageLoader::shared()->clearCache();
    }

    void cleanup() { m_server.reset(); }

    void decodesOffTheGuiThread() {
        const QString address = m_server->serve("/probe.img", ProbeImagePlugin::file(qRgb(10, 200, 30)));
        ProbeImagePlugin::takeDecodingThread();
        const QPixmap picture = load(address);
        QCOMPARE(picture.size(), ProbeImagePlugin::kSize);
        QCOMPARE(picture.toImage().pixelColor(5, 5), QColor(10, 200, 30));
        QThread* thread = ProbeImagePlugin::takeDecodingThread();
        QVERIFY(thread);
        QVERIFY2(thread != QThread::currentThread(), "the picture was decoded on the GUI thread");
    }

    void largePictureShownAtItsViewSize_data() {
        QTest::addColumn<Maker>("file");
        QTest::addColumn<QColor>("colour");
        const QColor blue(20, 90, 200);
        QTest::newRow("PNG 7,900 x 7,900") << Maker([blue] {
            return LargePictures::png({7900, 7900}, blue);
        }) << blue;
        QTest::newRow("PNG 16,000 x 4,000") << Maker([blue] {
            return LargePictures::png({16000, 4000}, blue);
        }) << blue;
        // More than the cache holds, less than Qt's decoder refuses.
        QTest::newRow("PNG 4,000 x 4,000") << Maker([blue] {
            return LargePictures::png({4000, 4000}, blue);
        }) << blue;
        QTest::newRow("JPEG 4,000 x 3,000") << Maker([blue] {
            return encoded(drawn({4000, 3000}, blue), "jpeg");
        }) << blue;
    }

    // Filled again and again as a list fills its rows: fetched once, shown at the size of the view.
    void largePictureShownAtItsViewSize() {
        QFETCH(Maker, file);
        QFETCH(QColor, colour);
        Host host(34);
        const QString address = m_server->serve("/large", file());
        for (int i = 0; i < 5; ++i) {
            host.view->setImageUrl(address, host.placeholder);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!host.showsPlaceholder(), 30000);
        const QSize shown = host.view->pixmap().size();
        const QSize box = host.box();
        QVERIFY2(shown.width() >= box.width() && shown.height() >= box.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
        QVERIFY2(qMin(shown.width() - box.width(), shown.height() - box.height()) <= 1,
                 qPrintable(QStringLiteral("decoded at %1 x %2 for a view of %3 x %4")
                                .arg(shown.width())
                                .arg(shown.height())
                                .arg(box.width())
                                .arg(box.height())));
        const QColor middle = host.view->pixmap().toImage().pixelColor(shown.width() / 2, 2);
        QVERIFY2(qAbs(middle.blue() - colour.blue()) < 12, qPrintable(middle.name()));
        for (int i = 0; i < 5; ++i) {
            host.view->setImageUrl(address, host.placeholder);
            QVERIFY(!host.showsPlaceholder()); // from the cache at once
        }
        QCOMPARE(m_server->fetches("/large"), 1);
    }

    void failedPictureFetchedOnce_data() {
        QTest::addColumn<Maker>("file");
        QTest::addColumn<int>("status");
        const auto row = [](const char* name, Maker file, int status = 200) {
            QTest::newRow(name) << file << status;
        };
        row(
            "missing", [] { return QByteArray("no such picture"); }, 404);
        row("not a picture", [] { return QByteArray("notes, not a picture"); });
        row("broken PNG", [] { return LargePictures::png({300, 200}, Qt::red).left(80); });
        row("header of 65,535 x 65,535", [] { return LargePictures::statedPng({65535, 65535}); });
        row("PNG 20,000 x 10, wider than a picture may be", [] {
            return LargePictures::png({20000, 10}, Qt::red);
        });
        // Each takes more than 20 MB to decode at any size.
        row("progressive JPEG 3,000 x 3,000", [] {
            return encoded(drawn({3000, 3000}, Qt::red), "jpeg", true);
        });
        row("interlaced PNG 3,000 x 3,000", [] { return LargePictures::png({3000, 3000}, Qt::red, true); });
        row("8-bit BMP 3,000 x 3,000", [] {
            return encoded(drawn({3000, 3000}, Qt::red, QImage::Format_Indexed8), "bmp");
        });
    }

    // Each time the view is filled again after the failure is known, the loader answers from its
    // memory of the session; the view keeps its placeholder.
    void failedPictureFetchedOnce() {
        QFETCH(Maker, file);
        QFETCH(int, status);
        Host host(34);
        const QString address = m_server->serve("/failing", file(), status);
        int answers = 0;
        int pictures = 0;
        for (int i = 1; i <= 4; ++i) {
            host.view->setImageUrl(address, host.placeholder);
            ImageLoader::shared()->loadImage(address, nullptr, [&](const QPixmap& p) {
                ++answers;
                pictures += !p.isNull();
            });
            QTRY_COMPARE_WITH_TIMEOUT(answers, i, 30000);
        }
        QCOMPARE(pictures, 0);
        QVERIFY(host.showsPlaceholder());
        QCOMPARE(m_server->fetches("/failing"), 1);
    }

    // A view that grows past its picture gets it decoded larger; one that grows past a small file
    // keeps it without fetching it again.
    void growingViewAsksForMore() {
        Host host(34);
        const QString large = m_server->serve("/large.png", LargePictures::png({4000, 4000}, Qt::darkGreen));
        const QString small = m_server->serve("/small.png", LargePictures::png({20, 20}, Qt::darkGreen));
        host.view->setImageUrl(large, host.placeholder);
        QTRY_VERIFY_WITH_TIMEOUT(!host.showsPlaceholder(), 30000);
        QCOMPARE(host.view->pixmap().size(), host.box());
        host.view->resize(120, 120);
        QTRY_COMPARE_WITH_TIMEOUT(host.view->pixmap().size(), host.box(), 30000);
        QVERIFY(m_server->fetches("/large.png") <= 2);

        host.view->setImageUrl(small, host.placeholder);
        QTRY_COMPARE_WITH_TIMEOUT(host.view->pixmap().size(), QSize(20, 20), 30000);
        host.view->resize(200, 200);
        QCOMPARE(host.view->pixmap().size(), QSize(20, 20));
        QCOMPARE(m_server->fetches("/small.png"), 1);
    }

    // A view not laid out yet asks for its picture when it gets its size.
    void viewNotLaidOutYetWaitsForItsSize() {
        QWidget window;
        window.setWindowTitle(QStringLiteral("头像"));
        window.resize(300, 300);
        auto* view = new RoundImageView(&window);
        view->setImageUrl(m_server->serve("/face.png", LargePictures::png({1000, 1000}, Qt::darkGreen)),
                          QPixmap());
        view->setGeometry(0, 0, 60, 60);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!view->pixmap().isNull(), 30000);
        QCOMPARE(view->pixmap().size(), (QSizeF(60, 60) * view->devicePixelRatioF()).toSize());
    }
};

QTEST_MAIN(TestPlatformPictures)
#include "tst_platform_pictures.moc"
