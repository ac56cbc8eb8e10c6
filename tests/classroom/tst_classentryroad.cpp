/*
 * Tests the road from a lesson's enter button to its live window: the renewal check, the request
 * for the room, the request for the roster, then the live window in place of the home window. A
 * local HTTP server answers by path from m_replies, and its list of requests shows how far a road
 * came. The IM client and the RTC engine are fakes, and the stage and board write into m_seams. A
 * test changes replies first, calls startRoad() and then waits for roadEnded or a visible effect.
 * init() and cleanup() run around each test function, and around each row of its data.
 */
#include "RecordingNeighbours.h"
#include "classroom/JK_AlertWindowController.h"
#include "classroom/JK_LiveWindowController.h"
#include "core/BaseViewController.h"
#include "core/ChildWindows.h"
#include "core/MaskView.h"
#include "core/Singleton.h"
#include "fakes/FakeImClient.h"
#include "fakes/FakeRtcEngine.h"
#include "home/JK_HomeWindowController.h"
#include "schedule/JK_ClassEntryRoad.h"
#include "support/LocalHttpServer.h"
#include "support/WindowManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Lesson = JK_ClassEntryRoad::Lesson;

// Begin and end are 3000000 ms apart, a lesson of 50 minutes. Type 1 enters under the student's
// own id, type 2 under the one in the room's reply.
Lesson lesson(qint64 studentType = 1) {
    Lesson l;
    l.setSubjectClassID("300101");
    l.setClassId("8801");
    l.setName("第13课 我的一天");
    l.setBeginTime("1718416800000");
    l.setEndTime("1718419800000");
    l.setTeacherName("李静");
    l.setHeadPic("https://static.example.com/avatar/teacher/50012.png");
    l.setClassStudentType(studentType);
    l.setPricePlanType(1);
    return l;
}

// A complete, accepted reply, in which the tests change or remove single keys. stuId differs from
// the signed-in 100231, so a test can tell which of the two ids the model took.
QJsonObject roomReply() {
    return QJsonObject{{"stuId", "pt100231"},
                       {"userSig", "sig.100231.8801"},
                       {"sdkAppId", "20240001"},
                       {"roomId", 8801},
                       {"groupId", "board_8801"},
                       {"chatGroupId", "chat_8801"},
                       {"ownerAccount", "t_50012"},
                       {"layoutMode", 2},
                       {"mainSpeakerId", "t_50012"},
                       {"videoCode", "0"},
                       {"openRapidMode", false},
                       {"openHandsRaised", true},
                       {"openPainting", true},
                       {"brushPointIfOpen", false},
                       {"cupCount", 3},
                       {"inTiwGroup", true}};
}

