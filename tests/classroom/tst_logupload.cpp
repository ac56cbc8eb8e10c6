/*
 * Checks which engine log files are chosen and how they are uploaded, with one local HTTP server
 * acting as both the credentials service and the file store. newestLogFiles picks at most two
 * .xlog files of a folder, and uploadFrom asks for credentials for each and sends it with a PUT.
 * The service address is put into the environment before the uploader is made, and the server is
 * declared first so that it outlives the uploader. The last two tests look at file permissions, of
 * the copies being sent and of the engine's own logs.
 */
#include "LogCredentials.h"
#include "classroom/LiveLogUpload.h"
#include "cloud/rtc/RtcLogFiles.h"
#include "core/GH_TxCos_UpLoad.h"
#include "support/LocalHttpServer.h"
#include "support/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates missing parent folders, which names such as "b/old.xlog" need. A failed QVERIFY returns
// from this helper only: the test is marked as failed, but its remaining lines still run.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestLogUpload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void choosesTheNewestByNaturalOrder_data();
    void choosesTheNewestByNaturalOrder();
    void uploadsEachChosenFileWithItsOwnCredentials();
    void aFolderWithoutLogsAsksForNothing();
    void copiesArePrivateAndGoWhenDone_data();
    void copiesArePrivateAndGoWhenDone();
    void engineLogsArePrivate();

private:
    // A member, so the folder with the settings file lasts through all the tests and goes with the
    // test object.
    QTemporaryDir m_settings;
};

// Qt Test runs this once before the first test, so the settings path is in place before an
// uploader exists.
void TestLogUpload::initTestCase() {
    qputenv("DOLMESK_SETTINGS_FILE", m_settings.filePath(QStringLiteral("settings.ini")).toUtf8());
}

void TestLogUpload::choosesTheNewestByNaturalOrder_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("chosen");
    // By value the order is 2, 9, 10, so the last two are chosen and listed oldest first. Plain
    // character order would put "A_9" first and "a_2" last, and choose the wrong pair.
    QTest::newRow("digit runs by value, case ignored")
        << QStringList{"a_2.xlog", "a_10.xlog", "A_9.xlog"} << QStringList{"A_9.xlog", "a_10.xlog"};
    // The first digit run that differs decides: 20240614 is below 20240615, so that file drops
    // out, and then 2 comes before 10.
    QTest::newRow("engine log names")
        << QStringList{"rtc_20240615_093000_41_2.xlog", "rtc_20240615_093000_41_10.xlog",
                       "rtc_20240614_200000_7_1.xlog"}
        << QStringList{"rtc_20240615_093000_41_2.xlog", "rtc_20240615_093000_41_10.xlog"};
    // The path is what counts, not the age: "a/new.xlog" is written after "b/old.xlog" but sorts
    // before it and is left out.
    QTest::newRow("sub folders compete by relative path")
        << QStringList{"b/old.xlog", "a/new.xlog", "z.xlog"} << QStringList{"b/old.xlog", "z.xlog"};
    // The match is case-sensitive and looks at the end of the name. A single match gives a list of
    // one.
    QTest::newRow("extension exactly xlog")
        << QStringList{"a.XLOG", "b.log", "c.xlog.txt", "d.xlog"} << QStringList{"d.xlog"};
    QTest::newRow("none") << QStringList{"notes.txt"} << QStringList{};
}

void TestLogUpload::choosesTheNewestByNaturalOrder() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, chosen);
    QTemporaryDir dir;
    for (const QString& file : files) {
        writeFile(dir.filePath(file), "x");
    }
    QCOMPARE(LiveLogUpload::newestLogFiles(dir.path()), chosen);
    // A folder that does not exist gives an empty list, the same as one without logs.
    QCOMPARE(LiveLogUpload::newestLogFiles(dir.path() + QStringLiteral("/missing")), QStringList());
}

void TestLogUpload::uploadsEachChosenFileWithItsOwnCredentials() {
    LocalHttpServer server;
    QVERIFY(server.listen());
    qputenv("DOLMESK_API_BASE", (server.baseUrl() + "/api").toUtf8());
    // The credentials name this same server as the store, under /cos, so the handler tells the two
    // roles apart by path.
    const QByteArray credentials = logCredentialsReply(server.baseUrl() + "/cos");
    server.setHandler([credentials](const LocalHttpServer::Request& request) {
        if (request.path.startsWith("/api/")) {
            return LocalHttpServer::json(credentials);
        }
        return LocalHttpServer::json("{}");
    });

    QTemporaryDir logs;
    writeFile(logs.filePath("rtc_1.xlog"), "first");
    writeFile(logs.filePath("rtc_2.xlog"), "second");
    writeFile(logs.filePath("rtc_3.xlog"), "third");

    GH_TxCos_UpLoad uploader;
    LiveLogUpload upload(&uploader);
    upload.uploadFrom(logs.path());

    // Takes a fresh list on each call, which lets the QTRY below poll it until both uploads are
    // in.
    const auto puts = [&server] {
        QList<LocalHttpServer::Request> list;
        for (const auto& r : server.requests()) {
            if (r.method == "PUT") {
                list.append(r);
            }
        }
        return list;
    };
    QTRY_COMPARE_WITH_TIMEOUT(puts().size(), 2, 10000);
    int credentialRequests = 0;
    for (const auto& r : server.requests()) {
        if (r.path == "/api/common/getLogCosCredential") {
            ++credentialRequests;
            QCOMPARE(QJsonDocument::fromJson(r.body).object(),
                     (QJsonObject{{"fileDirType", 0}, {"bucketType", 5}}));
        }
    }
    // One request per uploaded file: credentials are not shared between the two, and none are
    // fetched for the file left out.
    QCOMPARE(credentialRequests, 2);
    // A set, because the two uploads may arrive in either order. "first" is missing from it, as
    // rtc_1 is the oldest of the three.
    QSet<QByteArray> bodies;
    for (const auto& r : puts()) {
        QVERIFY2(r.path.startsWith("/cos/logs/logfile/ios/mac/"), r.path.constData());
        QVERIFY(r.path.endsWith("/rtc_2.xlog") || r.path.endsWith("/rtc_3.xlog"));
        bodies.insert(r.body);
    }
    QCOMPARE(bodies, (QSet<QByteArray>{"second", "third"}));
}

