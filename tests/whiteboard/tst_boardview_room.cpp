// The class board view against the real board component on the run's Prosody: the teacher's side
// is a board of its own in the same room. What the teacher draws appears on the student's board,
// the student's strokes reach the teacher while drawing is allowed and not otherwise, a picture
// file the student chooses appears on both sides (its credentials asked for at the service's
// board-picture directory, the object store a local server), a student who comes late sees
// the history, and what a classmate sends cannot steer the class: a page step stays within the
// file on show, a picture that cannot be loaded is that picture's failure alone (no alert, no
// backup host), and a picture elsewhere on this machine is never asked for.
#include "board/BoardTestSupport.h"
#include "cloud/board/BoardCanvasView.h"
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/BoardTileCache.h"
#include "cloud/board/SceneBoard.h"
#include "cloud/im/XmppImClient.h"
#include "core/JKHomeCourseStudentListModel.h"
#include "core/Singleton.h"
#include "im/ImTestSupport.h"
#include "support/LocalHttpServer.h"
#include "whiteboard/GH_BoarderControlView.h"
#include "whiteboard/JK_BoardPictures.h"
#include "whiteboard/JK_BoardView.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileDialog>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// A student's board view in a host window, with the student's own messaging client (logged out:
// the board view logs in by itself).
struct Student {
    QString user;
    std::unique_ptr<XmppImClient> client;
    std::unique_ptr<QWidget> window;
    JK_BoardView* view = nullptr;

    // Starts the board of the class `room` whose teacher is `teacher`, with `classmates` on its
    // roster beside the student.
    bool start(const QString& prefix, quint32 room, const QString& teacher, const QStringList& classmates) {
        user = ImTestServer::uniqueName(prefix);
        if (!ImTestServer::registerAccount(user, QStringLiteral("sig-") + user)) {
            return false;
        }
        client = std::make_unique<XmppImClient>(ImTestServer::settings());
        client->initialise(1400000000, ImConfig{});
        ImClient::setSharedInstance(client.get());
        auto model = std::make_shared<JK_LiveModel>();
        model->setUserID(user);
        model->setUserSig(QStringLiteral("sig-") + user);
        model->setSdkAppId(QStringLiteral("1400000000"));
        model->setRoomID(qint32(room));
        model->setGrounpID(SceneBoard::groupFor(room));
        model->setLayoutMode(2);
        model->setOwnerAccount(teacher);
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("上课"));
        window->resize(1360, 800);
        view = new JK_BoardView(window.get());
        view->setGeometry(0, 0, 1360, 800);
        view->setModel(model);
        JKHomeCourseStudentList roster;
        for (const QString& id : QStringList{user} + classmates) {
            roster.append(std::make_shared<JKHomeCourseStudentListModel>());
            roster.last()->setStudentID(id);
        }
        view->setStudentListArray(roster);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            return false;
        }
        view->setIsInitBoard(true);
        return QTest::qWaitFor([this] { return board() && board()->isHistorySynced(); }, 20000);
    }
    ~Student() {
        window.reset();
        ImClient::setSharedInstance(nullptr);
    }
    SceneBoard* board() const { return static_cast<SceneBoard*>(view->boardController()); }
    QWidget* viewport() const { return static_cast<QGraphicsView*>(view->boardView())->viewport(); }
    // A stroke across the student's render view.
    void draw(int y) {
        QWidget* target = viewport();
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(100, y));
        for (int x = 120; x <= 400; x += 20) {
            QTest::mouseMove(target, QPoint(x, y + (x / 20 % 2) * 10));
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(400, y));
    }
};

// The teacher's side: a board of the same room.
struct Teacher {
    QString user;
    std::unique_ptr<XmppImClient> client;
    std::unique_ptr<SceneBoard> board;

    bool start(quint32 room, std::shared_ptr<BoardPictureUploader> uploader) {
        user = ImTestServer::uniqueName(QStringLiteral("teacher"));
        if (!ImTestServer::registerAccount(user, QStringLiteral("sig-") + user)) {
            return false;
        }
        client = std::make_unique<XmppImClient>(ImTestServer::settings());
        if (!ImTestServer::logIn(*client, user, QStringLiteral("sig-") + user)) {
            return false;
        }
        board = std::make_unique<SceneBoard>(client.get(), std::move(uploader),
                                             BoardAuth{1400000000, user, QStringLiteral("sig-") + user}, room,
                                             BoardInit{false, QString(), 20, {24, 24}, {{user}, {}}});
        BoardInput::prepare(*board);
        return QTest::qWaitFor([this] { return board->isHistorySynced(); }, 20000);
    }
};

int elements(const SceneBoard* board) {
    return board ? board->document()->currentPage()->size() : -1;
}

