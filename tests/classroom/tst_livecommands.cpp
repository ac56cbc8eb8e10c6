#include "LiveClassFixture.h"
#include "chat/JK_LiveChatWiring.h"
#include "classroom/LiveCommandHandler.h"
#include "classroom/LiveImSession.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveWindowView.h"
#include "core/BaseView.h"
#include "core/Singleton.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Expected totals include what opening a class does by itself: with classModel(2) the teacher's
// conversation is marked read once and one message goes to the teacher before any command arrives.
// A change to the opening sequence therefore shifts the numbers in several tests here.
class TestLiveCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row, so a
    // renamed test needs its data slot renamed with it.
    void commandTable_data();
    void commandTable();
    void layoutCommandsRefreshTheZoomLabelFirst();
    void drawingPermission();
    void handPermissionOverridesTheTeachersAbsence();
    void removalLeavesAsRemoved();
    void answersToTheTeachersQueries();
    void commandsComeOnlyFromTheTeacherOneToOne_data();
    void commandsComeOnlyFromTheTeacherOneToOne();
    void historyIsDeletedEvery29Commands();
    void chatBadge();
    void boardZoomMessages();
    void aRenewedLoginListensOnce();
    void nothingReachesAFinishedClass();

private:
    std::unique_ptr<JK_LiveWindowController> m_live;
};

// The expected calls of a row must be present, but further calls do not fail it. A row with empty
// expectations still checks something: the command has to be marked read and kept, and whatever
// the last column names has to be absent.
void TestLiveCommands::commandTable_data() {
    QTest::addColumn<QJsonObject>("command");
    QTest::addColumn<QStringList>("seamCalls");   // expected among the neighbours' calls
    QTest::addColumn<QStringList>("engineCalls"); // expected among the engine's calls
    QTest::addColumn<QStringList>("never");       // must not appear among either
    // The state key is written even when it is empty, as in the cup row, while an empty userId
    // leaves its key out altogether. A command that lacks the state key has to be spelled out as a
    // QJsonObject.
    const auto c = [](const char* type, const char* state, const char* userId = "") {
        QJsonObject o{{"type", type}, {"state", state}};
        if (*userId) {
            o.insert("userId", userId);
        }
        return o;
    };
    QTest::newRow("main speaker") << c("mainSpeakerId", "100301")
                                  << QStringList{"stage setImModel mainSpeakerId 100301"} << QStringList{}
                                  << QStringList{};
    QTest::newRow("mic open") << c("mic", "1") << QStringList{"stage setImModel mic 1"}
                              << QStringList{"setOwnAudioMuted 0"} << QStringList{"setOwnAudioMuted 1"};
    QTest::newRow("mic closed") << c("mic", "0") << QStringList{"stage setImModel mic 0"}
                                << QStringList{"setOwnAudioMuted 1"} << QStringList{"setOwnAudioMuted 0"};
    // Muting is the fallback: of the states tried, just "1" opens the microphone, while "0", "2"
    // and a missing state each give setOwnAudioMuted 1.
    QTest::newRow("mic 2") << c("mic", "2") << QStringList{} << QStringList{"setOwnAudioMuted 1"}
                           << QStringList{};
    QTest::newRow("mic without state") << QJsonObject{{"type", "mic"}} << QStringList{}
                                       << QStringList{"setOwnAudioMuted 1"} << QStringList{};
    // A userId turns the volume command into a remote volume on the engine and keeps it from the
    // stage. The student's own id gets no special treatment: 100231 with "80" becomes
    // setRemoteUserVolume 100231 80.
    QTest::newRow("user volume, own id")
        << c("volumeMike", "80", "100231") << QStringList{} << QStringList{"setRemoteUserVolume 100231 80"}
        << QStringList{"stage setImModel volumeMike 80"};
    // Text that is no number is not dropped but read as 0, so "loud" silences that user.
    QTest::newRow("user volume, no number") << c("volumeMike", "loud", "100301") << QStringList{}
                                            << QStringList{"setRemoteUserVolume 100301 0"} << QStringList{};
    QTest::newRow("speaker volume") << c("volumeSpeaker", "40")
                                    << QStringList{"stage setImModel volumeSpeaker 40"} << QStringList{}
                                    << QStringList{};
    QTest::newRow("camera") << c("camera", "0") << QStringList{"stage setImModel camera 0"} << QStringList{}
                            << QStringList{};
    QTest::newRow("cup") << c("cup", "", "100301") << QStringList{"stage setImModel cup"} << QStringList{}
                         << QStringList{};
    QTest::newRow("rapid mode") << c("speedModel", "1") << QStringList{"stage setImModel speedModel 1"}
                                << QStringList{} << QStringList{};
    QTest::newRow("share student id")
        << QJsonObject{{"type", "students_share"},
                       {"modules", "shareStudentId"},
                       {"data", QJsonObject{{"id", "100301"}}}}
        << QStringList{"stage setNStudentId 100301"} << QStringList{} << QStringList{};
    // Without a data object the id is empty, and the stage is still told, which replaces an id set
    // earlier.
    QTest::newRow("share student id without data")
        << QJsonObject{{"type", "students_share"}, {"modules", "shareStudentId"}}
        << QStringList{"stage setNStudentId"} << QStringList{} << QStringList{};
    // The spelling matters: this type has two s in the middle, whereas the one the class obeys,
    // used in handPermissionOverridesTheTeachersAbsence, has three. Correcting the spelling on one
    // side would stop the command from working.
    QTest::newRow("unknown type") << c("handsPermission", "1") << QStringList{} << QStringList{}
                                  << QStringList{"stage setImModel handsPermission 1"};
    QTest::newRow("unknown module") << QJsonObject{{"type", "students_share"}, {"modules", "studentsDevice"}}
                                    << QStringList{} << QStringList{} << QStringList{};
}

