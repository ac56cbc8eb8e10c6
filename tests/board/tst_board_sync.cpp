// Boards of one class room on the run's Prosody: what one participant draws, every participant ends
// up with, in the same order; a late joiner replays the group's history to the same board; nothing
// a participant sends into the group can change more than a valid operation allows; an outsider
// changes nothing and, once the class's groups are members-only, cannot join; a classmate does
// only what a student's tools do; the sender is the account the server names.
#include "BoardTestSupport.h"
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/ObjectStoreBoardUploader.h"
#include "cloud/board/SceneBoard.h"
#include "cloud/im/XmppConnection.h"
#include "cloud/im/XmppImClient.h"
#include "cloud/im/XmppMessageCodec.h"
#include "im/ImTestSupport.h"
#include "sandbox/ProsodyRooms.h"
#include "support/LocalHttpServer.h"
#include "support/ServiceEnvironment.h"

#include <QBuffer>
#include <QDateTime>
#include <QGraphicsPixmapItem>
#include <QHash>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// One participant: an account, its logged-in messaging client and its board of the room.
struct Participant {
    QString user;
    std::unique_ptr<XmppImClient> client;
    std::unique_ptr<SceneBoard> board;
    BoardRecorder events;

    // `user` joins the room in which `members` take part.
    bool join(const QString& name, quint32 room, std::shared_ptr<BoardPictureUploader> uploader,
              const BoardMembers& members) {
        user = name;
        if (!ImTestServer::registerAccount(user, QStringLiteral("sig-") + user)) {
            return false;
        }
        client = std::make_unique<XmppImClient>(ImTestServer::settings());
        if (!ImTestServer::logIn(*client, user, QStringLiteral("sig-") + user)) {
            return false;
        }
        board = std::make_unique<SceneBoard>(client.get(), std::move(uploader),
                                             BoardAuth{1400000000, user, QStringLiteral("sig-") + user}, room,
                                             BoardInit{false, QString(), 20, {24, 24}, members});
        board->addBoardListener(&events);
        BoardInput::prepare(*board);
        return QTest::qWaitFor([this] { return events.historySynced == 1; }, 15000);
    }
    ~Participant() { board.reset(); }
};

QByteArray pngBytes(QColor colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

} // namespace

class TestBoardSync : public QObject {
    Q_OBJECT
    LocalHttpServer m_store; // the object store: uploads in, pictures out
    std::unique_ptr<ServiceEnvironment> m_service;
    QHash<QByteArray, QByteArray> m_objects;
    QTemporaryDir m_dir;
    std::shared_ptr<ObjectStoreBoardUploader> m_uploader;
    quint32 m_room = 0;
    BoardMembers m_members; // A leads the class; B and the late joiners are its students
    Participant m_a;
    Participant m_b;

    QString late(int i) const { return m_members.students.value(i); }
    // Sends an operation into the room's group from the client, waiting for the server's answer.
    static bool sendOperation(ImClient& client, const QString& group, const QByteArray& data) {
        ImMessage custom;
        custom.elementType = ImElementType::Custom;
        custom.customData = data;
        ImOutcome outcome;
        client.sendMessage(custom, QString(), group, ImPriority::Normal, false, {}, outcome.ok(),
                           outcome.fail());
        return outcome.wait() && outcome.succeeded();
    }

    bool converged() const { return boardText(*m_a.board) == boardText(*m_b.board); }

private slots:
    void initTestCase() {
        if (!ImTestServer::available()) {
            QSKIP("DOLMESK_PROSODY_PORT is not set: no Prosody in this run");
        }
        m_store.setHandler([this](const LocalHttpServer::Request& r) { return storeObject(r, m_objects); });
        QVERIFY(m_store.listen());
        // The object store is the service's own endpoint: pictures come from there.
        m_service = std::make_unique<ServiceEnvironment>(m_store.baseUrl() + QStringLiteral("/api"));
        m_uploader = std::make_shared<ObjectStoreBoardUploader>(
            [this](ObjectStoreBoardUploader::CredentialsReady ready) {
                GHUploadImageCredentialsModel credentials;
                credentials.setTmpSecretId(QStringLiteral("id"));
                credentials.setTmpSecretKey(QStringLiteral("key"));
                credentials.setSessionToken(QStringLiteral("token"));
                GHUploadImageModel model;
                model.setRegion(m_store.baseUrl() + QStringLiteral("/cos"));
                model.setBucket(QStringLiteral("board"));
                model.setFileDir(QStringLiteral("boardpic"));
                model.setCredentials(credentials);
                model.setStartTime(QString::number(QDateTime::currentSecsSinceEpoch()));
                model.setExpiredTime(QString::number(QDateTime::currentSecsSinceEpoch() + 600));
                ready(model, QString());
            });
        m_room = 100000 + QRandomGenerator::global()->bounded(1000000000);
        m_members.teachers = {ImTestServer::uniqueName(QStringLiteral("boarda"))};
        m_members.students = {ImTestServer::uniqueName(QStringLiteral("boardb")),
                              ImTestServer::uniqueName(QStringLiteral("boardc")),
                              ImTestServer::uniqueName(QStringLiteral("boardd"))};
        QVERIFY(m_a.join(m_members.teachers.first(), m_room, m_uploader, m_members));
        QVERIFY(m_b.join(late(0), m_room, m_uploader, m_members));
        QCOMPARE(m_a.events.ready, 1);
    }

