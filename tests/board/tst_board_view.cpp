// The board's render view and operations driven as the student drives them, offscreen, with the
// fake messaging client standing in for the room's group (it reflects every group send).
#include "BoardTestSupport.h"
#include "cloud/board/BoardCanvasView.h"
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardItemFactory.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/BoardPictureUploader.h"
#include "cloud/board/SceneBoard.h"
#include "fakes/FakeImClient.h"
#include "support/LocalHttpServer.h"
#include "support/ServiceEnvironment.h"

#include <QBuffer>
#include <QGraphicsPixmapItem>

#include <QGraphicsItem>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
const QString kUser = QStringLiteral("100231");
const QString kTeacher = QStringLiteral("t_1");
const QString kClassmate = QStringLiteral("100232");
// Stands in none of the member lists used here, so its operations are those of a stranger to the
// board.
const QString kOutsider = QStringLiteral("m_9");
// The number appears in the group's name: room 4242 has the group board_4242.
constexpr quint32 kRoom = 4242;

// An uploader that keeps each upload open until the test finishes it.
class HeldUploader : public BoardPictureUploader {
public:
    // Keeps the callback for success and returns without calling anything. The upload counts as
    // running until a test takes the callback from the list and calls it with an address.
    void upload(const QString& localPath, Done done, Failed failed) override {
        Q_UNUSED(localPath)
        Q_UNUSED(failed)
        waiting.append(std::move(done));
    }
    // Oldest upload first. An empty list also shows that no upload was begun.
    QList<Done> waiting;
};

// Warnings of the board's authority, as they are logged.
QStringList g_refusals;
// A message handler has to be a plain function, which is why the collected texts are global. While
// it is installed it passes nothing on, so other messages are dropped for that time.
void keepRefusals(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("dolmesk.board.authority")) {
        g_refusals.append(text);
    }
}

// Gives the element when the page holds exactly one, and null for none or several, so a test can
// poll it until the drawing has arrived. The id is looked up on the page again because `all` is a
// local copy: the returned pointer refers to the page's element and lasts no longer than that.
const BoardElement* onlyElement(const SceneBoard& board) {
    const QList<BoardElement> all = board.document()->currentPage()->elements();
    return all.size() == 1 ? board.document()->currentPage()->element(all.first().id) : nullptr;
}
} // namespace

// Each test gets a fresh client, board and recorder from init(). Input goes in through BoardInput
// or as a group message through deliver(), and results are read from the document, from the
// recorder and from what the client sent. Some tests build a board of their own on the same
// client, because they need another uploader or other members.
class TestBoardView : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared before the board, which holds a plain pointer to it: members are destroyed in
    // reverse order, so the client outlives the board here too.
    std::unique_ptr<FakeImClient> m_im;
    std::unique_ptr<SceneBoard> m_board;
    // The board is given this recorder's address, so init() empties it by assignment and never
    // replaces it.
    BoardRecorder m_events;

    SceneBoard& board() { return *m_board; }
    // An operation from `sender` through the room's group.
    void deliver(const QString& sender, const QByteArray& data) {
        // Starts from a text message with empty text, which supplies group and sender, and turns
        // it into a custom element carrying the operation. The sender given here is the one whose
        // rights the board checks.
        ImMessage message = FakeImClient::groupTextMessage(SceneBoard::groupFor(kRoom), sender, QString());
        message.elementType = ImElementType::Custom;
        message.customData = data;
        m_im->receive(message);
    }