// Each row runs against a newly opened class, so rows cannot influence each other through the
// history or the model.
void TestLiveCommands::commandTable() {
    QFETCH(QJsonObject, command);
    QFETCH(QStringList, seamCalls);
    QFETCH(QStringList, engineCalls);
    QFETCH(QStringList, never);
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    // Both recordings are emptied after opening. Otherwise a mute call made while the class opened
    // could satisfy an expectation, or break a row that forbids it.
    f.seams->clear();
    FakeRtcEngine::created()->calls.clear();
    f.command(command);
    for (const QString& call : seamCalls) {
        QVERIFY2(f.seams->has(call), qPrintable(call + " in " + f.seams->calls.join(", ")));
    }
    for (const QString& call : engineCalls) {
        QVERIFY2(f.engineCalls().contains(call), qPrintable(call + " in " + f.engineCalls().join(", ")));
    }
    // A forbidden call is looked for in both recordings, so a row need not say which neighbour
    // would have received it.
    for (const QString& call : never) {
        QVERIFY2(!f.seams->has(call) && !f.engineCalls().contains(call), qPrintable(call));
    }
    // Every accepted command marks the teacher's conversation read and is kept.
    QCOMPARE(f.im.calls().count(QStringLiteral("markConversationRead:") + LiveClassFixture::kTeacher), 2);
    // Unknown types and modules land in the history as well, so they count towards the batch that
    // historyIsDeletedEvery29Commands checks.
    QCOMPARE(live->commands()->historyMessageArray().size(), 1);
    if (command.value("type") == "mainSpeakerId") {
        QCOMPARE(live->state().lastMainSpeakerModel.state(), QStringLiteral("100301"));
    }
    // Rapid mode is switched back off in the same class to show that "0" undoes both the model's
    // flag and the visible view. This second command comes after the counts above, which expect
    // exactly one.
    if (command.value("type") == "speedModel") {
        QVERIFY(live->model()->openRapidMode());
        QVERIFY(live->views()->rapidModeView->isVisible());
        f.command(QJsonObject{{"type", "speedModel"}, {"state", "0"}});
        QVERIFY(!live->model()->openRapidMode());
        QVERIFY(!live->views()->rapidModeView->isVisible());
    }
}

void TestLiveCommands::layoutCommandsRefreshTheZoomLabelFirst() {
    LiveClassFixture f;
    // No board controller yet (layout 1 starts no board): the label shows 0.
    auto live = f.open(LiveClassFixture::classModel(1));
    f.seams->clear();
    f.command("layoutMode", "1");
    QCOMPARE(f.seams->calls.first(), QStringLiteral("board setCurrentBoardScale 0"));

    f.seams->boardController = true;
    f.seams->boardScale = 150;
    f.seams->clear();
    f.command("layoutMode", "3");
    QCOMPARE(f.seams->calls.first(), QStringLiteral("board setCurrentBoardScale 150"));
    // An index above 0 proves two things at once: the layout call was made, since a missing one
    // gives -1, and it came after the zoom label was refreshed at index 0.
    QVERIFY(f.seams->calls.indexOf("stage setImModel layoutMode 3") > 0);
    QCOMPARE(live->state().lastLayoutModel.state(), QStringLiteral("3"));
    QCOMPARE(live->state().lastType, qint64(3));
    QCOMPARE(live->state().type, qint64(3));
}

