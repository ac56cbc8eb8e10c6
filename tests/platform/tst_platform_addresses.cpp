// Which remote addresses pictures and avatars named by others may come from, and that the loaders
// keep to it: https to public hosts, or the service's own hosts (plain http only to those on
// loopback), never other loopback, private, link-local or unspecified addresses, also not through
// a redirect.
#include "platform/ImageLoader.h"
#include "platform/NetworkPolicy.h"
#include "platform/ServiceHosts.h"
#include "support/LocalHttpServer.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {

const QString kProductionApi = QStringLiteral("https://api.example.com/api");
const QString kRemoteMessaging = QStringLiteral("xmpp.example.com");

// Points the client at a service for the life of the object, then puts the environment back.
class ServiceEnvironment {
public:
    ServiceEnvironment(const QString& apiBase, const QString& messagingHost)
        : m_api(qgetenv("DOLMESK_API_BASE")), m_messaging(qgetenv("DOLMESK_PROSODY_HOST")),
          m_hadApi(qEnvironmentVariableIsSet("DOLMESK_API_BASE")),
          m_hadMessaging(qEnvironmentVariableIsSet("DOLMESK_PROSODY_HOST")) {
        qputenv("DOLMESK_API_BASE", apiBase.toUtf8());
        qputenv("DOLMESK_PROSODY_HOST", messagingHost.toUtf8());
    }
    ~ServiceEnvironment() {
        m_hadApi ? qputenv("DOLMESK_API_BASE", m_api) : qunsetenv("DOLMESK_API_BASE");
        m_hadMessaging ? qputenv("DOLMESK_PROSODY_HOST", m_messaging) : qunsetenv("DOLMESK_PROSODY_HOST");
    }

private:
    QByteArray m_api;
    QByteArray m_messaging;
    bool m_hadApi;
    bool m_hadMessaging;
};

QByteArray png() {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Loads the address through the shared loader; true when a picture arrived.
bool loads(const QString& address) {
    ImageLoader::shared()->clearCache();
    bool done = false;
    bool picture = false;
    ImageLoader::shared()->loadImage(address, nullptr, [&](const QPixmap& p) {
        done = true;
        picture = !p.isNull();
    });
    if (!QTest::qWaitFor([&done] { return done; }, 20000)) {
        qWarning() << "no answer for" << address;
    }
    return picture;
}

} // namespace

class TestPlatformAddresses : public QObject {
    Q_OBJECT

private slots:
    void pictureAddresses_data() {
        QTest::addColumn<QString>("apiBase");
        QTest::addColumn<QString>("messagingHost");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        const QString api = kProductionApi;
        const QString im = kRemoteMessaging;
        const QString sandbox = QStringLiteral("http://127.0.0.1:5000/api");
        const auto row = [](const char* name, const QString& a, const QString& m, const char* address,
                            bool allowed) {
            QTest::newRow(name) << a << m << QString::fromLatin1(address) << allowed;
        };
        // A deployed service: https to public hosts only.
        row("https public host", api, im, "https://cdn.example.org/a.png", true);
        row("https service host", api, im, "https://api.example.com/static/a.png", true);
        row("http public host", api, im, "http://cdn.example.org/a.png", false);
        row("http service host off loopback", api, im, "http://api.example.com/a.png", false);
        row("https 172.32.0.1 is public", api, im, "https://172.32.0.1/a.png", true);
        row("http loopback", api, im, "http://127.0.0.1:8080/admin", false);
        row("https loopback", api, im, "https://127.0.0.1/a.png", false);
        row("https other loopback", api, im, "https://127.8.9.10/a.png", false);
        row("https localhost", api, im, "https://localhost/a.png", false);
        row("https localhost with a dot", api, im, "https://LOCALHOST./a.png", false);
        row("https name under localhost", api, im, "https://x.localhost/a.png", false);
        row("loopback as a number", api, im, "https://2130706433/a.png", false);
        row("loopback in hex", api, im, "https://0x7f000001/a.png", false);
        row("loopback shortened", api, im, "https://127.1/a.png", false);
        row("10/8", api, im, "https://10.1.2.3/a.png", false);
        row("172.16/12 low", api, im, "https://172.16.0.1/a.png", false);
        row("172.16/12 high", api, im, "https://172.31.255.255/a.png", false);
        row("192.168/16", api, im, "https://192.168.1.1/a.png", false);
        row("169.254/16", api, im, "https://169.254.169.254/latest/meta-data", false);
        row("0.0.0.0", api, im, "https://0.0.0.0/a.png", false);
        row("IPv6 loopback", api, im, "https://[::1]/a.png", false);
        row("IPv6 unspecified", api, im, "https://[::]/a.png", false);
        row("IPv6 link-local", api, im, "https://[fe80::1]/a.png", false);
        row("IPv6 unique local fc00", api, im, "https://[fc00::1]/a.png", false);
        row("IPv6 unique local fd", api, im, "https://[fd12:3456::1]/a.png", false);
        row("IPv4-mapped private", api, im, "https://[::ffff:10.0.0.1]/a.png", false);
        row("IPv4-mapped loopback", api, im, "https://[::ffff:127.0.0.1]/a.png", false);
        row("IPv6 public", api, im, "https://[2001:db8::1]/a.png", true);
        row("file", api, im, "file:///etc/passwd", false);
        row("data", api, im, "data:image/png;base64,AA", false);
        row("javascript", api, im, "javascript:alert(1)", false);
        row("no host", api, im, "https:///a.png", false);
        row("empty", api, im, "", false);
        // The sandbox: the service on loopback, its host over plain http whatever the port.
        row("sandbox host", sandbox, im, "http://127.0.0.1:5280/upload/a.png", true);
        row("sandbox host over https", sandbox, im, "https://127.0.0.1/a.png", true);
        row("sandbox, another loopback address", sandbox, im, "http://127.0.0.2:5000/a.png", false);
        row("sandbox, localhost is another name", sandbox, im, "http://localhost:5000/a.png", false);
        row("sandbox, private address", sandbox, im, "http://192.168.0.1/a.png", false);
        // The messaging server's host (its file sharing serves the chat's pictures).
        row("messaging host on loopback", api, QStringLiteral("127.0.0.1"), "http://127.0.0.1:5280/a.png",
            true);
        row("messaging host off loopback over http", api, QStringLiteral("10.0.0.5"), "http://10.0.0.5/a.png",
            false);
        row("messaging host on a private address over https", api, QStringLiteral("10.0.0.5"),
            "https://10.0.0.5/a.png", true);
        row("messaging host, another private address", api, QStringLiteral("10.0.0.5"),
            "https://10.0.0.6/a.png", false);
    }