// Sends an operation into the room's group as the client's user, waiting for the server's answer.
bool sendOperation(ImClient& client, const QString& group, const QByteArray& data) {
    ImMessage custom;
    custom.elementType = ImElementType::Custom;
    custom.customData = data;
    ImOutcome outcome;
    client.sendMessage(custom, QString(), group, ImPriority::Normal, false, {}, outcome.ok(), outcome.fail());
    return outcome.wait() && outcome.succeeded();
}

// What the teacher draws now, once it stands on the teacher's board: its element id (empty when it
// does not come).
QString teacherDraws(SceneBoard& board, const QList<QPoint>& path) {
    const QSet<QString> before = [&] {
        QSet<QString> ids;
        for (const BoardElement& e : board.document()->currentPage()->elements()) {
            ids.insert(e.id);
        }
        return ids;
    }();
    BoardInput::drag(board, path);
    QString drawn;
    const bool came = QTest::qWaitFor(
        [&] {
            for (const BoardElement& e : board.document()->currentPage()->elements()) {
                if (!before.contains(e.id)) {
                    drawn = e.id;
                }
            }
            return !drawn.isEmpty();
        },
        15000);
    return came ? drawn : QString();
}

} // namespace

class TestBoardViewRoom : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    LocalHttpServer m_service; // the service's credential path and the object store
    QHash<QByteArray, QByteArray> m_objects;
    quint32 m_room = 0;
    Teacher m_teacher;
    ImTestParty m_classmate; // on the roster; sends into the board's group by hand
    std::unique_ptr<Student> m_student;

    QList<QMessageBox*> alerts() const { return m_student->window->findChildren<QMessageBox*>(); }