// Drawing permission has to reach three places together: the model's flag, the board's drawing
// mode and its draw-enable switch. The zoom label is refreshed first here too, as with a layout
// command.
void TestLiveCommands::drawingPermission() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    f.seams->clear();
    f.command("studehandle", "1");
    QVERIFY(live->model()->openPainting());
    QVERIFY(f.seams->has("board drawing 1"));
    QVERIFY(f.seams->has("board setIsDrawEnable 1"));
    QVERIFY(f.seams->calls.first().startsWith("board setCurrentBoardScale"));
    f.seams->clear();
    // The state is compared as text, not read as a boolean: "true" is not "1", so it withdraws the
    // permission granted just before.
    f.command("studehandle", "true");
    QVERIFY(!live->model()->openPainting());
    QVERIFY(f.seams->has("board drawing 0"));
    QVERIFY(f.seams->has("board setIsDrawEnable 0"));
}

void TestLiveCommands::handPermissionOverridesTheTeachersAbsence() {
    LiveClassFixture f;
    JK_LiveModelPtr model = LiveClassFixture::classModel(2);
    model->setOpenHandsRaised(false);
    auto live = f.open(model);
    QPushButton* hand = live->views()->handBtn;
    // No teacher has entered the room in this fixture, so the class counts the teacher as gone.
    // This precondition gives the test its meaning: the button must become enabled all the same.
    QVERIFY(live->state().teacherLeaved);
    f.command("handsPermisssion", "1");
    QVERIFY(model->openHandsRaised());
    QVERIFY(hand->isEnabled());
    f.command("handsPermisssion", "0");
    QVERIFY(!model->openHandsRaised());
    QVERIFY(!hand->isEnabled());
}

// A removal command takes effect with state "1". With "0" it is kept in the history like other
// commands, but the student stays and the removal block does not run.
void TestLiveCommands::removalLeavesAsRemoved() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    int removals = 0;
    live->setRemoveByTeacherBlock([&removals] { ++removals; });
    f.command("removeClassroom", "0");
    QVERIFY(!live->leaving()->hasLeft());
    QCOMPARE(live->commands()->historyMessageArray().size(), 1);
    f.command("removeClassroom", "1");
    QVERIFY(live->leaving()->hasLeft());
    QCOMPARE(removals, 1);
}

void TestLiveCommands::answersToTheTeachersQueries() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    // The message sent on opening has to arrive first. Without this wait it could be mistaken for
    // the answer to the first query, and the sizes 2 and 3 below would not line up.
    QTRY_COMPARE(f.sentToTeacher().size(), 1);
    f.command("students_share", "", "getSstudentsDevice");
    QTRY_COMPARE(f.sentToTeacher().size(), 2);
    // The answer carries a different module name from the query. Coming in, that name is the
    // unknown module of commandTable, so it serves as an answer and not as a query.
    QCOMPARE(f.sentToTeacher().last().value("modules").toString(), QStringLiteral("studentsDevice"));
    f.command("students_share", "", "query_student_state");
    QTRY_COMPARE(f.sentToTeacher().size(), 3);
    QCOMPARE(f.sentToTeacher().last(),
             (QJsonObject{{"type", "students_share"}, {"modules", "query_student_state"}, {"state", "yes"}}));
}

// Each row breaks one condition for a command (sender, one-to-one conversation or custom element)
// and leaves the others met, so a failing row points to the check that was lost.
void TestLiveCommands::commandsComeOnlyFromTheTeacherOneToOne_data() {
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("element");
    QTest::newRow("a classmate") << "100301"
                                 << "" << int(ImElementType::Custom);
    QTest::newRow("the teacher in the chat group") << "t_50012"
                                                   << "chat_8801" << int(ImElementType::Custom);
    QTest::newRow("the teacher in the board group") << "t_50012"
                                                    << "board_8801" << int(ImElementType::Custom);
    QTest::newRow("a text of the teacher") << "t_50012"
                                           << "" << int(ImElementType::Text);
    // The teacher's id is a prefix of this one, so a comparison by prefix or substring would let
    // it through; the whole id has to match.
    QTest::newRow("a longer id") << "t_500120"
                                 << "" << int(ImElementType::Custom);
}

