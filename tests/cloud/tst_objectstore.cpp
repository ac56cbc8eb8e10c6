// Uploads through the object-store client and the upload helper against a local server that checks
// each request's signature the way the service's object store does.
#include "cloud/board/BoardPictureLoader.h"
#include "cloud/board/BoardTypes.h"
#include "cloud/board/ObjectStoreBoardUploader.h"
#include "cloud/objectstore/HttpObjectStoreClient.h"
#include "core/GH_TxCos_UpLoad.h"
#include "core/Singleton.h"
#include "support/LocalHttpServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

const QString kSecretId = "AKID-test";
const QString kSecretKey = "secret-key-1";
const QString kToken = "session-token-1";

struct Stored {
    QByteArray path;
    QByteArray body;
};

// The server's check, written independently of the client's signing code.
LocalHttpServer::Response checkUpload(const LocalHttpServer::Request& r, QList<Stored>* stored) {
    // The checks run in order: the method first, then credentials, hash, signature and date
    // together. A request is stored after all of them pass, so the size of the stored list counts
    // accepted uploads, not requests.
    if (r.method != "PUT") {
        return LocalHttpServer::json("{}", 405);
    }
    const QByteArray sha = QCryptographicHash::hash(r.body, QCryptographicHash::Sha256).toHex();
    // The tests' region ends in /cos, but the signature covers the path without it:
    // /cos/pictures-1/head/a.png is signed as /pictures-1/head/a.png.
    const QByteArray path = r.path.mid(QByteArray("/cos").size());
    // Four parts joined by line feeds, with none at the end: method, path, x-date as sent, and the
    // body's hash in lower-case hex. The order and the separators are part of what is signed.
    const QByteArray canonical = "PUT\n" + path + "\n" + r.headers.value("x-date") + "\n" + sha;
    const QByteArray expected =
        "HMAC-SHA256 " +
        QMessageAuthenticationCode::hash(canonical, kSecretKey.toUtf8(), QCryptographicHash::Sha256).toHex();
    const qint64 date = r.headers.value("x-date").toLongLong();
    if (r.headers.value("x-credential") != kSecretId.toUtf8() ||
        r.headers.value("x-security-token") != kToken.toUtf8() ||
        r.headers.value("x-content-sha256") != sha || r.headers.value("authorization") != expected ||
        qAbs(date - QDateTime::currentSecsSinceEpoch()) > 300) {
        return LocalHttpServer::json(R"({"error":"signature"})", 403);
    }
    stored->append({path, r.body});
    return LocalHttpServer::json("{}", 200);
}

} // namespace

// Runs uploads against one server that lives for the whole class, while m_stored is emptied before
// each test. Counts taken from m_stored therefore start at zero, but m_server->requests() may hold
// requests of earlier tests and has to be compared with an earlier count.
class TestObjectStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    LocalHttpServer* m_server = nullptr;
    QList<Stored> m_stored;

    // Builds a model that passes the server's check: the right credentials and a window from now
    // to 600 seconds ahead, both times as decimal seconds in text. The region is a full address
    // here instead of a region name, which sends the upload to the local server. Tests change
    // single fields of the returned copy to provoke failures.
    GHUploadImageModel model(const QString& fileDir, const QString& path) {
        GHUploadImageCredentialsModel c;
        c.setTmpSecretId(kSecretId);
        c.setTmpSecretKey(kSecretKey);
        c.setSessionToken(kToken);
        GHUploadImageModel m;
        m.setRegion(m_server->baseUrl() + "/cos");
        m.setBucket("pictures-1");
        m.setFileDir(fileDir);
        m.setCredentials(c);
        m.setStartTime(QString::number(QDateTime::currentSecsSinceEpoch()));
        m.setExpiredTime(QString::number(QDateTime::currentSecsSinceEpoch() + 600));
        m.setFilePath(path);
        return m;
    }

    // The file is closed when f goes out of scope, so the bytes are written out before the caller
    // hands the path to an uploader. A name used twice overwrites the earlier file.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    struct Result {
        int successes = 0;
        int failures = 0;
        QString url;
        NSError error;
        bool onGui = false;
    };

    // Replaces both callbacks of the uploader, so it is called before setModel starts anything.
    // The callbacks share ownership of the result, which keeps it alive for a late answer after
    // the test method has returned. onGui holds the thread check of the latest callback.
    std::shared_ptr<Result> watch(GH_TxCos_UpLoad& up) {
        auto result = std::make_shared<Result>();
        up.upLoadSuccess = [result](const QString& url) {
            result->successes++;
            result->url = url;
            result->onGui = QThread::currentThread() == QCoreApplication::instance()->thread();
        };
        up.uploadFail = [result](const NSError& e) {
            result->failures++;
            result->error = e;
            result->onGui = QThread::currentThread() == QCoreApplication::instance()->thread();
        };
        return result;
    }

