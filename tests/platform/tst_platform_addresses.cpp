// Which remote addresses pictures and avatars named by others may come from, and that the loaders
// keep to it: https to public hosts, or the service's own endpoints, host and port (plain http only
// to those on loopback), never another port of this machine nor other loopback, private, link-local
// or unspecified addresses, also not through a redirect. Built in are the service's real hosts.
#include "cloud/im/XmppServerSettings.h"
#include "platform/ImageLoader.h"
#include "platform/NetworkPolicy.h"
#include "platform/ServiceHosts.h"
#include "support/LocalHttpServer.h"
#include "support/LoopbackName.h"
#include "support/ServiceEnvironment.h"

#include <QBuffer>
#include <QHostInfo>
#include <QImage>
#include <QScopeGuard>
#include <QTcpServer>
#include <QtTest>

namespace {

// Both configured hosts are off loopback. Tests that use the pair describe a deployed service, so
// a server listening on this machine is not one of its endpoints.
const QString kProductionApi = QStringLiteral("https://api.example.com/api");
const QString kRemoteMessaging = QStringLiteral("xmpp.example.com");

// Encodes a small picture in memory, so the test needs no image file. It must be decodable,
// because loads() treats a null pixmap as no picture.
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
    // Emptied first so that the answer comes from the policy now in force. loaderKeepsToThePolicy
    // asks for the same /a.png twice, first as a refused address and then as an allowed one.
    ImageLoader::shared()->clearCache();
    bool done = false;
    bool picture = false;
    ImageLoader::shared()->loadImage(address, nullptr, [&](const QPixmap& p) {
        done = true;
        picture = !p.isNull();
    });
    // qWaitFor keeps processing events, which lets a server living in this thread answer
    // meanwhile. With no answer after 20 seconds the result is false, the same as for a null
    // pixmap, and only the warning tells the two apart.
    if (!QTest::qWaitFor([&done] { return done; }, 20000)) {
        qWarning() << "no answer for" << address;
    }
    return picture;
}

} // namespace