    void pictureAddresses() {
        QFETCH(QString, apiBase);
        QFETCH(QString, messagingHost);
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        const ServiceEnvironment service(apiBase, messagingHost);
        QCOMPARE(NetworkPolicy::isLoadableImageUrl(QUrl(address)), allowed);
    }

    void serviceHostsFollowTheConfiguration() {
        {
            const ServiceEnvironment service(QStringLiteral("http://127.0.0.1:5000/api"),
                                             QStringLiteral("Chat.Example.COM."));
            QCOMPARE(ServiceHosts::hosts(),
                     (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("chat.example.com")}));
            QVERIFY(ServiceHosts::contains(QStringLiteral("CHAT.example.com")));
        }
        const ServiceEnvironment service(QString(), QString());
        QCOMPARE(ServiceHosts::apiBase(), QStringLiteral("https://api.dolmesk.com/api"));
        QCOMPARE(ServiceHosts::messagingHost(), QStringLiteral("127.0.0.1"));
    }

    // The loader asks nothing of a refused address and follows no redirect to one.
    void loaderKeepsToThePolicy() {
        LocalHttpServer server;
        QVERIFY(server.listen());
        const QByteArray picture = png();
        const QByteArray elsewhere =
            QStringLiteral("http://localhost:%1/a.png").arg(server.port()).toUtf8(); // same server
        server.setHandler([&](const LocalHttpServer::Request& r) {
            LocalHttpServer::Response response;
            response.contentType = "image/png";
            if (r.path == "/away.png") {
                response.status = 302;
                response.location = elsewhere;
            } else if (r.path == "/home.png") {
                response.status = 302;
                response.location = "/a.png";
            } else {
                response.body = picture;
            }
            return response;
        });
        {
            // A deployed service: this loopback server is nobody's.
            const ServiceEnvironment service(kProductionApi, kRemoteMessaging);
            QVERIFY(!loads(server.baseUrl() + QStringLiteral("/a.png")));
            QVERIFY(server.requests().isEmpty());
        }
        // The sandbox: the server is the service's host.
        const ServiceEnvironment service(server.baseUrl() + QStringLiteral("/api"), kRemoteMessaging);
        QVERIFY(loads(server.baseUrl() + QStringLiteral("/a.png")));
        QVERIFY(loads(server.baseUrl() + QStringLiteral("/home.png")));
        const qsizetype before = server.requests().size();
        QVERIFY(!loads(server.baseUrl() + QStringLiteral("/away.png")));
        QCOMPARE(server.requests().size(), before + 1);
        QCOMPARE(server.requests().last().path, QByteArray("/away.png"));
    }
};

QTEST_MAIN(TestPlatformAddresses)
#include "tst_platform_addresses.moc"
