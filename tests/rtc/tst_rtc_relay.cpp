// The room relay on its own, driven by raw WebSocket clients: entry and signature check, member
// events, forwarding and blocking of pictures, forwarding of sound, and bad input dropped without
// harm.
#include "cloud/rtc/RtcRelayProtocol.h"
#include "sandbox/relay/RoomRelay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <memory>

namespace {

// A client that keeps what the relay sends.
class RawClient : public QObject {
public:
    // The message handlers are connected before the socket opens, so nothing the relay sends early
    // is lost. The constructor then runs the event loop for up to 3 s until the socket is
    // connected; a connection that fails shows up later, as an empty answer from waitFor.
    explicit RawClient(quint16 port) {
        connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            texts.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        connect(&socket, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray& data) { binaries.append(data); });
        // The spy has to exist before open(), or a quick connection could signal before anything
        // listens.
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        connected.wait(3000);
    }
    void send(const QJsonObject& msg) { socket.sendTextMessage(RtcRelayProtocol::encodeControl(msg)); }
    // The room is a double, as JSON numbers are, so that a test can send 7.5. The application
    // number 1400 is the one the tests pass to memberCount.
    void enter(const QString& user, const QString& sig, double room = 7) {
        send({{"t", "enter"}, {"app", 1400}, {"room", room}, {"user", user}, {"sig", sig}});
    }
    // Takes the oldest kept message of this type out of the list, whether it came before the call
    // or comes during the wait, and leaves other types in place, so a test may ask for types in
    // another order than they arrived. On a timeout the object is empty: its strings read as ""
    // and its numbers as 0.
    QJsonObject waitFor(const QString& type, int timeoutMs = 3000) {
        QJsonObject found;
        (void)QTest::qWaitFor(
            [&] {
                for (int i = 0; i < texts.size(); ++i) {
                    if (texts.at(i).value("t").toString() == type) {
                        // Taken out, not copied: the next wait for the same type must find a later
                        // message, and a wait that should find none is not misled by an old one.
                        found = texts.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    QWebSocket socket;
    QList<QJsonObject> texts;
    QList<QByteArray> binaries;
};

// The user is left empty because the relay fills it in. The JPEG is a run of letters, enough for a
// relay that passes the bytes on without decoding them. Stream and size are parameters so that the
// bad input rows can leave the accepted range.
QByteArray picture(int stream = 1, int bytes = 100) {
    RtcRelayProtocol::Frame frame;
    frame.streamType = stream;
    frame.width = 320;
    frame.height = 180;
    frame.captureMs = 1234;
    frame.jpeg = QByteArray(bytes, 'j');
    return RtcRelayProtocol::encodeFrame(frame);
}

// As with picture(), no user is set. The length is a parameter for the rows with no samples, an
// odd length or too many bytes.
QByteArray sound(int bytes = 640) {
    RtcRelayProtocol::Sound sound;
    sound.captureMs = 99;
    sound.pcm = QByteArray(bytes, '\x01');
    return RtcRelayProtocol::encodeSound(sound);
}

} // namespace

class TestRtcRelay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void entryIsChecked_data();
    void entryIsChecked();
    void membersSeeEachOther();
    void picturesAreForwardedUnlessBlocked();
    void soundIsForwardedWhileTheMicrophoneIsOn();
    void leavingTellsTheOthers_data();
    void leavingTellsTheOthers();
    void sameUserAgainReplacesTheFirst();
    void badInputIsDropped_data();
    void badInputIsDropped();
    void protocolLimits_data();
    void protocolLimits();

private:
    // A client that has entered room 7.
    std::unique_ptr<RawClient> entered(const QString& user);

    std::unique_ptr<RoomRelay> m_relay;
    // What the relay logged since init() or since a test last cleared it; badInputIsDropped reads
    // from it whether a message was refused.
    QStringList m_log;
};

// The signature follows the rule given to the relay in init(). The "entered" reply is consumed but
// its result is not checked here; a refused entry shows in the caller's later checks. Members
// already in the room keep the "join" about this user in their lists until they wait for it.
std::unique_ptr<RawClient> TestRtcRelay::entered(const QString& user) {
    auto client = std::make_unique<RawClient>(m_relay->port());
    client->enter(user, "sig_ok_" + user);
    client->waitFor("entered");
    return client;
}

// Qt Test runs this before each test function and again for each data row, so no members, blocks
// or log lines carry over. If the relay cannot listen, the test itself is not run.
void TestRtcRelay::init() {
    m_log.clear();
    // A signature is right when it is "sig_ok_" followed by the user. An empty user therefore has
    // the right signature "sig_ok_", which lets the rows with bad names fail for the name alone.
    m_relay = std::make_unique<RoomRelay>(
        [](const QString& user, const QString& sig) { return sig == QStringLiteral("sig_ok_") + user; });
    m_relay->setLogger([this](const QString& line) { m_log.append(line); });
    QVERIFY(m_relay->listen());
}

// Runs after the test function has returned, so the clients local to it are gone before the relay
// is.
void TestRtcRelay::cleanup() {
    m_relay.reset();
}

void TestRtcRelay::entryIsChecked_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("sig");
    QTest::addColumn<double>("room");
    // The "result" of the reply: 1 for an entry, -1 for a refusal. A reply that did not come reads
    // as 0 and matches neither.
    QTest::addColumn<int>("result");
    QTest::newRow("right signature") << "alice"
                                     << "sig_ok_alice" << 7.0 << 1;
    QTest::newRow("wrong signature") << "alice"
                                     << "sig_ok_bob" << 7.0 << -1;
    QTest::newRow("empty signature") << "alice"
                                     << "" << 7.0 << -1;
    QTest::newRow("empty user") << ""
                                << "sig_ok_" << 7.0 << -1;
    // The escape ends at the i, which is no hex digit: the name is six characters, with 0x01 as
    // the third.
    QTest::newRow("control character in user") << "al\x01ice"
                                               << "sig_ok_al\x01ice" << 7.0 << -1;
    // One character over the 64 that protocolLimits accepts.
    QTest::newRow("user too long") << QString(65, 'u') << "sig_ok_" + QString(65, 'u') << 7.0 << -1;
    // Cut to an integer, 7.5 is 7, so the test looks into room 7 and finds it empty: the relay
    // must refuse the number, not round it.
    QTest::newRow("room not whole") << "alice"
                                    << "sig_ok_alice" << 7.5 << -1;
}

void TestRtcRelay::entryIsChecked() {
    QFETCH(QString, user);
    QFETCH(QString, sig);
    QFETCH(double, room);
    QFETCH(int, result);
    RawClient client(m_relay->port());
    client.enter(user, sig, room);
    const QJsonObject reply = client.waitFor("entered");
    QCOMPARE(reply.value("result").toInt(), result);
    // The relay is new for this row, so the client is the one possible member.
    QCOMPARE(m_relay->memberCount(1400, qint32(room)), result > 0 ? 1 : 0);
    for (const QString& line : m_log) {
        // Signatures shorter than 8 characters are passed over: the empty one is contained in
        // every line, and "sig_ok_" (7) is too general to count as a leak.
        QVERIFY2(sig.size() < 8 || !line.contains(sig), "a signature reached the log");
    }
}

void TestRtcRelay::membersSeeEachOther() {
    RawClient a(m_relay->port());
    a.enter("alice", "sig_ok_alice");
    QCOMPARE(a.waitFor("entered").value("members").toArray().size(), 0);
    // Sent before bob connects, so he learns of alice's video from the member list in his
    // "entered" reply, not from an "avail" event.
    a.send({{"t", "avail"}, {"video", true}, {"audio", false}, {"sub", false}});
    QTRY_COMPARE(m_log.filter("alice entered").size(), 1);

    RawClient b(m_relay->port());
    b.enter("bob", "sig_ok_bob");
    const QJsonArray members = b.waitFor("entered").value("members").toArray();
    QCOMPARE(members.size(), 1);
    QCOMPARE(members.at(0).toObject().value("user").toString(), "alice");
    QCOMPARE(members.at(0).toObject().value("video").toBool(), true);
    QCOMPARE(a.waitFor("join").value("user").toString(), "bob");

    // Bob's message does not name him; the relay adds the user before alice gets it.
    b.send({{"t", "level"}, {"v", 42}});
    const QJsonObject level = a.waitFor("level");
    QCOMPARE(level.value("user").toString(), "bob");
    QCOMPARE(level.value("v").toInt(), 42);
    b.send({{"t", "quality"}, {"v", 2}});
    QCOMPARE(a.waitFor("quality").value("v").toInt(), 2);
    b.send({{"t", "avail"}, {"video", false}, {"audio", true}, {"sub", true}});
    const QJsonObject avail = a.waitFor("avail");
    QCOMPARE(avail.value("user").toString(), "bob");
    QCOMPARE(avail.value("audio").toBool(), true);
    QCOMPARE(avail.value("sub").toBool(), true);

    // Another room hears nothing of this one.
    RawClient c(m_relay->port());
    c.enter("carol", "sig_ok_carol", 8);
    QCOMPARE(c.waitFor("entered").value("members").toArray().size(), 0);
    // Bob's "join" was taken out above, so one found here could only be carol's. That nothing
    // comes can only be shown by waiting, hence the short limit.
    QVERIFY(a.waitFor("join", 300).isEmpty());
}

// Pictures need no "avail" first, unlike sound: alice has announced no video here and bob still
// gets them.
void TestRtcRelay::picturesAreForwardedUnlessBlocked() {
    auto a = entered("alice");
    auto b = entered("bob");

    a->socket.sendBinaryMessage(picture(1));
    QTRY_COMPARE(b->binaries.size(), 1);
    // Taking the message out empties the list, so the next count starts from none.
    const auto frame = RtcRelayProtocol::decodeFrame(b->binaries.takeFirst());
    QVERIFY(frame);
    QCOMPARE(frame->userId, "alice"); // filled in by the relay
    QCOMPARE(frame->captureMs, 1234);
    QVERIFY(a->binaries.isEmpty());

    b->send({{"t", "block"}, {"user", "alice"}, {"stream", 1}, {"on", true}});
    // The block travels on bob's connection and the next pictures on alice's, with no order
    // between the two and no answer to a block to wait for. The pause gives the relay time to
    // apply it.
    QTest::qWait(100);
    // Both go over one connection, in order. Had the block failed, stream 1 would be first in
    // bob's list; finding stream 2 there shows that the block holds for one stream, not for all of
    // alice's.
    a->socket.sendBinaryMessage(picture(1));
    a->socket.sendBinaryMessage(picture(2));
    QTRY_COMPARE(b->binaries.size(), 1);
    QCOMPARE(RtcRelayProtocol::decodeFrame(b->binaries.takeFirst())->streamType, 2);

    b->send({{"t", "block"}, {"user", "alice"}, {"stream", 1}, {"on", false}});
    QTest::qWait(100);
    a->socket.sendBinaryMessage(picture(1));
    QTRY_COMPARE(b->binaries.size(), 1);
}

void TestRtcRelay::soundIsForwardedWhileTheMicrophoneIsOn() {
    auto a = entered("alice");
    auto b = entered("bob");
    auto c = entered("carol");
    a->waitFor("join");

    // Not heard before alice says her microphone is on.
    a->socket.sendBinaryMessage(sound());
    // The sound before, this message and the sound after share one connection, so the relay
    // handles them in that order and no pause is needed.
    a->send({{"t", "avail"}, {"video", false}, {"audio", true}, {"sub", false}});
    // The largest length allowed, which also tells this sound from the 640 bytes sent too early:
    // the size check below would fail if the first one had come through.
    a->socket.sendBinaryMessage(sound(RtcRelayProtocol::kMaxSoundBytes));
    QTRY_COMPARE(b->binaries.size(), 1);
    QTRY_COMPARE(c->binaries.size(), 1);
    const auto heard = RtcRelayProtocol::decodeSound(b->binaries.takeFirst());
    QVERIFY(heard);
    QCOMPARE(heard->userId, "alice"); // filled in by the relay
    QCOMPARE(heard->captureMs, 99);
    QCOMPARE(heard->pcm.size(), RtcRelayProtocol::kMaxSoundBytes);
    QVERIFY(a->binaries.isEmpty());
    // A picture block does not silence her.
    b->send({{"t", "block"}, {"user", "alice"}, {"stream", 1}, {"on", true}});
    QTest::qWait(100);
    a->socket.sendBinaryMessage(sound());
    QTRY_COMPARE(b->binaries.size(), 1);
    b->binaries.clear();

    a->send({{"t", "avail"}, {"video", false}, {"audio", false}, {"sub", false}});
    a->socket.sendBinaryMessage(sound());
    // Nothing marks a dropped sound for bob, so the test waits a while and then looks for none.
    QTest::qWait(200);
    QVERIFY(b->binaries.isEmpty());
}

void TestRtcRelay::leavingTellsTheOthers_data() {
    QTest::addColumn<bool>("sayLeave");
    // The reason given to the others: 0 when the member said it was leaving, 1 when its connection
    // was lost.
    QTest::addColumn<int>("reason");
    QTest::newRow("leave message") << true << 0;
    QTest::newRow("connection dropped") << false << 1;
}

void TestRtcRelay::leavingTellsTheOthers() {
    QFETCH(bool, sayLeave);
    QFETCH(int, reason);
    auto a = entered("alice");
    auto b = entered("bob");
    if (sayLeave) {
        b->send({{"t", "leave"}});
    } else {
        // abort() closes the socket at once, without the closing handshake of close(), as a lost
        // connection would.
        b->socket.abort();
    }
    const QJsonObject left = a->waitFor("left");
    QCOMPARE(left.value("user").toString(), "bob");
    QCOMPARE(left.value("reason").toInt(), reason);
    QTRY_COMPARE(m_relay->memberCount(1400, 7), 1);
}

// A user is in a room once. The newcomer wins: the first connection is told "kicked", and the
// others see alice leave and join again.
void TestRtcRelay::sameUserAgainReplacesTheFirst() {
    auto first = entered("alice");
    auto other = entered("bob");
    RawClient second(m_relay->port());
    second.enter("alice", "sig_ok_alice");
    // The one member listed is bob; the alice being replaced is not shown to her successor.
    QCOMPARE(second.waitFor("entered").value("members").toArray().size(), 1);
    QVERIFY(!first->waitFor("kicked").isEmpty());
    QCOMPARE(other->waitFor("left").value("user").toString(), "alice");
    QCOMPARE(other->waitFor("join").value("user").toString(), "alice");
    QCOMPARE(m_relay->memberCount(1400, 7), 2);
}

void TestRtcRelay::badInputIsDropped_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("binary");
    QTest::newRow("not JSON") << QByteArray("{{{") << false;
    QTest::newRow("JSON array") << QByteArray("[1,2]") << false;
    QTest::newRow("no type") << QByteArray(R"({"v":1})") << false;
    QTest::newRow("unknown type") << QByteArray(R"({"t":"explode"})") << false;
    QTest::newRow("level out of range") << QByteArray(R"({"t":"level","v":1000})") << false;
    QTest::newRow("quality out of range") << QByteArray(R"({"t":"quality","v":-3})") << false;
    QTest::newRow("block of a bad stream")
        << QByteArray(R"({"t":"block","user":"bob","stream":9,"on":true})") << false;
    // The signature is right for eve, so the relay has to refuse this because bob's connection has
    // already entered.
    QTest::newRow("second entry")
        << QByteArray(R"({"t":"enter","app":1400,"room":7,"user":"eve","sig":"sig_ok_eve"})") << false;
    QTest::newRow("text too long") << QByteArray(R"({"t":"level","pad":")") + QByteArray(9000, 'x') + "\"}"
                                   << false;
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end: 3 bytes and the 7 letters make 10.
    QTest::newRow("binary garbage") << QByteArray("\x00\x01\x02garbage", 10) << true;
    // One byte of an otherwise well-formed picture is changed, so nothing but the version is
    // wrong.
    QTest::newRow("picture of a bad version") << QByteArray(picture()).replace(2, 1, "\x07") << true;
    QTest::newRow("picture without JPEG") << picture(1, 0) << true;
    QTest::newRow("picture of an unknown stream") << picture(5) << true;
    QTest::newRow("oversized picture") << picture(1, RtcRelayProtocol::kMaxPictureBytes + 1) << true;
    QTest::newRow("sound without samples") << sound(0) << true;
    QTest::newRow("sound of an odd length") << sound(641) << true;
    // Two over, not one: the limit itself is even, as a sound of that length is forwarded, so this
    // length is even too and is not refused for being odd.
    QTest::newRow("oversized sound") << sound(RtcRelayProtocol::kMaxSoundBytes + 2) << true;
    QTest::newRow("sound cut in its header") << sound().left(6) << true;
}

void TestRtcRelay::badInputIsDropped() {
    QFETCH(QByteArray, message);
    QFETCH(bool, binary);
    auto a = entered("alice");
    auto b = entered("bob");
    a->waitFor("join");
    // Drops the lines about the two entries, so that what is logged from here on comes from the
    // bad message.
    m_log.clear();

    if (binary) {
        b->socket.sendBinaryMessage(message);
    } else {
        b->socket.sendTextMessage(QString::fromUtf8(message));
    }
    QTRY_VERIFY(!m_log.isEmpty());
    QVERIFY2(m_log.filter("dropped").size() == 1, qPrintable(m_log.join('\n')));
    // Both stay in the room and the relay still forwards.
    b->send({{"t", "level"}, {"v", 5}});
    // Bob's messages arrive in order, so a bad level that had been forwarded would be found first:
    // 1000 instead of 5. For the same reason a forwarded binary message would already be in
    // alice's list at the next check.
    QCOMPARE(a->waitFor("level").value("v").toInt(), 5);
    QVERIFY(a->binaries.isEmpty());
    QCOMPARE(m_relay->memberCount(1400, 7), 2);
}

void TestRtcRelay::protocolLimits_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("valid");
    QTest::newRow("small picture") << 320 << 180 << "bob" << true;
    QTest::newRow("largest picture") << 1920 << 1080 << "bob" << true;
    QTest::newRow("too wide") << 1921 << 1080 << "bob" << false;
    QTest::newRow("no height") << 320 << 0 << "bob" << false;
    QTest::newRow("user of 64") << 320 << 180 << QString(64, 'u') << true;
    QTest::newRow("user with a line break") << 320 << 180 << "b\nob" << false;
}