// The tests work on two levels. Some put addresses straight to NetworkPolicy or ServiceHosts;
// others load through ImageLoader and count what reaches servers on loopback. Where the
// configuration matters, a local ServiceEnvironment is set up before the question is asked. Each
// slot ending in _data fills the rows for the slot of the same name, which QtTest runs once per
// row.
class TestPlatformAddresses : public QObject {
    Q_OBJECT

private slots:
    void pictureAddresses_data() {
        QTest::addColumn<QString>("apiBase");
        QTest::addColumn<QString>("messagingHost");
        QTest::addColumn<QString>("filesPort");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        const QString api = kProductionApi;
        const QString im = kRemoteMessaging;
        const QString sandbox = QStringLiteral("http://127.0.0.1:5000/api");
        const QString loopback = QStringLiteral("127.0.0.1");
        // filesPort comes last and has a default, so only the rows about the messaging server's
        // file sharing have to name it.
        const auto row = [](const char* name, const QString& a, const QString& m, const char* address,
                            bool allowed, const char* filesPort = "") {
            QTest::newRow(name) << a << m << QString::fromLatin1(filesPort) << QString::fromLatin1(address)
                                << allowed;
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
        // Unique local addresses are fc00::/7. The prefix ends one bit before the first byte does,
        // so it takes in both fc and fd, and there is a row for each.
        row("IPv6 unique local fc00", api, im, "https://[fc00::1]/a.png", false);
        row("IPv6 unique local fd", api, im, "https://[fd12:3456::1]/a.png", false);
        row("IPv4-mapped private", api, im, "https://[::ffff:10.0.0.1]/a.png", false);
        row("IPv4-mapped loopback", api, im, "https://[::ffff:127.0.0.1]/a.png", false);
        // Addresses outside the refused ranges count as public, and that includes the
        // documentation prefix 2001:db8::/32.
        row("IPv6 public", api, im, "https://[2001:db8::1]/a.png", true);
        row("file", api, im, "file:///etc/passwd", false);
        row("data", api, im, "data:image/png;base64,AA", false);
        row("javascript", api, im, "javascript:alert(1)", false);
        // Three slashes leave the host empty, so https alone is not enough to be accepted.
        row("no host", api, im, "https:///a.png", false);
        row("empty", api, im, "", false);
        // The sandbox: the service on loopback, over plain http at its own port only.
        row("sandbox endpoint", sandbox, im, "http://127.0.0.1:5000/static/a.png", true);
        // The port is compared as a number: 05000 and 5000 are the same port.
        row("sandbox endpoint, port written out", sandbox, im, "http://127.0.0.1:05000/a.png", true);
        row("sandbox host, another port", sandbox, im, "http://127.0.0.1:5280/upload/a.png", false);
        // Without a port, http means 80, which is not the endpoint's 5000. In the next row https
        // means 443, which fails in the same way, and the host is loopback, so the rule for public
        // hosts does not help it either.
        row("sandbox host, no port", sandbox, im, "http://127.0.0.1/a.png", false);
        row("sandbox host over https, another port", sandbox, im, "https://127.0.0.1/a.png", false);
        row("sandbox, another loopback address", sandbox, im, "http://127.0.0.2:5000/a.png", false);
        row("sandbox, localhost is another name", sandbox, im, "http://localhost:5000/a.png", false);
        row("sandbox, private address", sandbox, im, "http://192.168.0.1/a.png", false);
        // The messaging server's file sharing (it serves the chat's pictures): its host and port.
        row("messaging files on loopback", api, loopback, "http://127.0.0.1:5280/a.png", true, "5280");
        row("messaging host on loopback, another port", api, loopback, "http://127.0.0.1:8080/admin", false,
            "5280");
        // The messaging host is configured, but only its files port makes an endpoint. Other ports
        // of the same host, such as the XMPP port, stay refused.
        row("messaging host on loopback, its XMPP port", api, loopback, "http://127.0.0.1:5222/a.png", false,
            "5280");
        row("messaging host on loopback without a files port", api, loopback, "http://127.0.0.1:80/a.png",
            false);
        row("sandbox and messaging on loopback, a third port", sandbox, loopback,
            "http://127.0.0.1:6000/a.png", false, "5280");
        row("sandbox and messaging on loopback, the files", sandbox, loopback,
            "http://127.0.0.1:5280/f/a.png", true, "5280");
        row("messaging host off loopback over http", api, QStringLiteral("10.0.0.5"), "http://10.0.0.5/a.png",
            false);
        // The service's own endpoint is accepted even in a private range. No files port is given,
        // so the endpoint is at the https default, 443; that is why 8443 is refused in the next
        // row, while 5281 passes once it is configured.
        row("messaging host on a private address over https", api, QStringLiteral("10.0.0.5"),
            "https://10.0.0.5/a.png", true);
        row("messaging host on a private address, another port", api, QStringLiteral("10.0.0.5"),
            "https://10.0.0.5:8443/a.png", false);
        row("messaging host on a private address, its files port", api, QStringLiteral("10.0.0.5"),
            "https://10.0.0.5:5281/a.png", true, "5281");
        // The exemption covers the configured host alone, not its neighbours in the same network.
        row("messaging host, another private address", api, QStringLiteral("10.0.0.5"),
            "https://10.0.0.6/a.png", false);
    }

    void pictureAddresses() {
        QFETCH(QString, apiBase);
        QFETCH(QString, messagingHost);
        QFETCH(QString, filesPort);
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        // A named local, so that the configuration lasts through the check; an unnamed temporary
        // would be destroyed at the end of this statement.
        const ServiceEnvironment service(apiBase, messagingHost, filesPort);
        QCOMPARE(NetworkPolicy::isLoadableImageUrl(QUrl(address)), allowed);
    }

    // The built-in defaults name the service's own hosts, never this machine: only the
    // environment points the client at a local service.
    void builtInHostsAreTheServicesOwn() {
        const ServiceEnvironment service(QString(""), QString(""), QString(""));
        QCOMPARE(ServiceHosts::apiBase(), QStringLiteral("https://api.dolmesk.com/api"));
        QCOMPARE(ServiceHosts::messagingHost(), QStringLiteral("im.dolmesk.com"));
        // Goes through the whole list instead of the two hosts named above, so an endpoint added
        // later is held to the same rule.
        for (const QUrl& endpoint : ServiceHosts::endpoints()) {
            QVERIFY2(endpoint.scheme() == QLatin1String("https"), qPrintable(endpoint.toString()));
            QVERIFY2(!NetworkPolicy::isInternalHost(endpoint.host()), qPrintable(endpoint.toString()));
        }
        QVERIFY(!NetworkPolicy::isLoadableImageUrl(QUrl(QStringLiteral("http://127.0.0.1:5280/a.png"))));
        QVERIFY(!NetworkPolicy::isLoadableImageUrl(QUrl(QStringLiteral("http://127.0.0.1/a.png"))));
        QVERIFY(NetworkPolicy::isLoadableImageUrl(QUrl(QStringLiteral("https://im.dolmesk.com/f/a.png"))));
    }

    // The messaging domain built in is the service's own, the name the server's certificate
    // carries and the TLS connection is verified against; only the environment names another.
    void builtInMessagingDomainIsTheServicesOwn() {
        const QByteArray saved = qgetenv("DOLMESK_PROSODY_DOMAIN");
        // qgetenv returns an empty array both for an unset variable and for one set to nothing.
        // This flag keeps the two apart, so that the variable can be put back exactly as it was.
        const bool wasSet = qEnvironmentVariableIsSet("DOLMESK_PROSODY_DOMAIN");
        // A failing QCOMPARE or QVERIFY returns from the function at once, so the variable is
        // restored by a guard and not by lines at the end. Being declared before the
        // ServiceEnvironment, the guard runs after that object is gone.
        const auto restore = qScopeGuard([&] {
            if (wasSet) {
                qputenv("DOLMESK_PROSODY_DOMAIN", saved);
            } else {
                qunsetenv("DOLMESK_PROSODY_DOMAIN");
            }
        });
        const ServiceEnvironment service(QString(""), QString(""), QString(""));
        // Comes after the ServiceEnvironment is built, so the variable is absent whatever that
        // object did with it.
        qunsetenv("DOLMESK_PROSODY_DOMAIN");
        // Settings built by default and settings read from the environment must agree when no
        // domain is named. The conference domain is derived by prefixing the domain with
        // "conference.".
        for (const XmppServerSettings& settings :
             {XmppServerSettings(), XmppServerSettings::fromEnvironment()}) {
            QCOMPARE(settings.host, QStringLiteral("im.dolmesk.com"));
            QCOMPARE(settings.domain, QStringLiteral("im.dolmesk.com"));
            QCOMPARE(settings.effectiveConferenceDomain(), QStringLiteral("conference.im.dolmesk.com"));
            QVERIFY(!settings.allowsPlainConnection());
        }
        // fromEnvironment() reads the variable on each call: the loop above got the built-in
        // domain, and this call must see the new one.
        qputenv("DOLMESK_PROSODY_DOMAIN", "localhost");
        QCOMPARE(XmppServerSettings::fromEnvironment().domain, QStringLiteral("localhost"));
    }

    void serviceEndpointsFollowTheConfiguration() {
        const ServiceEnvironment service(QStringLiteral("http://127.0.0.1:5000/api"),
                                         QStringLiteral("Chat.Example.COM."), QStringLiteral("5281"));
        // Endpoints keep scheme, host and port but drop the path /api. The host is lower-cased and
        // loses its closing dot, and the files port goes with https because the host is off
        // loopback. The comparison also fixes the order, API first.
        QCOMPARE(ServiceHosts::endpoints(),
                 (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:5000")),
                              QUrl(QStringLiteral("https://chat.example.com:5281"))}));
        QVERIFY(
            NetworkPolicy::isLoadableImageUrl(QUrl(QStringLiteral("https://CHAT.example.com:5281/a.png"))));
        QVERIFY(!NetworkPolicy::isLoadableImageUrl(QUrl(QStringLiteral("http://127.0.0.1:5281/a.png"))));
    }

