// The chat's file sharing on a Prosody of this test's own whose upload slots name a local server:
// that server answers the upload with a redirect to another port, which is not followed.
#include "ImTestSupport.h"
#include "PrivateProsody.h"
#include "cloud/im/ImCode.h"
#include "cloud/im/XmppImClient.h"
#include "support/LocalHttpServer.h"
#include "support/ServiceEnvironment.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class FileShareTest : public QObject {
    Q_OBJECT

private:
    LocalHttpServer m_elsewhere;
    LocalHttpServer m_files;
    std::unique_ptr<ServiceEnvironment> m_service;
    PrivateProsody m_server;
    ImTestParty m_student;
    QString m_group;

private Q_SLOTS:
    void initTestCase() {
        if (!ImTestServer::available()) {
            QSKIP("DOLMESK_PROSODY_CONFIG is not set: no Prosody in this run");
        }
        QVERIFY(m_elsewhere.listen());
        QVERIFY(m_files.listen());
        // The slots' addresses are the service's file sharing, as the client checks.
        m_service = std::make_unique<ServiceEnvironment>(std::nullopt, QStringLiteral("127.0.0.1"),
                                                         QString::number(m_files.port()));
        m_server.setFilesAddress(m_files.baseUrl() + QLatin1Char('/'));
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QVERIFY(m_student.setUp(QStringLiteral("student"), m_server.settings(), m_server.configPath()));
        m_group = ImTestServer::uniqueName(QStringLiteral("class"));
        QVERIFY(ImCalls::joinGroup(*m_student.client, m_group).succeeded());
    }

    // The slot's authorisation and the picture go to the slot's address alone: a redirect of the
    // upload is a failed send.
    void uploadRedirectsAreNotFollowed_data() {
        QTest::addColumn<int>("status");
        for (int status : {302, 307, 308}) {
            QTest::addRow("%d", status) << status;
        }
    }

    void uploadRedirectsAreNotFollowed() {
        QFETCH(int, status);
        m_elsewhere.setHandler(
            [](const LocalHttpServer::Request&) { return LocalHttpServer::json("{}", 201); });
        m_files.setHandler([this, status](const LocalHttpServer::Request& r) {
            LocalHttpServer::Response response = LocalHttpServer::json("{}", status);
            response.location = m_elsewhere.baseUrl().toUtf8() + r.path;
            return response;
        });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.png"));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(path));
        const std::optional<ImMessage> made = m_student.client->createImageMessage(path);
        QVERIFY(made.has_value());
        const qsizetype before = m_files.requests().size();
        ImOutcome sent;
        m_student.client->sendMessage(*made, QString(), m_group, ImPriority::Default, false, {}, sent.ok(),
                                      sent.fail());
        QVERIFY(sent.wait(30000));
        QVERIFY(!sent.succeeded());
        QCOMPARE(sent.code(), int(ImCode::UploadFailed));
        QCOMPARE(m_files.requests().size(), before + 1);
        QCOMPARE(m_files.requests().last().method, QByteArray("PUT"));
        QVERIFY(m_elsewhere.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(FileShareTest)
#include "tst_im_fileshare.moc"
