// The render view draws a page's settled elements from tiles: what it shows must be what the page
// holds, after zooming, panning, resizing, page turns, erasing, moving, undoing an erasure under
// other elements, and when crowded tiles are drawn by worker threads. The reference is the page
// drawn element by element straight into a picture.
#include "cloud/board/BoardCanvasView.h"
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardItemFactory.h"
#include "cloud/board/BoardOperation.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/BoardTileCache.h"
#include "cloud/board/SceneBoard.h"
#include "support/ServiceEnvironment.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <functional>
#include <memory>

// The forward declaration is needed because the metatype below names a function type taking a
// pointer to the class, long before the class is defined. Both metatype lines must stand at global
// scope, ahead of the addColumn and QFETCH calls that carry these types through the test tables.
class TestBoardTiles;
Q_DECLARE_METATYPE(std::function<void(TestBoardTiles*)>)
Q_DECLARE_METATYPE(BoardElement)

namespace {

const QString kAuthor = QStringLiteral("teacher");

// Builds a stroke as a random walk from `at`, each step moving less than or up to 20 units along
// each axis. The numbers come from the caller's generator, so one seed gives the same strokes on
// each run. With `points` at 0 the colour and thickness are still drawn but the stroke is empty,
// for callers that append their own points.
BoardElement stroke(QRandomGenerator& random, QPointF at, int points = 12) {
    BoardElement e;
    e.kind = BoardElement::Stroke;
    e.colour = QColor::fromHsv(random.bounded(360), 220, 200);
    e.thickness = 10 + random.bounded(40);
    for (int i = 0; i < points; ++i) {
        e.points.append(at);
        at += QPointF(random.bounded(40.0) - 20.0, random.bounded(40.0) - 20.0);
    }
    return e;
}

// Pixels of the two pictures that differ clearly, in per mille of the compared area.
double differingPerMille(const QImage& shown, const QImage& reference, const QRect& area) {
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = reference.pixelColor(x, y);
            // The three channel differences are summed, so antialiased edges may differ a little:
            // 30 in each channel makes 90 and does not count, 31 in each makes 93 and does.
            if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 90) {
                ++differing;
            }
        }
    }
    // For an area of 1000 by 500 pixels, 1000 differing pixels give 2.0. The lower bound of 1
    // keeps an empty area from dividing by zero; it yields 0.
    return 1000.0 * differing / qMax(1, area.width() * area.height());
}

} // namespace

class TestBoardTiles : public QObject {
    Q_OBJECT
    std::unique_ptr<SceneBoard> m_board;
    // Number of the last operation made. It runs on through the tests and is not reset with the
    // board, so a test that must know an id in advance computes it from this counter.
    int m_ops = 0;

    SceneBoard& board() { return *m_board; }
    // The cast is unchecked and relies on the board's canvas being a BoardCanvasView. The pointer
    // must not be kept beyond cleanup, which destroys the board.
    BoardCanvasView* view() { return static_cast<BoardCanvasView*>(m_board->canvasView()); }
    // Looked up anew on each call, because turning a page changes which page is current.
    BoardPage* page() { return m_board->document()->currentPage(); }

    // Gives the operation the next id and sends it through encoding and decoding before the
    // document gets it, so the tests draw what survives the wire form. The result is the id an
    // added element has on the page, or empty when decoding fails; for operations other than Add,
    // callers ignore it.
    QString apply(BoardOperation op) {
        op.id = QStringLiteral("t.%1").arg(++m_ops);
        QString reason;
        const std::optional<BoardOperation> decoded = BoardOperation::decode(op.encode(), &reason);
        if (!decoded) {
            qWarning() << reason;
            return {};
        }
        board().document()->apply(*decoded, kAuthor);
        return BoardDocument::elementId(kAuthor, op.id);
    }
    QString add(const BoardElement& element) {
        BoardOperation op;
        op.type = BoardOperation::Add;
        // The target is whatever file and page are current at the time of the call, so the same
        // helper draws on another page once the board has turned to it.
        op.file = board().currentFileId();
        op.page = board().pageInfo(op.file).pageIndex;
        op.element = element;
        return apply(op);
    }
    // Starting points lie between 60 and 1220 across and between 60 and 660 down; the walk of each
    // stroke may then leave that range. A fixed seed makes the page repeatable.
    void fill(int strokes, int seed) {
        QRandomGenerator random(seed);
        for (int i = 0; i < strokes; ++i) {
            add(stroke(random, QPointF(60 + random.bounded(1160.0), 60 + random.bounded(600.0))));
        }
    }

