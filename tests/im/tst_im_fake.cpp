// The fake's own means for the tests above the layer: scripted failures, injected messages and
// events, and the record of what was sent.
#include "ImTestSupport.h"
#include "cloud/im/ImCode.h"
#include "fakes/FakeImClient.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Checks the controls that FakeImClient offers beyond the ImClient interface, which other tests
// use to stage a chat without a server. A failure is armed before the call it should hit, and the
// call then reports it through its normal callbacks. Incoming messages and connection changes are
// injected directly and reach the registered listeners at once. What the code under test did can
// be read back afterwards from the fake's lists of calls, sends and deletions.
class FakeTest : public QObject {
    Q_OBJECT

private:
    // Logs in and joins "chat", the group the tests below send to. By default a failed QVERIFY
    // returns from this helper only: the failure is recorded, but the calling test carries on.
    static void loggedIn(FakeImClient& fake) {
        QVERIFY(ImTestServer::logIn(fake, QStringLiteral("student1"), QStringLiteral("sig")));
        QVERIFY(ImCalls::joinGroup(fake, QStringLiteral("chat")).succeeded());
    }

private Q_SLOTS:
    void scriptedFailuresComeOnce() {
        FakeImClient fake;
        fake.initialise(20001, ImConfig{3});
        QCOMPARE(fake.appId(), 20001);
        // The script is tied to one operation and used up by the first call of it, so the second
        // login below succeeds without any reset.
        fake.failNext(FakeImClient::Operation::Login, ImCode::AuthFailed,
                      QStringLiteral("signature refused"));
        ImOutcome first;
        fake.login(QStringLiteral("student1"), QStringLiteral("sig"), first.ok(), first.fail());
        QVERIFY(first.wait());
        QCOMPARE(first.code(), int(ImCode::AuthFailed));
        QCOMPARE(fake.loginStatus(), ImLoginStatus::LoggedOut);
        ImOutcome second;
        fake.login(QStringLiteral("student1"), QStringLiteral("sig"), second.ok(), second.fail());
        QVERIFY(second.wait());
        QVERIFY(second.succeeded());
        QCOMPARE(fake.loginUser(), QStringLiteral("student1"));

        // Plain numbers are accepted as well as ImCode values and come back unchanged.
        fake.failNext(FakeImClient::Operation::JoinGroup, 10010);
        ImOutcome join;
        fake.joinGroup(QStringLiteral("board"), QString(), join.ok(), join.fail());
        QVERIFY(join.wait());
        QCOMPARE(join.code(), 10010);
        QVERIFY(fake.joinedGroups().isEmpty());
        // Calls are recorded whether or not they succeed: both logins and the failed join appear,
        // in call order, while failNext leaves no entry.
        QCOMPARE(fake.calls(),
                 QStringList({QStringLiteral("initialise:20001"), QStringLiteral("login:student1"),
                              QStringLiteral("login:student1"), QStringLiteral("joinGroup:board")}));
    }

    void recordsWhatWasSent() {
        FakeImClient fake;
        loggedIn(fake);
        ImOutcome custom;
        fake.sendPeerCustomMessage(R"({"type": "raiseHands", "state": "3"})", QStringLiteral("teacher1"),
                                   custom.ok(), custom.fail());
        // Armed between the two sends and naming the group text only, so the custom message
        // already under way still succeeds.
        fake.failNext(FakeImClient::Operation::SendGroupText, ImCode::Timeout);
        ImOutcome text;
        fake.sendGroupTextMessage(QStringLiteral("hello"), QStringLiteral("chat"), ImPriority::Default,
                                  text.ok(), text.fail());
        QVERIFY(custom.wait() && text.wait());
        QVERIFY(custom.succeeded());
        QCOMPARE(text.code(), int(ImCode::Timeout));

        // A failed send is recorded too. Entries follow the order of the calls: index 0 is the
        // custom message with result 0, index 1 the group text with the Timeout code.
        QCOMPARE(fake.sent().size(), 2);
        const FakeImClient::Sent& report = fake.sent().at(0);
        QCOMPARE(report.operation, FakeImClient::Operation::SendPeerCustom);
        QCOMPARE(report.receiverId, QStringLiteral("teacher1"));
        QCOMPARE(report.message.customData, QByteArray(R"({"type": "raiseHands", "state": "3"})"));
        QCOMPARE(report.resultCode, 0);
        QCOMPARE(fake.sent().at(1).groupId, QStringLiteral("chat"));
        QCOMPARE(fake.sent().at(1).resultCode, int(ImCode::Timeout));
    }