private slots:
    void initTestCase() {
        qputenv("DOLMESK_SETTINGS_FILE", m_dir.filePath("s.ini").toUtf8());
        m_server = new LocalHttpServer(this);
        QVERIFY(m_server->listen());
        m_server->setHandler([this](const LocalHttpServer::Request& r) { return checkUpload(r, &m_stored); });
    }

    void init() { m_stored.clear(); }

    void pictureUploadReportsItsAddress() {
        Singleton::defaultSingleton()->setStudentID("42");
        const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(100, 'x');
        GH_TxCos_UpLoad up;
        auto result = watch(up);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        up.setModel(model("head", writeFile("a.png", png)));
        // Waiting for the sum ends the wait on a failure too, and the next line then tells which
        // of the two it was.
        QTRY_COMPARE(result->successes + result->failures, 1);
        QCOMPARE(result->successes, 1);
        QVERIFY(result->onGui);
        QCOMPARE(m_stored.size(), 1);
        QCOMPARE(m_stored[0].body, png);
        // The key is built from directory, student id, time in seconds, 12 hex digits and the
        // local file's extension, for example head/42-1700000000-0123456789ab.png.
        const QRegularExpression key("^/pictures-1/head/42-(\\d+)-[0-9a-f]{12}\\.png$");
        const auto match = key.match(QString::fromUtf8(m_stored[0].path));
        QVERIFY2(match.hasMatch(), m_stored[0].path);
        QVERIFY(match.captured(1).toLongLong() >= before);
        QCOMPARE(result->url, m_server->baseUrl() + "/cos" + QString::fromUtf8(m_stored[0].path));
    }

    void keysNeverCollide() {
        Singleton::defaultSingleton()->setStudentID("");
        GH_TxCos_UpLoad up;
        auto result = watch(up);
        const QString file = writeFile("b.png", "same");
        up.setModel(model("child", file));
        up.setModel(model("child", file)); // a second upload while the first runs
        QTRY_COMPARE(result->successes, 2);
        QCOMPARE(m_stored.size(), 2);
        // Both uploads have the same directory, id and file and may start in the same second, so
        // the hex digits at the end have to tell them apart.
        QVERIFY(m_stored[0].path != m_stored[1].path);
        // Without a child id the key keeps its slash and hyphen.
        QVERIFY(m_stored[0].path.startsWith("/pictures-1/child/-"));
    }

    void logFileKeyAndNoAddress() {
        Singleton::defaultSingleton()->setStudentID("42");
        GH_TxCos_UpLoad up;
        auto result = watch(up);
        GHUploadImageModel m = model("logfile", writeFile("x.xlog", "log bytes"));
        m.setFileName("engine_20261213.xlog");
        // The stored body must come from the file on disk; this text would show up in it if the
        // model's data were sent instead. The key likewise takes the model's file name, not
        // x.xlog.
        m.setFileData("ignored");
        up.setModel(m);
        QTRY_COMPARE(result->successes, 1);
        QVERIFY(result->url.isNull());
        QCOMPARE(QString::fromUtf8(m_stored[0].path), "/pictures-1/logfile/ios/mac/42-AppVersion-" +
                                                          GH_TxCos_UpLoad::applicationVersion() +
                                                          "/engine_20261213.xlog");
        QCOMPARE(m_stored[0].body, QByteArray("log bytes"));
    }

    void refusals_data() {
        QTest::addColumn<QString>("secretKey");
        QTest::addColumn<qint64>("expiresIn");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("requestSent");
        // The wrong key is noticed by the server, so a request goes out and comes back as 403. The
        // other two rows are stopped in the client before anything is sent. An expired credential
        // gives the same code as a refused signature.
        QTest::newRow("bad signature") << "wrong-key" << qint64(600) << true << -1013 << true;
        QTest::newRow("expired credential") << kSecretKey << qint64(-5) << true << -1013 << false;
        QTest::newRow("missing file") << kSecretKey << qint64(600) << false << -1100 << false;
    }

    void refusals() {
        QFETCH(QString, secretKey);
        QFETCH(qint64, expiresIn);
        QFETCH(bool, fileExists);
        QFETCH(int, code);
        QFETCH(bool, requestSent);
        const int before = m_server->requests().size();
        GH_TxCos_UpLoad up;
        auto result = watch(up);
        GHUploadImageModel m =
            model("head", fileExists ? writeFile("c.png", "c") : m_dir.filePath("none.png"));
        GHUploadImageCredentialsModel c = m.credentials();
        c.setTmpSecretKey(secretKey);
        m.setCredentials(c);
        m.setExpiredTime(QString::number(QDateTime::currentSecsSinceEpoch() + expiresIn));
        up.setModel(m);
        QTRY_COMPARE(result->failures, 1);
        QCOMPARE(result->successes, 0);
        QVERIFY(result->onGui);
        QCOMPARE(result->error.code(), code);
        QCOMPARE(m_server->requests().size() > before, requestSent);
        QVERIFY(m_stored.isEmpty());
    }

    void plainHttpToOtherHostsIsRefused() {
        GH_TxCos_UpLoad up;
        auto result = watch(up);
        GHUploadImageModel m = model("head", writeFile("d.png", "d"));
        m.setRegion("http://objects.example.com");
        up.setModel(m);
        QTRY_COMPARE(result->failures, 1);
        QCOMPARE(result->error.errorMessage(), QString("安全连接失败"));
    }

    // A redirect is not followed: the credentials, the signature and the file go to the store's
    // address alone, and the upload is a failure whatever the other address answers.
    void redirectsAreNotFollowed_data() {
        QTest::addColumn<int>("status");
        // 307 and 308 ask a client to repeat the PUT with its body, so following one of them would
        // hand the file to the second server; 301 and 302 cover clients that switch to GET.
        for (int status : {301, 302, 307, 308}) {
            QTest::addRow("%d", status) << status;
        }
    }

    void redirectsAreNotFollowed() {
        QFETCH(int, status);
        // Declared before the redirecting server, whose handler holds a reference to it, and so
        // destroyed after it.
        LocalHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::json("{}"); });
        LocalHttpServer redirecting;
        QVERIFY(redirecting.listen());
        redirecting.setHandler([&elsewhere, status](const LocalHttpServer::Request& r) {
            LocalHttpServer::Response response = LocalHttpServer::json("{}", status);
            response.location = elsewhere.baseUrl().toUtf8() + r.path;
            return response;
        });
        GH_TxCos_UpLoad up;
        auto result = watch(up);
        GHUploadImageModel m = model("head", writeFile("r.png", "picture bytes"));
        m.setRegion(redirecting.baseUrl() + "/cos");
        up.setModel(m);
        QTRY_COMPARE(result->successes + result->failures, 1);
        QCOMPARE(result->failures, 1);
        QCOMPARE(result->error.code(), -1011);
        QCOMPARE(redirecting.requests().size(), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void releasedUploaderReportsNothing() {
        // The counter is shared so that a callback after the delete would still have valid memory
        // to count in, and the test would fail on the count instead of crashing.
        auto calls = std::make_shared<int>(0);
        auto* up =
            new GH_TxCos_UpLoad([calls](const QString&) { ++*calls; }, [calls](const NSError&) { ++*calls; });
        up->setModel(model("head", writeFile("e.png", "e")));
        delete up;
        QTRY_COMPARE(m_stored.size(), 1); // the transfer itself finishes
        // The server has the body before the client has its answer; the pause gives a late
        // callback time to show up.
        QTest::qWait(100);
        QCOMPARE(*calls, 0);
    }

    // A board picture larger than every participant loads is refused before anything is asked or
    // sent; one within the limit is stored.
    void boardPicturesBeyondWhatParticipantsLoadAreNotSent() {
        auto asked = std::make_shared<int>(0);
        ObjectStoreBoardUploader uploader([this, asked](ObjectStoreBoardUploader::CredentialsReady ready) {
            ++*asked;
            GHUploadImageModel m = model("boardpic", QString());
            ready(m, QString());
        });
        const QString large = writeFile("large.png", QByteArray::fromHex("89504e470d0a1a0a"));
        // Grows the file to one byte over the limit without writing its content. The size alone
        // has to cause the refusal, since the first bytes are those of a PNG.
        QVERIFY(QFile::resize(large, BoardPictureLoader::kMaxBytes + 1));
        const QString small = writeFile("small.png", QByteArray::fromHex("89504e470d0a1a0a") + "small");
        for (const QString& path : {large, small}) {
            auto answer = std::make_shared<QString>();
            uploader.upload(
                path, [answer](const QString& url) { *answer = QStringLiteral("done ") + url; },
                [answer](int code, const QString& message) {
                    *answer = QStringLiteral("failed %1 ").arg(code) + message;
                });
            QVERIFY(answer->isEmpty()); // later, never at once
            QTRY_VERIFY(!answer->isEmpty());
            if (path == large) {
                QVERIFY2(answer->startsWith(QStringLiteral("failed %1").arg(BoardError::PictureFailed)),
                         qPrintable(*answer));
                QCOMPARE(*asked, 0);
                QVERIFY(m_stored.isEmpty());
            } else {
                QVERIFY2(answer->startsWith(QStringLiteral("done ")), qPrintable(*answer));
                QCOMPARE(*asked, 1);
                QCOMPARE(m_stored.size(), 1);
            }
        }
    }

    void endpointFromRegion() {
        // The slash at the end of the region is not doubled, slashes inside the key stay, and the
        // blank becomes %20.
        QCOMPARE(ObjectStoreClient::publicAddress("http://127.0.0.1:9/cos/", "b", "d/k 1.png"),
                 QString("http://127.0.0.1:9/cos/b/d/k%201.png"));
        QVERIFY(ObjectStoreClient::endpointFor("ap-east", "b").startsWith("https://"));
        QCOMPARE(ObjectStoreClient::parseTime("1700000000"), qint64(1700000000));
        // Thirteen digits are read as milliseconds and divided by 1000; the ISO text gives the
        // same second, and text that is no time gives 0 instead of an error.
        QCOMPARE(ObjectStoreClient::parseTime("1700000000000"), qint64(1700000000));
        QCOMPARE(ObjectStoreClient::parseTime("2023-11-14T22:13:20Z"), qint64(1700000000));
        QCOMPARE(ObjectStoreClient::parseTime("soon"), qint64(0));
        const QString a = ObjectStoreClient::temporaryFilePath("png");
        QVERIFY(a.endsWith(".png"));
        QVERIFY(a != ObjectStoreClient::temporaryFilePath("png"));
    }
};

QTEST_GUILESS_MAIN(TestObjectStore)
#include "tst_objectstore.moc"