    void twoBoardsEndWithTheSameScene() {
        SceneBoard& a = *m_a.board;
        SceneBoard& b = *m_b.board;
        // A draws with the pen, B an arrow.
        BoardInput::drag(a, {{100, 100}, {150, 120}, {200, 100}, {300, 130}});
        b.chooseTool(BoardTool::Line);
        b.setStrokeStyle(BoardStrokeStyle{1, 1, 3});
        BoardInput::drag(b, {{100, 500}, {400, 600}});
        QTRY_COMPARE(shownElements(a), 2);
        QTRY_VERIFY(converged());

        // B erases A's stroke, then takes the erasure back.
        b.chooseTool(BoardTool::Eraser);
        BoardInput::drag(b, {{150, 80}, {150, 110}, {150, 120}, {150, 140}});
        QTRY_COMPARE(shownElements(a), 1);
        b.undoLastAction();
        QTRY_COMPARE(shownElements(a), 2);
        // A undoes its own stroke; B's arrow stays.
        a.undoLastAction();
        QTRY_COMPARE(shownElements(b), 1);
        QCOMPARE(int(b.document()->currentPage()->elements().first().kind), int(BoardElement::Line));
        a.redoLastAction();
        QTRY_COMPARE(shownElements(b), 2);

        // A writes a text.
        a.chooseTool(BoardTool::Text);
        BoardInput::click(a, {600, 200});
        BoardInput::type(a, QStringLiteral("三角形 ABC"));
        QTest::keyClick(a.canvasView(), Qt::Key_Return);
        QTRY_COMPARE(shownElements(b), 3);

        // B puts a picture on the board: uploaded, then loaded by A from the store.
        const QString file = m_dir.filePath(QStringLiteral("picture.png"));
        QImage::fromData(pngBytes(Qt::blue)).save(file);
        b.insertImageFile(file, 1);
        QTRY_COMPARE(shownElements(a), 4);
        QTRY_COMPARE(m_b.events.imagesAdded.size(), 1);
        const QString pictureId = m_b.events.imagesAdded.first();
        const auto picture = [&](SceneBoard& board) {
            return static_cast<QGraphicsPixmapItem*>(board.document()->currentPage()->item(pictureId));
        };
        QTRY_VERIFY(!picture(a)->pixmap().isNull());
        QCOMPARE(picture(a)->pixmap().toImage().pixelColor(10, 10), QColor(Qt::blue));
        QVERIFY(m_a.events.imagesAdded.isEmpty());
        QVERIFY(m_objects.size() == 1);

        // A opens a file of three pages, B turns to the second one, and A draws there.
        a.addFile(QStringLiteral("lesson"), 3);
        QTRY_COMPARE(b.currentFileId(), QStringLiteral("lesson"));
        b.stepForward();
        QTRY_COMPARE(a.pageInfo(QStringLiteral("lesson")).pageIndex, 1);
        a.chooseTool(BoardTool::FilledRectangle);
        BoardInput::drag(a, {{50, 50}, {250, 150}});
        QTRY_COMPARE(shownElements(b), 1);
        QTRY_VERIFY(converged());
        QCOMPARE(m_a.events.wentTo.last(), qMakePair(QStringLiteral("lesson#1"), QStringLiteral("lesson")));
        QCOMPARE(m_b.events.fileSwitched, QStringList{QStringLiteral("lesson")});
        QCOMPARE(b.document()->findPage(BoardDocument::kDefaultFile, 0)->size(), 4);
        QVERIFY(m_a.events.errors.isEmpty());
        QVERIFY(m_b.events.errors.isEmpty());
    }

