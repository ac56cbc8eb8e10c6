// The room server's connection carries the user's signature: it goes to a wss:// address, or over
// plain ws:// only to this machine; any other address is not connected to and counts as lost.
#include "cloud/rtc/signalling/JanusConnection.h"
#include "support/LoopbackName.h"

#include <QSignalSpy>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

class TestRtcServerAddress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plainWebSocketsOnlyToThisMachine_data() {
        QTest::addColumn<bool>("byName");
        QTest::newRow("127.0.0.1") << false;
        QTest::newRow("a name that resolves to 127.0.0.1") << true;
    }

    void plainWebSocketsOnlyToThisMachine() {
        QFETCH(bool, byName);
        const QString name = byName ? LoopbackName::find() : QStringLiteral("127.0.0.1");
        if (name.isEmpty()) {
            QSKIP("this machine has no name that resolves to 127.0.0.1 alone");
        }
        QWebSocketServer server(QStringLiteral("room server"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int knocks = 0;
        connect(&server, &QWebSocketServer::newConnection, &server, [&] {
            while (QWebSocket* socket = server.nextPendingConnection()) {
                ++knocks;
                socket->deleteLater();
            }
        });
        JanusConnection connection;
        QSignalSpy opened(&connection, &JanusConnection::opened);
        QSignalSpy lost(&connection, &JanusConnection::lost);
        connection.open(QUrl(QStringLiteral("ws://%1:%2").arg(name).arg(server.serverPort())),
                        QStringLiteral("signature"));
        if (!byName) {
            QTRY_COMPARE(opened.size(), 1);
            QTRY_COMPARE(knocks, 1);
            return;
        }
        // A name is no proof of this machine: the address is refused, nothing is sent.
        QTRY_COMPARE(lost.size(), 1);
        QTest::qWait(300);
        QCOMPARE(opened.size(), 0);
        QCOMPARE(knocks, 0);
    }
};

QTEST_GUILESS_MAIN(TestRtcServerAddress)
#include "tst_rtc_serveraddress.moc"
