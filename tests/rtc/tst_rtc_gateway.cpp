// The room server's gateway in front of Janus, spoken to as a client would: it lets a user in only
// as itself, passes only what a class needs, keeps its rooms apart from other gateways' rooms on the
// same Janus, and lets a user who joins again replace the earlier connection.
#include "sandbox/janus/JanusGateway.h"
#include "support/RtcTestRoomServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <memory>

namespace {

// A client of the Janus API over one WebSocket: requests by transaction, events kept in order.
class ApiClient : public QObject {
public:
    explicit ApiClient(const QUrl& url, QString token) : m_token(std::move(token)) {
        connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            received.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QNetworkRequest request(url);
        request.setRawHeader("Sec-WebSocket-Protocol", "janus-protocol");
        m_socket.open(request);
    }
    bool waitOpen() {
        return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }
    bool isClosed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }

    // Sends and waits for the reply of the same transaction (an empty object when none came; a
    // keep-alive is answered with an acknowledgement alone).
    QJsonObject request(QJsonObject message, const QString& token = QString()) {
        const QString tx = QStringLiteral("t%1").arg(++m_next);
        message.insert("transaction", tx);
        message.insert("token", token.isNull() ? m_token : token);
        if (session) {
            message.insert("session_id", session);
        }
        m_socket.sendTextMessage(QJsonDocument(message).toJson(QJsonDocument::Compact));
        QJsonObject reply;
        QTest::qWaitFor([&] {
            for (const QJsonObject& m : std::as_const(received)) {
                // An asynchronous request is acknowledged first; its reply follows.
                if (m.value("transaction").toString() == tx && m.value("janus").toString() != "ack") {
                    reply = m;
                    return true;
                }
            }
            return false;
        });
        return reply;
    }
    bool open() {
        session = request({{"janus", "create"}}).value("data").toObject().value("id").toInteger();
        handle = session ? request({{"janus", "attach"}, {"plugin", "janus.plugin.videoroom"}})
                               .value("data")
                               .toObject()
                               .value("id")
                               .toInteger()
                         : 0;
        return handle != 0;
    }
    QJsonObject message(const QJsonObject& body) {
        return request({{"janus", "message"}, {"handle_id", handle}, {"body", body}});
    }
    static QJsonObject data(const QJsonObject& reply) {
        return reply.value("plugindata").toObject().value("data").toObject();
    }
    static int error(const QJsonObject& reply) {
        return reply.value("janus").toString() == "error"
                   ? reply.value("error").toObject().value("code").toInt()
                   : data(reply).value("error_code").toInt();
    }
    // The first event of the own handle (not a reply) whose data holds key.
    QJsonObject eventWith(const QString& key) const {
        for (const QJsonObject& m : received) {
            if (m.value("transaction").toString().isEmpty() && data(m).contains(key)) {
                return data(m);
            }
        }
        return {};
    }

    QList<QJsonObject> received;
    qint64 session = 0;
    qint64 handle = 0;

private:
    QWebSocket m_socket;
    QString m_token;
    int m_next = 0;
};

QJsonObject publisherJoin(const QString& id, qint32 room = 4242) {
    return {
        {"request", "join"}, {"ptype", "publisher"}, {"room", room}, {"id", id}, {"display", "someone else"}};
}

} // namespace

class TestRtcGateway : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void userJoinsOnlyAsItself_data();
    void userJoinsOnlyAsItself();
    void onlyWhatAClassNeedsPasses_data();
    void onlyWhatAClassNeedsPasses();
    void roomsOfTwoGatewaysAreApart();
    void sameUserAgainReplacesTheFirst();

private:
    std::unique_ptr<RtcTestRoomServer> m_server;
};

void TestRtcGateway::init() {
    m_server = std::make_unique<RtcTestRoomServer>(RtcTestRoomServer::InProcess);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

void TestRtcGateway::cleanup() {
    m_server.reset();
}

void TestRtcGateway::userJoinsOnlyAsItself_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("error");
    QTest::newRow("own id") << "sig_ok_user0"
                            << "user0" << 0;
    QTest::newRow("another user's id") << "sig_ok_user0"
                                       << "user1" << 403;
    QTest::newRow("wrong signature") << "sig_wrong"
                                     << "user0" << 403;
    QTest::newRow("no id") << "sig_ok_user0"
                           << "" << 403;
}

void TestRtcGateway::userJoinsOnlyAsItself() {
    QFETCH(QString, token);
    QFETCH(QString, id);
    QFETCH(int, error);
    ApiClient watcher(m_server->url(), "sig_ok_user9");
    QVERIFY(watcher.waitOpen() && watcher.open());
    QCOMPARE(ApiClient::error(watcher.message(publisherJoin("user9"))), 0);

    ApiClient client(m_server->url(), token);
    QVERIFY(client.waitOpen() && client.open());
    const QJsonObject reply = client.message(publisherJoin(id));
    QCOMPARE(ApiClient::error(reply), error);
    if (error) {
        // Nobody else came in, and a subscription without an own join is refused too.
        QTest::qWait(200);
        QVERIFY(watcher.eventWith("joining").isEmpty());
        const QJsonObject subscribe{{"request", "join"},
                                    {"ptype", "subscriber"},
                                    {"room", 4242},
                                    {"streams", QJsonArray{QJsonObject{{"feed", "user9"}}}}};
        QCOMPARE(ApiClient::error(client.message(subscribe)), 403);
        return;
    }
    // In as itself, under its own id whatever display it asked for; the room is the class's number.
    QCOMPARE(ApiClient::data(reply).value("room").toInt(), 4242);
    QTRY_VERIFY(!watcher.eventWith("joining").isEmpty());
    const QJsonObject joining = watcher.eventWith("joining").value("joining").toObject();
    QCOMPARE(joining.value("id").toString(), id);
    QCOMPARE(joining.value("display").toString(), id);
    // A join under another id on the same connection is refused.
    QCOMPARE(ApiClient::error(client.message(publisherJoin("user1"))), 403);
}

