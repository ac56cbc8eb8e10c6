// Whiteboard figures, over loopback:
// - the delay of a stroke from one board to another: from the release of the pointer on board A to
//   the stroke standing on board B's page (both on a local Prosody), median and 90th percentile;
// - on a page of 10,000 strokes, offscreen: one full repaint of the render view after a resize, a
//   zoom step, a page turned back to and the view shown again (budget 50 ms each), with the time
//   until every tile of the new picture is sharp; and the frame time while a new stroke is drawn:
//   a pointer move and the events it causes, the repaint of the changed region included, median
//   and 95th percentile (budget 16 ms).
//
// - the costliest single operations a board accepts (the longest stroke at the widest pen, the
//   largest picture over the largest rectangle): GUI-thread time and memory (BoardWorstItems).
//
//   bench-board [--strokes N]   (default 100 strokes sent, after 10 for warm-up)
// The first figure needs the Prosody of scripts/lib/services.sh (DOLMESK_PROSODY_PORT,
// DOLMESK_PROSODY_CONFIG) and is left out without it.
#include "BoardWorstItems.h"
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardOperation.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/BoardTileCache.h"
#include "cloud/board/SceneBoard.h"
#include "cloud/im/XmppImClient.h"
#include "tests/im/ImTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kWarmUp = 10;
constexpr int kHeldStrokes = 10000;
constexpr int kMoves = 300;

qint64 percentile(QList<qint64> values, double p) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1
                            : values.at(qMin<qsizetype>(values.size() - 1, qsizetype(values.size() * p)));
}

QList<QPoint> strokePath(int i) {
    QList<QPoint> path;
    const int y = 80 + (i * 37) % 560;
    for (int x = 100; x <= 700; x += 30) {
        path.append(QPoint(x, y + (x / 30 % 2) * 12));
    }
    return path;
}

struct Party {
    std::unique_ptr<XmppImClient> client;
    std::unique_ptr<SceneBoard> board;
};

// `user` joins the room in which `members` take part.
bool joined(Party& party, const QString& user, quint32 room, const BoardMembers& members) {
    if (!ImTestServer::registerAccount(user, QStringLiteral("sig-") + user)) {
        return false;
    }
    party.client = std::make_unique<XmppImClient>(ImTestServer::settings());
    if (!ImTestServer::logIn(*party.client, user, QStringLiteral("sig-") + user)) {
        return false;
    }
    BoardInit init;
    init.members = members;
    party.board = std::make_unique<SceneBoard>(party.client.get(), nullptr,
                                               BoardAuth{1, user, QStringLiteral("sig-") + user}, room, init);
    party.board->canvasView()->resize(1280, 720);
    party.board->canvasView()->show();
    return QTest::qWaitFor([&] { return party.board->isHistorySynced(); }, 15000);
}

// Microseconds from A's release to the stroke on B's page.
QList<qint64> strokeDelays(int strokes) {
    const quint32 room = 100000 + QRandomGenerator::global()->bounded(1000000000);
    Party a;
    Party b;
    const QString userA = ImTestServer::uniqueName(QStringLiteral("bencha"));
    const QString userB = ImTestServer::uniqueName(QStringLiteral("benchb"));
    const BoardMembers members{{userA}, {userB}}; // A leads the room
    if (!joined(a, userA, room, members) || !joined(b, userB, room, members)) {
        std::fprintf(stderr, "the boards could not join their room\n");
        return {};
    }
    QElapsedTimer clock;
    bool arrived = false;
    qint64 arrival = 0;
    QObject::connect(b.board->document(), &BoardDocument::elementAdded, [&] {
        arrival = clock.nsecsElapsed() / 1000;
        arrived = true;
    });
    QWidget* viewport = static_cast<QGraphicsView*>(a.board->canvasView())->viewport();
    QList<qint64> delays;
    for (int i = 0; i < kWarmUp + strokes; ++i) {
        const QList<QPoint> path = strokePath(i);
        QTest::mousePress(viewport, Qt::LeftButton, {}, path.first());
        for (const QPoint& p : path.mid(1)) {
            QTest::mouseMove(viewport, p);
        }
        arrived = false;
        clock.start();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, path.last());
        if (!QTest::qWaitFor([&] { return arrived; }, 5000)) {
            std::fprintf(stderr, "stroke %d did not arrive\n", i);
            return {};
        }
        if (i >= kWarmUp) {
            delays.append(arrival);
        }
    }
    return delays;
}

constexpr double kRepaintBudgetMs = 50;
constexpr double kFrameBudgetMs = 16;

double msSince(const QElapsedTimer& clock) {
    return clock.nsecsElapsed() / 1e6;
}