    void picturesGetAnAddressAndJoinTheHistory() {
        FakeImClient fake;
        loggedIn(fake);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.png"));
        QVERIFY(QImage(40, 20, QImage::Format_RGB32).save(path));
        // Nothing was saved under this name, so no message is made; a missing file shows as an
        // empty optional, not as a failed send.
        QVERIFY(!fake.createImageMessage(dir.filePath(QStringLiteral("none.png"))).has_value());
        const std::optional<ImMessage> picture = fake.createImageMessage(path);
        QVERIFY(picture.has_value());
        // Captured by reference in the progress callback, so it has to outlive the send. The last
        // value reported must be 100.
        int progress = 0;
        ImOutcome sent;
        fake.sendMessage(
            *picture, QString(), QStringLiteral("chat"), ImPriority::Default, false,
            [&progress](int percent) { progress = percent; }, sent.ok(), sent.fail());
        QVERIFY(sent.wait());
        QVERIFY(sent.succeeded());
        QCOMPARE(progress, 100);

        ImOutcome history;
        fake.loadGroupHistory(QStringLiteral("chat"), 100, history.history(), history.fail());
        QVERIFY(history.wait());
        // The size check also guards first(), which must not be called on an empty list.
        QCOMPARE(history.messages().size(), 1);
        const ImMessage archived = history.messages().first();
        QCOMPARE(archived.elementType, ImElementType::Image);
        QVERIFY(archived.isSelf);
        QVERIFY(archived.images.at(2).url.startsWith(QLatin1String("http://")));
        // The source picture is 40 by 20, so the image entry at index 2 carries the original
        // width.
        QCOMPARE(archived.images.at(2).width, 40);
    }

    void injectedMessagesAndEvents() {
        FakeImClient fake;
        loggedIn(fake);
        ImRecorder recorder;
        fake.addMessageListener(&recorder);
        fake.addSessionListener(&recorder);
        fake.receive(FakeImClient::groupTextMessage(QStringLiteral("chat"), QStringLiteral("s2"),
                                                    QStringLiteral("hi")));
        fake.receive(FakeImClient::peerCustomMessage(QStringLiteral("teacher1"), R"({"type": "cup"})"));
        QCOMPARE(recorder.messages.size(), 2); // at once, in order
        // The fake gives an injected message a local id before the listener sees it.
        QVERIFY(recorder.messages.at(0).localId != 0);
        // Each message counts in its own conversation, so two messages give 1 and 1, not 2 in
        // either.
        QCOMPARE(fake.conversation(ImConversationType::Group, QStringLiteral("chat"))->unreadCount, 1);
        QCOMPARE(fake.conversation(ImConversationType::Peer, QStringLiteral("teacher1"))->unreadCount, 1);

        ImOutcome deleted;
        fake.deleteMessages({recorder.messages.at(1)}, deleted.ok(), deleted.fail());
        QVERIFY(deleted.wait());
        QCOMPARE(fake.deleted().size(), 1);

        // The listener hears of the loss inside this call, so no wait is needed before the check.
        // A send during the outage fails with Disconnected, not with the NotLoggedIn of a client
        // that has no session.
        fake.loseConnection();
        QCOMPARE(recorder.lostCodes, QList<int>({int(ImCode::Disconnected)}));
        ImOutcome whileDown;
        fake.sendGroupTextMessage(QStringLiteral("x"), QStringLiteral("chat"), ImPriority::Default,
                                  whileDown.ok(), whileDown.fail());
        QVERIFY(whileDown.wait());
        QCOMPARE(whileDown.code(), int(ImCode::Disconnected));
        fake.restoreConnection();
        QCOMPARE(recorder.reconnected, 1);
        // Unlike a lost connection, which restoreConnection mends, a kick ends the session and
        // leaves the status at LoggedOut.
        fake.kickOffline();
        QCOMPARE(recorder.kicked, 1);
        QCOMPARE(fake.loginStatus(), ImLoginStatus::LoggedOut);
        // The recorder is destroyed before the fake, being declared after it, so it is
        // unregistered first.
        fake.removeMessageListener(&recorder);
        fake.removeSessionListener(&recorder);
    }

    // The first request makes an instance and later ones return the same pointer. An installed
    // client takes precedence but does not replace it.
    void sharedInstanceIsInstalledOrMadeOnce() {
        ImClient* made = ImClient::sharedInstance();
        QVERIFY(made);
        QCOMPARE(ImClient::sharedInstance(), made);
        {
            FakeImClient fake;
            ImClient::setSharedInstance(&fake);
            QCOMPARE(ImClient::sharedInstance(), &fake);
        }
        // An installed client that is gone leaves the made one in place.
        QCOMPARE(ImClient::sharedInstance(), made);
        // Passing null with nothing installed is allowed and keeps the made instance.
        ImClient::setSharedInstance(nullptr);
        QCOMPARE(ImClient::sharedInstance(), made);
    }
};

// QImage works without a GUI application, so the picture test runs under the core one as well.
QTEST_GUILESS_MAIN(FakeTest)
#include "tst_im_fake.moc"
