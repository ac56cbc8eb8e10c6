// The platform layer: notification centre, progress overlay, image loader and JSON mapper.
#include "platform/ImageLoader.h"
#include "platform/JsonMapper.h"
#include "platform/NotificationCenter.h"
#include "platform/PrivateFiles.h"
#include "platform/ProgressHud.h"
#include "support/LocalHttpServer.h"
#include "support/ServiceEnvironment.h"

#include <QApplication>
#include <QBuffer>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <sys/stat.h>

namespace {

// A model to map JSON onto. The class info makes the property `ident` read the key "id". The
// numbers start at -1, so a field that was left alone can be told from one that was set to 0.
struct Sample {
    Q_GADGET
    Q_CLASSINFO("json:ident", "id")
    Q_PROPERTY(QString ident MEMBER ident)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(qint64 count MEMBER count)
    Q_PROPERTY(bool flag MEMBER flag)
    Q_PROPERTY(double ratio MEMBER ratio)
public:
    QString ident;
    QString text;
    qint64 count = -1;
    bool flag = false;
    double ratio = -1;
    QList<Sample> children;
    // `children` is no property, so the mapper cannot fill it by name. This hook gets the JSON
    // object and maps the array itself; each child is a Sample and goes through the same steps,
    // which makes nesting work to any depth.
    void didMapJson(const QJsonObject& o) {
        children = JsonMapper::modelArrayWithArray<Sample>(o.value("children"));
    }
};

QByteArray pngBytes(const QColor& colour) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void notificationsReachObserversUntilTheyGo() {
        // The centre is shared by the whole process. Each test therefore uses names or observers
        // of its own, and its observers are gone when it ends.
        auto* center = NotificationCenter::defaultCenter();
        auto* observer = new QObject;
        QList<QVariantMap> seen;
        center->addObserver(observer, "changeWindow", [&](const Notification& n) { seen << n.userInfo; });
        center->postNotificationName("changeWindow", nullptr, {{"a", "123"}});
        center->postNotificationName("other");
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].value("a").toString(), QString("123"));
        // Deleted without removeObserver(): the centre has to drop the entry by itself. Otherwise
        // the next post would still run the block.
        delete observer;
        QCOMPARE(center->observerCount("changeWindow"), 0);
        center->postNotificationName("changeWindow");
        QCOMPARE(seen.size(), 1);
    }

    void postsFromOtherThreadsAreDeliveredOnTheGuiThread() {
        auto* center = NotificationCenter::defaultCenter();
        QObject observer;
        bool onGui = false;
        int count = 0;
        center->addObserver(&observer, "refreshMyschedule", [&](const Notification&) {
            onGui = QThread::currentThread() == qApp->thread();
            ++count;
        });
        // Starts at -1 and is read on the posting thread right after the call. Finding 1 shows
        // that the observer had already run when postNotificationNameAndWait() returned.
        int countSeenByPoster = -1;
        QThread* t = QThread::create([&] {
            center->postNotificationNameAndWait("refreshMyschedule");
            countSeenByPoster = count;
        });
        t->start();
        // QTRY_VERIFY keeps handling events, which the delivery needs. A plain t->wait() would
        // block the GUI thread while the poster waits for it, and neither would go on.
        QTRY_VERIFY(t->isFinished());
        delete t;
        QCOMPARE(countSeenByPoster, 1);
        QVERIFY(onGui);
    }

    void observerRemovingItselfDuringDelivery() {
        auto* center = NotificationCenter::defaultCenter();
        QObject a, b;
        int calls = 0;
        // The first observer removes the second while the same post is being delivered. One call
        // in all means that a removed observer is skipped even when its turn was already due, and
        // that observers are called in the order they were added.
        center->addObserver(&a, "x", [&](const Notification&) {
            ++calls;
            center->removeObserver(&b);
        });
        center->addObserver(&b, "x", [&](const Notification&) { ++calls; });
        center->postNotificationName("x");
        QCOMPARE(calls, 1);
    }

    void hudRunsActionOnWorkerAndHides() {
        QWidget host;
        host.resize(300, 200);
        host.show();
        // Starts as true, so false at the end shows both that the action ran and that it ran off
        // the GUI thread. It is atomic because the worker writes it.
        std::atomic<bool> onGui{true};
        bool done = false;
        ProgressHud::showWhileExecuting(
            &host, "上传中",
            [&onGui] {
                onGui = QThread::currentThread() == qApp->thread();
                // Keeps the overlay up long enough for the checks that follow the call to find it.
                QThread::msleep(150);
            },
            [&done] { done = true; });
        ProgressHud* hud = host.findChild<ProgressHud*>();
        QVERIFY(hud);
        QCOMPARE(hud->text(), QString("上传中"));
        QCOMPARE(hud->geometry(), host.rect());
        QTRY_VERIFY(done);
        QVERIFY(!onGui);
        // The overlay has to be gone from the host's children, not merely hidden, or each use
        // would leave one behind.
        QTRY_VERIFY(!host.findChild<ProgressHud*>());
    }

    void imageLoader() {
        LocalHttpServer server;
        QVERIFY(server.listen());
        const ServiceEnvironment service(server.baseUrl() + "/api"); // the service's own files
        const QByteArray png = pngBytes(Qt::red);
        server.setHandler([&](const LocalHttpServer::Request& r) {
            LocalHttpServer::Response resp;
            resp.contentType = "image/png";
            resp.body = r.path == "/a.png" ? png : QByteArray("not a picture");
            resp.status = r.path == "/a.png" ? 200 : 404;
            return resp;
        });
        QLabel label;
        label.resize(8, 8);
        QPixmap placeholder(8, 8);
        placeholder.fill(Qt::gray);
        ImageLoader::shared()->setImage(&label, server.baseUrl() + "/a.png", placeholder);
        // No events have been handled since the request, so the placeholder must still be there.
        // The red picture can only arrive in the waiting check after it.
        QCOMPARE(label.pixmap().toImage().pixelColor(0, 0), QColor(Qt::gray));
        QTRY_COMPARE(label.pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
        const int requests = server.requests().size();
        bool cached = false;
        ImageLoader::shared()->loadImage(server.baseUrl() + "/a.png", nullptr,
                                         [&](const QPixmap& p) { cached = !p.isNull(); });
        // Checked without waiting: a picture in the cache is handed over before loadImage()
        // returns, and the number of requests stays the same.
        QVERIFY(cached);
        QCOMPARE(server.requests().size(), requests);

        int refused = 0;
        for (const QString& address : {QString("file:///etc/passwd"), QString("data:image/png;base64,AA"),
                                       QString(""), server.baseUrl() + "/missing.png"}) {
            // A refusal is reported too, as a null pixmap. The block adds to a local variable, so
            // waiting for all four answers also makes sure that none comes after the test has
            // ended.
            ImageLoader::shared()->loadImage(address, nullptr,
                                             [&](const QPixmap& p) { refused += p.isNull(); });
        }
        QTRY_COMPARE(refused, 4);

        // A view that goes away before its picture arrives is left alone.
        ImageLoader::shared()->clearCache();
        auto* gone = new QLabel;
        ImageLoader::shared()->setImage(gone, server.baseUrl() + "/a.png");
        delete gone;
        // Gives the reply time to arrive for the deleted label. There is no check: the test fails
        // by crashing.
        QTest::qWait(200);
    }

    void mapperConversions() {
        // Nearly every value has a kind other than its field's. Text gives its leading number
        // ("42abc" is 42), 3.9 loses its fraction, "yes" and 1 count as true, and true as text is
        // "1". The 7 among the children is no object and is dropped, leaving two.
        const auto object =
            QJsonDocument::fromJson(R"({"id":"s1","text":12,"count":"42abc","flag":"yes","ratio":"0.5",)"
                                    R"("children":[{"id":"c1","count":3.9,"flag":1},7,{"text":true}]})")
                .object();
        const Sample s = JsonMapper::modelWithDictionary<Sample>(object);
        QCOMPARE(s.ident, QString("s1"));
        QCOMPARE(s.text, QString("12"));
        QCOMPARE(s.count, qint64(42));
        QVERIFY(s.flag);
        QCOMPARE(s.ratio, 0.5);
        QCOMPARE(s.children.size(), 2);
        QCOMPARE(s.children[0].count, qint64(3));
        QVERIFY(s.children[0].flag);
        QCOMPARE(s.children[1].text, QString("1"));
        QCOMPARE(s.children[1].count, qint64(-1)); // missing keys leave the field alone
        // Wrong kinds are ignored rather than forced.
        const Sample odd = JsonMapper::modelWithDictionary<Sample>(
            QJsonDocument::fromJson(R"({"text":{"a":1},"count":[1],"flag":null})").object());
        QVERIFY(odd.text.isNull());
        QCOMPARE(odd.count, qint64(-1));
        QVERIFY(!odd.flag);
        QCOMPARE(JsonMapper::integerValueOfText(" -17x"), qint64(-17));
        // Too large for 64 bits, so the result stops at the largest value instead of wrapping
        // round to a wrong number.
        QCOMPARE(JsonMapper::integerValueOfText("99999999999999999999"), std::numeric_limits<qint64>::max());
    }

    // A private folder is the user's own and closed to others, whatever was there and whatever the
    // umask; a private file is new and readable by its owner alone.
    void privateFiles() {
        const auto modeOf = [](const QString& path) {
            struct stat info {};
            // lstat looks at a link itself and not at what it leads to. A path that cannot be
            // looked up gives -1, which equals no mode.
            return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        const mode_t umask = ::umask(0); // files made with no umask would be open to all
        // The umask belongs to the whole process, and a failing QVERIFY leaves the function early.
        // The guard puts the old value back on either way out.
        const auto restore = qScopeGuard([umask] { ::umask(umask); });
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("a/b/private"));
        QVERIFY(PrivateFiles::ensureFolder(fresh));
        QCOMPARE(modeOf(fresh), 0700);
        const QString open = dir.filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkdir(open));
        // Qt's permissions are hexadecimal, one digit each for owner, user, group and others, so
        // 0x7777 opens the folder to all.
        QVERIFY(QFile::setPermissions(open, QFile::Permissions(0x7777)));
        QVERIFY(PrivateFiles::ensureFolder(open));
        QCOMPARE(modeOf(open), 0700);
        // A link in the folder's place leads elsewhere: not used, and what it leads to is left alone.
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(open, link));
        // The folder was just closed to 0700. Opening it to 0755 again lets the check below notice
        // if ensureFolder() had followed the link and closed its target.
        QVERIFY(QFile::setPermissions(open, QFile::Permissions(0x7755)));
        QVERIFY(!PrivateFiles::ensureFolder(link));
        QCOMPARE(modeOf(open), 0755);

        const QString file = dir.filePath(QStringLiteral("a/b/private/copy.xlog"));
        QVERIFY(PrivateFiles::write(file, "room 1"));
        QCOMPARE(modeOf(file), 0600);
        QVERIFY(!PrivateFiles::write(file, "other")); // never over a file that is there
        QFile read(file);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), QByteArray("room 1"));
        // write() does not make a missing folder. Folders have to come from ensureFolder(), which
        // gives them their mode.
        QVERIFY(!PrivateFiles::write(dir.filePath(QStringLiteral("missing/copy.xlog")), "x"));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing/copy.xlog"))));
    }
};

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