void TestLiveCommands::commandsComeOnlyFromTheTeacherOneToOne() {
    QFETCH(QString, sender);
    QFETCH(QString, group);
    QFETCH(int, element);
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    f.seams->clear();
    // A removal is used as the payload because accepting it by mistake has an unmistakable effect:
    // the class would be left.
    ImMessage m = FakeImClient::peerCustomMessage(sender, R"({"type":"removeClassroom","state":"1"})");
    m.elementType = ImElementType(element);
    // The same JSON also goes into the text field, so the row with a text element is refused for
    // its element type and not for want of content.
    m.text = QStringLiteral("{\"type\":\"removeClassroom\",\"state\":\"1\"}");
    if (!group.isEmpty()) {
        m.groupId = group;
        m.peerId.clear();
    }
    f.im.receive(m);
    QVERIFY(!live->leaving()->hasLeft());
    QVERIFY(live->commands()->historyMessageArray().isEmpty());
    // The single call comes from opening the class; a refused message must not mark the teacher's
    // conversation read.
    QCOMPARE(f.im.calls().count(QStringLiteral("markConversationRead:") + LiveClassFixture::kTeacher), 1);
}

// The history doubles as the list of messages still to be deleted from the conversation. It grows
// to 28 without a deletion; the 29th command hands over all 29 and empties it, so the next batch
// starts again from zero.
void TestLiveCommands::historyIsDeletedEvery29Commands() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    for (int i = 0; i < 27; ++i) {
        f.command("cup", "");
    }
    // A payload that is no JSON object still counts.
    f.im.receive(FakeImClient::peerCustomMessage(LiveClassFixture::kTeacher, "not json"));
    QCOMPARE(live->commands()->historyMessageArray().size(), 28);
    QVERIFY(!f.im.calls().join(' ').contains("deleteMessages"));
    f.command("cup", "");
    QVERIFY(live->commands()->historyMessageArray().isEmpty());
    QCOMPARE(f.im.calls().count("deleteMessages:29"), 1);
    // A second full batch shows that the counter restarts: 29 more commands give one more deletion
    // of 29, and 2 x 29 = 58 messages are gone in the end.
    for (int i = 0; i < 29; ++i) {
        f.command("cup", "");
    }
    QCOMPARE(f.im.calls().count("deleteMessages:29"), 2);
    QTRY_COMPARE(f.im.deleted().size(), 58);
}

// The badge counts texts and images of the class's chat group while the chat is hidden. The number
// in the label and the unread count are separate values, and they differ once the chat is open.
void TestLiveCommands::chatBadge() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    QLabel* badge = live->views()->messageCountLabel;
    BaseView* dot = live->views()->redPointView;
    JK_LiveChatWiring* chat = live->chat();
    QVERIFY(chat->isChatVCHidden());

    f.im.receive(FakeImClient::groupTextMessage("chat_8801", "100301", "你好"));
    QCOMPARE(badge->text(), QStringLiteral("(1)"));
    QVERIFY(dot->isVisible());
    f.im.receive(FakeImClient::groupImageMessage("chat_8801", "100301", "https://x/1.png", 10, 10));
    QCOMPARE(chat->unreadCout(), qint64(2));
    // Not counted: a custom message of the chat group, a text of another group, a one-to-one text.
    ImMessage custom = FakeImClient::groupTextMessage("chat_8801", "100301", "{}");
    custom.elementType = ImElementType::Custom;
    f.im.receive(custom);
    f.im.receive(FakeImClient::groupTextMessage("board_8801", "100301", "x"));
    ImMessage peer = FakeImClient::peerCustomMessage("100301", "x");
    peer.elementType = ImElementType::Text;
    f.im.receive(peer);
    QCOMPARE(chat->unreadCout(), qint64(2));
    QCOMPARE(badge->text(), QStringLiteral("(2)"));

    // Setting the count directly avoids sending 97 more messages. The next text makes it 100,
    // which the label shows as 99+ while the count itself keeps the exact value.
    chat->setUnreadCout(99);
    f.im.receive(FakeImClient::groupTextMessage("chat_8801", "100301", "x"));
    QCOMPARE(badge->text(), QStringLiteral("99+"));

    // With the chat open every message clears the badge; the count stays.
    chat->setIsChatVCHidden(false);
    f.command("cup", "");
    QCOMPARE(badge->text(), QStringLiteral("(0)"));
    QVERIFY(!dot->isVisible());
    QCOMPARE(chat->unreadCout(), qint64(100));
}