void TestRtcGateway::onlyWhatAClassNeedsPasses_data() {
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<bool>("afterJoin");
    auto body = [](const QJsonObject& b) { return QJsonObject{{"janus", "message"}, {"body", b}}; };
    QTest::newRow("room creation") << body({{"request", "create"}, {"room", "mine"}}) << false;
    QTest::newRow("room destruction") << body({{"request", "destroy"}, {"room", 4242}}) << true;
    QTest::newRow("kicking") << body({{"request", "kick"}, {"room", 4242}, {"id", "user9"}}) << true;
    QTest::newRow("room list") << body({{"request", "list"}}) << false;
    QTest::newRow("forwarding")
        << body({{"request", "rtp_forward"}, {"room", 4242}, {"publisher_id", "user0"}}) << true;
    QTest::newRow("not a room number")
        << body({{"request", "join"}, {"ptype", "publisher"}, {"room", "4242"}, {"id", "user0"}}) << false;
    QTest::newRow("another plugin") << QJsonObject{{"janus", "attach"}, {"plugin", "janus.plugin.streaming"}}
                                    << false;
    QTest::newRow("server info") << QJsonObject{{"janus", "info"}} << false;
}

void TestRtcGateway::onlyWhatAClassNeedsPasses() {
    QFETCH(QJsonObject, request);
    QFETCH(bool, afterJoin);
    ApiClient client(m_server->url(), "sig_ok_user0");
    QVERIFY(client.waitOpen() && client.open());
    if (afterJoin) {
        QCOMPARE(ApiClient::error(client.message(publisherJoin("user0"))), 0);
    }
    request.insert("handle_id", client.handle);
    const QJsonObject reply = client.request(request);
    QVERIFY2(ApiClient::error(reply) == 457 || ApiClient::error(reply) == 403, QJsonDocument(reply).toJson());
    // A request with another token is refused as well, and the connection goes on.
    QCOMPARE(ApiClient::error(client.request({{"janus", "keepalive"}}, QStringLiteral("sig_ok_user1"))), 403);
    QCOMPARE(ApiClient::error(client.message({{"request", "listparticipants"}, {"room", 4242}})), 457);
    QVERIFY(!client.isClosed());
}

void TestRtcGateway::roomsOfTwoGatewaysAreApart() {
    // A second gateway on the same Janus (another sandbox, another test) has a room 4242 of its own.
    JanusGateway other(m_server->janusUrl(), m_server->janusSecret(),
                       [](const QString& user, const QString& sig) { return sig == "sig_ok_" + user; });
    QVERIFY(other.listen());
    ApiClient first(m_server->url(), "sig_ok_user0");
    ApiClient second(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(other.port())), "sig_ok_user1");
    QVERIFY(first.waitOpen() && first.open() && second.waitOpen() && second.open());
    QCOMPARE(ApiClient::error(first.message(publisherJoin("user0"))), 0);
    const QJsonObject joined = ApiClient::data(second.message(publisherJoin("user1")));
    QCOMPARE(joined.value("videoroom").toString(), QStringLiteral("joined"));
    QCOMPARE(joined.value("room").toInt(), 4242);
    QVERIFY(joined.value("attendees").toArray().isEmpty());
    QTest::qWait(200);
    QVERIFY(first.eventWith("joining").isEmpty());
}

void TestRtcGateway::sameUserAgainReplacesTheFirst() {
    ApiClient first(m_server->url(), "sig_ok_user0");
    ApiClient watcher(m_server->url(), "sig_ok_user9");
    QVERIFY(first.waitOpen() && first.open() && watcher.waitOpen() && watcher.open());
    QCOMPARE(ApiClient::error(first.message(publisherJoin("user0"))), 0);
    QCOMPARE(ApiClient::error(watcher.message(publisherJoin("user9"))), 0);

    ApiClient again(m_server->url(), "sig_ok_user0");
    QVERIFY(again.waitOpen() && again.open());
    QCOMPARE(ApiClient::error(again.message(publisherJoin("user0"))), 0);
    // The first is told it was removed; the others see it go and come again.
    QTRY_VERIFY(!first.eventWith("reason").isEmpty());
    QCOMPARE(first.eventWith("reason").value("reason").toString(), QStringLiteral("kicked"));
    QTRY_VERIFY(!watcher.eventWith("kicked").isEmpty());
    QCOMPARE(watcher.eventWith("kicked").value("kicked").toString(), QStringLiteral("user0"));
}

QTEST_MAIN(TestRtcGateway)
#include "tst_rtc_gateway.moc"