private slots:
    void initTestCase() {
        if (!ImTestServer::available()) {
            QSKIP("DOLMESK_PROSODY_PORT is not set: no Prosody in this run");
        }
        QVERIFY(m_dir.isValid());
        qputenv("DOLMESK_SETTINGS_FILE", m_dir.filePath(QStringLiteral("settings.ini")).toUtf8());
        qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
        Singleton::defaultSingleton()->setStudentName(QStringLiteral("王小明"));
        m_service.setHandler([this](const LocalHttpServer::Request& r) {
            if (r.method == "POST" && r.path == "/api/common/getCommonCosCredential") {
                const QJsonObject data{
                    {"region", m_service.baseUrl() + QStringLiteral("/cos")},
                    {"bucket", "board"},
                    {"fileDir", "boardpic"},
                    {"startTime", QString::number(QDateTime::currentSecsSinceEpoch())},
                    {"expiredTime", QString::number(QDateTime::currentSecsSinceEpoch() + 600)},
                    {"credentials",
                     QJsonObject{{"tmpSecretId", "id"}, {"tmpSecretKey", "key"}, {"sessionToken", "t"}}}};
                return LocalHttpServer::json(
                    QJsonDocument(QJsonObject{{"code", 200}, {"msg", "ok"}, {"data", data}}).toJson());
            }
            if (r.path == "/cos/board/huge.png") { // 30 MB, more than any picture may be
                LocalHttpServer::Response response;
                response.contentType = "image/png";
                response.body = QByteArray(30 * 1024 * 1024, 'x');
                return response;
            }
            return storeObject(r, m_objects);
        });
        QVERIFY(m_service.listen());
        qputenv("DOLMESK_API_BASE", (m_service.baseUrl() + QStringLiteral("/api")).toUtf8());

        m_room = 100000 + QRandomGenerator::global()->bounded(1000000000);
        QVERIFY(m_teacher.start(m_room, nullptr)); // the teacher puts no pictures on here
        QVERIFY(m_classmate.setUp(QStringLiteral("classmate"), ImTestServer::settings(),
                                  ImTestServer::configPath()));
        QVERIFY(ImCalls::joinGroup(*m_classmate.client, SceneBoard::groupFor(m_room)).succeeded());
        m_student = std::make_unique<Student>();
        QVERIFY(m_student->start(QStringLiteral("student"), m_room, m_teacher.user, {m_classmate.user}));
        m_teacher.board->setMembers(BoardMembers{{m_teacher.user}, {m_student->user, m_classmate.user}});
        QCOMPARE(m_student->client->loginStatus(), ImLoginStatus::LoggedIn); // logged in by the board
        QCOMPARE(m_student->view->boardControlView()->pageCount(), QStringLiteral("1  /  1"));
    }
    void cleanupTestCase() {
        m_student.reset();
        m_teacher.board.reset();
        qunsetenv("DOLMESK_API_BASE");
    }

    void theTeachersStrokeAppears() {
        BoardInput::drag(*m_teacher.board, {{200, 200}, {300, 260}, {420, 210}});
        QTRY_COMPARE(elements(m_student->board()), 1);
        QTRY_COMPARE(boardText(*m_student->board()), boardText(*m_teacher.board));
        // And it is on the student's screen: the render view shows the stroke's colour.
        auto* render = static_cast<BoardCanvasView*>(m_student->view->boardView());
        QTRY_VERIFY(render->tileCache()->isSettled());
        const QPointF onPage(300, 260);
        const QImage shown = render->viewport()->grab().toImage();
        const QPoint at = render->mapFromScene(onPage);
        bool inked = false;
        for (int dy = -3; dy <= 3 && !inked; ++dy) {
            const QColor c = shown.pixelColor(at + QPoint(0, dy));
            inked = c.red() > 200 && c.green() < 120;
        }
        QVERIFY2(inked, "the teacher's red stroke shows on the student's board");
    }

    void theStudentsStrokeReachesTheTeacherOnlyWhileAllowed() {
        const int before = elements(m_teacher.board.get());
        m_student->view->setIsDrawEnable(true);
        m_student->draw(300);
        QTRY_COMPARE(elements(m_teacher.board.get()), before + 1);
        QTRY_COMPARE(boardText(*m_student->board()), boardText(*m_teacher.board));

        m_student->view->setIsDrawEnable(false);
        QVERIFY(!m_student->board()->isDrawingAllowed());
        m_student->draw(400);
        // The teacher draws after it; once that stroke stands on both boards, anything the student
        // had sent would stand there before it.
        BoardInput::drag(*m_teacher.board, {{600, 500}, {700, 520}});
        const auto teachersLast = [this](const SceneBoard* board) {
            const QList<BoardElement> all = board->document()->currentPage()->elements();
            return !all.isEmpty() && all.last().id.startsWith(m_teacher.user + '/') &&
                   all.last().points.value(0) == QPointF(600, 500);
        };
        QTRY_VERIFY(teachersLast(m_student->board()) && teachersLast(m_teacher.board.get()));
        QCOMPARE(elements(m_student->board()), before + 2);
        QCOMPARE(elements(m_teacher.board.get()), before + 2);
        QCOMPARE(boardText(*m_student->board()), boardText(*m_teacher.board));
    }

    void aPictureFileAppearsOnBothSides() {
        m_student->view->setIsDrawEnable(true);
        const int before = elements(m_teacher.board.get());
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(QColor(0, 0, 255));
        const QString file = m_dir.filePath(QStringLiteral("diagram.png"));
        QVERIFY(picture.save(file, "PNG"));
        m_student->view->chooseUserIcon();
        QFileDialog* dialog = m_student->view->pictures()->openDialog();
        QVERIFY(dialog);
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
        QTRY_COMPARE_WITH_TIMEOUT(elements(m_teacher.board.get()), before + 1, 20000);
        QTRY_COMPARE(elements(m_student->board()), before + 1);
        // Credentials came from the board-picture directory of the service.
        const auto credentialRequest = std::find_if(
            m_service.requests().cbegin(), m_service.requests().cend(),
            [](const LocalHttpServer::Request& r) { return r.path == "/api/common/getCommonCosCredential"; });
        QVERIFY(credentialRequest != m_service.requests().cend());
        QCOMPARE(QJsonDocument::fromJson(credentialRequest->body).object(),
                 (QJsonObject{{"fileDirType", 3}}));
        QCOMPARE(m_objects.size(), 1);
        QVERIFY(m_objects.constBegin().key().startsWith("/cos/board/boardpic/"));
        // Both sides load it from the store.
        for (SceneBoard* board : {m_teacher.board.get(), m_student->board()}) {
            const BoardElement last = board->document()->currentPage()->elements().last();
            QCOMPARE(int(last.kind), int(BoardElement::Picture));
            auto* item = static_cast<QGraphicsPixmapItem*>(board->document()->currentPage()->item(last.id));
            QTRY_VERIFY(!item->pixmap().isNull());
            QCOMPARE(item->pixmap().toImage().pixelColor(5, 5), QColor(0, 0, 255));
        }
        // The picture file is gone from the cache once uploaded.
        QTRY_VERIFY(m_student->view->pictures()->pendingFiles().isEmpty());
        QVERIFY(QDir(JK_BoardPictures::cacheFolder()).entryList(QDir::Files).isEmpty());
    }

    void aLateStudentSeesTheHistory() {
        {
            Student late;
            QVERIFY(late.start(QStringLiteral("late"), m_room, m_teacher.user, {m_student->user}));
            QTRY_COMPARE(boardText(*late.board()), boardText(*m_teacher.board));
            QVERIFY(elements(late.board()) >= 4);
            QCOMPARE(late.view->boardControlView()->pageCount(), QStringLiteral("1  /  1"));
        }
        ImClient::setSharedInstance(m_student->client.get());
    }

    // A classmate's page step moves the class within the file on show; one naming another file is
    // refused like a file switch.
    void aClassmatesPageStepStaysInTheFileOnShow() {
        SceneBoard* board = m_student->board();
        const QString group = SceneBoard::groupFor(m_room);
        m_teacher.board->addFile(QStringLiteral("lesson"), 3);
        QTRY_COMPARE(board->currentFileId(), QStringLiteral("lesson"));
        QVERIFY(
            sendOperation(*m_classmate.client, group, R"({"v":1,"id":"k.1","op":"pg","f":"lesson","p":2})"));
        QTRY_COMPARE(board->pageInfo(QStringLiteral("lesson")).pageIndex, 2);
        QTRY_COMPARE(m_student->view->boardControlView()->pageCount(), QStringLiteral("3  /  3"));

        QVERIFY(
            sendOperation(*m_classmate.client, group, R"({"v":1,"id":"k.2","op":"pg","f":"default","p":0})"));
        // The teacher draws after it: once the student has that stroke, the step was handled.
        const QString stroke = teacherDraws(*m_teacher.board, {{200, 200}, {300, 260}});
        QVERIFY(!stroke.isEmpty());
        QTRY_VERIFY(board->document()->pageOf(stroke));
        QCOMPARE(board->currentFileId(), QStringLiteral("lesson"));
        QCOMPARE(board->pageInfo(QStringLiteral("lesson")).pageIndex, 2);
        QCOMPARE(m_student->view->boardControlView()->pageCount(), QStringLiteral("3  /  3"));
        QVERIFY(!board->document()->hasApplied(m_classmate.user, QStringLiteral("k.2")));
        QCOMPARE(boardText(*board), boardText(*m_teacher.board));
    }

    // A classmate's picture that cannot be loaded (30 MB, cut off at 20 MB) is that picture's
    // failure: no alert on the student's screen and no second try at a backup host. A picture at
    // another port of this machine is never asked for.
    void aClassmatesBrokenPictureIsThatPicturesFailure() {
        // Every address off this machine goes to this proxy, so that any request there is seen
        // (and none leaves the machine).
        LocalHttpServer outside;
        outside.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::json("{}", 502); });
        QVERIFY(outside.listen());
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), outside.port()));
        const auto direct = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        LocalHttpServer elsewhere; // another service of this machine
        elsewhere.setHandler([](const LocalHttpServer::Request&) {
            LocalHttpServer::Response response;
            response.contentType = "image/png";
            QImage image(20, 20, QImage::Format_RGB32);
            image.fill(Qt::red);
            QBuffer buffer(&response.body);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return response;
        });
        QVERIFY(elsewhere.listen());
        SceneBoard* board = m_student->board();
        const QString group = SceneBoard::groupFor(m_room);
        const QString huge = m_service.baseUrl() + QStringLiteral("/cos/board/huge.png");
        const QString local = elsewhere.baseUrl() + QStringLiteral("/x.png");
        const QString file = board->currentFileId(); // onto the page on show
        const int pageShown = board->pageInfo(file).pageIndex;
        for (const auto& [id, url] : {std::pair{"k.3", huge}, {"k.4", local}}) {
            QVERIFY(sendOperation(*m_classmate.client, group,
                                  QStringLiteral(R"({"v":1,"id":"%1","op":"add","f":"%3","p":%4,)"
                                                 R"("el":{"k":20,"u":"%2","pt":[100,100,400,300]}})")
                                      .arg(QLatin1String(id), url, file)
                                      .arg(pageShown)
                                      .toUtf8()));
        }
        const QString hugeId = m_classmate.user + QStringLiteral("/k.3");
        QTRY_VERIFY(board->document()->currentPage()->contains(hugeId));
        QTRY_VERIFY(board->document()->currentPage()->isPictureFailed(hugeId));
        const QString stroke = teacherDraws(*m_teacher.board, {{500, 500}, {600, 560}});
        QTRY_VERIFY(board->document()->pageOf(stroke));
        QTest::qWait(200); // room for an alert the failure would have opened
        QVERIFY2(alerts().isEmpty(), qPrintable(alerts().value(0) ? alerts().first()->text() : QString()));
        QVERIFY(
            std::any_of(m_service.requests().cbegin(), m_service.requests().cend(),
                        [](const LocalHttpServer::Request& r) { return r.path == "/cos/board/huge.png"; }));
        QVERIFY2(outside.requests().isEmpty(), outside.requests().value(0).path.constData());
        QVERIFY(elsewhere.requests().isEmpty());
        const QString localId = m_classmate.user + QStringLiteral("/k.4");
        QVERIFY(!board->document()->currentPage()->contains(localId) ||
                board->document()->currentPage()->isPictureFailed(localId));
        // The class goes on: the student's board shows the teacher's stroke beside the failed picture.
        QCOMPARE(boardText(*board), boardText(*m_teacher.board));
    }
};

QTEST_MAIN(TestBoardViewRoom)
#include "tst_boardview_room.moc"
