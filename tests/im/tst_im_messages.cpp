// Two clients on the run's Prosody exchange one-to-one custom messages, group texts and pictures,
// and read history, unread counts and read marks.
#include "ImTestSupport.h"
#include "cloud/im/ImCode.h"
#include "cloud/im/ImGroupListener.h"
#include "cloud/im/XmppImClient.h"
#include "cloud/im/XmppMessageCodec.h"
#include "support/PhotoFiles.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

// Sends messages between two clients that stay set up for the whole run, and checks both ends: the
// outcome a send returns to its sender, and what the other side's recorder collects. The setup
// step puts both parties in one shared group, and both recorders are emptied before every test
// function and data row, so tests can compare plain counts such as 1 or 4. Unread counts and the
// shared group's history are not reset. Tests therefore take a baseline first, or make a group of
// their own when they need an exact history.
class MessagesTest : public QObject {
    Q_OBJECT

private:
    // Turns the names in the data rows into a party. Anything but "student" gives the teacher, so
    // rows must spell the name exactly. It returns a reference because callers need the live
    // client and recorder, not a copy.
    ImTestParty& party(const QString& name) {
        return name == QLatin1String("student") ? m_student : m_teacher;
    }

    ImTestParty m_student;
    ImTestParty m_teacher;
    // Joined by both parties once and reused by several tests, so its history and the student's
    // unread count grow as the run goes on.
    QString m_group;

private Q_SLOTS:
    // A skip or a failed check here keeps Qt Test from running the test functions, so they may
    // rely on both clients and the group being there.
    void initTestCase() {
        if (!ImTestServer::available()) {
            QSKIP("DOLMESK_PROSODY_PORT is not set: no Prosody in this run");
        }
        for (ImTestParty* party : {&m_student, &m_teacher}) {
            // The role name follows from which of the two members the pointer addresses.
            QVERIFY(party->setUp(party == &m_student ? QStringLiteral("student") : QStringLiteral("teacher"),
                                 ImTestServer::settings(), ImTestServer::configPath()));
            // Refused: each message still arrives once.
            QVERIFY(!party->client->addMessageListener(&party->events));
        }
        // A fresh name keeps messages from another run on the same server out of the history read
        // later.
        m_group = ImTestServer::uniqueName(QStringLiteral("chat"));
        QVERIFY(ImCalls::joinGroup(*m_student.client, m_group).succeeded());
        // Both must be members before any group test starts, since each of them sends and listens
        // there.
        QVERIFY(ImCalls::joinGroup(*m_teacher.client, m_group).succeeded());
    }

    // Qt Test calls this before each data row too, not just before each function. Without it the
    // second row of a test that expects one message would find two.
    void init() {
        m_student.events.messages.clear();
        m_teacher.events.messages.clear();
    }