void TestLogUpload::aFolderWithoutLogsAsksForNothing() {
    LocalHttpServer server;
    QVERIFY(server.listen());
    qputenv("DOLMESK_API_BASE", (server.baseUrl() + "/api").toUtf8());
    server.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::json("{}"); });
    QTemporaryDir empty;
    GH_TxCos_UpLoad uploader;
    LiveLogUpload upload(&uploader);
    upload.uploadFrom(empty.path());
    // A null path is treated like an empty folder and starts no request.
    upload.uploadFrom(QString());
    // Gives a request time to arrive; without the wait the list would be empty in any case.
    QTest::qWait(200);
    QVERIFY(server.requests().isEmpty());
}

void TestLogUpload::copiesArePrivateAndGoWhenDone_data() {
    QTest::addColumn<int>("storeStatus");
    QTest::newRow("stored") << 200;
    QTest::newRow("refused by the store") << 500;
}

// The copies made for the upload hold the room, the user and the device: while they are sent they
// are the user's alone (0600 in a folder of 0700, not loose in the temporary folder), and none is
// left once the uploads have ended, sent or not.
void TestLogUpload::copiesArePrivateAndGoWhenDone() {
    QFETCH(int, storeStatus);
    QTemporaryDir logs;
    writeFile(logs.filePath("rtc_1.xlog"), "first");
    writeFile(logs.filePath("rtc_2.xlog"), "second");
    TemporaryFolder temporary;
    LocalHttpServer server;
    QVERIFY(server.listen());
    qputenv("DOLMESK_API_BASE", (server.baseUrl() + "/api").toUtf8());
    const QByteArray credentials = logCredentialsReply(server.baseUrl() + "/cos");
    QList<TemporaryFolder::File> seen;
    server.setHandler([&](const LocalHttpServer::Request& request) {
        if (request.path.startsWith("/api/")) {
            return LocalHttpServer::json(credentials);
        }
        // The modes have to be recorded inside the handler, since the copies are gone by the time
        // the test checks them.
        seen += temporary.files(QStringLiteral(".xlog")); // while the copy is on its way
        return LocalHttpServer::json("{}", storeStatus);
    });
    GH_TxCos_UpLoad uploader;
    LiveLogUpload upload(&uploader);
    // Set up before the upload starts, so that an early signal is not missed. It comes once for
    // the whole upload, not once per file.
    QSignalSpy finished(&upload, &LiveLogUpload::finished);
    upload.uploadFrom(logs.path());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QVERIFY(seen.size() >= 2); // each upload saw its own copy
    for (const TemporaryFolder::File& file : seen) {
        // Compared as octal text, so a failure reads like the usual notation for modes.
        QCOMPARE(QString::number(file.mode, 8), QStringLiteral("600"));
        QCOMPARE(QString::number(file.folderMode, 8), QStringLiteral("700"));
        QVERIFY2(!file.inTheFolderItself, qPrintable(file.path));
    }
    // Waited for, because the copies may be removed a little after the finished signal.
    QTRY_VERIFY(temporary.files(QStringLiteral(".xlog")).isEmpty());
}

// The engine's log folder and files are the user's alone, whatever the process's umask.
void TestLogUpload::engineLogsArePrivate() {
    QTemporaryDir dir;
    // Neither level exists yet, so the modes checked below are those the log code sets, not ones
    // left from before.
    const QString folder = dir.filePath(QStringLiteral("data/log"));
    RtcLogFiles files(folder);
    files.write(QStringLiteral("I"), QStringLiteral("room 1 user 2"));
    const QFileInfo log(files.currentFile());
    QVERIFY(log.exists());
    // Qt also reports what the current user may do, as separate User flags. They are masked out,
    // and what remains has to be exactly 0600, with nothing for group or others; the folder below
    // needs 0700.
    QCOMPARE(log.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(QFileInfo(folder).permissions() &
                 ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QTEST_MAIN(TestLogUpload)
#include "tst_logupload.moc"