// The encoder is given good and bad values alike, and the decoder's answer is compared with the
// row. The stream type keeps its default, which the valid rows show to be an accepted one.
void TestRtcRelay::protocolLimits() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, user);
    QFETCH(bool, valid);
    RtcRelayProtocol::Frame frame;
    frame.width = width;
    frame.height = height;
    frame.userId = user;
    // A negative time has to come back unchanged, so the field must be carried as a signed number.
    frame.captureMs = -5;
    frame.jpeg = "jpeg";
    const auto decoded = RtcRelayProtocol::decodeFrame(RtcRelayProtocol::encodeFrame(frame));
    QCOMPARE(bool(decoded), valid);
    // A refused picture decodes to nothing, so its fields may be read in the valid rows only.
    if (valid) {
        QCOMPARE(decoded->userId, user);
        QCOMPARE(decoded->width, width);
        QCOMPARE(decoded->captureMs, -5);
        QCOMPARE(decoded->jpeg, QByteArray("jpeg"));
    }
    // Any cut of a well-formed picture before its JPEG is refused.
    const QByteArray whole = RtcRelayProtocol::encodeFrame(frame);
    // In the valid rows the whole message was accepted just before, so the cut to 10 bytes is the
    // one reason left to refuse it.
    QVERIFY(!RtcRelayProtocol::decodeFrame(whole.left(10)));
}

QTEST_GUILESS_MAIN(TestRtcRelay)
#include "tst_rtc_relay.moc"