    // What a picture's host name resolves to is checked before it is fetched: every address must be
    // public, unless the host and port are the service's own.
    void resolvedPictureHosts_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("resolved"); // empty: the name does not resolve
        QTest::addColumn<bool>("allowed");
        const auto row = [](const char* name, const char* address, const QStringList& resolved,
                            bool allowed) {
            QTest::newRow(name) << QString::fromLatin1(address) << resolved << allowed;
        };
        row("public", "https://cdn.example.org/a.png", {"93.184.216.34"}, true);
        row("public IPv6", "https://cdn.example.org/a.png", {"2001:db8::1"}, true);
        row("loopback", "https://cdn.example.org/a.png", {"127.0.0.1"}, false);
        row("private", "https://cdn.example.org/a.png", {"10.1.2.3"}, false);
        row("link-local", "https://cdn.example.org/a.png", {"169.254.169.254"}, false);
        row("IPv6 unique local", "https://cdn.example.org/a.png", {"fd00::5"}, false);
        // A connection may use any address the name resolves to, so a single internal one is
        // enough to refuse the name.
        row("one internal among public ones", "https://cdn.example.org/a.png",
            {"93.184.216.34", "192.168.1.1"}, false);
        row("does not resolve", "https://cdn.example.org/a.png", {}, false);
        // The configured endpoint may resolve to a private address. The next row has the same host
        // and the same address but port 8443 instead of 443, and loses the exemption.
        row("the service's own endpoint", "https://api.example.com/static/a.png", {"10.1.2.3"}, true);
        row("the service's host at another port", "https://api.example.com:8443/a.png", {"10.1.2.3"}, false);
        // A host written as an address needs no lookup, so it is allowed although the lookup
        // result built for this row says HostNotFound. For a name, as in "does not resolve", the
        // same result means refusal.
        row("written as a public address", "https://93.184.216.34/a.png", {}, true);
    }

    void resolvedPictureHosts() {
        QFETCH(QString, address);
        QFETCH(QStringList, resolved);
        QFETCH(bool, allowed);
        const ServiceEnvironment service(kProductionApi, kRemoteMessaging);
        // The lookup result is put together by hand, so no name is looked up and the test does not
        // depend on DNS.
        QHostInfo info;
        QList<QHostAddress> addresses;
        for (const QString& a : resolved) {
            addresses.append(QHostAddress(a));
        }
        info.setAddresses(addresses);
        info.setError(addresses.isEmpty() ? QHostInfo::HostNotFound : QHostInfo::NoError);
        // Each row must first pass the check of the written address, so a refusal on the next line
        // can only come from the lookup result. imageHostRefusal() returns a reason, and an empty
        // one means allowed.
        QVERIFY(NetworkPolicy::isLoadableImageUrl(QUrl(address)));
        QCOMPARE(NetworkPolicy::imageHostRefusal(QUrl(address), info).isEmpty(), allowed);
    }

    // A name that resolves to this machine is not fetched from, nor followed to by a redirect,
    // though it is written as a name over https.
    void namesOfThisMachineAreNotFetched() {
        const QString name = LoopbackName::find();
        if (name.isEmpty()) {
            QSKIP("this machine has no name that resolves to 127.0.0.1 alone");
        }
        QTcpServer elsewhere; // counts who knocks; it speaks no TLS
        QVERIFY(elsewhere.listen(QHostAddress::LocalHost));
        int knocks = 0;
        connect(&elsewhere, &QTcpServer::newConnection, &elsewhere, [&] {
            // One signal may stand for several waiting connections, so all are taken. Aborting
            // ends a TLS attempt at once instead of leaving the loader waiting for a handshake.
            while (QTcpSocket* socket = elsewhere.nextPendingConnection()) {
                ++knocks;
                socket->abort();
                socket->deleteLater();
            }
        });
        const QString there = QStringLiteral("https://%1:%2/a.png").arg(name).arg(elsewhere.serverPort());
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([&](const LocalHttpServer::Request&) {
            LocalHttpServer::Response response;
            response.status = 302;
            response.location = there.toUtf8();
            return response;
        });
        {
            // The inner block ends this configuration before the sandbox's is set up. The written
            // address is accepted here, so the failed load below is down to what the name resolves
            // to.
            const ServiceEnvironment service(kProductionApi, kRemoteMessaging);
            QVERIFY(NetworkPolicy::isLoadableImageUrl(QUrl(there))); // by its letters
            QVERIFY(!loads(there));
        }
        // The sandbox's own server sends the loader there.
        const ServiceEnvironment service(server.baseUrl() + QStringLiteral("/api"), kRemoteMessaging);
        // The base URL makes this server's host and port the service's endpoint. The first request
        // is therefore allowed, and it is the redirect that is put to the test.
        QVERIFY(!loads(server.baseUrl() + QStringLiteral("/away.png")));
        // Only /away.png arrives here; the direct load above was aimed at the other server.
        QCOMPARE(server.requests().size(), 1);
        // Lets a connection that is still on its way be delivered and counted; without the wait,
        // zero could be read too early.
        QTest::qWait(200);
        // The real proof. loads() would also return false if the loader had connected and the TLS
        // handshake had failed, so only this count shows that no connection was tried.
        QCOMPARE(knocks, 0);
    }

    // A room server is sent the user's signature: wss:// to any host, ws:// only to this machine.
    void roomServerAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("wss") << "wss://rtc.dolmesk.com/janus" << true;
        QTest::newRow("wss loopback") << "wss://127.0.0.1:8989" << true;
        QTest::newRow("ws loopback") << "ws://127.0.0.1:8188" << true;
        QTest::newRow("ws localhost") << "ws://localhost:8188" << true;
        QTest::newRow("ws IPv6 loopback") << "ws://[::1]:8188" << true;
        QTest::newRow("ws public host") << "ws://rtc.example.com/janus" << false;
        QTest::newRow("ws private address") << "ws://10.0.0.5:8188" << false;
        QTest::newRow("http") << "http://127.0.0.1:8188" << false;
        QTest::newRow("no host") << "wss:///janus" << false;
    }

    void roomServerAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(NetworkPolicy::isAllowedSocketUrl(QUrl(address)), allowed);
    }

    // The loader asks nothing of a refused address and follows no redirect to one.
    void loaderKeepsToThePolicy() {
        LocalHttpServer server;
        QVERIFY(server.listen());
        const QByteArray picture = png();
        // Differs from the endpoint in its host name but leads back to this server, so a redirect
        // that was followed would show up among its requests.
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
                // A relative target is resolved against the address asked for, so it stays on the
                // same host and port and may be followed.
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
            // An empty list shows that the address was refused before anything was sent, not that
            // an answer was thrown away.
            QVERIFY(server.requests().isEmpty());
        }
        // The sandbox: the server is the service's host.
        const ServiceEnvironment service(server.baseUrl() + QStringLiteral("/api"), kRemoteMessaging);
        // The same address as in the block above; only the configuration has changed, and now it
        // loads.
        QVERIFY(loads(server.baseUrl() + QStringLiteral("/a.png")));
        QVERIFY(loads(server.baseUrl() + QStringLiteral("/home.png")));
        // Counted here because the loads above have already left requests of their own, two of
        // them for /home.png and its target.
        const qsizetype before = server.requests().size();
        QVERIFY(!loads(server.baseUrl() + QStringLiteral("/away.png")));
        // One more request is /away.png itself. Had the redirect been followed, there would be two
        // more and the last path would be /a.png.
        QCOMPARE(server.requests().size(), before + 1);
        QCOMPARE(server.requests().last().path, QByteArray("/away.png"));
    }
};

// Creates the application object that QPixmap and the event loop need, then runs the slots. The
// class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestPlatformAddresses)
#include "tst_platform_addresses.moc"
