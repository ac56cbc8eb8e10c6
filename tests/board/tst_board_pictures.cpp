// Pictures on the board cost what the page shows of them: the loader decodes on a worker thread
// within a pixel bound, keeps a bounded cache (the least recently used picture goes first), and a
// picture element is held at no more than its fitted rectangle, whatever size the operation names.
// Backup hosts serve only the service's own files.
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardOperation.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/BoardPictureLoader.h"
#include "cloud/board/SceneBoard.h"
#include "support/LocalHttpServer.h"
#include "support/ServiceEnvironment.h"

#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QtTest>
#include <memory>

namespace {

QByteArray pngOf(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Serves /<w>x<h>/<name>.png as a picture of w x h pixels.
void servePictures(LocalHttpServer& server) {
    server.setHandler([](const LocalHttpServer::Request& request) {
        const QList<QByteArray> parts = request.path.split('/');
        const QList<QByteArray> size = parts.value(1).split('x');
        LocalHttpServer::Response response;
        response.contentType = "image/png";
        response.body = pngOf(QSize(size.value(0).toInt(), size.value(1).toInt()), Qt::darkGreen);
        return response;
    });
}

// Loads a picture and waits for it.
QImage loaded(BoardPictureLoader& loader, const QString& address,
              BoardPictureLoader::SizeFor sizeFor = BoardPictureLoader::SizeFor()) {
    QImage image;
    bool done = false;
    const auto finished = [&](const QImage& result, const QString& error) {
        image = result;
        done = true;
        if (!error.isEmpty()) {
            qWarning() << error;
        }
    };
    if (sizeFor) {
        loader.load(address, sizeFor, finished);
    } else {
        loader.load(address, finished);
    }
    if (!QTest::qWaitFor([&] { return done; }, 20000)) {
        qWarning() << "not loaded:" << address;
    }
    return image;
}

} // namespace

class TestBoardPictures : public QObject {
    Q_OBJECT
    LocalHttpServer m_server; // the service
    std::unique_ptr<ServiceEnvironment> m_service;

    QString address(QSize size, int n = 0) const {
        return QStringLiteral("%1/%2x%3/%4.png")
            .arg(m_server.baseUrl())
            .arg(size.width())
            .arg(size.height())
            .arg(n);
    }

private slots:
    void initTestCase() {
        servePictures(m_server);
        QVERIFY(m_server.listen());
        m_service = std::make_unique<ServiceEnvironment>(m_server.baseUrl() + QStringLiteral("/api"));
    }
    void cleanupTestCase() { m_service.reset(); }

    void largePicturesAreDecodedWithinThePixelBound_data() {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("ordinary") << QSize(1600, 900) << QSize(1600, 900);
        QTest::newRow("8 million pixels") << QSize(4096, 2048) << QSize(2896, 1448);
        QTest::newRow("one long row") << QSize(8192, 1) << QSize(8192, 1);
    }
    void largePicturesAreDecodedWithinThePixelBound() {
        QFETCH(QSize, pixels);
        QFETCH(QSize, decoded);
        BoardPictureLoader loader;
        const QImage image = loaded(loader, address(pixels));
        QCOMPARE(image.size(), decoded);
        QVERIFY(qint64(image.width()) * image.height() <= BoardPictureLoader::kMaxPixels);
    }

    void picturesAreScaledToTheSizeWanted() {
        BoardPictureLoader loader;
        const QImage image = loaded(loader, address(QSize(640, 480)), [](const QSize& pixels) {
            return pixels == QSize(640, 480) ? QSize(64, 40) : QSize(1, 1);
        });
        QCOMPARE(image.size(), QSize(64, 40));
        QVERIFY(loader.isCached(address(QSize(640, 480)))); // the picture itself, for other sizes
    }

    void theCacheIsBoundedAndTheLeastRecentlyUsedGoes() {
        BoardPictureLoader loader;
        const QSize pixels(1400, 1400); // 7.8 MB each, decoded
        const int count =
            int(BoardPictureLoader::kMaxCacheBytes / (qint64(pixels.width()) * pixels.height() * 4)) + 3;
        for (int n = 0; n < count; ++n) {
            QVERIFY(!loaded(loader, address(pixels, n)).isNull());
            QVERIFY(!loaded(loader, address(pixels, 0)).isNull()); // kept in use
        }
        QVERIFY(loader.cachedBytes() <= BoardPictureLoader::kMaxCacheBytes);
        QVERIFY(loader.isCached(address(pixels, 0)));
        QVERIFY(!loader.isCached(address(pixels, 1)));
        QVERIFY(loader.isCached(address(pixels, count - 1)));
        const int requests = int(m_server.requests().size());
        QVERIFY(!loaded(loader, address(pixels, 0)).isNull());
        QCOMPARE(int(m_server.requests().size()), requests); // from the cache
    }