    void aLateJoinerReplaysToTheSameScene() {
        Participant c;
        QVERIFY(c.join(late(1), m_room, m_uploader, m_members));
        QCOMPARE(boardText(*c.board), boardText(*m_a.board));
        QCOMPARE(c.board->currentFileId(), QStringLiteral("lesson"));
        QCOMPARE(c.board->pageInfo(QStringLiteral("lesson")).pageIndex, 1);
        // It takes part like the others from then on.
        BoardInput::drag(*c.board, {{700, 300}, {800, 400}});
        QTRY_COMPARE(shownElements(*m_a.board), 2);
        QTRY_VERIFY(converged());
        QTRY_COMPARE(boardText(*c.board), boardText(*m_a.board));
    }

    void drawingNotAllowedBlocksInput() {
        SceneBoard& a = *m_a.board;
        a.setDrawingAllowed(false);
        const int sent = m_a.events.syncData.size();
        const QByteArray before = boardText(a);
        for (int tool : {BoardTool::Pen, BoardTool::Eraser, BoardTool::Rectangle, BoardTool::PointSelect}) {
            a.chooseTool(tool);
            BoardInput::drag(a, {{60, 60}, {200, 100}, {700, 350}, {800, 400}});
        }
        a.chooseTool(BoardTool::Text);
        BoardInput::click(a, {500, 500});
        BoardInput::type(a, QStringLiteral("x\n"));
        // B's stroke after A's attempts: once A has it, anything A had sent would be there too.
        m_b.board->chooseTool(BoardTool::Pen);
        BoardInput::drag(*m_b.board, {{900, 600}, {1000, 650}});
        QTRY_COMPARE(shownElements(a), 3);
        QTRY_VERIFY(converged());
        QCOMPARE(m_a.events.syncData.size(), sent);
        QVERIFY(boardText(a) != before);
        a.setDrawingAllowed(true);
        a.chooseTool(BoardTool::Pen);
        BoardInput::drag(a, {{60, 600}, {90, 650}});
        QTRY_COMPARE(shownElements(*m_b.board), 4);
    }