QByteArray envelope(int code, const QJsonValue& data, const QString& msg = QStringLiteral("ok")) {
    return QJsonDocument(QJsonObject{{"code", code}, {"data", data}, {"msg", msg}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class TestClassEntryRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void liveModelFromTheRoom_data();
    void liveModelFromTheRoom();
    void aRenewalTipStopsTheEntry();
    void theRoadIntoTheClass();
    void notInTheBoardGroup_data();
    void notInTheBoardGroup();
    void aFailedRoomOrRoster_data();
    void aFailedRoomOrRoster();
    void aSecondClickStartsNoSecondRoad();
    void removalByTheTeacherShowsANotice();
    void removalNoticeClosedByTheWindowManager();

private:
    // Takes the path without "/api", while the keys of m_replies include it.
    int requests(const QByteArray& path) const;
    QJsonObject lastBody(const QByteArray& path) const;
    void startRoad();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<FakeImClient> m_im;
    std::unique_ptr<JK_HomeWindowController> m_home;
    std::unique_ptr<BaseViewController> m_page;
    std::unique_ptr<JK_ClassEntryRoad> m_road;
    std::unique_ptr<QPushButton> m_button;
    // Shared with the recorders of the live windows made in the test, so it lasts as long as the
    // last of them.
    std::shared_ptr<SeamRecord> m_seams;
    QHash<QByteArray, QByteArray> m_replies;
    // The windows made by the maker in init(), in order. An entry turns null when its window is
    // deleted before cleanup().
    QList<QPointer<JK_LiveWindowController>> m_lives;
};

void TestClassEntryRoad::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("DOLMESK_SETTINGS_FILE", m_dir->filePath("settings.ini").toUtf8());
    Singleton::defaultSingleton()->setStudentID("100231");
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    qputenv("DOLMESK_API_BASE", (m_server->baseUrl() + "/api").toUtf8());
    m_replies.clear();
    // For this request code 500 means that there is no tip, and the road goes on. For the room and
    // the roster the same code ends it.
    m_replies["/api/renew/getRenewalTip"] = envelope(500, QJsonValue::Null, "无需提示");
    m_replies["/api/student/comeInClassTimetableRoom"] = envelope(200, roomReply());
    m_replies["/api/student/courseStudentList"] =
        envelope(200, QJsonArray{QJsonObject{{"id", "100231"}, {"name", "王小明"}, {"cupCount", 3}},
                                 QJsonObject{{"id", "100301"}, {"name", "陈可欣"}, {"cupCount", 5}}});
    // The reply is looked up when the request arrives, so a test can still change it after init().
    // A path without an entry gets code 200 and an empty object.
    m_server->setHandler([this](const LocalHttpServer::Request& r) {
        return LocalHttpServer::json(m_replies.value(r.path, envelope(200, QJsonObject())));
    });
    m_im = std::make_unique<FakeImClient>();
    // The fakes go in before the home window and the road are made, so nothing built below starts
    // with the real client or engine. The fake client still belongs to m_im, which is why
    // cleanup() withdraws the pointer before deleting it.
    ImClient::setSharedInstance(m_im.get());
    FakeRtcEngine::install();

    m_home = std::make_unique<JK_HomeWindowController>();
    // All three pages of the home window are empty controllers, so no page sends requests of its
    // own that would show up in the server's list.
    const auto page = [](JK_HomeWindowController*) { return new BaseViewController; };
    m_home->installPages(page, page, page);
    m_home->showWindow();
    m_page = std::make_unique<BaseViewController>();
    m_page->view()->setParent(m_home->window());
    m_road = std::make_unique<JK_ClassEntryRoad>(m_page.get(), m_home.get());
    m_seams = std::make_shared<SeamRecord>();
    m_lives.clear();
    // The recorders are set before the road gets the window, so no real stage or board is made for
    // it. Noting the window in m_lives lets a test count the windows and cleanup() delete them.
    m_road->setLiveWindowMaker([this] {
        auto* live = new JK_LiveWindowController;
        live->setNeighbours(recordingNeighbours(m_seams));
        m_lives << live;
        return live;
    });
    m_button = std::make_unique<QPushButton>("进入课堂");
}

void TestClassEntryRoad::cleanup() {
    // The road goes first because it was given the page and the home window as plain pointers. The
    // windows follow, and only then the fakes and the server that they may still use while
    // closing.
    m_road.reset();
    for (const QPointer<JK_LiveWindowController>& live : std::as_const(m_lives)) {
        // A window that is already gone is null here, and the delete then does nothing.
        delete live.data();
    }
    m_lives.clear();
    // The page goes before the home window because its view is a child of that window.
    m_page.reset();
    m_home.reset();
    FakeRtcEngine::uninstall();
    ImClient::setSharedInstance(nullptr);
    m_im.reset();
    m_server.reset();
    m_button.reset();
}

int TestClassEntryRoad::requests(const QByteArray& path) const {
    int n = 0;
    for (const auto& r : m_server->requests()) {
        // The comparison adds 1 for a match and 0 otherwise. The server keeps full paths, hence
        // the added "/api".
        n += r.path == "/api" + path;
    }
    return n;
}

QJsonObject TestClassEntryRoad::lastBody(const QByteArray& path) const {
    QJsonObject body;
    for (const auto& r : m_server->requests()) {
        if (r.path == "/api" + path) {
            // Overwritten by each match, so the last request counts. A path that was never
            // requested gives an empty object, which differs from the bodies the tests expect.
            body = QJsonDocument::fromJson(r.body).object();
        }
    }
    return body;
}

void TestClassEntryRoad::startRoad() {
    // The card has disabled its button before the road starts.
    m_button->setEnabled(false);
    // The road needs the button before it starts, since it is the road that enables it again at
    // the end.
    m_road->setCellClickBtn(m_button.get());
    m_road->start(lesson());
    // No event loop has run since start(), so the mask must come up within that call, before a
    // reply can arrive.
    QVERIFY(m_home->maskView()->isVisible());
}

void TestClassEntryRoad::liveModelFromTheRoom_data() {
    QTest::addColumn<qint64>("studentType");
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("userID");
    QTest::addColumn<qint64>("room");
    QTest::addColumn<QString>("mainSpeaker");
    QTest::newRow("regular student") << qint64(1) << QJsonObject{} << true << "100231" << qint64(8801)
                                     << "t_50012";
    // Type 2 takes stuId from the reply, "pt100231", instead of the signed-in student's id.
    QTest::newRow("auditor") << qint64(2) << QJsonObject{} << true << "pt100231" << qint64(8801) << "t_50012";
    // Either JSON type is accepted for both keys: the text "1234567" becomes a number and the
    // number 50012 becomes text.
    QTest::newRow("room as text, speaker as number")
        << qint64(1) << QJsonObject{{"roomId", "1234567"}, {"mainSpeakerId", 50012}} << true << "100231"
        << qint64(1234567) << "50012";
    // "<missing>" is this test's own marker for removing the key. A reply without a main speaker
    // is still accepted and gives an empty id.
    QTest::newRow("no main speaker") << qint64(1) << QJsonObject{{"mainSpeakerId", "<missing>"}} << true
                                     << "100231" << qint64(8801) << "";
    // 2147483647 is 2^31 - 1, the largest room number accepted. The text row further down is one
    // above it and is refused.
    QTest::newRow("largest room") << qint64(1) << QJsonObject{{"roomId", 2147483647.0}} << true << "100231"
                                  << qint64(2147483647) << "t_50012";
    // This is 2^32 + 5. Cut to 32 bits it would become 5, a believable but wrong room, so the
    // range has to be checked before the number is narrowed.
    QTest::newRow("room too large") << qint64(1) << QJsonObject{{"roomId", 4294967296.0 + 5}} << false << ""
                                    << qint64(0) << "";
    QTest::newRow("room too large as text")
        << qint64(1) << QJsonObject{{"roomId", "2147483648"}} << false << "" << qint64(0) << "";
}

void TestClassEntryRoad::liveModelFromTheRoom() {
    QFETCH(qint64, studentType);
    QFETCH(QJsonObject, changes);
    QFETCH(bool, accepted);
    QFETCH(QString, userID);
    QFETCH(qint64, room);
    QFETCH(QString, mainSpeaker);
    QJsonObject reply = roomReply();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value() == QStringLiteral("<missing>")) {
            reply.remove(it.key());
        } else {
            reply.insert(it.key(), it.value());
        }
    }
    const auto model = JK_ClassEntryRoad::liveModel(lesson(studentType), reply, "100231");
    QCOMPARE(model.has_value(), accepted);
    // A refused reply leaves no model to look at, so those rows end here.
    if (!model) {
        return;
    }
    // Two stars: the first opens the optional, the second follows the pointer inside it.
    const JK_LiveModel& m = **model;
    QCOMPARE(m.userID(), userID);
    QCOMPARE(qint64(m.roomID()), room);
    QCOMPARE(m.mainSpeakerId(), mainSpeaker);
    QCOMPARE(m.classStudentType(), studentType);
    QCOMPARE(m.userSig(), QStringLiteral("sig.100231.8801"));
    QCOMPARE(m.grounpID(), QStringLiteral("board_8801"));
    QCOMPARE(m.chatGroupId(), QStringLiteral("chat_8801"));
    QCOMPARE(m.ownerAccount(), QStringLiteral("t_50012"));
    QCOMPARE(m.className(), QStringLiteral("第13课 我的一天"));
    QCOMPARE(m.classTimetableStartTime(), QStringLiteral("1718416800000"));
    QCOMPARE(m.endTime(), QStringLiteral("1718419800000"));
    QCOMPARE(m.teacherName(), QStringLiteral("李静"));
    QCOMPARE(m.sdkAppId(), QStringLiteral("20240001"));
    QCOMPARE(m.layoutMode(), qint64(2));
    QCOMPARE(m.subjectClassID(), QStringLiteral("300101"));
    QCOMPARE(m.pricePlanType(), qint64(1));
    QVERIFY(m.openHandsRaised());
    QVERIFY(m.openPainting());
    QVERIFY(!m.openRapidMode());
    QCOMPARE(m.cupCount(), qint64(3));
    QVERIFY(m.inTiwGroup());
}