// A zoom must satisfy two conditions, the board's group and the teacher as sender; the messages
// below miss one or both before the valid one is sent.
void TestLiveCommands::boardZoomMessages() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(2));
    // The action code appears once as a number and once as a string, and both forms must be
    // understood: if the string were skipped, the result would be 150 instead of 200.
    const QByteArray zoom =
        R"({"value":{"actions":[{"action":301,"scale":150},{"action":"301","scale":200}]}})";
    const auto inGroup = [&](const QString& group, const QString& sender, const QByteArray& payload) {
        ImMessage message = FakeImClient::groupTextMessage(group, sender, QString());
        message.elementType = ImElementType::Custom;
        message.customData = payload;
        return message;
    };
    // A classmate of the roster zooms in the board's group, one to one, in the chat's group: the
    // label stays as it is.
    f.seams->clear();
    f.im.receive(inGroup(QStringLiteral("board_8801"), QStringLiteral("100301"),
                         R"({"value":{"actions":[{"action":301,"scale":600}]}})"));
    f.im.receive(FakeImClient::peerCustomMessage("100301", zoom));
    f.im.receive(inGroup(QStringLiteral("chat_8801"), QStringLiteral("100301"), zoom));
    // The right sender in the wrong group is ignored as well, so checking the sender alone would
    // not be enough.
    f.im.receive(inGroup(QStringLiteral("chat_8801"), LiveClassFixture::kTeacher, zoom));
    QVERIFY(f.seams->with("board setCurrentBoardScale").isEmpty());
    // The teacher's zoom in the board's group sets the label once, to the message's last zoom.
    f.im.receive(inGroup(QStringLiteral("board_8801"), LiveClassFixture::kTeacher, zoom));
    // Comparing the whole list, and not just its last entry, also rules out an intermediate call
    // with 150.
    QCOMPARE(f.seams->with("board setCurrentBoardScale"), QStringList{"board setCurrentBoardScale 200"});
    // Messages of the board's group are not commands: they stay out of the history and do not
    // bring its deletion nearer.
    QVERIFY(live->commands()->historyMessageArray().isEmpty());
}

// Logging in again on an open class must not register a second message listener, or each command
// would be carried out and kept twice.
void TestLiveCommands::aRenewedLoginListensOnce() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(1));
    live->ImInitAndLogin();
    // The second join of the chat group shows that the renewed login has got through. Sending the
    // command earlier would test the class in the middle of its login.
    QTRY_COMPARE(f.im.calls().count("joinGroup:chat_8801"), 2);
    f.seams->clear();
    f.command("cup", "");
    QCOMPARE(f.seams->count("stage setImModel cup"), 1);
    QVERIFY(f.im.hasMessageListener(live->imSession()));
    QCOMPARE(live->commands()->historyMessageArray().size(), 1);
}

void TestLiveCommands::nothingReachesAFinishedClass() {
    LiveClassFixture f;
    auto live = f.open(LiveClassFixture::classModel(4));
    // QPointer turns null when the panel is destroyed, which lets the end of the test check that
    // it is gone without touching freed memory.
    QPointer<JK_ChatViewController> panel = live->chat()->chatVC();
    QVERIFY(panel && f.im.hasMessageListener(panel));
    live->outClassActionByTeacher(false);
    // Leaving the class may itself call the neighbours, so the recording is emptied afterwards;
    // anything found later was caused by the command, the chat text or the kick-off.
    f.seams->clear();
    f.command("cup", "");
    f.im.receive(FakeImClient::groupTextMessage("chat_8801", "100301", "x"));
    f.im.kickOffline();
    QVERIFY(f.seams->calls.isEmpty());
    // Both registrations have to go, since messages and session events such as being kicked
    // offline arrive through separate listeners.
    QVERIFY(!f.im.hasMessageListener(live->imSession()));
    QVERIFY(!f.im.hasSessionListener(live->imSession()));
    // The chat went with the class, its panel's listener too; the badge stays as it was.
    QVERIFY(!live->chat());
    QVERIFY(!panel);
    QCOMPARE(live->views()->messageCountLabel->text(), QStringLiteral("(0)"));
}

QTEST_MAIN(TestLiveCommands)
#include "tst_livecommands.moc"