    // Nothing an outsider sends into an open group changes a board: neither what is malformed nor
    // well-formed operations (a clear, a file of 499 pages, a huge picture, a costly stroke, an
    // undo of another's operation, a page turn). The boards go on taking the teacher's operations.
    void anOutsidersOperationsChangeNothing() {
        ImTestParty mallory;
        QVERIFY(
            mallory.setUp(QStringLiteral("mallory"), ImTestServer::settings(), ImTestServer::configPath()));
        const QString group = SceneBoard::groupFor(m_room);
        QVERIFY(ImCalls::joinGroup(*mallory.client, group).succeeded()); // this room lets anyone in
        const QString someId = m_a.board->document()->currentPage()->elements().first().id;
        const QString missing = m_store.baseUrl() + QStringLiteral("/cos/board/nothing-here.png");
        QStringList costly;
        for (int i = 0; i < 1500; ++i) {
            costly << QString::number(i % 1000) << QString::number((i * 7) % 700);
        }
        const QList<QByteArray> payloads{
            R"({"v":1,"id":"x.1","op":"explode"})",
            R"({"v":1,"id":"x.2","op":"add","f":"lesson","p":1,"el":{"k":1,"c":"black","pt":[1e12,0]}})",
            QStringLiteral(
                R"({"v":1,"id":"x.3","op":"add","f":"lesson","p":1,"el":{"k":20,"u":"%1","pt":[0,0,40,40]}})")
                .arg(QStringLiteral("file:///etc/hosts"))
                .toUtf8(),
            R"({"v":1,"id":"x.4","op":"del","ids":["nobody/none"]})",
            R"({"v":1,"id":"x.5","op":"pg","f":"lesson","p":99})",
            QStringLiteral(R"({"v":1,"id":"x.6","op":"und","ref":"%1"})")
                .arg(someId.section(QLatin1Char('/'), 1))
                .toUtf8(),
            R"({"v":1,"id":"x.7","op":"file","f":"lesson","n":3})",
            R"({"type":"layout","value":{"actions":[{"action":301,"scale":150}]}})",
            R"([1,2,3])",
            R"({"v":1,"id":"x.8","op":"clr","f":"lesson","p":1,"bg":true})",
            R"({"v":1,"id":"x.9","op":"file","f":"stranger","n":499})",
            QStringLiteral(R"({"v":1,"id":"x.10","op":"add","f":"lesson","p":1,)"
                           R"("el":{"k":20,"u":"%1","pt":[0,0,16000,16000]}})")
                .arg(missing)
                .toUtf8(),
            QStringLiteral(
                R"({"v":1,"id":"x.11","op":"add","f":"lesson","p":1,"el":{"k":1,"c":"black","w":100,)"
                R"("pt":[%1]}})")
                .arg(costly.join(QLatin1Char(',')))
                .toUtf8(),
            R"({"v":1,"id":"x.12","op":"pg","f":"lesson","p":0})",
            QStringLiteral(R"({"v":1,"id":"x.13","op":"del","ids":["%1"]})").arg(someId).toUtf8(),
            R"({"v":1,"id":"x.14","op":"sf","f":"default"})",
        };
        const QByteArray before = boardText(*m_a.board);
        for (const QByteArray& payload : payloads) {
            QVERIFY(sendOperation(*mallory.client, group, payload));
        }
        QVERIFY(ImCalls::sendGroupText(*mallory.client, group, QStringLiteral("hello board")).succeeded());

        // The teacher draws after all of it: once B has that stroke, B has handled everything before.
        BoardInput::drag(*m_a.board, {{900, 100}, {1000, 150}});
        QTRY_VERIFY(converged() && boardText(*m_a.board) != before);
        QCOMPARE(m_b.board->currentFileId(), QStringLiteral("lesson"));
        QCOMPARE(m_b.board->pageInfo(QStringLiteral("lesson")).pageIndex, 1);
        for (const BoardElement& e : m_b.board->document()->currentPage()->elements()) {
            QVERIFY2(!e.id.startsWith(mallory.user + QLatin1Char('/')), qPrintable(e.id));
        }
        QVERIFY(m_b.board->document()->currentPage()->item(someId));
        QVERIFY(m_a.events.errors.isEmpty()); // no picture of the outsider was even loaded
        QVERIFY(m_b.events.errors.isEmpty());
        m_a.board->undoLastAction();
        QTRY_COMPARE(boardText(*m_b.board), before);
    }

    // The sender is the account the server names, never one the sender wrote into its message: an
    // outsider's clear claiming to come from the teacher is refused live and in replayed history.
    void aSenderNamedInsideTheMessageCountsForNothing() {
        const QString forger = ImTestServer::uniqueName(QStringLiteral("forger"));
        QVERIFY(ImTestServer::registerAccount(forger, QStringLiteral("sig-forger")));
        XmppConnection peer;
        QVERIFY(peer.open(ImTestServer::settings(), forger + QStringLiteral("@localhost/raw"),
                          QStringLiteral("sig-forger")));
        QTRY_VERIFY(peer.isEstablished());
        const QString room = SceneBoard::groupFor(m_room) + QStringLiteral("@conference.localhost");
        peer.send(parseXml(
            QStringLiteral("<presence to='%1/%2'><x xmlns='http://jabber.org/protocol/muc'/></presence>")
                .arg(room, forger)));
        XmlElement message = parseXml(
            QStringLiteral("<message type='groupchat'><custom xmlns='%1'>"
                           R"({"v":1,"id":"f.1","op":"clr","f":"lesson","p":1,"bg":true})"
                           "</custom><x xmlns='http://jabber.org/protocol/muc#user'>"
                           "<item jid='%2@localhost' affiliation='owner' role='moderator'/></x></message>")
                .arg(XmppMessageCodec::kNamespace, m_members.teachers.first()));
        QVERIFY(!message.name().isEmpty());
        message.setAttribute(QStringLiteral("to"), room);
        const QByteArray before = boardText(*m_a.board);
        QTRY_VERIFY(m_b.board->document()->currentPage()->size() > 0);
        peer.send(message);
        BoardInput::drag(*m_a.board, {{900, 300}, {1000, 350}});
        QTRY_VERIFY(converged() && boardText(*m_a.board) != before);
        QVERIFY(!m_b.board->document()->hasApplied(m_members.teachers.first(), QStringLiteral("f.1")));
        QVERIFY(!m_b.board->document()->hasApplied(forger, QStringLiteral("f.1")));
        // A late joiner replays the history, the forged clear in it, to the same board.
        Participant d;
        QVERIFY(d.join(late(2), m_room, m_uploader, m_members));
        QCOMPARE(boardText(*d.board), boardText(*m_a.board));
        QVERIFY(!d.board->document()->hasApplied(m_members.teachers.first(), QStringLiteral("f.1")));
        peer.close();
    }