private slots:
    void init() {
        // Emptied before the new board exists, so that the counts belong to this board alone.
        m_events = BoardRecorder();
        m_im = std::make_unique<FakeImClient>();
        m_im->initialise(1400000000, ImConfig{});
        // Here the student leads its own board; the tests of parts give it other members.
        m_board = std::make_unique<SceneBoard>(
            m_im.get(), nullptr, BoardAuth{1400000000, kUser, QStringLiteral("sig")}, kRoom,
            BoardInit{false, QString(), 20, {24, 24}, {{kUser}, {kTeacher}}});
        // The recorder is added once the board is constructed and still sees the board become
        // ready, which startsInTheRoomsGroup checks.
        m_board->addBoardListener(&m_events);
        BoardInput::prepare(*m_board);
        // Tests begin only after the history has been synced; what they count from then on comes
        // from their own actions.
        QTRY_COMPARE(m_events.historySynced, 1);
    }
    void cleanup() {
        // The board goes first, since it still refers to the client.
        m_board.reset();
        m_im.reset();
    }

    // The board opens the messaging session itself and joins the room's board group.
    void startsInTheRoomsGroup() {
        QCOMPARE(m_events.ready, 1);
        // The login is made by the board itself: init() only initialises the client.
        QVERIFY(m_im->calls().contains(QStringLiteral("login:") + kUser));
        QCOMPARE(m_im->joinedGroups(), QStringList{QStringLiteral("board_4242")});
        QCOMPARE(board().currentFileId(), BoardDocument::kDefaultFile);
        QCOMPARE(board().pageInfo(board().currentFileId()).pageCount, 1);
        QCOMPARE(board().zoomPercent(), 100);
    }

    void toolsDrawTheirElements_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("endArrow");
        QTest::addColumn<int>("kind");
        // How many points the finished element holds. The pen keeps all four points of the drag,
        // the shapes only where it began and ended.
        QTest::addColumn<int>("points");
        QTest::newRow("pen") << 1 << 1 << int(BoardElement::Stroke) << 4;
        QTest::newRow("line") << 4 << 1 << int(BoardElement::Line) << 2;
        // Line and arrow share tool and kind; they differ in the end arrow of the stroke style
        // alone.
        QTest::newRow("arrow") << 4 << 3 << int(BoardElement::Line) << 2;
        QTest::newRow("ellipse") << 5 << 1 << int(BoardElement::Ellipse) << 2;
        QTest::newRow("rectangle") << 6 << 1 << int(BoardElement::Rectangle) << 2;
        QTest::newRow("filled ellipse") << 7 << 1 << int(BoardElement::FilledEllipse) << 2;
        QTest::newRow("filled rectangle") << 8 << 1 << int(BoardElement::FilledRectangle) << 2;
    }
    void toolsDrawTheirElements() {
        QFETCH(int, tool);
        QFETCH(int, endArrow);
        QFETCH(int, kind);
        QFETCH(int, points);
        board().chooseTool(tool);
        // The third value is the end of the line. It is set for each tool but checked for lines
        // only.
        board().setStrokeStyle(BoardStrokeStyle{1, 1, endArrow});
        board().setStrokeWidth(37);
        board().setStrokeInk(QColor(QStringLiteral("#0098F0")));
        BoardInput::drag(board(), {{100, 100}, {150, 130}, {200, 160}, {300, 200}});
        // Polls until the element is on the page, which also makes the dereference in the next
        // line valid.
        QTRY_VERIFY(onlyElement(board()));
        const BoardElement& e = *onlyElement(board());
        QCOMPARE(int(e.kind), kind);
        QCOMPARE(e.points.size(), points);
        QCOMPARE(e.points.first(), QPointF(100, 100));
        QCOMPARE(e.points.last(), QPointF(300, 200));
        QCOMPARE(e.colour, QColor(QStringLiteral("#0098F0")));
        QCOMPARE(e.thickness, 37);
        if (kind == BoardElement::Line) {
            QCOMPARE(e.style.endArrowType, endArrow);
        }
        QCOMPARE(m_events.syncData.size(), 1); // one operation, and the preview is gone
        QCOMPARE(board().document()->currentPage()->scene()->items().size(), 1);
    }

    // A long stroke at the widest pen is thinned out before it is sent, so that every board, this
    // one too, takes it.
    void aLongWideStrokeIsThinnedOut() {
        board().chooseTool(BoardTool::Pen);
        board().setStrokeWidth(100);
        QList<QPoint> path;
        for (int i = 0; i < 600; ++i) {
            // Zigzags between y 100 and 500 while moving 2 units to the right each time. That
            // gives 599 segments of about 400 units, some 240,000 units of line at the widest pen.
            path.append(QPoint(20 + i * 2, 100 + (i % 2) * 400));
        }
        BoardInput::drag(board(), path);
        QTRY_VERIFY(onlyElement(board()));
        const BoardElement& e = *onlyElement(board());
        QVERIFY(e.isAffordable());
        // The bounds work together: fewer than the 600 points drawn, yet more than 150, so that
        // neither sending everything nor keeping a mere handful passes.
        QVERIFY(e.points.size() < path.size());
        QVERIFY2(e.points.size() > path.size() / 4, "thinned out more than needed");
        // Thinning may drop points in between but not the ends, or the stroke would no longer
        // begin and end where it was drawn.
        QCOMPARE(e.points.first(), QPointF(path.first()));
        QCOMPARE(e.points.last(), QPointF(path.last()));
        QVERIFY(m_events.errors.isEmpty());
    }

    void handwritingSmoothsStrokes() {
        board().setHandwritingMode(true);
        // No tool is chosen first: the drag uses the one the board has after init().
        BoardInput::drag(board(), {{10, 10}, {40, 60}, {80, 20}, {120, 70}});
        QTRY_VERIFY(onlyElement(board()));
        QVERIFY(onlyElement(board())->handwriting);
    }

    void inputThatDrawsNothing_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("allowed");
        // The first two rows show tools that draw nothing although drawing is allowed. The others
        // are drawing tools that the missing permission has to stop.
        QTest::newRow("mouse tool") << 0 << true;
        QTest::newRow("zoom and move") << 12 << true;
        QTest::newRow("pen, drawing not allowed") << 1 << false;
        QTest::newRow("rectangle, drawing not allowed") << 6 << false;
        QTest::newRow("text, drawing not allowed") << 11 << false;
    }
    void inputThatDrawsNothing() {
        QFETCH(int, tool);
        QFETCH(bool, allowed);
        board().chooseTool(tool);
        board().setDrawingAllowed(allowed);
        QCOMPARE(board().isDrawingAllowed(), allowed);
        BoardInput::drag(board(), {{100, 100}, {200, 200}, {300, 250}});
        // The drag alone would not exercise the text tool, which needs a click for its place and
        // then typing; the newline ends the text.
        BoardInput::click(board(), {400, 400});
        BoardInput::type(board(), QStringLiteral("abc\n"));
        // Something that must not happen cannot be polled for, so the event loop is given 50 ms in
        // which a wrongly sent operation would show up.
        QTest::qWait(50);
        QCOMPARE(m_events.syncData.size(), 0);
        QCOMPARE(shownElements(board()), 0);
    }

    void eraserRemovesWhatItTouchesAndUndoBringsItBack() {
        BoardInput::drag(board(), {{100, 100}, {300, 100}});
        BoardInput::drag(board(), {{100, 400}, {300, 400}});
        QTRY_COMPARE(shownElements(board()), 2);
        // The whole page as text, taken before erasing. Comparing it after the undo checks content
        // and order, where a count would accept a changed element.
        const QByteArray both = boardText(board());
        board().chooseTool(BoardTool::Eraser);
        // Runs down x = 200 from y 50 to 150, across the stroke at y 100 and far from the one at y
        // 400.
        BoardInput::drag(board(), {{200, 50}, {200, 90}, {200, 100}, {200, 110}, {200, 150}});
        QTRY_COMPARE(shownElements(board()), 1);
        QCOMPARE(board().document()->currentPage()->elements().first().points.first(), QPointF(100, 400));
        board().undoLastAction();
        QTRY_COMPARE(boardText(board()), both);
        board().redoLastAction();
        QTRY_COMPARE(shownElements(board()), 1);
        // After the redo the actions are first stroke, second stroke, erasure. This undo takes
        // back the erasure and the next one the second stroke, which leaves the first.
        board().undoLastAction();
        board().undoLastAction(); // the second stroke
        // The size is tested first so that first() is not called on an empty list while the undo
        // is still on its way.
        QTRY_VERIFY(shownElements(board()) == 1 &&
                    board().document()->currentPage()->elements().first().points.first() ==
                        QPointF(100, 100));
    }

    void selectionMovesAndDeletes() {
        board().chooseTool(BoardTool::Rectangle);
        BoardInput::drag(board(), {{100, 100}, {200, 200}});
        board().chooseTool(BoardTool::Ellipse);
        BoardInput::drag(board(), {{600, 300}, {700, 400}});
        QTRY_COMPARE(shownElements(board()), 2);
        board().chooseTool(BoardTool::PointSelect);
        // Starts on the left edge of the rectangle and ends 50 to the right and 30 down, so the
        // corner goes from (100, 100) to (150, 130).
        BoardInput::drag(board(), {{100, 150}, {130, 170}, {150, 180}});
        // Gives the rectangle's first corner, or a null point if there is none, so the polling
        // comparison simply goes on until the moved corner is there.
        const auto rectangle = [this] {
            for (const BoardElement& e : board().document()->currentPage()->elements()) {
                if (e.kind == BoardElement::Rectangle) {
                    return e.points.first();
                }
            }
            return QPointF();
        };
        QTRY_COMPARE(rectangle(), QPointF(150, 130));
        // The box selection catches the ellipse only; deleting the selection leaves the rectangle.
        board().chooseTool(BoardTool::BoxSelect);
        // The box from (580, 280) to (720, 420) encloses the ellipse, drawn from (600, 300) to
        // (700, 400). The rectangle now ends at (250, 230), outside it.
        BoardInput::drag(board(), {{580, 280}, {650, 350}, {720, 420}});
        // With the second argument true only the selection goes; with both false, as further down,
        // the rest of the page's elements go too.
        board().eraseContent(false, true);
        QTRY_COMPARE(shownElements(board()), 1);
        QCOMPARE(int(board().document()->currentPage()->elements().first().kind),
                 int(BoardElement::Rectangle));
        board().eraseContent(false, false);
        QTRY_COMPARE(shownElements(board()), 0);
        // Counted after the page is empty, so any further operation would raise it.
        const int sent = m_events.syncData.size();
        board().eraseContent(false, true); // nothing selected: nothing to send
        QCOMPARE(m_events.syncData.size(), sent);
    }

    void textToolTypesText() {
        board().chooseTool(BoardTool::Text);
        board().setTextPointSize(480);
        board().setTextInk(QColor(QStringLiteral("#98CE46")));
        // The click sets where the text begins, and that point becomes the element's first point.
        BoardInput::click(board(), {300, 200});
        BoardInput::type(board(), QStringLiteral("ab 你好"));
        // Return finishes the text and is not part of it: the element holds just the typed
        // characters.
        QTest::keyClick(board().canvasView(), Qt::Key_Return);
        QTRY_VERIFY(onlyElement(board()));
        const BoardElement& e = *onlyElement(board());
        QCOMPARE(int(e.kind), int(BoardElement::Text));
        QCOMPARE(e.text, QStringLiteral("ab 你好"));
        QCOMPARE(e.textSize, 480);
        QCOMPARE(e.colour, QColor(QStringLiteral("#98CE46")));
        QCOMPARE(e.points.first(), QPointF(300, 200));
    }

    void zoomStaysWithinItsBounds_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("shown");
        // Requests outside the range are not ignored but moved to the nearest bound: 50 shows 100,
        // and 650 shows 600.
        QTest::newRow("below the page") << 50 << 100;
        QTest::newRow("step") << 150 << 150;
        QTest::newRow("largest") << 600 << 600;
        QTest::newRow("beyond") << 650 << 600;
    }
    void zoomStaysWithinItsBounds() {
        QFETCH(int, asked);
        QFETCH(int, shown);
        board().setZoomPercent(asked);
        QCOMPARE(board().zoomPercent(), shown);
        auto* view = static_cast<QGraphicsView*>(board().canvasView());
        // The number the board reports could be right while the view is scaled otherwise, so the
        // transform is checked too. Rounding absorbs the inexact floating point scale.
        QCOMPARE(qRound(view->transform().m11() * 100), shown);
    }

    void pagesStepWithinTheirFile() {
        // Three pages have the indexes 0 to 2, and the new file is opened on the first.
        board().addFile(QStringLiteral("lesson"), 3);
        QTRY_COMPARE(board().currentFileId(), QStringLiteral("lesson"));
        QCOMPARE(m_events.fileSwitched, QStringList{QStringLiteral("lesson")});
        board().stepBackward(); // already on the first page
        // Four steps in a file of three pages: the index goes 1, 2 and then stays at 2. The short
        // wait lets each step take effect before the next starts from it.
        for (int i = 0; i < 4; ++i) {
            board().stepForward();
            QTest::qWait(10);
        }
        QTRY_COMPARE(board().pageInfo(QStringLiteral("lesson")).pageIndex, 2);
        board().stepBackward();
        QTRY_COMPARE(board().pageInfo(QStringLiteral("lesson")).pageIndex, 1);
        // The event names the page by file and index counted from 0, so lesson#1 is the second
        // page.
        QCOMPARE(m_events.wentTo.last(), qMakePair(QStringLiteral("lesson#1"), QStringLiteral("lesson")));
        // Drawing goes onto the page shown; the first page stays empty.
        BoardInput::drag(board(), {{10, 10}, {60, 60}});
        QTRY_COMPARE(shownElements(board()), 1);
        // Both pages belong to one file, so a stroke put on the wrong page would not show in the
        // file's name, only here.
        QCOMPARE(board().document()->findPage(QStringLiteral("lesson"), 0)->size(), 0);
    }

    void aPictureFileThatIsNoPictureIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind");
        // The name ends in .png but the bytes are text, so the ending alone must not be enough.
        QTest::newRow("text file") << QStringLiteral("notes.png") << QByteArray("not a picture") << 1;
        // An empty name stands for a file that is never written.
        QTest::newRow("missing file") << QString() << QByteArray() << 1;
        QTest::newRow("other element kind") << QStringLiteral("ok.png") << QByteArray() << 2;
    }
    void aPictureFileThatIsNoPictureIsRefused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(name.isEmpty() ? QStringLiteral("gone.png") : name);
        // A name without content asks for a real picture. In that row the file is good, and the
        // element kind is what has to be refused.
        if (content.isEmpty() && !name.isEmpty()) {
            QImage image(20, 20, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(path));
        } else if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        board().insertImageFile(path, kind);
        // Checked without waiting: the error must have been reported by the time the call returns.
        QCOMPARE(m_events.errors.size(), 1);
        QCOMPARE(m_events.errors.first().first, BoardError::PictureFailed);
        QCOMPARE(m_events.syncData.size(), 0);
    }

    // Data fed back from the board's own sync-data event changes nothing; data of another
    // instance is applied.
    void syncDataOfItsOwnIsIgnored() {
        BoardInput::drag(board(), {{10, 10}, {60, 60}});
        QTRY_COMPARE(shownElements(board()), 1);
        // The first sync data is the board's own stroke, with the id this board gave it.
        const QByteArray own = m_events.syncData.first();
        board().applySyncData(own);
        QCOMPARE(shownElements(board()), 1);
        QByteArray foreign = own;
        // The searched text is six characters long, so this takes the first eight characters of
        // the id itself and replaces them wherever they occur. The stroke stays the same, but its
        // id no longer looks like one made by this board.
        foreign.replace(own.mid(own.indexOf("\"id\":\"") + 6, 8), "zzzzzzzz");
        board().applySyncData(foreign);
        QCOMPARE(shownElements(board()), 2);
    }

    // A picture that cannot be loaded is that picture's failure: the board reports no error (which
    // the class would show as an alert), the element shows as a grey frame crossed out, and the
    // board goes on.
    void aPictureThatCannotBeLoadedIsThatPicturesFailure() {
        LocalHttpServer service;
        // Every request gets a 404 with a small JSON body, so there is an answer but no picture.
        service.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::json("{}", 404); });
        QVERIFY(service.listen());
        const ServiceEnvironment environment(service.baseUrl() + QStringLiteral("/api"));
        // The classmate must be a member of the board, or the operation would be refused and no
        // picture asked for.
        board().setMembers(BoardMembers{{kTeacher}, {kUser, kClassmate}});
        deliver(kClassmate, QStringLiteral(R"({"v":1,"id":"c.1","op":"add","f":"default","p":0,)"
                                           R"("el":{"k":20,"u":"%1/cos/gone.png","pt":[100,100,500,400]}})")
                                .arg(service.baseUrl())
                                .toUtf8());
        BoardPage* page = board().document()->currentPage();
        // An element's id on the page is its sender and the operation's id joined by a slash, so
        // equal operation ids of two senders do not collide.
        const QString id = kClassmate + QStringLiteral("/c.1");
        // The element is on the page at once; its picture is fetched afterwards and fails later.
        QVERIFY(page->contains(id));
        QTRY_VERIFY(page->isPictureFailed(id));
        // A single request: the failure is final and the board does not keep asking.
        QCOMPARE(service.requests().size(), 1);
        QVERIFY(m_events.errors.isEmpty());

        const std::optional<BoardPage::RenderItem> item = page->renderItem(id);
        // A failed picture still has something to paint. The render item carries the grey frame as
        // its picture, so painting needs no special case.
        QVERIFY(item && !item->picture.isNull());
        QImage drawn(1280, 720, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        BoardItemFactory::paint(&painter, item->element, item->picture);
        // Ended before pixels are read from the image it paints on.
        painter.end();
        const QRectF rect = item->element.rect;
        // Takes a place as fractions of the element's rectangle: (0.5, 0.5) is its middle, and
        // negative values lie outside, above and to the left.
        const auto at = [&](qreal x, qreal y) {
            return drawn.pixelColor(
                (rect.topLeft() + QPointF(x * rect.width(), y * rect.height())).toPoint());
        };
        QCOMPARE(at(0.5, 0.1), QColor(0xEE, 0xEE, 0xEE)); // inside the frame
        QVERIFY(at(0.5, 0.5).lightness() < 0xE0);         // where the lines cross
        QCOMPARE(at(-0.05, -0.05), QColor(Qt::white));    // nothing beside it

        // A stroke from another member shows that the failure did not stop the board from taking
        // operations. The count of 2 below also shows that the failed picture keeps its place.
        deliver(kTeacher, R"({"v":1,"id":"t.1","op":"add","f":"default","p":0,)"
                          R"("el":{"k":1,"c":"red","w":20,"pt":[5,5,9,9]}})");
        QCOMPARE(shownElements(board()), 2);
        QVERIFY(m_events.errors.isEmpty());
    }

    // A peer's picture from a host that fails is loaded from its backup host; a cursor picture
    // becomes the tool's cursor.
    void picturesComeThroughFallbackHostsAndCursors() {
        QByteArray png;
        // The picture is encoded into memory, so the backup server can send real PNG bytes without
        // a file.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage image(30, 30, QImage::Format_RGB32);
        image.fill(Qt::green);
        image.save(&buffer, "PNG");
        LocalHttpServer broken;
        LocalHttpServer backup;
        broken.setHandler([](const LocalHttpServer::Request&) { return LocalHttpServer::json("{}", 503); });
        // The bytes are captured by value, so the handler keeps its own hold on them.
        backup.setHandler([png](const LocalHttpServer::Request&) {
            LocalHttpServer::Response r;
            r.contentType = "image/png";
            r.body = png;
            return r;
        });
        // Both servers must be listening before their addresses are used: the environment and the
        // fallback entry below are built from them.
        QVERIFY(broken.listen() && backup.listen());
        // The service's own host fails; its backup stands where the messaging server's files are.
        const ServiceEnvironment service(broken.baseUrl() + QStringLiteral("/api"),
                                         QStringLiteral("127.0.0.1"), QString::number(backup.port()));
        // Registered before the message arrives, since the picture is requested as soon as its
        // element is there.
        board().addFallbackHost(broken.baseUrl(), backup.baseUrl(), 2);
        ImMessage message =
            FakeImClient::groupTextMessage(QStringLiteral("board_4242"), QStringLiteral("t_1"), QString());
        message.elementType = ImElementType::Custom;
        message.customData = QStringLiteral(R"({"v":1,"id":"p.1","op":"add","f":"default","p":0,)"
                                            R"("el":{"k":20,"u":"%1/pic.png","pt":[0,0,200,200]}})")
                                 .arg(broken.baseUrl())
                                 .toUtf8();
        m_im->receive(message);
        // The item exists before its picture does. The cast is unchecked and holds because a
        // picture element is shown by a pixmap item; the pixmap stays null until the loading is
        // done.
        const auto* item = static_cast<QGraphicsPixmapItem*>(
            board().document()->currentPage()->item(QStringLiteral("t_1/p.1")));
        QVERIFY(item);
        QTRY_VERIFY(!item->pixmap().isNull());
        // The source has 30 by 30 pixels, so this shows that the pixmap was scaled and not just
        // taken over.
        QCOMPARE(item->pixmap().size(), QSize(100, 100));
        // The failing host is asked once before the backup is used, and the detour is not reported
        // as an error.
        QCOMPARE(broken.requests().size(), 1);
        QVERIFY(m_events.errors.isEmpty());

        board().setToolCursorImage(
            BoardTool::Pen, BoardCursorSpec{QStringLiteral("url"), backup.baseUrl() + "/pen.png", 0, 20});
        // The cursor picture is loaded too, so its shape changes some time after the call. The hot
        // spot below must be the one given with the picture.
        QTRY_COMPARE(BoardInput::viewport(board())->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(BoardInput::viewport(board())->cursor().hotSpot(), QPoint(0, 20));
    }

    // What arrives from the room's group counts only within its sender's part: the teacher does
    // everything, a classmate what a student's own tools do, anyone else nothing; a refused
    // operation changes nothing and is not kept.
    void receivedOperationsCountWithinTheSendersPart_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QString>("outcome"); // "changes", "refused", or "nothing" (taken, no effect)
        // All operations carry the id o.1, so the test can ask the document afterwards whether
        // that very operation was kept.
        const QByteArray add = R"({"v":1,"id":"o.1","op":"add","f":"lesson","p":0,)"
                               R"("el":{"k":1,"c":"blue","w":20,"pt":[10,10,30,30]}})";
        // Names the stroke that the test has the teacher draw first, by its id on the page.
        const QByteArray erase = R"({"v":1,"id":"o.1","op":"del","ids":["t_1/t.2"]})";
        const QByteArray move = R"({"v":1,"id":"o.1","op":"mov","ids":["t_1/t.2"],"dx":5,"dy":5})";
        const QByteArray page = R"({"v":1,"id":"o.1","op":"pg","f":"lesson","p":2})";
        // The open file is the lesson, so this page turn would change the file for the whole
        // board, which only the teacher may do.
        const QByteArray pageElsewhere = R"({"v":1,"id":"o.1","op":"pg","f":"default","p":0})";
        const QByteArray clear = R"({"v":1,"id":"o.1","op":"clr","f":"lesson","p":0,"bg":true})";
        const QByteArray file = R"({"v":1,"id":"o.1","op":"file","f":"other","n":499})";
        const QByteArray switchFile = R"({"v":1,"id":"o.1","op":"sf","f":"default"})";
        const QByteArray background =
            R"({"v":1,"id":"o.1","op":"bg","f":"lesson","p":0,"u":"https://board.invalid/bg.png"})";
        // Names the operation by its own id without the sender. It is taken as one of the undoing
        // sender's operations, and since the classmate has no t.2, nothing happens.
        const QByteArray undoTeachers = R"({"v":1,"id":"o.1","op":"und","ref":"t.2"})";
        // A picture of 16000 by 16000 units from an outsider, which must be refused like any other
        // addition.
        const QByteArray huge = R"({"v":1,"id":"o.1","op":"add","f":"lesson","p":0,)"
                                R"("el":{"k":20,"u":"https://board.invalid/p.png","pt":[0,0,16000,16000]}})";
        QTest::newRow("outsider adds") << kOutsider << add << "refused";
        QTest::newRow("outsider adds a huge picture") << kOutsider << huge << "refused";
        QTest::newRow("outsider erases") << kOutsider << erase << "refused";
        QTest::newRow("outsider moves") << kOutsider << move << "refused";
        QTest::newRow("outsider turns the page") << kOutsider << page << "refused";
        QTest::newRow("outsider clears") << kOutsider << clear << "refused";
        QTest::newRow("outsider opens a file") << kOutsider << file << "refused";
        QTest::newRow("outsider sets a background") << kOutsider << background << "refused";
        QTest::newRow("classmate adds") << kClassmate << add << "changes";
        QTest::newRow("classmate erases") << kClassmate << erase << "changes";
        QTest::newRow("classmate moves") << kClassmate << move << "changes";
        QTest::newRow("classmate turns the page") << kClassmate << page << "changes";
        QTest::newRow("classmate turns to another file's page") << kClassmate << pageElsewhere << "refused";
        // The user's own id gives no extra right when it arrives from elsewhere: the board treats
        // it as the student it is in this test.
        QTest::newRow("own account elsewhere turns to another file's page")
            << kUser << pageElsewhere << "refused";
        QTest::newRow("classmate undoes the teacher's") << kClassmate << undoTeachers << "nothing";
        QTest::newRow("classmate clears") << kClassmate << clear << "refused";
        QTest::newRow("classmate opens a file") << kClassmate << file << "refused";
        QTest::newRow("classmate switches files") << kClassmate << switchFile << "refused";
        QTest::newRow("classmate sets a background") << kClassmate << background << "refused";
        QTest::newRow("own account elsewhere clears") << kUser << clear << "refused";
        QTest::newRow("teacher clears") << kTeacher << clear << "changes";
        QTest::newRow("teacher opens a file") << kTeacher << file << "changes";
        QTest::newRow("teacher switches files") << kTeacher << switchFile << "changes";
        QTest::newRow("teacher turns to another file's page") << kTeacher << pageElsewhere << "changes";
        QTest::newRow("teacher sets a background") << kTeacher << background << "changes";
    }
    void receivedOperationsCountWithinTheSendersPart() {
        QFETCH(QString, sender);
        QFETCH(QByteArray, operation);
        QFETCH(QString, outcome);
        // Replaces the members given in init(), where the user led the board. Now the user is a
        // student like the classmate.
        board().setMembers(BoardMembers{{kTeacher}, {kUser, kClassmate}});
        // The teacher opens a lesson of three pages and draws on its first one.
        deliver(kTeacher, R"({"v":1,"id":"t.1","op":"file","f":"lesson","n":3})");
        deliver(kTeacher, R"({"v":1,"id":"t.2","op":"add","f":"lesson","p":0,)"
                          R"("el":{"k":1,"c":"red","w":20,"pt":[100,100,200,200]}})");
        // Checked without polling: a received message is applied before deliver() returns.
        QCOMPARE(board().currentFileId(), QStringLiteral("lesson"));
        QCOMPARE(shownElements(board()), 1);
        // Taken after the teacher's set-up, so that any difference later comes from the operation
        // under test.
        const QByteArray before = boardText(board());

        deliver(sender, operation);
        QCOMPARE(boardText(board()) != before, outcome == QLatin1String("changes"));
        // An operation that is taken without effect leaves the text as it was, and this check has
        // no say about whether it is kept. In the other rows being kept and changing the board
        // must go together.
        if (outcome != QLatin1String("nothing")) {
            QCOMPARE(board().document()->hasApplied(sender, QStringLiteral("o.1")),
                     outcome == QLatin1String("changes"));
        }
        // The board goes on taking the teacher's operations.
        deliver(kTeacher, R"({"v":1,"id":"t.3","op":"add","f":"default","p":0,)"
                          R"("el":{"k":1,"c":"red","w":20,"pt":[5,5,9,9]}})");
        // The operations of the table draw on the lesson only, so the single element on the
        // default page is the teacher's last one.
        QCOMPARE(board().document()->findPage(BoardDocument::kDefaultFile, 0)->size(), 1);
    }

    // A refusal is logged once per sender and kind of operation.
    void refusalsAreLoggedOncePerSenderAndKind() {
        board().setMembers(BoardMembers{{kTeacher}, {kClassmate}});
        g_refusals.clear();
        // The previous handler is put back before the checks: a failing one returns at once and
        // would otherwise leave the collecting handler in place for later tests.
        const QtMessageHandler previous = qInstallMessageHandler(keepRefusals);
        int sequence = 0;
        // Counts up the id on each call, so a repeated operation is a new one to the board and is
        // judged again.
        const auto operation = [&](const char* type) {
            return QStringLiteral(R"({"v":1,"id":"r.%1","op":"%2","f":"default","p":0})")
                .arg(++sequence)
                .arg(QLatin1String(type))
                .toUtf8();
        };
        // Three rounds make nine refused operations, but only three pairs of sender and kind: the
        // outsider's page turn and clearing, and the classmate's clearing. So three lines are
        // expected.
        for (int i = 0; i < 3; ++i) {
            deliver(kOutsider, operation("pg"));
            deliver(kOutsider, operation("clr"));
            deliver(kClassmate, operation("clr"));
            deliver(kClassmate, operation("pg")); // allowed
        }
        qInstallMessageHandler(previous);
        QCOMPARE(g_refusals.size(), 3);
        QVERIFY(g_refusals.filter(kOutsider).size() == 2 && g_refusals.filter(kClassmate).size() == 1);
    }

    // While drawing is not allowed, no way of changing the board sends anything; once allowed,
    // each of them does.
    void nothingIsSentWithoutDrawingPermission_data() {
        QTest::addColumn<QString>("action");
        // Each name must match a branch of `act` below. The last one is handled by the final else,
        // so a misspelt name would insert a picture.
        for (const char* action :
             {"pen", "text", "eraser", "erase selection", "move selection", "clear", "wipe", "undo", "redo",
              "step forward", "step backward", "open a file", "background", "picture file"}) {
            QTest::newRow(action) << QString::fromLatin1(action);
        }
    }
    void nothingIsSentWithoutDrawingPermission() {
        QFETCH(QString, action);
        // Shared with the board and kept here as well, so the test can see whether an upload was
        // begun and can finish it.
        auto uploader = std::make_shared<HeldUploader>();
        BoardRecorder events;
        // A second board on the same client and in the same room, since the one from init() has no
        // uploader. The recorder is declared before it and so outlives it.
        SceneBoard teachers(m_im.get(), uploader, BoardAuth{1400000000, kUser, QStringLiteral("sig")}, kRoom,
                            BoardInit{false, QString(), 20, {24, 24}, {{kUser}, {}}});
        teachers.addBoardListener(&events);
        BoardInput::prepare(teachers);
        QTRY_COMPARE(events.historySynced, 1);
        // Something to act on: a file of three pages on its second page, a stroke there, selected,
        // and a stroke taken back.
        teachers.addFile(QStringLiteral("lesson"), 3);
        QTRY_COMPARE(teachers.currentFileId(), QStringLiteral("lesson"));
        // The middle page is chosen so that a step forward and a step backward both have somewhere
        // to go.
        teachers.gotoPage(QStringLiteral("lesson"), 1);
        QTRY_COMPARE(teachers.pageInfo(QStringLiteral("lesson")).pageIndex, 1);
        BoardInput::drag(teachers, {{500, 500}, {600, 520}});
        BoardInput::drag(teachers, {{100, 100}, {300, 100}});
        QTRY_COMPARE(shownElements(teachers), 2);
        // Takes back the second stroke, which gives redo something to bring back, while the first
        // stroke remains for undo.
        teachers.undoLastAction();
        QTRY_COMPARE(shownElements(teachers), 1);
        teachers.chooseTool(BoardTool::BoxSelect);
        // The box encloses the stroke from (500, 500) to (600, 520), so there is a selection when
        // the permission is withdrawn.
        BoardInput::drag(teachers, {{480, 480}, {550, 510}, {620, 540}});
        const QString file = m_dir.filePath(QStringLiteral("picture.png"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(file));

        // Run twice, first without permission and then with it. The first run must leave the board
        // as it was, or the second would start from something else.
        const auto act = [&] {
            if (action == QLatin1String("pen")) {
                teachers.chooseTool(BoardTool::Pen);
                BoardInput::drag(teachers, {{700, 100}, {800, 200}});
            } else if (action == QLatin1String("text")) {
                teachers.chooseTool(BoardTool::Text);
                BoardInput::click(teachers, {700, 300});
                BoardInput::type(teachers, QStringLiteral("abc\n"));
            } else if (action == QLatin1String("eraser")) {
                teachers.chooseTool(BoardTool::Eraser);
                // Moves down x = 550, where the stroke passes at y 510.
                BoardInput::drag(teachers, {{550, 480}, {550, 510}, {550, 540}});
            } else if (action == QLatin1String("erase selection")) {
                teachers.chooseTool(BoardTool::BoxSelect);
                BoardInput::drag(teachers, {{480, 480}, {550, 510}, {620, 540}});
                teachers.eraseContent(false, true);
            } else if (action == QLatin1String("move selection")) {
                teachers.chooseTool(BoardTool::PointSelect);
                // Starts at (500, 500), the first point of the stroke, so that the drag takes hold
                // of it.
                BoardInput::drag(teachers, {{500, 500}, {530, 530}, {550, 550}});
            } else if (action == QLatin1String("clear")) {
                teachers.eraseContent(false, false);
            } else if (action == QLatin1String("wipe")) {
                teachers.wipeBoard();
            } else if (action == QLatin1String("undo")) {
                teachers.undoLastAction();
            } else if (action == QLatin1String("redo")) {
                teachers.redoLastAction();
            } else if (action == QLatin1String("step forward")) {
                teachers.stepForward();
            } else if (action == QLatin1String("step backward")) {
                teachers.stepBackward();
            } else if (action == QLatin1String("open a file")) {
                teachers.addFile(QStringLiteral("second"), 2);
            } else if (action == QLatin1String("background")) {
                teachers.setPageBackground(QStringLiteral("https://board.invalid/bg.png"));
            } else {
                teachers.insertImageFile(file, 1);
                // The picture is sent only once its upload is done, so the test finishes it here.
                // Without permission the list is empty and there is nothing to finish.
                if (!uploader->waiting.isEmpty()) {
                    uploader->waiting.takeFirst()(QStringLiteral("https://board.invalid/picture.png"));
                }
            }
        };
        const int sent = events.syncData.size();
        // What the client has sent is counted besides the sync data, so a message going out
        // without its event would be noticed too.
        const int messages = int(m_im->sent().size());
        teachers.setDrawingAllowed(false);
        act();
        QCOMPARE(events.syncData.size(), sent);
        QCOMPARE(int(m_im->sent().size()), messages);
        // Permission is asked before the upload begins, not only when the picture is to be placed.
        QVERIFY(uploader->waiting.isEmpty());

        teachers.setDrawingAllowed(true);
        act();
        // Proves that the action does send something when allowed. Otherwise the first half would
        // also pass for an action that never does anything.
        QTRY_VERIFY(events.syncData.size() > sent);
        teachers.shutdown();
    }

    // A picture whose upload finishes after the permission was withdrawn is not placed.
    void aFinishedUploadWithoutPermissionIsNotPlaced() {
        auto uploader = std::make_shared<HeldUploader>();
        BoardRecorder events;
        SceneBoard student(m_im.get(), uploader, BoardAuth{1400000000, kUser, QStringLiteral("sig")}, kRoom,
                           BoardInit{false, QString(), 20, {24, 24}, {{kTeacher}, {kUser}}});
        student.addBoardListener(&events);
        // The board is not prepared for input, since this test calls it directly and uses no
        // mouse.
        QTRY_COMPARE(events.historySynced, 1);
        const QString file = m_dir.filePath(QStringLiteral("late.png"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(file));
        student.insertImageFile(file, 1);
        // The upload was begun while drawing was still allowed; only its end is outstanding.
        QCOMPARE(uploader->waiting.size(), 1);
        student.setDrawingAllowed(false);
        // Finishes the upload successfully, so the withdrawn permission is the only thing that can
        // keep the picture off the board.
        uploader->waiting.takeFirst()(QStringLiteral("https://board.invalid/late.png"));
        QCOMPARE(events.syncData.size(), 0);
        QCOMPARE(shownElements(student), 0);
        student.shutdown();
    }

    void callsAfterShutdownDoNothing() {
        // The calls that follow must neither crash nor send, although the board object still
        // exists.
        board().shutdown();
        board().chooseTool(BoardTool::Eraser);
        board().setZoomPercent(300);
        board().eraseContent(true, false);
        board().undoLastAction();
        board().stepForward();
        board().addFile(QStringLiteral("x"), 2);
        BoardInput::drag(board(), {{10, 10}, {60, 60}});
        QTest::qWait(20);
        // After the shutdown, questions get neutral answers: zoom 0, an empty file id and a page
        // count of 0, even for the default file.
        QCOMPARE(board().zoomPercent(), 0);
        QCOMPARE(board().currentFileId(), QString());
        QCOMPARE(board().pageInfo(BoardDocument::kDefaultFile).pageCount, 0);
        QCOMPARE(m_events.syncData.size(), 0);
        QVERIFY(m_events.errors.isEmpty());
    }

    void aBoardWithoutRoomOrClientReportsAnError() {
        BoardRecorder events;
        // Room 0 counts as no room. This board has a client, the next one has a room but no
        // client, so each lacks exactly one of the two.
        SceneBoard noRoom(m_im.get(), nullptr, BoardAuth{1, kUser, QStringLiteral("s")}, 0, BoardInit{});
        noRoom.addBoardListener(&events);
        SceneBoard noClient(nullptr, nullptr, BoardAuth{1, kUser, QStringLiteral("s")}, 7, BoardInit{});
        noClient.addBoardListener(&events);
        // Both boards report to one recorder, which therefore expects one error from each. The
        // listeners are added after construction, so the errors must come later than the
        // constructors.
        QTRY_COMPARE(events.errors.size(), 2);
        QCOMPARE(events.errors.first().first, BoardError::CreateFailed);
        QCOMPARE(events.ready, 0);
    }
};

// Supplies main() with an application object, which the view and the simulated input need.
QTEST_MAIN(TestBoardView)
#include "tst_board_view.moc"