void TestClassEntryRoad::aRenewalTipStopsTheEntry() {
    // Code 200 with a msg is a tip, and a tip ends the road before the room is requested.
    m_replies["/api/renew/getRenewalTip"] = envelope(200, QJsonObject{{"msg", "课时已用完，请联系老师续费"}});
    QSignalSpy ended(m_road.get(), &JK_ClassEntryRoad::roadEnded);
    startRoad();
    QVERIFY(ended.wait());
    QCOMPARE(lastBody("/renew/getRenewalTip"), (QJsonObject{{"classId", "8801"}, {"studentId", "100231"}}));
    QVERIFY(!m_home->maskView()->isVisible());
    QVERIFY(m_button->isEnabled());
    // A request sent in spite of the tip could reach the server after roadEnded, so it gets 100 ms
    // to appear before a count of 0 means anything.
    QTest::qWait(100);
    QCOMPARE(requests("/student/comeInClassTimetableRoom"), 0);
    QVERIFY(m_lives.isEmpty());
}

void TestClassEntryRoad::theRoadIntoTheClass() {
    QSignalSpy ended(m_road.get(), &JK_ClassEntryRoad::roadEnded);
    startRoad();
    // wait() looks for a signal that comes after it is called. That works because the road needs
    // the server's replies, and these arrive only while the event loop runs.
    QVERIFY(ended.wait(10000));
    QCOMPARE(lastBody("/student/comeInClassTimetableRoom"),
             (QJsonObject{
                 {"classTimetableId", "300101"}, {"deviceType", "Mac"}, {"clientVersion", DOLMESK_VERSION}}));
    QCOMPARE(lastBody("/student/courseStudentList"), (QJsonObject{{"classTimetableId", "300101"}}));
    QCOMPARE(m_lives.size(), 1);
    JK_LiveWindowController* live = m_road->liveVc();
    QCOMPARE(live, m_lives.first());
    QVERIFY(live->window()->isVisible());
    QVERIFY(!m_home->window()->isVisible());
    QVERIFY(!m_home->maskView()->isVisible());
    QVERIFY(m_button->isEnabled());
    QCOMPARE(live->homeWC(), m_home.get());
    QVERIFY(live->removeByTeacherBlock);
    QCOMPARE(live->model()->roomID(), 8801);
    QCOMPARE(live->model()->userID(), QStringLiteral("100231"));
    // The live window has the page's roster itself.
    QCOMPARE(live->studentListArray().size(), 2);
    // The entries are pointers, so this compares identity and not content: both lists share the
    // same students, and a change made through one is seen through the other.
    QCOMPARE(live->studentListArray().first(), m_road->studentListArray().first());
    QCOMPARE(live->studentListArray().at(1)->name(), QStringLiteral("陈可欣"));
    QVERIFY(m_seams->has("stage setStudentListArray 2"));
    QCOMPARE(requests("/renew/getRenewalTip"), 1);
}