// One full repaint of the view, then the wait until its tiles are all sharp.
void timeRepaint(const char* what, QGraphicsView* view, BoardTileCache* tiles) {
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    view->viewport()->repaint();
    const double repaint = msSince(clock);
    const bool sharp = QTest::qWaitFor(
        [&] {
            if (!tiles->isSettled()) {
                return false;
            }
            view->viewport()->repaint();
            return tiles->isSettled();
        },
        60000);
    std::printf("  full repaint after %-22s %7.1f ms (budget %.0f ms: %s), sharp after %.0f ms%s\n", what,
                repaint, kRepaintBudgetMs, repaint <= kRepaintBudgetMs ? "met" : "MISSED", msSince(clock),
                sharp ? "" : " (not settled)");
}

void addHeldStrokes(SceneBoard& board) {
    QRandomGenerator random(7);
    for (int i = 0; i < kHeldStrokes; ++i) {
        BoardElement e;
        e.kind = BoardElement::Stroke;
        e.colour = QColor::fromHsv(random.bounded(360), 200, 200);
        e.thickness = 10 + random.bounded(30);
        QPointF p(random.bounded(1280.0), random.bounded(720.0));
        for (int k = 0; k < 24; ++k) {
            e.points.append(p);
            p += QPointF(random.bounded(30.0) - 15.0, random.bounded(30.0) - 15.0);
        }
        BoardOperation op;
        op.id = QStringLiteral("held.%1").arg(i);
        op.type = BoardOperation::Add;
        op.file = BoardDocument::kDefaultFile;
        op.element = e;
        QString reason;
        board.document()->apply(*BoardOperation::decode(op.encode(), &reason), QStringLiteral("bench"));
    }
}

// The repaints of a page of kHeldStrokes strokes; answers the microseconds per pointer move with
// its repaint while a stroke is drawn on it.
QList<qint64> frameTimes() {
    BoardInit init;
    init.members.teachers = {QStringLiteral("bench")}; // it turns pages and opens a file
    SceneBoard board(nullptr, nullptr, BoardAuth{1, QStringLiteral("bench"), QString()}, 1, init);
    board.setSyncEnabled(false);
    auto* view = static_cast<BoardCanvasView*>(board.canvasView());
    BoardTileCache* tiles = view->tileCache();
    view->resize(1280, 720);
    view->show();
    QTest::qWaitForWindowExposed(view);
    QElapsedTimer applying;
    applying.start();
    addHeldStrokes(board);
    std::printf("page holds %d strokes, applied to the shown page in %.0f ms\n",
                board.document()->currentPage()->size(), msSince(applying));
    timeRepaint("the strokes came", view, tiles);
    view->resize(1100, 620);
    timeRepaint("a resize", view, tiles);
    view->resize(1280, 720);
    timeRepaint("a resize back", view, tiles);
    board.setZoomPercent(150);
    timeRepaint("a zoom step (150 %)", view, tiles);
    board.setZoomPercent(100);
    timeRepaint("a zoom step back", view, tiles);
    board.addFile(QStringLiteral("second"), 1);
    view->viewport()->repaint();
    board.gotoPage(BoardDocument::kDefaultFile, 0);
    timeRepaint("a page turn back", view, tiles);
    view->hide();
    view->show();
    QTest::qWaitForWindowExposed(view);
    timeRepaint("the view shown again", view, tiles);

    QWidget* viewport = view->viewport();
    QList<qint64> times;
    QElapsedTimer clock;
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 360));
    for (int i = 1; i <= kMoves; ++i) {
        const QPoint at(200 + i * 3, 360 + int(100 * std::sin(i / 15.0)));
        clock.start();
        QTest::mouseMove(viewport, at);
        // The scene's change, the view's update of the changed region and its paint.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        times.append(clock.nsecsElapsed() / 1000);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200 + kMoves * 3, 360));
    clock.start();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    std::printf("  the finished stroke settled onto the page in %.1f ms\n", msSince(clock));
    return times;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int strokes = 100;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--strokes")); at > 0 && at + 1 < args.size()) {
        strokes = qMax(1, args.at(at + 1).toInt());
    }
    if (ImTestServer::available()) {
        const QList<qint64> delays = strokeDelays(strokes);
        if (delays.isEmpty()) {
            return 1;
        }
        std::printf("stroke delay board to board over loopback: median %.2f ms, p90 %.2f ms (%d strokes)\n",
                    percentile(delays, 0.5) / 1000.0, percentile(delays, 0.9) / 1000.0, int(delays.size()));
    } else {
        std::printf("stroke delay: skipped, no Prosody (DOLMESK_PROSODY_PORT not set)\n");
    }
    const QList<qint64> frames = frameTimes();
    const double p95 = percentile(frames, 0.95) / 1000.0;
    std::printf("  frame while drawing on it: median %.2f ms, p95 %.2f ms (budget %.0f ms: %s; %d moves)\n",
                percentile(frames, 0.5) / 1000.0, p95, kFrameBudgetMs,
                p95 <= kFrameBudgetMs ? "met" : "MISSED", int(frames.size()));
    BoardWorstItems::report();
    return 0;
}
