// The object store: credentials bound to a key prefix, signed uploads, the refusals (bad
// signature, expired credential, key outside the prefix, and the other broken requests), public
// reads, and an upload by the client's own object-store client.

#include "SandboxFixture.h"
#include "cloud/objectstore/HttpObjectStoreClient.h"
#include "cloud/objectstore/ObjectStoreSignature.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {

// A flat copy of the credential reply. The times stay decimal text, as they were sent, and a
// default-constructed value with all fields empty stands for a refused request.
struct Credential {
    QString region;
    QString bucket;
    QString fileDir;
    QString secretId;
    QString secretKey;
    QString token;
    QString startTime;
    QString expiredTime;
};

// A key missing from the reply becomes an empty string instead of an error, so callers that care
// must check. The values are listed in the order in which the struct declares its fields.
Credential credentialOf(const QJsonObject& data) {
    const QJsonObject c = data.value(QLatin1String("credentials")).toObject();
    return {data.value(QLatin1String("region")).toString(),
            data.value(QLatin1String("bucket")).toString(),
            data.value(QLatin1String("fileDir")).toString(),
            c.value(QLatin1String("tmpSecretId")).toString(),
            c.value(QLatin1String("tmpSecretKey")).toString(),
            c.value(QLatin1String("sessionToken")).toString(),
            data.value(QLatin1String("startTime")).toString(),
            data.value(QLatin1String("expiredTime")).toString()};
}

// One upload request; each field can be spoilt by a test row.
struct Upload {
    QString bucket;
    QString key;       // as sent (already percent-encoded where a row wants it)
    QString signedKey; // the key the signature is made over
    // What is really sent, and what Content-Length counts. The signed body next to it feeds only
    // the hash, so a row can make the two disagree.
    QByteArray body;
    QByteArray signedBody;
    QString secretId;
    QString secretKey;
    QString token;
    // Seconds since the epoch. The date is both sent and signed.
    qint64 date = 0;
    bool authorization = true;
};

} // namespace