void TestClassEntryRoad::notInTheBoardGroup_data() {
    QTest::addColumn<QString>("choice");
    QTest::newRow("go on") << "继续进入课堂";
    QTest::newRow("again") << "重进课堂";
}

void TestClassEntryRoad::notInTheBoardGroup() {
    QFETCH(QString, choice);
    QJsonObject reply = roomReply();
    // The one change to the reply: the room itself is accepted, but the road now stops to ask
    // before it goes on.
    reply.insert("inTiwGroup", false);
    m_replies["/api/student/comeInClassTimetableRoom"] = envelope(200, reply);
    startRoad();
    // The question is a child of the home window and leaves the test running, so the test can find
    // it and click.
    QTRY_VERIFY(m_home->window()->findChild<QMessageBox*>());
    QMessageBox* sheet = m_home->window()->findChild<QMessageBox*>();
    QCOMPARE(sheet->text(), QStringLiteral("提示"));
    QCOMPARE(sheet->informativeText(), QStringLiteral("异常提示：加群失败"));
    // The road still runs: the mask stays.
    QVERIFY(m_home->maskView()->isVisible());
    QPushButton* button = nullptr;
    // The buttons are told apart by their text. If none matches, button stays null and the check
    // below fails.
    for (QAbstractButton* b : sheet->buttons()) {
        if (b->text() == choice) {
            button = qobject_cast<QPushButton*>(b);
        }
    }
    QVERIFY(button);
    button->click();
    // Going on keeps the reply as it is, so the model carries inTiwGroup false and no request is
    // repeated. Entering again starts from the renewal check, which brings both counts to 2. The
    // reply has not changed, so that second road cannot run straight through, and isRunning()
    // still holds.
    if (choice == QStringLiteral("继续进入课堂")) {
        QTRY_VERIFY(m_road->liveVc() && m_road->liveVc()->isWindowLoaded());
        QVERIFY(!m_road->liveVc()->model()->inTiwGroup());
        QCOMPARE(requests("/renew/getRenewalTip"), 1);
    } else {
        QTRY_COMPARE(requests("/renew/getRenewalTip"), 2);
        QTRY_COMPARE(requests("/student/comeInClassTimetableRoom"), 2);
        QVERIFY(m_road->isRunning());
    }
}

