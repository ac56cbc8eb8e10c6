/*
 * Builds each costly operation as encoded bytes, plays it into a freshly shown board and prints
 * one row of GUI-thread time and memory for it. Stroke rows first search for the longest stroke
 * the decoder takes; the picture row first starts a local server for its file. Both then create a
 * ShownBoard, read the resident size, reset the kernel's peak and hand applying and settling to
 * runUntil. That order keeps the set-up out of the figures, and printRow has to run while the
 * board still exists, because it reads the memory at that moment.
 */
#include "BoardWorstItems.h"

#include "ResidentMemory.h"
#include "cloud/board/BoardCanvasView.h"
#include "cloud/board/BoardDocument.h"
#include "cloud/board/BoardElement.h"
#include "cloud/board/BoardOperation.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/BoardPictureLoader.h"
#include "cloud/board/BoardTileCache.h"
#include "cloud/board/SceneBoard.h"
#include "support/LocalHttpServer.h"
#include "support/ServiceEnvironment.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

// Peak resident memory in MB, after `reset` the current resident size.
double peakMb(bool reset) {
    if (reset) {
        // Writing "5" here makes Linux lower the high-water mark to the present resident size. If
        // the file cannot be opened, the mark stays where it was and a later difference counts
        // from an older peak.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) {
            clear.write("5");
        }
    }
    return statusMb("VmHWM");
}

// CPU time of the calling thread in ms: what the GUI thread itself spends, not what the other
// processes on a shared machine take from it meanwhile.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds both become milliseconds: 2 s and 500,000,000 ns give 2500.
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// GUI-thread time spent handling events until `done`, with the longest single turn of the loop.
// The loop sleeps until an event comes, so that waiting for the workers costs nothing.
struct GuiTime {
    double totalMs = 0;
    double longestMs = 0;
    // Stays false when the time runs out first, and printRow then marks the row as not finished.
    bool finished = false;
};

// Runs `start` once, then turns the event loop until `done` holds. `done` is asked only after a
// turn, so at least one turn runs even when `start` has already finished the work, provided
// `start` itself did not use up the time.
GuiTime runUntil(const std::function<void()>& start, const std::function<bool()>& done, int timeoutMs) {
    GuiTime time;
    QTimer wakeUp; // at the end of the time given, should no event come
    wakeUp.setSingleShot(true);
    wakeUp.start(timeoutMs);
    double before = threadCpuMs();
    start();
    // The call to `start` counts as the first block: if it takes 30 ms and no later turn takes
    // longer, 30 ms is the longest.
    time.totalMs = time.longestMs = threadCpuMs() - before;
    QElapsedTimer overall;
    overall.start();
    while (overall.elapsed() < timeoutMs) {
        before = threadCpuMs();
        // WaitForMoreEvents can sleep without end, and the time limit is looked at only between
        // turns; the wakeUp timer supplies the event that lets the loop see it has expired.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double ms = threadCpuMs() - before;
        time.totalMs += ms;
        time.longestMs = qMax(time.longestMs, ms);
        if (done()) {
            time.finished = true;
            break;
        }
    }
    return time;
}

// A shown board at 1280 x 720 whose page has tiles at three scales, the last one 100 %.
struct ShownBoard {
    SceneBoard board{nullptr, nullptr, BoardAuth{1, QStringLiteral("bench"), QString()}, 1, BoardInit{}};
    // Initialised from `board`, so it has to stay declared after it.
    BoardCanvasView* view = static_cast<BoardCanvasView*>(board.canvasView());

    ShownBoard() {
        board.setSyncEnabled(false);
        view->resize(1280, 720);
        view->show();
        QTest::qWaitForWindowExposed(view);
        // Each zoom is settled before the next one is set, so one scale's tiles are complete
        // before the following scale is asked for.
        for (int zoom : {200, 150, 100}) {
            board.setZoomPercent(zoom);
            settle();
        }
    }
    void settle() {
        // Repaints on each poll and lets events run in between, which is how finished tiles get
        // in. It returns after 20 s at the latest, settled or not.
        QTest::qWaitFor(
            [&] {
                view->viewport()->repaint();
                return view->tileCache()->isSettled();
            },
            20000);
    }
    // The condition for the end of a measured run. An unsettled cache is answered without a
    // repaint; a settled one is repainted and asked again, in case the repaint leaves it with new
    // work.
    bool settled() {
        if (!view->tileCache()->isSettled()) {
            return false;
        }
        view->viewport()->repaint();
        return view->tileCache()->isSettled();
    }
    void apply(const QByteArray& data) {
        QString reason;
        // Goes through the decoder as received data does, so an operation over the limits is
        // reported and not applied. The sender name "peer" becomes part of the element's key,
        // which pictureRow looks up as "peer/pic".
        if (const std::optional<BoardOperation> op = BoardOperation::decode(data, &reason)) {
            board.document()->apply(*op, QStringLiteral("peer"));
        } else {
            std::printf("    refused: %s\n", qPrintable(reason));
        }
    }
};