    void peerCustomMessages_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QByteArray>("payload");
        // Nested, with Chinese text, and written out indented: the payload is later compared byte
        // for byte, so line breaks and spaces must survive the trip as well as the characters.
        const QJsonObject report{{QStringLiteral("type"), QStringLiteral("students_share")},
                                 {QStringLiteral("modules"), QStringLiteral("studentsDevice")},
                                 {QStringLiteral("data"),
                                  QJsonObject{{QStringLiteral("name"), QStringLiteral("小明")},
                                              {QStringLiteral("device"), QStringLiteral("Mac学生客户端")}}}};
        QTest::newRow("device report to the teacher")
            << "student"
            << "teacher" << QJsonDocument(report).toJson(QJsonDocument::Indented);
        QTest::newRow("command to the student")
            << "teacher"
            << "student" << QByteArray(R"({"type": "layoutMode", "state": "2"})");
        // Holds all five characters that XML treats specially. The text "&amp;" is already an
        // escape, so it must arrive as those five characters; a receiver that unescaped once too
        // often would deliver a bare "&".
        QTest::newRow("markup characters")
            << "teacher"
            << "student" << QByteArray("{\"type\": \"x\", \"state\": \"<a href='&amp;'>\\\"</a>\"}");
    }

    void peerCustomMessages() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QByteArray, payload);
        ImTestParty& sender = party(from);
        ImTestParty& receiver = party(to);
        // No conversation may exist before the first message, hence the fallback to an empty one.
        // The baseline matters because rows share a direction: the second and third both go from
        // teacher to student, so the third starts one unread higher than the second did.
        const qint64 unreadBefore = receiver.client->conversation(ImConversationType::Peer, sender.user)
                                        .value_or(ImConversation{})
                                        .unreadCount;

        const ImOutcome sent = ImCalls::sendPeerCustom(*sender.client, receiver.user, payload);
        QVERIFY2(sent.succeeded(), qPrintable(sent.description()));
        QTRY_COMPARE(receiver.events.messages.size(), 1);
        // The line above is satisfied as soon as one message is in. The pause gives a second copy
        // time to show up before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(receiver.events.messages.size(), 1); // once, though the listener was added twice
        QCOMPARE(sender.events.messages.size(), 0);

        const ImMessage message = receiver.events.messages.first();
        QCOMPARE(message.elementType, ImElementType::Custom);
        QCOMPARE(message.customData, payload);
        // The peer is the other party as seen from the receiving side, so for an incoming message
        // it equals the sender.
        QCOMPARE(message.peerId, sender.user);
        QCOMPARE(message.sender, sender.user);
        QVERIFY(message.groupId.isEmpty());
        QVERIFY(!message.isSelf);
        QCOMPARE(message.status, ImMessageStatus::Sent);
        QVERIFY(message.localId != 0);
        // The absolute value accepts a timestamp up to 30 seconds on either side of the local
        // clock.
        QVERIFY(qAbs(message.timestamp.secsTo(QDateTime::currentDateTimeUtc())) < 30);
        // Dereferenced without a fallback, since the message that just arrived must have created
        // the conversation.
        QCOMPARE(receiver.client->conversation(ImConversationType::Peer, sender.user)->unreadCount,
                 unreadBefore + 1);
    }

    // Each row gives one reason for a refusal and the code that must name it. An empty receiver
    // stands for the teacher's account.
    void peerSendRefused_data() {
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("code");
        const QByteArray valid(R"({"type": "raiseHands", "state": "3"})");
        // A well-formed name that nobody registered, so it is refused for the missing account and
        // not for its spelling, unlike the last row.
        QTest::newRow("no such account")
            << ImTestServer::uniqueName(QStringLiteral("nobody")) << valid << int(ImCode::PeerUnavailable);
        QTest::newRow("payload not JSON")
            << QString() << QByteArray("type=raiseHands") << int(ImCode::InvalidPayload);
        // The brackets and quotes add four bytes to a string of kMaxContentBytes letters, so the
        // payload is four bytes over that figure. It is still valid JSON, which leaves length as
        // the only reason to refuse it.
        QTest::newRow("payload too long")
            << QString() << QByteArray("[\"" + QByteArray(XmppMessageCodec::kMaxContentBytes, 'a') + "\"]")
            << int(ImCode::MessageTooLong);
        QTest::newRow("malformed receiver")
            << QStringLiteral("two words") << valid << int(ImCode::InvalidParameter);
    }

    void peerSendRefused() {
        QFETCH(QString, receiver);
        QFETCH(QByteArray, payload);
        QFETCH(int, code);
        const ImOutcome sent = ImCalls::sendPeerCustom(
            *m_student.client, receiver.isEmpty() ? m_teacher.user : receiver, payload);
        // Checked before the code, so that a send which never got an answer is told apart from one
        // that got the wrong answer.
        QVERIFY(sent.finished());
        QCOMPARE(sent.code(), code);
        // A refusal concerns one message only. The session must survive it, and the rows that
        // follow use the same login.
        QCOMPARE(m_student.client->loginStatus(), ImLoginStatus::LoggedIn);
    }

    void groupTextMessages() {
        // An unclosed tag, a bare ampersand and a bracketed word must all arrive as plain text,
        // neither interpreted nor dropped.
        const QString text = QStringLiteral("大家好 [微笑] <b>&");
        const ImOutcome sent = ImCalls::sendGroupText(*m_teacher.client, m_group, text);
        QVERIFY2(sent.succeeded(), qPrintable(sent.description()));
        QTRY_COMPARE(m_student.events.messages.size(), 1);
        const ImMessage message = m_student.events.messages.first();
        QCOMPARE(message.elementType, ImElementType::Text);
        QCOMPARE(message.text, text);
        QCOMPARE(message.groupId, m_group);
        QCOMPARE(message.sender, m_teacher.user);
        QCOMPARE(message.senderNickname, m_teacher.user);
        QVERIFY(!message.isSelf);
        QCOMPARE(message.status, ImMessageStatus::Sent);
        QVERIFY(!message.serverId.isEmpty());
        // Absence can only be checked after a wait: an echo of the teacher's own text would need a
        // moment to come back.
        QTest::qWait(100);
        QCOMPARE(m_teacher.events.messages.size(), 0); // the own message is confirmed, not delivered
    }

    void unreadCountsAndReadMarks() {
        ImClient& student = *m_student.client;
        // Other tests may have left unread texts in the shared group, so the check below counts
        // from here instead of from zero.
        const qint64 groupBefore = student.conversation(ImConversationType::Group, m_group)->unreadCount;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(ImCalls::sendGroupText(*m_teacher.client, m_group, QStringLiteral("unread %1").arg(i))
                        .succeeded());
        }
        QVERIFY(ImCalls::sendPeerCustom(*m_teacher.client, m_student.user, R"({"type": "cup"})").succeeded());
        // Three group texts and one peer message. A successful send speaks for the sender's side,
        // so the student's counts are read only after all four have arrived.
        QTRY_COMPARE(m_student.events.messages.size(), 4);
        QCOMPARE(student.conversation(ImConversationType::Group, m_group)->unreadCount, groupBefore + 3);
        // No baseline was taken for the peer conversation, and earlier tests can have left
        // messages in it, so only a lower bound is certain.
        QVERIFY(student.conversation(ImConversationType::Peer, m_teacher.user)->unreadCount >= 1);

        // The two conversations are marked one after the other, each with its own outcome. Marking
        // clears everything unread, including what was there before this test, so both counts must
        // be 0 afterwards and not the baseline.
        for (const auto type : {ImConversationType::Group, ImConversationType::Peer}) {
            ImOutcome read;
            student.markConversationRead(type, type == ImConversationType::Group ? m_group : m_teacher.user,
                                         read.ok(), read.fail());
            QVERIFY(read.wait());
            QVERIFY(read.succeeded());
        }
        QCOMPARE(student.conversation(ImConversationType::Group, m_group)->unreadCount, 0);
        QCOMPARE(student.conversation(ImConversationType::Peer, m_teacher.user)->unreadCount, 0);
        // The sender's own messages count nothing on its side.
        QCOMPARE(m_teacher.client->conversation(ImConversationType::Group, m_group)->unreadCount, 0);
    }

    void historyNewestFirst() {
        // A group of its own, so that exactly the five lines sent below can be in its history.
        const QString group = ImTestServer::uniqueName(QStringLiteral("history"));
        QVERIFY(ImCalls::joinGroup(*m_student.client, group).succeeded());
        QVERIFY(ImCalls::joinGroup(*m_teacher.client, group).succeeded());
        QStringList sent;
        for (int i = 0; i < 5; ++i) {
            ImTestParty& sender = i % 2 == 0 ? m_teacher : m_student;
            sent.append(QStringLiteral("line %1").arg(i));
            QVERIFY(ImCalls::sendGroupText(*sender.client, group, sent.last()).succeeded());
        }
        // Sent to the student directly, so it must not turn up in the group's history and make it
        // six.
        QVERIFY(ImCalls::sendPeerCustom(*m_teacher.client, m_student.user, R"({"type": "not in any group"})")
                    .succeeded());

        ImOutcome all;
        // The limit of 100 is well above five, so the whole history is expected back.
        m_student.client->loadGroupHistory(group, 100, all.history(), all.fail());
        QVERIFY(all.wait());
        QVERIFY2(all.succeeded(), qPrintable(all.description()));
        const QList<ImMessage> history = all.messages();
        QCOMPARE(history.size(), 5);
        for (int i = 0; i < 5; ++i) {
            const ImMessage& message = history.at(i);
            const int line = 4 - i;
            QCOMPARE(message.text, sent.at(line));
            QCOMPARE(message.elementType, ImElementType::Text);
            QCOMPARE(message.status, ImMessageStatus::Sent);
            QCOMPARE(message.groupId, group);
            QCOMPARE(message.sender, line % 2 == 0 ? m_teacher.user : m_student.user);
            // The student loads this history, so its own lines are the odd ones.
            QCOMPARE(message.isSelf, line % 2 == 1);
            if (i > 0) {
                // Equal timestamps are allowed, as two quick sends can fall on the same instant.
                QVERIFY(message.timestamp <= history.at(i - 1).timestamp);
            }
        }

        ImOutcome two;
        m_teacher.client->loadGroupHistory(group, 2, two.history(), two.fail());
        QVERIFY(two.wait());
        QCOMPARE(two.messages().size(), 2);
        QCOMPARE(two.messages().at(0).text, sent.at(4));
        QCOMPARE(two.messages().at(1).text, sent.at(3));
        QVERIFY(two.messages().at(0).isSelf);
    }

    // A group follower hears every message of its group in the room's order, its own ones too; the
    // history pages replay the same messages, custom ones included, oldest first.
    void groupFollowersAndHistoryPages() {
        struct Follower : ImGroupListener {
            void onGroupMessage(const ImMessage& message) override { heard.append(message); }
            QList<ImMessage> heard;
        } follower;
        const QString group = ImTestServer::uniqueName(QStringLiteral("follow"));
        QVERIFY(ImCalls::joinGroup(*m_student.client, group).succeeded());
        QVERIFY(ImCalls::joinGroup(*m_teacher.client, group).succeeded());
        QVERIFY(m_teacher.client->addGroupListener(group, &follower));
        // A second registration of the same follower is refused.
        QVERIFY(!m_teacher.client->addGroupListener(group, &follower));
        QStringList sent;
        for (int i = 0; i < 5; ++i) {
            ImTestParty& sender = i % 2 == 0 ? m_teacher : m_student;
            sent.append(QStringLiteral(R"({"n":%1})").arg(i));
            ImMessage custom;
            custom.elementType = ImElementType::Custom;
            custom.customData = sent.last().toUtf8();
            ImOutcome outcome;
            // With an empty receiver and a group id the message goes to the group. The empty
            // braces leave out the progress callback.
            sender.client->sendMessage(custom, QString(), group, ImPriority::Normal, false, {}, outcome.ok(),
                                       outcome.fail());
            QVERIFY(outcome.wait() && outcome.succeeded());
        }
        // All five are expected, because a follower also hears the three that its own client sent.
        QTRY_COMPARE(follower.heard.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(QString::fromUtf8(follower.heard[i].customData), sent[i]);
            QCOMPARE(follower.heard[i].isSelf, i % 2 == 0);
            QVERIFY(!follower.heard[i].serverId.isEmpty());
        }
        QCOMPARE(m_teacher.events.messages.size(), 2); // the listener hears the others only

        QList<ImMessage> replayed;
        QString after;
        QList<bool> completes;
        // Two messages a page make three pages of 2, 2 and 1, and only the last is reported
        // complete. The limit of four turns an answer that never says complete into a failed
        // comparison below instead of an endless loop.
        for (int page = 0; page < 4 && (completes.isEmpty() || !completes.last()); ++page) {
            bool done = false;
            m_student.client->loadGroupHistoryPage(
                group, after, 2,
                [&](const QList<ImMessage>& messages, bool complete) {
                    replayed.append(messages);
                    completes.append(complete);
                    done = true;
                },
                [&](int, const QString&) { done = true; });
            // The answer arrives through the event loop, which this line keeps running. Both
            // callbacks set the flag, so an error ends the wait as well.
            QTRY_VERIFY(done);
            // The server id of the last message received is the cursor for the next page; the
            // empty string of the first round starts at the oldest message.
            after = replayed.isEmpty() ? QString() : replayed.last().serverId;
        }
        QCOMPARE(completes, (QList<bool>{false, false, true}));
        QCOMPARE(replayed.size(), 5);
        for (int i = 0; i < 5; ++i) {
            // Equal ids show that the replay gives the very messages heard live, in the same
            // order, with no gap or repeat where one page meets the next.
            QCOMPARE(replayed[i].serverId, follower.heard[i].serverId);
            QCOMPARE(replayed[i].customData, follower.heard[i].customData);
        }
        // The follower is a local of this function while the client lives on, so it is taken off
        // the client before the end.
        m_teacher.client->removeGroupListener(group, &follower);
        QVERIFY(!m_teacher.client->hasGroupListener(group, &follower));
    }

    void deleteMessages() {
        QVERIFY(ImCalls::sendPeerCustom(*m_teacher.client, m_student.user, R"({"type": "mic", "state": "1"})")
                    .succeeded());
        QVERIFY(
            ImCalls::sendGroupText(*m_teacher.client, m_group, QStringLiteral("to be deleted")).succeeded());
        // One peer message and one group text, so the single delete call below covers both kinds.
        QTRY_COMPARE(m_student.events.messages.size(), 2);
        const QList<ImMessage> received = m_student.events.messages;

        ImOutcome deleted;
        m_student.client->deleteMessages(received, deleted.ok(), deleted.fail());
        QVERIFY(deleted.wait());
        QVERIFY2(deleted.succeeded(), qPrintable(deleted.description()));

        ImOutcome again;
        // Deleting the same message again must fail, which proves that the first call removed it
        // and did not merely report success.
        m_student.client->deleteMessages({received.first()}, again.ok(), again.fail());
        QVERIFY(again.wait());
        QCOMPARE(again.code(), int(ImCode::MessageNotFound));

        ImOutcome history;
        m_student.client->loadGroupHistory(m_group, 100, history.history(), history.fail());
        QVERIFY(history.wait());
        // Without this check the loop would also pass on an empty list. What remains are messages
        // earlier tests sent to the shared group.
        QVERIFY(!history.messages().isEmpty());
        for (const ImMessage& message : history.messages()) {
            QVERIFY(message.text != QLatin1String("to be deleted"));
        }
    }

    void pictureMessages() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.png"));
        QImage picture(300, 150, QImage::Format_RGB32);
        picture.fill(QColor(0x4D, 0xC9, 0x75));
        QVERIFY(picture.save(path));
        // The copy keeps its .png name but ends up holding plain text, so a check of the file
        // extension alone would let it through.
        QFile::copy(path, dir.filePath(QStringLiteral("not-a-picture.png"))); // then spoil it
        QFile spoilt(dir.filePath(QStringLiteral("not-a-picture.png")));
        QVERIFY(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        spoilt.write("plain text");
        spoilt.close();

        // Both a file that is no picture and one that does not exist must be turned down when the
        // message is made, before anything is sent.
        QVERIFY(!m_student.client->createImageMessage(spoilt.fileName()).has_value());
        QVERIFY(
            !m_student.client->createImageMessage(dir.filePath(QStringLiteral("missing.png"))).has_value());
        const std::optional<ImMessage> made = m_student.client->createImageMessage(path);
        QVERIFY(made.has_value());
        QCOMPARE(made->elementType, ImElementType::Image);
        // The entries are the original, the large size and the small one, in that order. At 300 x
        // 150 the picture is small already, so even the last entry keeps its dimensions.
        QCOMPARE(made->images.size(), 3);
        QCOMPARE(made->images.at(2).width, 300);
        QCOMPARE(made->images.at(2).height, 150);

        ImOutcome sent;
        // Starts at a value that is no percentage, so the 100 checked later can only have come
        // from the callback.
        int progress = -1;
        m_student.client->sendMessage(
            *made, QString(), m_group, ImPriority::Default, false,
            [&progress](int percent) { progress = percent; }, sent.ok(), sent.fail());
        QVERIFY(sent.wait(30000));
        QVERIFY2(sent.succeeded(), qPrintable(sent.description()));
        QVERIFY(sent.onGuiThread()); // the upload ran on its own, the answer comes here
        QCOMPARE(progress, 100);

        QTRY_COMPARE(m_teacher.events.messages.size(), 1);
        const ImMessage received = m_teacher.events.messages.first();
        QCOMPARE(received.elementType, ImElementType::Image);
        QCOMPARE(received.sender, m_student.user);
        QCOMPARE(received.groupId, m_group);
        QCOMPARE(received.images.size(), 3);
        const ImImage image = received.images.at(2);
        QCOMPARE(image.width, 300);
        QCOMPARE(image.height, 150);
        const QUrl url(image.url);
        // The receiver must get an address it can fetch over the network, not a path on the
        // sender's disk.
        QVERIFY2(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"),
                 qPrintable(image.url));

        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // The last entry leads to the file exactly as sent, byte for byte, because no smaller copy
        // was needed.
        QCOMPARE(reply->readAll(), original.readAll());
        delete reply;

        ImOutcome history;
        // With a limit of 1 the newest message comes back, which is the picture just sent.
        m_teacher.client->loadGroupHistory(m_group, 1, history.history(), history.fail());
        QVERIFY(history.wait());
        QCOMPARE(history.messages().size(), 1);
        QCOMPARE(history.messages().first().elementType, ImElementType::Image);
        QCOMPARE(history.messages().first().images.value(2).url, image.url);
    }

    // What a list of messages shows of a picture is a small copy of its own; the original and the
    // large size are the file as sent. A picture that is already small is its own copy.
    void pictureThumbnails_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("thumbnail"); // the original's size: no copy
        QTest::newRow("photo, 4000 x 3000 JPEG") << "photo.jpg" << QSize(4000, 3000) << QSize(300, 225);
        // The expected thumbnails fit within 300 x 600 with the proportions kept. Here the height
        // decides: 600 / 4000 is 0.15, and 1500 x 0.15 gives a width of 225.
        QTest::newRow("upright photo, 1500 x 4000 JPEG")
            << "tall.jpg" << QSize(1500, 4000) << QSize(225, 600);
        // The width decides: 300 / 2400 is 0.125, and 300 x 0.125 is 37.5, expected as 37.
        QTest::newRow("wide screenshot, 2400 x 300 PNG") << "wide.png" << QSize(2400, 300) << QSize(300, 37);
        QTest::newRow("small picture, 300 x 150 PNG") << "small.png" << QSize(300, 150) << QSize(300, 150);
    }

    void pictureThumbnails() {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(QSize, thumbnail);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        QVERIFY(file.endsWith(QLatin1String(".jpg")) ? PhotoFiles::writeJpeg(path, size)
                                                     : PhotoFiles::writePng(path, size));
        const std::optional<ImMessage> made = m_student.client->createImageMessage(path);
        QVERIFY(made.has_value());
        ImOutcome sent;
        m_student.client->sendMessage(*made, QString(), m_group, ImPriority::Default, false, {}, sent.ok(),
                                      sent.fail());
        QVERIFY(sent.wait(60000));
        QVERIFY2(sent.succeeded(), qPrintable(sent.description()));

        QTRY_COMPARE_WITH_TIMEOUT(m_teacher.events.messages.size(), 1, 15000);
        const ImMessage received = m_teacher.events.messages.first();
        QCOMPARE(received.images.size(), 3);
        const ImImage original = received.images.at(0);
        const ImImage large = received.images.at(1);
        const ImImage small = received.images.at(2);
        QCOMPARE(QSize(original.width, original.height), size);
        QCOMPARE(original.size, QFileInfo(path).size());
        QCOMPARE(large.url, original.url);
        QCOMPARE(QSize(small.width, small.height), thumbnail);
        // Equal sizes mean that no copy is made. For 300 x 150 the small entry must then share the
        // original's address, while the other three rows need an address of their own.
        const bool copied = thumbnail != size;
        QCOMPARE(small.url != original.url, copied);

        QFile sentFile(path);
        QVERIFY(sentFile.open(QIODevice::ReadOnly));
        QCOMPARE(download(original.url), sentFile.readAll());
        const QByteArray smallBytes = download(small.url);
        // The size announced in the message must match the bytes that are really served.
        QCOMPARE(qint64(smallBytes.size()), small.size);
        if (copied) {
            // A copy may take at most 102400 bytes, and it is a JPEG even when the source was a
            // PNG, as with the wide screenshot.
            QVERIFY2(smallBytes.size() <= 100 * 1024, qPrintable(QString::number(smallBytes.size())));
            QBuffer buffer;
            buffer.setData(smallBytes);
            QImageReader reader(&buffer);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QCOMPARE(reader.size(), thumbnail);
        }

        ImOutcome history;
        m_teacher.client->loadGroupHistory(m_group, 1, history.history(), history.fail());
        QVERIFY(history.wait());
        QCOMPARE(history.messages().size(), 1);
        QCOMPARE(history.messages().first().images.value(2).url, small.url);
        QCOMPARE(history.messages().first().images.value(0).url, original.url);
    }

private:
    // Fetches an address while the event loop keeps running. A timeout after 30 seconds or a
    // network error gives an empty array, which then fails the caller's comparison. The reply is
    // declared after its manager, so it is destroyed first.
    static QByteArray download(const QString& address) {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(address))));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 30000) ||
            reply->error() != QNetworkReply::NoError) {
            return QByteArray();
        }
        return reply->readAll();
    }
};

// Runs on a QCoreApplication, which provides the event loop that sockets and waits need and
// requires no display.
QTEST_GUILESS_MAIN(MessagesTest)
#include "tst_im_messages.moc"