void TestClassEntryRoad::aFailedRoomOrRoster_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("buttonEnabled");
    QTest::addColumn<int>("rosterRequests");
    // The roster is requested only after the room is accepted, hence 0 roster requests in this row
    // and the next. A failed room enables the button again, while after a failed roster it stays
    // disabled.
    QTest::newRow("room failure") << QByteArray("/api/student/comeInClassTimetableRoom")
                                  << envelope(500, QJsonValue::Null, "课程未开始") << true << 0;
    // 9007199254740991 is 2^53 - 1, which a JSON number held as a double still carries exactly, so
    // the refusal comes from the range and not from rounding. The lambda is called on the spot to
    // build the reply.
    QTest::newRow("room number out of range") << QByteArray("/api/student/comeInClassTimetableRoom") << [] {
        QJsonObject reply = roomReply();
        reply.insert("roomId", 9007199254740991.0);
        return envelope(200, reply);
    }() << true << 0;
    QTest::newRow("roster failure") << QByteArray("/api/student/courseStudentList")
                                    << envelope(500, QJsonValue::Null, "查询失败") << false << 1;
}

void TestClassEntryRoad::aFailedRoomOrRoster() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, reply);
    QFETCH(bool, buttonEnabled);
    QFETCH(int, rosterRequests);
    m_replies[path] = reply;
    QSignalSpy ended(m_road.get(), &JK_ClassEntryRoad::roadEnded);
    startRoad();
    QVERIFY(ended.wait(10000));
    QVERIFY(!m_home->maskView()->isVisible());
    QCOMPARE(m_button->isEnabled(), buttonEnabled);
    QCOMPARE(requests("/student/courseStudentList"), rosterRequests);
    // A controller may exist by the time a roster fails. What counts is that its window was not
    // loaded and the home window stays in front.
    QVERIFY(!m_road->liveVc() || !m_road->liveVc()->isWindowLoaded());
    QVERIFY(m_home->window()->isVisible());
    QVERIFY(!m_road->isRunning());
}