    // A picture that fails is tried at the backup hosts of its domain only when it is a file of
    // that domain (its scheme, host, port and a path below the domain's); any other address, a
    // classmate's on the service's own host included, is tried once.
    void backupHostsServeOnlyTheServicesOwnFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArrayList>("backupAsked");
        QTest::newRow("a file of the domain")
            << "/files/lesson/a.png" << QByteArrayList{"/mirror/lesson/a.png"};
        QTest::newRow("with a query") << "/files/a.png?v=2" << QByteArrayList{"/mirror/a.png?v=2"};
        QTest::newRow("another path of the host") << "/cos/board/a.png" << QByteArrayList{};
        QTest::newRow("a path that only begins alike") << "/filesystem/a.png" << QByteArrayList{};
        QTest::newRow("out of the domain with dots") << "/files/../cos/a.png" << QByteArrayList{};
    }
    void backupHostsServeOnlyTheServicesOwnFiles() {
        QFETCH(QString, path);
        QFETCH(QByteArrayList, backupAsked);
        LocalHttpServer primary; // the service, whose files fail
        LocalHttpServer backup;  // the messaging server's file sharing stands in for a mirror
        primary.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::json("{}", 503); });
        backup.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::json("{}", 404); });
        QVERIFY(primary.listen() && backup.listen());
        const ServiceEnvironment service(primary.baseUrl() + QStringLiteral("/api"),
                                         QStringLiteral("127.0.0.1"), QString::number(backup.port()));
        BoardPictureLoader loader;
        loader.addFallbackHost(primary.baseUrl() + QStringLiteral("/files"),
                               backup.baseUrl() + QStringLiteral("/mirror"), 2);
        QVERIFY(loaded(loader, primary.baseUrl() + path).isNull());
        QCOMPARE(primary.requests().size(), 1);
        QByteArrayList asked;
        for (const LocalHttpServer::Request& request : backup.requests()) {
            asked << request.path;
        }
        QCOMPARE(asked, backupAsked);
    }

    // A received picture over a rectangle far larger than the page: the page holds it at the
    // rectangle fitted into the page, and the view shows it there.
    void aReceivedPictureIsHeldAtItsFittedSize_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QRectF>("shown");
        QTest::newRow("ordinary") << QRectF(100, 100, 300, 200) << QSize(600, 400)
                                  << QRectF(100, 100, 300, 200);
        QTest::newRow("4,000 units a side")
            << QRectF(0, 0, 4000, 4000) << QSize(1000, 1000) << QRectF(0, 0, 720, 720);
        QTest::newRow("small picture stretched over the page")
            << QRectF(0, 0, 1280, 720) << QSize(16, 9) << QRectF(0, 0, 1280, 720);
    }
    void aReceivedPictureIsHeldAtItsFittedSize() {
        QFETCH(QRectF, rect);
        QFETCH(QSize, pixels);
        QFETCH(QRectF, shown);
        SceneBoard board(nullptr, nullptr, BoardAuth{1, QStringLiteral("me"), QString()}, 1, BoardInit{});
        board.setSyncEnabled(false);
        BoardElement e;
        e.kind = BoardElement::Picture;
        e.url = address(pixels);
        e.rect = rect;
        BoardOperation op;
        op.id = QStringLiteral("p.1");
        op.type = BoardOperation::Add;
        op.file = BoardDocument::kDefaultFile;
        op.element = e;
        QString reason;
        QVERIFY(board.document()->apply(*BoardOperation::decode(op.encode(), &reason), QStringLiteral("t")));
        BoardPage* page = board.document()->currentPage();
        const auto* item = static_cast<QGraphicsPixmapItem*>(page->item(QStringLiteral("t/p.1")));
        QTRY_VERIFY(!item->pixmap().isNull());
        QCOMPARE(page->element(QStringLiteral("t/p.1"))->rect, shown);
        QCOMPARE(item->pixmap().size(), BoardPage::heldPictureSize(shown.size(), pixels));
        QVERIFY(item->pixmap().width() <= qMax(1280, pixels.width() * BoardPage::kMaxPictureUpscale));
        QCOMPARE(item->mapRectToScene(QRectF(QPointF(), item->pixmap().size())), shown);
        QCOMPARE(page->renderItem(QStringLiteral("t/p.1"))->picture.size(), item->pixmap().size());
    }
};

QTEST_MAIN(TestBoardPictures)
#include "tst_board_pictures.moc"