    // What the view shows of the page, and the page drawn straight, at the view's transform.
    void compareWithPage() {
        // Each poll repaints first and then asks whether the tiles are settled, while the wait
        // runs the event loop in between. A failed check here leaves only this helper; the test is
        // still marked as failed.
        QVERIFY(QTest::qWaitFor(
            [this] {
                view()->viewport()->repaint();
                return view()->tileCache()->isSettled();
            },
            30000));
        const QImage shown = view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The reference takes the size and format of the grabbed picture, so both can be compared
        // pixel by pixel at the same coordinates.
        QImage reference(shown.size(), QImage::Format_RGB32);
        reference.fill(Qt::white);
        {
            QPainter painter(&reference);
            // Smooth pixmap transform matters for stretched pictures: without it the reference
            // would show hard blocks of colour where smooth scaling blends them.
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                                   QPainter::TextAntialiasing);
            // This transform holds both zoom and scroll position, so an element lands on the same
            // pixel in the reference as in the view.
            painter.setTransform(view()->viewportTransform());
            for (const BoardPage::RenderItem& item : *page()->renderList()) {
                // Saving and restoring around each element keeps a pen, brush or transform left by
                // one from reaching the next.
                painter.save();
                BoardItemFactory::paint(&painter, item.element, item.picture);
                painter.restore();
            }
        }
        // Only the visible part of the page is compared. Beyond the page the reference is plain
        // white and says nothing about what the view should show there.
        const QRect pageArea =
            view()->mapFromScene(board().document()->pageRect()).boundingRect().intersected(shown.rect());
        QVERIFY(!pageArea.isEmpty());
        // One pixel is cut off on each side, since the page's edges are rounded to whole pixels
        // when mapped to the view and may fall on either side of the border.
        const double differing = differingPerMille(shown, reference, pageArea.adjusted(1, 1, -1, -1));
        // The pictures are saved before the check below, because a failing QVERIFY2 returns at
        // once and they would be lost.
        if (differing > 2) {
            shown.save(QDir::temp().filePath(QStringLiteral("tiles-shown.png")));
            reference.save(QDir::temp().filePath(QStringLiteral("tiles-reference.png")));
        }
        QVERIFY2(differing <= 2, qPrintable(QStringLiteral("%1 per mille differ").arg(differing)));
    }