void printRow(const char* what, const GuiTime& time, double residentBefore, double peakBefore) {
    std::printf("  %-72s GUI thread %7.1f ms (longest block %6.1f ms), resident +%.1f MB, peak +%.1f MB%s\n",
                what, time.totalMs, time.longestMs, residentMb() - residentBefore, peakMb(false) - peakBefore,
                time.finished ? "" : " (did not finish)");
}

// Where a hostile sender puts a stroke's points: each shape with as many points as the board takes.
using StrokeShape = QList<QPointF> (*)(int points);

// A random walk over the page, each step up to 50 units.
QList<QPointF> randomWalk(int points) {
    // The fixed seed gives the same walk on each call, and a shorter walk is the beginning of a
    // longer one. The search for the most points and the stroke measured afterwards therefore
    // follow the same path.
    QRandomGenerator random(11);
    QList<QPointF> path;
    QPointF p(640, 360);
    for (int i = 0; i < points; ++i) {
        path.append(p);
        p = QPointF(qBound(0.0, p.x() + random.bounded(100.0) - 50, 1280.0),
                    qBound(0.0, p.y() + random.bounded(100.0) - 50, 720.0));
    }
    return path;
}

// Back and forth across the whole page, a little lower each time.
QList<QPointF> acrossThePage(int points) {
    QList<QPointF> path;
    for (int i = 0; i < points; ++i) {
        // x alternates between 0 and 1280, while y goes 0, 97, 194 and so on to 679 and then wraps
        // to 56. A height comes back only after 720 points.
        path.append(QPointF(i % 2 ? 1280 : 0, (i * 97) % 720));
    }
    return path;
}

// Round and round one small spot.
QList<QPointF> onOneSpot(int points) {
    QList<QPointF> path;
    for (int i = 0; i < points; ++i) {
        // Gives six different positions in turn, x from 640 to 642 and y 360 or 361, so the stroke
        // keeps covering the same few pixels.
        path.append(QPointF(640 + (i % 3), 360 + (i % 2)));
    }
    return path;
}

BoardOperation strokeOperation(const QList<QPointF>& points, int thickness, bool handwriting) {
    BoardElement e;
    e.kind = BoardElement::Stroke;
    e.colour = Qt::blue;
    e.thickness = thickness;
    e.handwriting = handwriting;
    e.points = points;
    BoardOperation op;
    // One fixed id is enough, as each row applies its single stroke to a board of its own.
    op.id = QStringLiteral("stroke");
    op.type = BoardOperation::Add;
    op.file = BoardDocument::kDefaultFile;
    op.element = e;
    return op;
}