class TestSandboxObjectStore : public QObject {
    Q_OBJECT

private:
    // Any code but 200 yields an empty Credential, which makes the test fail later, at its first
    // use of the store.
    Credential credential(const QString& path, const QJsonObject& body) {
        const auto reply = m_run.client->post(path, body);
        return reply.code == 200 ? credentialOf(reply.object()) : Credential();
    }
    Credential studentPictures() {
        return credential(QStringLiteral("/common/getCommonCosCredential"), {{"fileDirType", 2}});
    }
    // Builds a well-formed upload: the same key and body are sent and signed, and the date is now.
    // Tests then spoil single fields. The initializer follows the field order of Upload, so moving
    // a field there means moving it here.
    Upload upload(const Credential& c, const QString& key, const QByteArray& body) const {
        return {c.bucket,    key,     key,
                body,        body,    c.secretId,
                c.secretKey, c.token, QDateTime::currentSecsSinceEpoch(),
                true};
    }
    // A client of the sandbox that handed out the credential.
    static SandboxClient storeClient(const Credential& c) {
        // The region is the sandbox's base URL plus "/cos"; dropping the path leaves scheme, host
        // and port. The address thus comes from the credential, which lets a second sandbox be
        // used through the same helpers.
        return SandboxClient(QUrl(c.region).adjusted(QUrl::RemovePath).toString());
    }
    // The signature is computed from signedKey and signedBody, while the request line and the
    // payload use key and body. Date, bucket and secret key feed the signature directly, so
    // changing the date or the bucket still gives a correctly signed request.
    SandboxClient::Response put(const Credential& c, const Upload& u) const {
        const QString date = QString::number(u.date);
        // This hash goes into both the signed string and the X-Content-Sha256 header. When a row
        // changes only the body sent, header and signature still agree and just the payload is at
        // odds with them.
        const QByteArray signedSha = ObjectStoreSignature::contentSha256Hex(u.signedBody);
        const QByteArray signature = ObjectStoreSignature::sign(
            u.secretKey, ObjectStoreSignature::stringToSign(QStringLiteral("PUT"), u.bucket, u.signedKey,
                                                            date, signedSha));
        QList<QPair<QByteArray, QByteArray>> headers{{"X-Credential", u.secretId.toUtf8()},
                                                     {"X-Security-Token", u.token.toUtf8()},
                                                     {"X-Date", date.toUtf8()},
                                                     {"X-Content-Sha256", signedSha},
                                                     {"Content-Type", "application/octet-stream"}};
        // Without authorization the header is left out entirely, which is a different case from
        // sending a wrong signature.
        if (u.authorization) {
            headers.append({"Authorization", "HMAC-SHA256 " + signature});
        }
        // Written by hand so that the path reaches the store exactly as given.
        QByteArray request = "PUT " + QUrl(c.region).path().toUtf8() + '/' + u.bucket.toUtf8() + '/' +
                             u.key.toUtf8() +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                             QByteArray::number(u.body.size()) + "\r\n";
        for (const auto& [name, value] : headers) {
            request += name + ": " + value + "\r\n";
        }
        return storeClient(c).sendRaw(request + "\r\n" + u.body);
    }
    // Sends no credential headers, so a 200 shows that the object can be read publicly. The
    // address is region, bucket and key joined by slashes.
    SandboxClient::Response get(const Credential& c, const QString& key) const {
        return storeClient(c).send("GET", c.region + QLatin1Char('/') + c.bucket + QLatin1Char('/') + key);
    }

private slots:
    void initTestCase() {
        const QString failure = m_run.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The type number selects the folder that the credential is bound to. The log row needs a
    // bucketType as well and uses a path of its own.
    void credentialReplies_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("fileDir");
        QTest::newRow("account picture")
            << "/common/getCommonCosCredential" << QJsonObject{{"fileDirType", 1}} << "headpic/customer";
        QTest::newRow("child picture")
            << "/common/getCommonCosCredential" << QJsonObject{{"fileDirType", 2}} << "headpic/student";
        QTest::newRow("board picture")
            << "/common/getCommonCosCredential" << QJsonObject{{"fileDirType", 3}} << "boardpic";
        QTest::newRow("log files") << "/common/getLogCosCredential"
                                   << QJsonObject{{"fileDirType", 0}, {"bucketType", 5}} << "logfile";
    }
    void credentialReplies() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, fileDir);
        const auto reply = m_run.client->post(path, body);
        QCOMPARE(reply.code, 200);
        const Credential c = credentialOf(reply.object());
        QCOMPARE(c.fileDir, fileDir);
        // storeClient() depends on this shape, as it strips the path to find the server again.
        QCOMPARE(c.region, m_run.sandbox->baseUrl() + QStringLiteral("/cos"));
        QVERIFY(!c.bucket.isEmpty() && !c.secretId.isEmpty() && !c.secretKey.isEmpty() && !c.token.isEmpty());
        // Validity in whole seconds as decimal text, starting now.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The clock is read after the reply has come, so a few seconds of difference are allowed.
        QVERIFY(qAbs(c.startTime.toLongLong() - now) <= 5);
        QVERIFY(c.expiredTime.toLongLong() > c.startTime.toLongLong());
        QVERIFY(!reply.object().value(QLatin1String("expiration")).toString().isEmpty());
        // Each request gets a credential of its own.
        QVERIFY(credentialOf(m_run.client->post(path, body).object()).secretId != c.secretId);
    }

    // Type 7 is not among the types that credentialReplies() uses. The second request keeps the
    // valid log type 0 and changes only bucketType from 5 to 1, which is enough for a refusal.
    void unknownDirectoryType() {
        QCOMPARE(
            m_run.client->post(QStringLiteral("/common/getCommonCosCredential"), {{"fileDirType", 7}}).code,
            400);
        QCOMPARE(
            m_run.client
                ->post(QStringLiteral("/common/getLogCosCredential"), {{"fileDirType", 0}, {"bucketType", 1}})
                .code,
            400);
    }

    void uploadAndRead() {
        const Credential c = studentPictures();
        // The key has to start with the credential's fileDir; the refusal of another folder is
        // tested in refusedUploads().
        const QString key = c.fileDir + QStringLiteral("/100231-1718416800-a1b2.png");
        const QByteArray body = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(2000, 'x');
        const auto stored = put(c, upload(c, key, body));
        QCOMPARE(stored.status, 200);
        const auto read = get(c, key);
        QCOMPARE(read.status, 200);
        QCOMPARE(read.body, body);
        // put() sends application/octet-stream, so the image type read back cannot come from the
        // upload's Content-Type header.
        QCOMPARE(read.contentType, QByteArray("image/png"));
        // A second upload to the same key replaces the object.
        QCOMPARE(put(c, upload(c, key, "other")).status, 200);
        QCOMPARE(get(c, key).body, QByteArray("other"));
    }

    // The first column names the change that refusedUploads() makes and must match one of its
    // branches. A name without a branch would leave the upload valid, and the row would fail on
    // its status.
    void refusedUploads_data() {
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<int>("status");
        QTest::newRow("bad signature") << "secretKey" << 403;
        QTest::newRow("signature over another key") << "signedKey" << 403;
        QTest::newRow("key outside the credential's folder") << "outside" << 403;
        QTest::newRow("key that climbs out of the folder") << "dotdot" << 400;
        QTest::newRow("slash hidden in a segment") << "slash" << 400;
        QTest::newRow("unknown credential") << "secretId" << 403;
        QTest::newRow("wrong session token") << "token" << 403;
        QTest::newRow("body other than signed") << "body" << 400;
        QTest::newRow("date an hour off") << "date" << 403;
        QTest::newRow("date near the smallest 64-bit value") << "minimumDate" << 403;
        QTest::newRow("another bucket") << "bucket" << 404;
        QTest::newRow("no signature") << "authorization" << 400;
    }
    void refusedUploads() {
        QFETCH(QString, spoil);
        QFETCH(int, status);
        const Credential c = studentPictures();
        // The row's name is part of the key, so rows do not share an object and the 404 at the end
        // speaks for this row alone.
        const QString key = c.fileDir + QStringLiteral("/refused-") + spoil + QStringLiteral(".png");
        Upload u = upload(c, key, "picture bytes");
        if (spoil == QLatin1String("secretKey")) {
            u.secretKey = QStringLiteral("not-the-key");
        } else if (spoil == QLatin1String("signedKey")) {
            // A proper signature, but for other.png, while the request asks to store
            // refused-signedKey.png.
            u.signedKey = c.fileDir + QStringLiteral("/other.png");
        } else if (spoil == QLatin1String("outside")) {
            // Both keys change together, which keeps the signature right. What remains wrong is
            // the folder: the credential is for headpic/student.
            u.key = u.signedKey = QStringLiteral("headpic/customer/refused-outside.png");
        } else if (spoil == QLatin1String("dotdot")) {
            // "%2E%2E" is ".." percent-encoded. The signature is made over the decoded key, so the
            // expected 400 concerns the shape of the path and not a signature mismatch.
            u.key = c.fileDir + QStringLiteral("/%2E%2E/%2E%2E/refused-dotdot.png");
            u.signedKey = c.fileDir + QStringLiteral("/../../refused-dotdot.png");
        } else if (spoil == QLatin1String("slash")) {
            // "%2F" decodes to a slash inside one segment. Signing the decoded form again leaves
            // only the path itself to object to.
            u.key = c.fileDir + QStringLiteral("/a%2Frefused-slash.png");
            u.signedKey = c.fileDir + QStringLiteral("/a/refused-slash.png");
        } else if (spoil == QLatin1String("secretId")) {
            u.secretId = QStringLiteral("SBunknown");
        } else if (spoil == QLatin1String("token")) {
            // The token is not among the values passed to stringToSign(), so the signature stays
            // right and the refusal has to come from the token.
            u.token = QStringLiteral("another-token");
        } else if (spoil == QLatin1String("body")) {
            u.body = "other bytes";
        } else if (spoil == QLatin1String("date")) {
            // The signature is made over the shifted date, so only its distance from the present
            // is wrong.
            u.date -= 3600;
        } else if (spoil == QLatin1String("minimumDate")) {
            // Exactly the smallest 64-bit value away from now: a difference taken by subtraction
            // has no positive size and slipped through the skew check (the upload is signed well).
            u.date = std::numeric_limits<qint64>::min() + u.date;
        } else if (spoil == QLatin1String("bucket")) {
            u.bucket = QStringLiteral("another-bucket");
        } else if (spoil == QLatin1String("authorization")) {
            u.authorization = false;
        }
        const auto refused = put(c, u);
        QCOMPARE(refused.status, status);
        // A reply that is not JSON, or has no msg, gives an empty string here and fails, so each
        // refusal has to explain itself.
        QVERIFY(
            !QJsonDocument::fromJson(refused.body).object().value(QLatin1String("msg")).toString().isEmpty());
        // Nothing was stored, under either name.
        QCOMPARE(get(c, key).status, 404);
        QCOMPARE(get(c, QStringLiteral("headpic/customer/refused-outside.png")).status, 404);
        // This is where the climbing key would have ended up:
        // headpic/student/../../refused-dotdot.png comes down to refused-dotdot.png at the top of
        // the bucket.
        QCOMPARE(get(c, QStringLiteral("refused-dotdot.png")).status, 404);
    }

    void expiredCredentialRefused() {
        // A sandbox of its own, because the lifetime is a start option and the shared one must
        // keep handing out credentials that last.
        SandboxFixture shortLived;
        const QString failure =
            shortLived.start({QStringLiteral("--credential-lifetime"), QStringLiteral("1")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const Credential c = credentialOf(
            shortLived.client->post(QStringLiteral("/common/getCommonCosCredential"), {{"fileDirType", 1}})
                .object());
        QCOMPARE(c.expiredTime.toLongLong() - c.startTime.toLongLong(), 1);
        // Times are whole seconds. A credential issued at 10.9 runs from 10 to 11, one issued at
        // 10.0 likewise; after 2.1 seconds the clock shows at least 12 in both cases, past the
        // expiry.
        QTest::qWait(2100);
        // upload() takes the date now, after the wait, so the request itself is fresh and only the
        // credential is old.
        const auto refused = put(c, upload(c, c.fileDir + QStringLiteral("/late.png"), "late"));
        const auto read = get(c, c.fileDir + QStringLiteral("/late.png"));
        QCOMPARE(refused.status, 403);
        // Several refusals share status 403, so the code in the body is needed to show that expiry
        // was the reason.
        QCOMPARE(QJsonDocument::fromJson(refused.body).object().value(QLatin1String("code")).toString(),
                 QStringLiteral("ExpiredCredential"));
        QCOMPARE(read.status, 404);
    }

    void oversizedUploadRefused() {
        const Credential c = studentPictures();
        const QString key = c.fileDir + QStringLiteral("/huge.png");
        const auto refused = put(c, upload(c, key, QByteArray(11 * 1024 * 1024, 'x')));
        // A server may answer and close while the client is still sending, so the client sees
        // either 413 or a broken connection. Both count as refused, and the read below confirms
        // that nothing was kept.
        QVERIFY(refused.status == 413 || refused.error != QNetworkReply::NoError);
        QCOMPARE(get(c, key).status, 404);
    }

    // The client's own uploader against the sandbox: a picture (public) and a log file (not public).
    void clientUploader_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("readStatus");
        // The last column is the status of a plain read after the upload: 200 for the picture, 403
        // for the log file, which is stored but not readable without a credential.
        QTest::newRow("picture") << "/common/getCommonCosCredential" << QJsonObject{{"fileDirType", 1}}
                                 << "20001-1718416800.png" << 200;
        QTest::newRow("log file") << "/common/getLogCosCredential"
                                  << QJsonObject{{"fileDirType", 0}, {"bucketType", 5}}
                                  << "ios/mac/100231-AppVersion-1.0.0/rtc.xlog" << 403;
    }
    void clientUploader() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, name);
        QFETCH(int, readStatus);
        const Credential c = credential(path, body);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("upload.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The name is part of the content, so the two rows upload different bytes.
        const QByteArray bytes = QByteArray("uploaded by the client ") + name.toUtf8();
        file.write(bytes);
        // Closing writes out the buffered bytes before the uploader opens the file by its name.
        file.close();

        ObjectStoreTarget target{c.region, c.bucket, c.fileDir + QLatin1Char('/') + name, file.fileName()};
        ObjectStoreCredentials credentials{c.secretId, c.secretKey, c.token,
                                           ObjectStoreClient::parseTime(c.startTime),
                                           ObjectStoreClient::parseTime(c.expiredTime)};
        // The callback holds its own references to the result and the flag. If the wait below
        // times out and the test returns, a late callback still writes to live memory. It fills
        // the result before setting the atomic flag, so whoever sees the flag set also sees the
        // complete result.
        auto result = std::make_shared<ObjectStoreResult>();
        auto done = std::make_shared<std::atomic_bool>(false);
        HttpObjectStoreClient().upload(target, credentials, [result, done](const ObjectStoreResult& r) {
            *result = r;
            *done = true;
        });
        // The wait keeps the event loop running between its looks at the flag.
        QTRY_VERIFY_WITH_TIMEOUT(done->load(), 20000);
        QVERIFY2(result->ok, qPrintable(result->errorDetail));
        QCOMPARE(result->publicUrl, c.region + QLatin1Char('/') + c.bucket + QLatin1Char('/') + target.key);
        const auto read = m_run.client->send("GET", result->publicUrl);
        QCOMPARE(read.status, readStatus);
        // On a refused read the body is not the object, so the bytes are compared only after a
        // 200.
        if (readStatus == 200) {
            QCOMPARE(read.body, bytes);
        }
    }

private:
    SandboxFixture m_run;
};

QTEST_GUILESS_MAIN(TestSandboxObjectStore)
#include "tst_sandbox_objectstore.moc"