private slots:
    void init() {
        BoardInit init;
        // The author of the operations must be in the member list as a teacher.
        init.members.teachers = {kAuthor}; // a board of its own, which its author leads
        m_board = std::make_unique<SceneBoard>(nullptr, nullptr, BoardAuth{1, kAuthor, QString()}, 1, init);
        // The board has no messaging client here; operations go straight into the document through
        // apply().
        board().setSyncEnabled(false);
        view()->resize(1280, 720);
        view()->show();
        // Painting and grabbing need a window that is really shown, so each row waits for it
        // before it draws.
        QVERIFY(QTest::qWaitForWindowExposed(view()));
    }
    void cleanup() { m_board.reset(); }

    void tilesShowWhatThePageHolds_data() {
        QTest::addColumn<int>("strokes");
        // The table is filled before init() has made a board, so the changes capture nothing and
        // get the test object when they are run. By then board(), view() and page() are valid.
        QTest::addColumn<std::function<void(TestBoardTiles*)>>("change");
        using Change = std::function<void(TestBoardTiles*)>;
        QTest::newRow("drawn") << 200 << Change([](TestBoardTiles*) {});
        QTest::newRow("zoomed and panned") << 200 << Change([](TestBoardTiles* t) {
            // At 250 percent a view of 1280 by 720 covers about 512 by 288 units of the page, so
            // most of the strokes lie out of sight and the centre is well away from the first one
            // shown.
            t->board().setZoomPercent(250);
            t->view()->centerOn(QPointF(900, 500));
        });
        QTest::newRow("resized") << 200 << Change([](TestBoardTiles* t) {
            t->view()->viewport()->repaint();
            t->view()->resize(900, 650);
        });
        QTest::newRow("erased and moved under others") << 200 << Change([](TestBoardTiles* t) {
            // The list is a copy taken before anything changes, so the indexes below go on naming
            // the same elements after the erasure.
            const QList<BoardElement> all = t->page()->elements();
            BoardOperation erase;
            erase.type = BoardOperation::Erase;
            erase.ids = {all[10].id, all[50].id};
            t->apply(erase);
            BoardOperation move;
            move.type = BoardOperation::Move;
            move.ids = {all[20].id};
            // The move is large enough to carry the stroke well away from its old place, so both
            // the place it left and the place it reaches have to be drawn again.
            move.delta = QPointF(300, 120);
            t->apply(move);
        });
        QTest::newRow("erasure undone beneath newer strokes") << 200 << Change([](TestBoardTiles* t) {
            const QString low = t->page()->elements().at(5).id;
            BoardOperation erase;
            erase.type = BoardOperation::Erase;
            erase.ids = {low};
            // Computed before apply() raises the counter: when 200 strokes have been added on a
            // fresh counter, the erasure gets t.201. The undo below names its target by this id.
            const QString eraseId = QStringLiteral("t.%1").arg(t->m_ops + 1);
            t->apply(erase);
            // Painted while the stroke is gone, so that the undo has to put it back beneath
            // strokes already drawn without it.
            t->view()->viewport()->repaint();
            BoardOperation undo;
            undo.type = BoardOperation::Undo;
            undo.ids = {eraseId};
            t->apply(undo);
            // Inside a lambda a failing check leaves the lambda only, so the comparison still runs
            // afterwards; the row fails all the same.
            QVERIFY(t->page()->contains(low));
        });
        QTest::newRow("page turned and back") << 200 << Change([](TestBoardTiles* t) {
            t->board().addFile(QStringLiteral("second"), 2);
            t->view()->viewport()->repaint();
            t->fill(30, 9); // on the second file's page
            t->view()->viewport()->repaint();
            // The comparison then takes the default file's page as its reference, so any stroke of
            // the second file left in the view would count as a difference.
            t->board().gotoPage(BoardDocument::kDefaultFile, 0);
        });
        // Long strokes at the widest pen, drawn onto each tile piece by piece.
        QTest::newRow("long wide strokes over many tiles") << 20 << Change([](TestBoardTiles* t) {
            t->board().setZoomPercent(150);
            t->view()->viewport()->repaint();
            QRandomGenerator random(13);
            for (int i = 0; i < 3; ++i) {
                // With no points asked for, this only supplies kind and colour; the thickness is
                // replaced in the next line.
                BoardElement e = stroke(random, QPointF(), 0);
                e.thickness = 100;
                e.handwriting = i == 1;
                for (int k = 0; k < 380; ++k) {
                    // The modulo steps make the stroke leap across the page. In the first stroke,
                    // point 11 is at (1167, 191) and point 12 at (164, 252), so a single segment
                    // crosses many tiles.
                    e.points.append(QPointF(100 + (k * 97 + i * 40) % 1100, 80 + (k * 61) % 560));
                }
                // An empty id means that decoding refused the stroke; without this check the row
                // would pass with nothing added.
                QVERIFY(!t->add(e).isEmpty());
            }
        });
        // A picture held at fewer pixels than its rectangle, stretched over it.
        QTest::newRow("picture stretched over its rectangle") << 50 << Change([](TestBoardTiles* t) {
            BoardElement e;
            e.kind = BoardElement::Picture;
            e.url = QStringLiteral("https://127.0.0.1:1/a.png");
            e.rect = QRectF(300, 200, 500, 300);
            const ServiceEnvironment service(QStringLiteral("https://127.0.0.1:1/api")); // nothing answers
            const QString id = t->add(e);
            // 20 by 12 pixels over a rectangle of 500 by 300 is a stretch of 25 times in both
            // directions.
            QImage image(20, 12, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 20, 12);
            gradient.setColorAt(0, Qt::yellow);
            gradient.setColorAt(1, Qt::darkCyan);
            painter.fillRect(image.rect(), gradient);
            // The painter must let go of the image before the image is handed to the page.
            painter.end();
            QVERIFY(t->page()->setPicture(id, image));
            // The picture is held at its own size, so the stretching happens when it is painted,
            // which is what this row is about.
            QCOMPARE(t->page()->renderItem(id)->picture.size(), QSize(20, 12));
        });
        // Thousands of strokes: crowded tiles are drawn by workers, strokes come meanwhile.
        QTest::newRow("crowded, drawn by workers") << 3000 << Change([](TestBoardTiles* t) {
            t->board().setZoomPercent(150);
            t->view()->viewport()->repaint();
            // The row depends on this: had the paint above finished all tiles, the strokes and the
            // erasure below would not arrive while workers are drawing.
            QVERIFY(!t->view()->tileCache()->isSettled()); // left to the workers
            t->fill(40, 11);
            const QList<BoardElement> all = t->page()->elements();
            BoardOperation erase;
            erase.type = BoardOperation::Erase;
            erase.ids = {all[100].id};
            t->apply(erase);
        });
    }
    void tilesShowWhatThePageHolds() {
        QFETCH(int, strokes);
        QFETCH(std::function<void(TestBoardTiles*)>, change);
        fill(strokes, 3);
        // Painted once before the change, so the change meets tiles that already hold the old
        // state and not an empty cache.
        view()->viewport()->repaint();
        change(this);
        compareWithPage();
    }

    // A stroke received on a board shown with tiles at three scales is painted at once only onto the
    // tiles in sight at the scale shown, and only when its ink there is small; a stroke of much ink
    // is drawn by the workers, and the other scales are drawn again when they are shown. The page
    // shows it either way.
    void aReceivedStrokeIsPaintedOntoTheTilesInSightOnly_data() {
        QTest::addColumn<BoardElement>("element");
        QTest::addColumn<bool>("atOnce");
        BoardElement e;
        e.kind = BoardElement::Stroke;
        e.colour = Qt::darkBlue;
        e.thickness = 10;
        for (int i = 0; i < 120; ++i) {
            // A wave from x 100 to 1171 and between y 160 and 560: it crosses many tiles while its
            // pen stays thin.
            e.points.append(QPointF(100 + i * 9, 360 + 200 * std::sin(i / 12.0)));
        }
        QTest::newRow("a line of handwriting across the page") << e << true;
        // The same element is reused with its kind and colour; the row above has already stored
        // its own copy.
        e.thickness = 100;
        e.points.clear();
        QRandomGenerator random(11);
        QPointF at(640, 360);
        // Grows the stroke until its ink is within 2000 of the limit. The bounds below keep the
        // walk between 0 and 1280 across and 0 and 720 down, so it piles up over the page and does
        // not wander off it.
        while (e.ink() + 2000 < BoardElement::kMaxStrokeInk) {
            e.points.append(at);
            at = QPointF(qBound(0, qRound(at.x()) + random.bounded(100) - 50, 1280),
                         qBound(0, qRound(at.y()) + random.bounded(100) - 50, 720));
        }
        QTest::newRow("the most ink a stroke may hold, over the page") << e << false;
    }
    void aReceivedStrokeIsPaintedOntoTheTilesInSightOnly() {
        QFETCH(BoardElement, element);
        QFETCH(bool, atOnce);
        fill(30, 4);
        // Each scale is settled before the next is chosen, so tiles exist at all three when the
        // stroke comes. The order matters: 100 percent is last and is therefore the scale shown.
        for (const int zoom : {200, 150, 100}) {
            board().setZoomPercent(zoom);
            QVERIFY(QTest::qWaitFor(
                [this] {
                    view()->viewport()->repaint();
                    return view()->tileCache()->isSettled();
                },
                30000));
        }
        // Whole tiles that fit each way, plus one for the part left over. With tiles of 256
        // pixels, for example, this would be 6 by 3, or 18.
        const int inSight = (1280 / BoardTileCache::kTileSize + 1) * (720 / BoardTileCache::kTileSize + 1);
        // The counter is a running total, so it is read after the tiles have settled and the
        // stroke's share is found by subtraction.
        const int before = view()->tileCache()->tilesPaintedOnto();
        QVERIFY(!add(element).isEmpty());
        view()->viewport()->repaint();
        const int painted = view()->tileCache()->tilesPaintedOnto() - before;
        QVERIFY2(painted <= inSight, qPrintable(QStringLiteral("painted onto %1 tiles").arg(painted)));
        // The stroke of much ink must leave the counter unchanged; the comparison afterwards waits
        // until the workers have drawn it.
        QCOMPARE(painted > 0, atOnce);
        compareWithPage();
    }

    // The tiles and an element's own item draw it alike, so that a selected element (drawn by its
    // item) does not jump or change when it settles into the tiles.
    void itemsAndTilesDrawElementsAlike_data() {
        QTest::addColumn<BoardElement>("element");
        BoardElement e;
        e.colour = QColor(QStringLiteral("#0098F0"));
        e.thickness = 30;
        e.kind = BoardElement::Stroke;
        e.points = {{20, 20}, {80, 60}, {140, 30}, {190, 90}};
        QTest::newRow("stroke") << e;
        e.handwriting = true;
        QTest::newRow("handwriting") << e;
        // One element serves all rows and each row copies it, so a setting of an earlier row has
        // to be taken back before the next kind uses it.
        e.handwriting = false;
        e.kind = BoardElement::Line;
        e.points = {{20, 100}, {180, 20}};
        e.style = BoardStrokeStyle{2, 1, 3};
        QTest::newRow("dashed arrow") << e;
        e.style = BoardStrokeStyle{};
        e.kind = BoardElement::FilledEllipse;
        QTest::newRow("filled ellipse") << e;
        e.kind = BoardElement::Rectangle;
        QTest::newRow("rectangle") << e;
        e.kind = BoardElement::Text;
        e.text = QStringLiteral("白板 text\nsecond line");
        e.textSize = 480;
        e.points = {{10, 10}};
        QTest::newRow("text") << e;
    }
    void itemsAndTilesDrawElementsAlike() {
        QFETCH(BoardElement, element);
        QImage blank(220, 140, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QImage byItem = blank;
        QImage byFactory = blank;
        // The scene has the size of the pictures and is rendered into an equal rectangle, so item
        // and factory draw at one to one. The scene owns the added item and deletes it.
        QGraphicsScene scene(0, 0, 220, 140);
        scene.addItem(BoardItemFactory::create(element));
        {
            QPainter painter(&byItem);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            scene.render(&painter, QRectF(0, 0, 220, 140), QRectF(0, 0, 220, 140));
        }
        {
            QPainter painter(&byFactory);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            BoardItemFactory::paint(&painter, element, QImage());
        }
        // Two blank pictures would agree perfectly, so agreement means something only after this.
        QVERIFY(byItem != blank); // something was drawn
        // 3 per mille of 220 by 140 pixels allows 92 to differ.
        QVERIFY2(differingPerMille(byItem, byFactory, byItem.rect()) <= 3,
                 qPrintable(QString::number(differingPerMille(byItem, byFactory, byItem.rect()))));
    }

    // A selected element is drawn by its item (with its frame) and left out of the tiles; it goes
    // back into them when the selection ends.
    void aSelectedElementIsDrawnByItsItem() {
        QRandomGenerator random(5);
        const QString id = add(stroke(random, QPointF(400, 300)));
        QVERIFY(!page()->isLive(id));
        QGraphicsItem* item = page()->item(id);
        // While unselected, the item stays in the scene but paints nothing, or the element would
        // be drawn twice, once by it and once by the tiles.
        QVERIFY(item->flags() & QGraphicsItem::ItemHasNoContents);
        item->setSelected(true);
        QVERIFY(page()->isLive(id));
        QVERIFY(!(item->flags() & QGraphicsItem::ItemHasNoContents));
        // The selected stroke is the only element of the page, so the list for the tiles becomes
        // empty.
        QCOMPARE(page()->renderList()->size(), 0);
        item->setVisible(false);
        compareWithPage(); // without its item nothing of it shows: the tiles left it out
        item->setVisible(true);
        page()->scene()->clearSelection();
        QVERIFY(!page()->isLive(id));
        QCOMPARE(page()->renderList()->size(), 1);
        compareWithPage();
    }
};

// Supplies main() with an application object for the widgets. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestBoardTiles)
#include "tst_board_tiles.moc"
