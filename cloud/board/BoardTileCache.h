#pragma once

#include "cloud/board/BoardPage.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <atomic>
#include <memory>
#include <vector>

class QPainter;
class QRegion;
class QThreadPool;
class QTimer;

// The settled elements of the pages a render view shows, drawn once per scale into tiles of
// kTileSize x kTileSize device pixels, so that a repaint copies pictures instead of drawing every
// element again: a resize, a zoom step, a page turned back to or the view shown again costs a few
// copies however much the page holds. Tiles of a page are kept for a few scales and a few pages.
//
// A tile that holds few elements is drawn at once; a crowded one, or one under an element of much
// ink, is drawn on a worker thread from the page's render list (plain data) while the view shows the
// same area from the tiles of another scale, stretched. An element placed on top is painted at once
// onto the tiles shown that it touches, when its ink at the scale shown is within
// kPaintAtOnceInk; the tiles it touches elsewhere (other scales, out of sight) are drawn again
// when they are shown next, as after any other change.
//
// GUI thread only; the pages must outlive the cache (the board deletes its view first).
class BoardTileCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kTileSize = 256;
    static constexpr int kMaxPages = 4;
    static constexpr int kMaxScalesPerPage = 3;
    static constexpr qint64 kMaxBytes = qint64(96) << 20;
    // Time a paint may spend drawing missing tiles itself; what would take longer is left to the
    // workers.
    static constexpr int kPaintBudgetMs = 10;
    // Crowded tiles for a new scale are asked for once the scale has stayed for this long.
    static constexpr int kSettleMs = 60;
    // Elements placed on top in one go (a history replay) beyond this many are drawn by the
    // workers rather than painted onto the tiles one by one.
    static constexpr int kPaintPlacedAtOnce = 48;
    // Ink (device pixels) of one element that the GUI thread paints onto tiles or draws into a tile
    // itself; the workers draw what holds more.
    static constexpr double kPaintAtOnceInk = 60000;

    explicit BoardTileCache(QObject* parent = nullptr);
    ~BoardTileCache() override;

    // The page painted from now on; null shows nothing.
    void showPage(BoardPage* page);
    BoardPage* page() const;
    // Draws the shown page's settled elements into `exposed`, a part of the view's `visible` area
    // (logical pixels of a painter without transform on a device of pixel ratio `dpr`): the page's
    // top-left corner at `origin`, `scale` logical pixels per page unit.
    void paint(QPainter* painter, const QRect& exposed, const QRect& visible, QPointF origin, qreal scale,
               qreal dpr);
    // Every tile of the area painted last is there, current and sharp, and nothing is being drawn.
    bool isSettled() const;
    // Tiles held, over all pages and scales.
    int tileCount() const;
    // Tiles that elements placed on top have been painted onto so far (on the GUI thread).
    int tilesPaintedOnto() const { return m_paintedOnto; }

signals:
    // Part of the shown page (page coordinates) looks different now.
    void changed(const QRectF& pageRect);

private:
    struct Tile {
        QImage image;
        bool stale = false;
        quint64 used = 0;
    };
    struct Layer {
        qint64 key = 0;  // the scale in 1/4096 device pixels per page unit
        qreal scale = 1; // device pixels per page unit
        QHash<QPoint, Tile> tiles;
        QSet<QPoint> pending; // being drawn by a worker
        quint64 used = 0;
        std::shared_ptr<std::atomic_bool> dropped = std::make_shared<std::atomic_bool>(false);
    };
    struct PageTiles {
        BoardPage* page = nullptr;
        quint64 serial = 0;
        QRectF pageRect;
        std::vector<std::unique_ptr<Layer>> layers;
        QList<BoardPage::Change> journal; // changes heard, for tiles drawn from an older list
        QList<BoardPage::Change> placed;  // elements placed on top, not painted onto the tiles yet
        quint64 used = 0;
    };
    struct Drawn {
        quint64 serial = 0;
        qint64 key = 0;
        QPoint tile;
        QImage image;
        quint64 version = 0;
    };

    static QRectF tileArea(const QRectF& pageRect, qreal scale, QPoint tile);
    // Page coordinates onto the tile's pixels.
    static void setUpPainter(QPainter& painter, const QRectF& pageRect, qreal scale, QPoint tile);
    static QImage drawTile(const QList<BoardPage::RenderItem>& items, const QRectF& pageRect, qreal scale,
                           QPoint tile, const std::atomic_bool* stop1, const std::atomic_bool* stop2);
    // Too much ink at `scale` to be painted or drawn on the GUI thread.
    static bool isHeavy(const BoardPage::RenderItem& item, qreal scale);
    static void paintOnto(QImage& image, const BoardPage::RenderItem& item, const QRectF& pageRect,
                          qreal scale, QPoint tile);

    PageTiles* tilesOf(BoardPage* page) const;
    PageTiles* tilesOf(quint64 serial) const;
    Layer* layerOf(PageTiles& pt, qint64 key) const;
    Layer& useLayer(PageTiles& pt, qreal scale);
    void dropLayer(PageTiles& pt, Layer* layer);
    void forget(PageTiles* pt);
    void onChange(PageTiles* pt, const BoardPage::Change& change);
    // Tiles touched by a change: painted onto (the element given), or drawn again.
    void touch(PageTiles* pt, const QRectF& rect, const BoardPage::RenderItem* item);
    void paintPlaced(PageTiles* pt);
    void request(PageTiles& pt, Layer& layer, QPoint tile);
    void dispatch();
    void deliver(const Drawn& drawn);
    void store(Layer& layer, QPoint tile, QImage image);
    void evict();
    void drawFallback(QPainter* painter, const PageTiles& pt, const Layer& current, const QRegion& missing,
                      QPoint origin, qreal dpr) const;

    std::vector<std::unique_ptr<PageTiles>> m_pages;
    PageTiles* m_shown = nullptr;
    quint64 m_serials = 0;
    quint64 m_clock = 0;
    qint64 m_bytes = 0;
    QThreadPool* m_pool;
    QTimer* m_dispatch;
    QTimer* m_placing;
    std::shared_ptr<std::atomic_bool> m_closing = std::make_shared<std::atomic_bool>(false);
    struct Request {
        quint64 serial;
        qint64 key;
        QPoint tile;
    };
    QList<Request> m_requests;
    int m_running = 0;
    qreal m_msPerItem = 0.05; // measured while drawing tiles at once
    int m_paintedOnto = 0;
    // The area painted last: its page, scale and tile range.
    quint64 m_lastSerial = 0;
    qint64 m_lastKey = 0;
    QRect m_lastTiles;
};