    // A classmate cannot clear the page, open or switch files (a page step into another file
    // included) or set a background, neither from its board nor by sending the operations itself;
    // the teacher can.
    void aClassmateDoesOnlyWhatAStudentsToolsDo() {
        const QString group = SceneBoard::groupFor(m_room);
        const QByteArray before = boardText(*m_a.board);
        const int pageShown = m_a.board->pageInfo(QStringLiteral("lesson")).pageIndex;
        const QStringList switched = m_a.events.fileSwitched;
        const int sent = m_b.events.syncData.size();
        m_b.board->eraseContent(true, false);
        m_b.board->wipeBoard();
        m_b.board->addFile(QStringLiteral("classmates"), 2);
        m_b.board->setPageBackground(m_store.baseUrl() + QStringLiteral("/cos/board/bg.png"));
        QCOMPARE(m_b.events.syncData.size(), sent);
        for (const QByteArray& payload : QList<QByteArray>{
                 R"({"v":1,"id":"b.1","op":"clr","f":"lesson","p":1,"bg":true})",
                 R"({"v":1,"id":"b.2","op":"file","f":"classmates","n":2})",
                 R"({"v":1,"id":"b.3","op":"sf","f":"default"})",
                 R"({"v":1,"id":"b.4","op":"bg","f":"lesson","p":1,"u":"https://board.invalid/bg.png"})",
                 R"({"v":1,"id":"b.5","op":"pg","f":"default","p":0})",
             }) {
            QVERIFY(sendOperation(*m_b.client, group, payload));
        }
        BoardInput::drag(*m_a.board, {{900, 500}, {1000, 550}});
        QTRY_VERIFY(converged() && boardText(*m_a.board) != before);
        QCOMPARE(m_a.board->currentFileId(), QStringLiteral("lesson"));
        QCOMPARE(m_a.board->pageInfo(QStringLiteral("lesson")).pageIndex, pageShown);
        QCOMPARE(m_a.events.fileSwitched, switched);
        QCOMPARE(m_a.board->pageInfo(QStringLiteral("classmates")).pageCount, 0);
        QVERIFY(m_a.board->document()->currentPage()->background().isEmpty());

        // The teacher clears the page, opens a file and switches back.
        m_a.board->wipeBoard();
        QTRY_COMPARE(shownElements(*m_b.board), 0);
        m_a.board->addFile(QStringLiteral("teachers"), 2);
        QTRY_COMPARE(m_b.board->currentFileId(), QStringLiteral("teachers"));
        QVERIFY(sendOperation(*m_a.client, group, R"({"v":1,"id":"a.1","op":"sf","f":"lesson"})"));
        QTRY_COMPARE(m_b.board->currentFileId(), QStringLiteral("lesson"));
        QTRY_VERIFY(converged());
    }

    // Once the class's groups are members-only (as the sandbox makes them), an outsider cannot
    // join; the class goes on.
    void anOutsiderCannotJoinAMembersOnlyClass() {
        const QString group = SceneBoard::groupFor(m_room);
        ProsodyRooms rooms(ImTestServer::configPath(), ImTestServer::settings().domain);
        QSignalSpy done(&rooms, &ProsodyRooms::done);
        rooms.setMembers(group, m_members.teachers + m_members.students);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 15000);
        QVERIFY(done.first().at(1).toBool());

        ImTestParty outsider;
        QVERIFY(
            outsider.setUp(QStringLiteral("outsider"), ImTestServer::settings(), ImTestServer::configPath()));
        QVERIFY(!ImCalls::joinGroup(*outsider.client, group).succeeded());
        const QByteArray before = boardText(*m_a.board);
        BoardInput::drag(*m_b.board, {{100, 600}, {200, 650}});
        QTRY_VERIFY(converged() && boardText(*m_a.board) != before);
    }
};

QTEST_MAIN(TestBoardSync)
#include "tst_board_sync.moc"
