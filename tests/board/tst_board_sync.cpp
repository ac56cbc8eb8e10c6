// Boards of one class room on the run's Prosody: what one participant draws, every participant ends
// up with, in the same order; a late joiner replays the group's history to the same board; and
// nothing a participant sends into the group can change more than a valid operation allows.
#include "BoardTestSupport.h"
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/ObjectStoreBoardUploader.h"
#include "cloud/board/SceneBoard.h"
#include "cloud/im/XmppImClient.h"
#include "im/ImTestSupport.h"
#include "support/LocalHttpServer.h"

#include <QBuffer>
#include <QDateTime>
#include <QGraphicsPixmapItem>
#include <QHash>
#include <QRandomGenerator>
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

    bool join(const QString& prefix, quint32 room, std::shared_ptr<BoardPictureUploader> uploader) {
        user = ImTestServer::uniqueName(prefix);
        if (!ImTestServer::registerAccount(user, QStringLiteral("sig-") + user)) {
            return false;
        }
        client = std::make_unique<XmppImClient>(ImTestServer::settings());
        if (!ImTestServer::logIn(*client, user, QStringLiteral("sig-") + user)) {
            return false;
        }
        board = std::make_unique<SceneBoard>(client.get(), std::move(uploader),
                                             BoardAuth{1400000000, user, QStringLiteral("sig-") + user}, room,
                                             BoardInit{false, QString(), 20, {24, 24}});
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
    QHash<QByteArray, QByteArray> m_objects;
    QTemporaryDir m_dir;
    std::shared_ptr<ObjectStoreBoardUploader> m_uploader;
    quint32 m_room = 0;
    Participant m_a;
    Participant m_b;

    bool converged() const { return boardText(*m_a.board) == boardText(*m_b.board); }

private slots:
    void initTestCase() {
        if (!ImTestServer::available()) {
            QSKIP("DOLMESK_PROSODY_PORT is not set: no Prosody in this run");
        }
        m_store.setHandler([this](const LocalHttpServer::Request& r) { return storeObject(r, m_objects); });
        QVERIFY(m_store.listen());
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
        QVERIFY(m_a.join(QStringLiteral("boarda"), m_room, m_uploader));
        QVERIFY(m_b.join(QStringLiteral("boardb"), m_room, m_uploader));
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
        QVERIFY(c.join(QStringLiteral("boardc"), m_room, m_uploader));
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

    void malformedOperationsChangeNothing() {
        ImTestParty mallory;
        QVERIFY(
            mallory.setUp(QStringLiteral("mallory"), ImTestServer::settings(), ImTestServer::configPath()));
        const QString group = SceneBoard::groupFor(m_room);
        QVERIFY(ImCalls::joinGroup(*mallory.client, group).succeeded());
        const QString someId = m_a.board->document()->currentPage()->elements().first().id;
        const QString missing = m_store.baseUrl() + QStringLiteral("/cos/board/nothing-here.png");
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
        };
        const QByteArray before = boardText(*m_a.board);
        for (const QByteArray& payload : payloads) {
            ImMessage custom;
            custom.elementType = ImElementType::Custom;
            custom.customData = payload;
            ImOutcome outcome;
            mallory.client->sendMessage(custom, QString(), group, ImPriority::Normal, false, {}, outcome.ok(),
                                        outcome.fail());
            QVERIFY(outcome.wait() && outcome.succeeded());
        }
        QVERIFY(ImCalls::sendGroupText(*mallory.client, group, QStringLiteral("hello board")).succeeded());

        // A picture no one can load: placed, shows nothing, and each board reports the error.
        const auto sendCustom = [&](const QString& json) {
            ImMessage custom;
            custom.elementType = ImElementType::Custom;
            custom.customData = json.toUtf8();
            ImOutcome outcome;
            mallory.client->sendMessage(custom, QString(), group, ImPriority::Normal, false, {}, outcome.ok(),
                                        outcome.fail());
            return outcome.wait() && outcome.succeeded();
        };
        QVERIFY(sendCustom(QStringLiteral(R"({"v":1,"id":"x.8","op":"add","f":"lesson","p":1,)"
                                          R"("el":{"k":20,"u":"%1","pt":[0,0,200,200]}})")
                               .arg(missing)));
        QTRY_COMPARE(m_a.events.errors.size(), 1);
        QCOMPARE(m_a.events.errors.first().first, BoardError::PictureFailed);
        QTRY_COMPARE(m_b.events.errors.size(), 1);
        const QString id = BoardDocument::elementId(mallory.user, QStringLiteral("x.8"));
        auto* item = static_cast<QGraphicsPixmapItem*>(m_a.board->document()->currentPage()->item(id));
        QVERIFY(item);
        QVERIFY(item->pixmap().isNull());
        // Once the picture is taken back, the board is what it was before all of it.
        QVERIFY(sendCustom(QStringLiteral(R"({"v":1,"id":"x.9","op":"und","ref":"x.8"})")));
        QTRY_COMPARE(boardText(*m_a.board), before);
        QTRY_VERIFY(converged());
    }
};

QTEST_MAIN(TestBoardSync)
#include "tst_board_sync.moc"