// The most points of `shape` a board takes at `thickness`.
int mostPointsTaken(StrokeShape shape, int thickness) {
    QString reason;
    const auto taken = [&](int points) {
        // Asks the real decoder, so the result follows its limits without repeating them here.
        return BoardOperation::decode(strokeOperation(shape(points), thickness, false).encode(), &reason)
            .has_value();
    };
    // A binary search, which relies on one point being taken and on any shorter stroke being taken
    // when a longer one is.
    int low = 1;
    int high = BoardElement::kMaxPoints;
    while (low < high) {
        // Rounded up so that the range shrinks each time: with low 4 and high 5 the middle is 5.
        // Rounded down it would be 4, and a taken 4 would leave the range unchanged for ever.
        const int middle = (low + high + 1) / 2;
        if (taken(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

void strokeRow(const char* shapeName, StrokeShape shape, int thickness, bool handwriting) {
    const int points = mostPointsTaken(shape, thickness);
    const BoardOperation op = strokeOperation(shape(points), thickness, handwriting);
    // Encoded before the board is made, so this work is in neither the time nor the memory of the
    // row.
    const QByteArray data = op.encode();
    ShownBoard shown;
    // The cache's counter keeps running from the set-up, so the row prints the difference from
    // this value.
    const int painted = shown.view->tileCache()->tilesPaintedOnto();
    const double resident = residentMb();
    const double peak = peakMb(true);
    const GuiTime time = runUntil([&] { shown.apply(data); }, [&] { return shown.settled(); }, 60000);
    const QByteArray what = QStringLiteral("stroke %1, %2 points at width %3%4 (ink %5k, %6 KB)")
                                .arg(QLatin1String(shapeName))
                                .arg(points)
                                .arg(thickness)
                                .arg(handwriting ? QStringLiteral(", smoothed") : QString())
                                .arg(qRound(op.element->ink() / 1000))
                                .arg(data.size() / 1024.0, 0, 'f', 1)
                                .toUtf8();
    printRow(what.constData(), time, resident, peak);
    std::printf("  %-72s painted onto %d tiles at once\n", "",
                shown.view->tileCache()->tilesPaintedOnto() - painted);
}

// A picture of few colours, so that its file stays within what the loader fetches.
QByteArray pictureFile(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter painter(&image);
    painter.setBrush(Qt::yellow);
    // Inset by an eighth of each side: a picture of 800 x 400 gets an ellipse 100 from the left
    // and right and 50 from the top and bottom.
    painter.drawEllipse(
        image.rect().adjusted(size.width() / 8, size.height() / 8, -size.width() / 8, -size.height() / 8));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void pictureRow(QSize pixels, const QRectF& rect) {
    const QByteArray png = pictureFile(pixels);
    LocalHttpServer server;
    // The handler keeps its own reference to the bytes, so it does not depend on the local
    // variable.
    server.setHandler([png](const LocalHttpServer::Request&) {
        LocalHttpServer::Response response;
        response.contentType = "image/png";
        response.body = png;
        return response;
    });
    if (!server.listen()) {
        std::printf("  picture: no local server\n");
        return;
    }
    // The picture comes from the service's own endpoint, as the sandbox's files do.
    const ServiceEnvironment service(server.baseUrl() + QStringLiteral("/api"));
    // The rectangle travels as whole numbers of half units: 12.5 is written as 25.
    const auto half = [](qreal v) { return qRound64(v * 2); };
    const QByteArray data =
        QStringLiteral(R"({"v":1,"id":"pic","op":"add","f":"default","p":0,"el":{"k":20,"u":"%1/p.png",)"
                       R"("pt":[%2,%3,%4,%5]}})")
            .arg(server.baseUrl())
            .arg(half(rect.left()))
            .arg(half(rect.top()))
            .arg(half(rect.width()))
            .arg(half(rect.height()))
            .toUtf8();
    ShownBoard shown;
    const double resident = residentMb();
    const double peak = peakMb(true);
    const QString id = QStringLiteral("peer/pic");
    const GuiTime time = runUntil([&] { shown.apply(data); },
                                  [&] {
                                      // The item may be absent or still without its picture, so
                                      // both are checked before the tiles. Without the pixmap
                                      // check, a board that settled before the download ended
                                      // would finish the run too early.
                                      const auto* item = static_cast<QGraphicsPixmapItem*>(
                                          shown.board.document()->currentPage()->item(id));
                                      return item && !item->pixmap().isNull() && shown.settled();
                                  },
                                  120000);
    const QByteArray what = QStringLiteral("picture %1 x %2 px (%3 KB) over %4 x %5 units")
                                .arg(pixels.width())
                                .arg(pixels.height())
                                .arg(png.size() / 1024)
                                .arg(rect.width())
                                .arg(rect.height())
                                .toUtf8();
    printRow(what.constData(), time, resident, peak);
}

} // namespace

void BoardWorstItems::report() {
    std::printf("worst allowed single operations, received on a shown board with tiles at three scales:\n");
    // Five strokes for each width: two shapes over the page, each plain and smoothed, and the
    // small spot plain only.
    for (const int thickness : {100, 10, 1}) {
        for (const bool handwriting : {false, true}) {
            strokeRow("over the page", randomWalk, thickness, handwriting);
            strokeRow("across the page", acrossThePage, thickness, handwriting);
        }
        strokeRow("on one spot", onOneSpot, thickness, false);
    }
    const qreal far = BoardElement::kMaxCoordinate;
    // The largest side the loader takes, laid over a rectangle centred on the origin: with a limit
    // of 1000 it would run from -1000 to 1000 both ways.
    pictureRow(QSize(BoardPictureLoader::kMaxSide, BoardPictureLoader::kMaxSide),
               QRectF(-far, -far, 2 * far, 2 * far));
}