void TestClassEntryRoad::aSecondClickStartsNoSecondRoad() {
    QSignalSpy ended(m_road.get(), &JK_ClassEntryRoad::roadEnded);
    startRoad();
    // This call comes while the first road still waits for its first reply. It is dropped, not
    // queued: one renewal request and one live window remain at the end.
    m_road->start(lesson());
    QVERIFY(ended.wait(10000));
    QCOMPARE(requests("/renew/getRenewalTip"), 1);
    QCOMPARE(m_lives.size(), 1);
}

void TestClassEntryRoad::removalByTheTeacherShowsANotice() {
    QSignalSpy ended(m_road.get(), &JK_ClassEntryRoad::roadEnded);
    startRoad();
    QVERIFY(ended.wait(10000));
    JK_LiveWindowController* live = m_road->liveVc();
    live->outClassActionByTeacher(true);
    QVERIFY(m_home->window()->isVisible());
    // The home window is back when the call returns, but the notice comes later, from the event
    // loop. Hence the check that it is absent, followed by the wait for it.
    QVERIFY(!m_road->alertWC());
    QTRY_VERIFY(m_road->alertWC());
    JK_AlertWindowController* notice = m_road->alertWC();
    QVERIFY(ChildWindows::isAttached(m_home->window(), notice->window()));
    QTRY_COMPARE(notice->textLabel()->text(), QStringLiteral("您已被老师移出课堂"));
    QVERIFY(!notice->cancelBtn()->isVisible());
    QVERIFY(m_home->maskView()->isVisible());
    // The notice is 300 by 150 and centred on the home window: with a home window 1200 wide at x =
    // 100 it starts at 100 + (1200 - 300) / 2 = 550.
    const QRect home = m_home->window()->geometry();
    QCOMPARE(notice->window()->pos(),
             QPoint(home.x() + (home.width() - 300) / 2, home.y() + (home.height() - 150) / 2));
    // The click takes away the mask and the notice before it returns, so the two checks below need
    // no waiting.
    notice->sureBtn()->click();
    QVERIFY(!m_home->maskView()->isVisible());
    QVERIFY(!m_road->alertWC());
}

// Closed through the window manager instead of its button, the notice takes the home window's cover
// with it: the home window takes clicks again.
void TestClassEntryRoad::removalNoticeClosedByTheWindowManager() {
    QSignalSpy ended(m_road.get(), &JK_ClassEntryRoad::roadEnded);
    startRoad();
    QVERIFY(ended.wait(10000));
    m_road->liveVc()->outClassActionByTeacher(true);
    // The window manager can close only a window that is on the screen, so the test waits until
    // the notice is visible and not merely made.
    QTRY_VERIFY(m_road->alertWC() && m_road->alertWC()->window()->isVisible());
    QVERIFY(m_home->maskView()->isVisible());
    WindowManager::close(m_road->alertWC()->window());
    // Unlike the click in the test above, this close request goes round through the window
    // manager, so the mask goes some time later and has to be waited for.
    QTRY_VERIFY(!m_home->maskView()->isVisible());
    QVERIFY(m_home->window()->isVisible());
}

QTEST_MAIN(TestClassEntryRoad)
#include "tst_classentryroad.moc"
