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

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <functional>

namespace {

// Peak resident memory in MB, after `reset` the current resident size.
double peakMb(bool reset) {
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) {
            clear.write("5");
        }
    }
    return statusMb("VmHWM");
}

// GUI-thread time spent handling events until `done`, with the longest single turn of the loop.
struct GuiTime {
    double totalMs = 0;
    double longestMs = 0;
    bool finished = false;
};

GuiTime runUntil(const std::function<void()>& start, const std::function<bool()>& done, int timeoutMs) {
    GuiTime time;
    QElapsedTimer clock;
    clock.start();
    start();
    time.totalMs = time.longestMs = clock.nsecsElapsed() / 1e6;
    QElapsedTimer overall;
    overall.start();
    while (overall.elapsed() < timeoutMs) {
        clock.start();
        QCoreApplication::processEvents();
        const double ms = clock.nsecsElapsed() / 1e6;
        time.totalMs += ms;
        time.longestMs = qMax(time.longestMs, ms);
        if (done()) {
            time.finished = true;
            break;
        }
        QThread::usleep(200);
    }
    return time;
}

// A shown board at 1280 x 720 whose page has tiles at three scales, the last one 100 %.
struct ShownBoard {
    SceneBoard board{nullptr, nullptr, BoardAuth{1, QStringLiteral("bench"), QString()}, 1, BoardInit{}};
    BoardCanvasView* view = static_cast<BoardCanvasView*>(board.canvasView());

    ShownBoard() {
        board.setSyncEnabled(false);
        view->resize(1280, 720);
        view->show();
        QTest::qWaitForWindowExposed(view);
        for (int zoom : {200, 150, 100}) {
            board.setZoomPercent(zoom);
            settle();
        }
    }
    void settle() {
        QTest::qWaitFor(
            [&] {
                view->viewport()->repaint();
                return view->tileCache()->isSettled();
            },
            20000);
    }
    bool settled() {
        if (!view->tileCache()->isSettled()) {
            return false;
        }
        view->viewport()->repaint();
        return view->tileCache()->isSettled();
    }
    void apply(const QByteArray& data) {
        QString reason;
        if (const std::optional<BoardOperation> op = BoardOperation::decode(data, &reason)) {
            board.document()->apply(*op, QStringLiteral("peer"));
        } else {
            std::printf("    refused: %s\n", qPrintable(reason));
        }
    }
};

void printRow(const char* what, const GuiTime& time, double residentBefore, double peakBefore) {
    std::printf("  %-52s GUI thread %7.1f ms (longest block %6.1f ms), resident +%.1f MB, peak +%.1f MB%s\n",
                what, time.totalMs, time.longestMs, residentMb() - residentBefore, peakMb(false) - peakBefore,
                time.finished ? "" : " (did not finish)");
}

// A random walk over the page of `points` points, each step up to 50 units, as compact JSON.
QByteArray worstStroke(int points, bool handwriting) {
    QRandomGenerator random(11);
    BoardElement e;
    e.kind = BoardElement::Stroke;
    e.colour = Qt::blue;
    e.thickness = 100;
    e.handwriting = handwriting;
    QPointF p(640, 360);
    for (int i = 0; i < points; ++i) {
        e.points.append(p);
        p = QPointF(qBound(0.0, p.x() + random.bounded(100.0) - 50, 1280.0),
                    qBound(0.0, p.y() + random.bounded(100.0) - 50, 720.0));
    }
    BoardOperation op;
    op.id = handwriting ? QStringLiteral("stroke.hw") : QStringLiteral("stroke");
    op.type = BoardOperation::Add;
    op.file = BoardDocument::kDefaultFile;
    op.element = e;
    return op.encode();
}

void strokeRow(bool handwriting) {
    const int points = BoardElement::kMaxPoints;
    int allowed = points;
    QString reason;
    while (allowed > 2 && !BoardOperation::decode(worstStroke(allowed, handwriting), &reason)) {
        --allowed;
    }
    const QByteArray data = worstStroke(allowed, handwriting);
    ShownBoard shown;
    const double resident = residentMb();
    const double peak = peakMb(true);
    const GuiTime time = runUntil([&] { shown.apply(data); }, [&] { return shown.settled(); }, 60000);
    const QByteArray what = QStringLiteral("stroke of %1 points at width 100%2 (%3 KB)")
                                .arg(allowed)
                                .arg(handwriting ? QStringLiteral(", smoothed") : QString())
                                .arg(data.size() / 1024.0, 0, 'f', 1)
                                .toUtf8();
    printRow(what.constData(), time, resident, peak);
}

// A picture of few colours, so that its file stays within what the loader fetches.
QByteArray pictureFile(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter painter(&image);
    painter.setBrush(Qt::yellow);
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
    strokeRow(false);
    strokeRow(true);
    const qreal far = BoardElement::kMaxCoordinate;
    pictureRow(QSize(BoardPictureLoader::kMaxSide, BoardPictureLoader::kMaxSide),
               QRectF(-far, -far, 2 * far, 2 * far));
}
