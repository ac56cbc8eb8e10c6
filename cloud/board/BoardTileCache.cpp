/*
 * Paints a board page from square tile images kept per page and scale, so that most repaints just
 * copy pixels. paint() notes which tiles are in view, draws missing ones itself when that is quick
 * and leaves the rest to request(), dispatch(), a worker and deliver(). Changes of a page arrive
 * at onChange(), which paints new top elements onto tiles in view and marks or drops the others.
 * Workers get copies and name their page and layer by serial and key, so a result for something
 * dropped finds no target. Tile maps and m_bytes belong to this object's thread and must change
 * together.
 */
#include "cloud/board/BoardTileCache.h"

#include "cloud/board/BoardItemFactory.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QRegion>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// Scales are compared as whole multiples of 1/4096, so rounding noise does not make a new layer:
// 1.5 and 1.50001 both give the key 6144.
constexpr qreal kKeyUnits = 4096;
// Changes remembered per page. A tile whose drawing began further back than this is drawn again by
// deliver().
constexpr int kJournalLength = 512;

qint64 keyOf(qreal scale) {
    return qRound64(scale * kKeyUnits);
}

int floorDiv(int value, int by) {
    // Rounds down where plain division rounds towards zero: with tiles of 256, -1 gives -1 and not
    // 0, and -257 gives -2.
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

} // namespace

BoardTileCache::BoardTileCache(QObject* parent)
    : QObject(parent), m_pool(new QThreadPool(this)), m_dispatch(new QTimer(this)),
      m_placing(new QTimer(this)) {
    // One core is left to the GUI thread: 8 cores give 4 workers, 2 give 1, and a single core
    // still gives 1.
    m_pool->setMaxThreadCount(qBound(1, QThread::idealThreadCount() - 1, 4));
    m_dispatch->setSingleShot(true);
    connect(m_dispatch, &QTimer::timeout, this, &BoardTileCache::dispatch);
    m_placing->setSingleShot(true);
    connect(m_placing, &QTimer::timeout, this, [this] {
        for (const auto& pt : m_pages) {
            paintPlaced(pt.get());
        }
    });
}

BoardTileCache::~BoardTileCache() {
    // The flag makes running jobs stop early and post nothing; the wait is needed because they
    // hold a pointer to this object. The hooks hold one too and are taken off the pages, which
    // must therefore still exist here.
    m_closing->store(true);
    m_pool->clear();
    m_pool->waitForDone();
    for (const auto& pt : m_pages) {
        pt->page->setChangeHook({});
    }
}

// --- Pages and layers ---

BoardPage* BoardTileCache::page() const {
    return m_shown ? m_shown->page : nullptr;
}

BoardTileCache::PageTiles* BoardTileCache::tilesOf(BoardPage* page) const {
    for (const auto& pt : m_pages) {
        if (pt->page == page) {
            return pt.get();
        }
    }
    return nullptr;
}

BoardTileCache::PageTiles* BoardTileCache::tilesOf(quint64 serial) const {
    // A serial is not given out twice, so a late result cannot hit a new page that happens to have
    // an old one's address.
    for (const auto& pt : m_pages) {
        if (pt->serial == serial) {
            return pt.get();
        }
    }
    return nullptr;
}

BoardTileCache::Layer* BoardTileCache::layerOf(PageTiles& pt, qint64 key) const {
    for (const auto& layer : pt.layers) {
        if (layer->key == key) {
            return layer.get();
        }
    }
    return nullptr;
}

void BoardTileCache::showPage(BoardPage* page) {
    m_shown = page ? tilesOf(page) : nullptr;
    if (page && !m_shown) {
        auto pt = std::make_unique<PageTiles>();
        pt->page = page;
        pt->serial = ++m_serials;
        pt->pageRect = page->pageRect();
        m_shown = pt.get();
        // The hook keeps a raw pointer. It stays valid when m_pages grows because the vector holds
        // unique pointers, and forget() removes the hook before the entry is freed.
        page->setChangeHook(
            [this, raw = pt.get()](const BoardPage::Change& change) { onChange(raw, change); });
        m_pages.push_back(std::move(pt));
    }
    if (m_shown) {
        // Stamped before the trimming below, so the page now shown is the newest and the last to
        // be forgotten.
        m_shown->used = ++m_clock;
    }
    while (m_pages.size() > size_t(kMaxPages)) {
        auto oldest = std::min_element(m_pages.begin(), m_pages.end(),
                                       [](const auto& a, const auto& b) { return a->used < b->used; });
        forget(oldest->get());
    }
}

void BoardTileCache::forget(PageTiles* pt) {
    // The hook goes first, as it points to the entry freed below. m_shown is left alone, so a
    // caller that passes the shown page has to reset it.
    pt->page->setChangeHook({});
    while (!pt->layers.empty()) {
        dropLayer(*pt, pt->layers.back().get());
    }
    std::erase_if(m_pages, [pt](const auto& p) { return p.get() == pt; });
}

BoardTileCache::Layer& BoardTileCache::useLayer(PageTiles& pt, qreal scale) {
    const qint64 key = keyOf(scale);
    Layer* layer = layerOf(pt, key);
    if (!layer) {
        auto made = std::make_unique<Layer>();
        made->key = key;
        made->scale = scale;
        layer = made.get();
        pt.layers.push_back(std::move(made));
    }
    // Stamped before the trimming, so the layer returned is not the one dropped. The reference
    // holds until that layer is dropped.
    layer->used = ++m_clock;
    while (pt.layers.size() > size_t(kMaxScalesPerPage)) {
        auto oldest = std::min_element(pt.layers.begin(), pt.layers.end(),
                                       [](const auto& a, const auto& b) { return a->used < b->used; });
        dropLayer(pt, oldest->get());
    }
    return *layer;
}

void BoardTileCache::dropLayer(PageTiles& pt, Layer* layer) {
    // Workers share this flag, which outlives the layer, and give up a drawing nobody will look
    // at.
    layer->dropped->store(true);
    for (const Tile& tile : std::as_const(layer->tiles)) {
        m_bytes -= tile.image.sizeInBytes();
    }
    std::erase_if(pt.layers, [layer](const auto& l) { return l.get() == layer; });
}

int BoardTileCache::tileCount() const {
    int count = 0;
    for (const auto& pt : m_pages) {
        for (const auto& layer : pt->layers) {
            count += int(layer->tiles.size());
        }
    }
    return count;
}

// --- Drawing tiles ---

QRectF BoardTileCache::tileArea(const QRectF& pageRect, qreal scale, QPoint tile) {
    // A tile has a fixed size in device pixels, so it covers less of the page as the scale grows:
    // half of kTileSize a side at scale 2, a quarter at scale 4.
    const qreal side = kTileSize / scale;
    return QRectF(pageRect.left() + tile.x() * side, pageRect.top() + tile.y() * side, side, side);
}

void BoardTileCache::setUpPainter(QPainter& painter, const QRectF& pageRect, qreal scale, QPoint tile) {
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    // A point goes through these in reverse order: at scale 2, one 100 units right of the page's
    // edge comes to pixel 200, from which tile column 1 takes off kTileSize.
    painter.translate(-tile.x() * kTileSize, -tile.y() * kTileSize);
    painter.scale(scale, scale);
    painter.translate(-pageRect.topLeft());
}

bool BoardTileCache::isHeavy(const BoardPage::RenderItem& item, qreal scale) {
    // Ink is an amount of area, so it grows with the square of the scale: 1000 counts as 4000 at
    // scale 2.
    return item.ink * scale * scale > kPaintAtOnceInk;
}

void BoardTileCache::paintOnto(QImage& image, const BoardPage::RenderItem& item, const QRectF& pageRect,
                               qreal scale, QPoint tile) {
    // Correct only for an item that lies above everything already in the image, since it is simply
    // painted over it.
    QPainter painter(&image);
    setUpPainter(painter, pageRect, scale, tile);
    const qreal slack = 2 / scale; // antialiasing beyond the bounds
    BoardItemFactory::paint(&painter, item.element, item.picture,
                            tileArea(pageRect, scale, tile).adjusted(-slack, -slack, slack, slack));
}

QImage BoardTileCache::drawTile(const QList<BoardPage::RenderItem>& items, const QRectF& pageRect,
                                qreal scale, QPoint tile, const std::atomic_bool* stop1,
                                const std::atomic_bool* stop2) {
    QImage image(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const qreal slack = 2 / scale; // antialiasing beyond the bounds
    const QRectF area = tileArea(pageRect, scale, tile).adjusted(-slack, -slack, slack, slack);
    QPainter painter(&image);
    setUpPainter(painter, pageRect, scale, tile);
    int n = 0;
    for (const BoardPage::RenderItem& item : items) {
        // The flags are looked at once every 32 items. A null image means the drawing was given
        // up; paint() passes no flags and so gets a finished tile.
        if ((++n & 31) == 0 && ((stop1 && stop1->load()) || (stop2 && stop2->load()))) {
            return QImage();
        }
        if (item.bounds.intersects(area)) {
            // Pen, clip or transform set for one item must not reach the next.
            painter.save();
            BoardItemFactory::paint(&painter, item.element, item.picture, area);
            painter.restore();
        }
    }
    return image;
}

void BoardTileCache::store(Layer& layer, QPoint tile, QImage image) {
    Tile& t = layer.tiles[tile];
    // A tile not there before counts as 0 bytes, so this covers both a new and a replaced image.
    m_bytes += image.sizeInBytes() - t.image.sizeInBytes();
    t.image = std::move(image);
    t.stale = false;
    t.used = ++m_clock;
    if (m_bytes > kMaxBytes) {
        // Must come last: it may remove entries of this map, after which the reference above is no
        // longer valid.
        evict();
    }
}

void BoardTileCache::evict() {
    struct Entry {
        PageTiles* pt;
        Layer* layer;
        QPoint tile;
        quint64 used;
    };
    std::vector<Entry> entries;
    for (const auto& pt : m_pages) {
        for (const auto& layer : pt->layers) {
            const bool shown = pt->serial == m_lastSerial && layer->key == m_lastKey;
            for (auto it = layer->tiles.cbegin(); it != layer->tiles.cend(); ++it) {
                // Tiles in view are spared, even if the limit is then still exceeded; dropping
                // them would have them drawn again at once.
                if (!(shown && m_lastTiles.contains(it.key()))) {
                    entries.push_back({pt.get(), layer.get(), it.key(), it->used});
                }
            }
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const Entry& e : entries) {
        // Goes down to three quarters, so that the following stores do not each collect and sort
        // all tiles again.
        if (m_bytes <= kMaxBytes * 3 / 4) {
            break;
        }
        m_bytes -= e.layer->tiles.value(e.tile).image.sizeInBytes();
        e.layer->tiles.remove(e.tile);
    }
}

// --- Changes of a page ---

void BoardTileCache::onChange(PageTiles* pt, const BoardPage::Change& change) {
    // Recorded whatever its kind, because deliver() reads here what happened while a worker was
    // drawing.
    pt->journal.append(change);
    if (pt->journal.size() > kJournalLength) {
        pt->journal.remove(0, pt->journal.size() - kJournalLength);
    }
    if (change.kind == BoardPage::Change::TopAdd) {
        // Painted with the others placed in the same turn of the event loop, or before a paint.
        pt->placed.append(change);
        if (!m_placing->isActive()) {
            m_placing->start(0);
        }
    } else if (change.kind == BoardPage::Change::Reset || pt->pageRect != pt->page->pageRect()) {
        // With another page rectangle every tile lies in the wrong place, so all layers go.
        // Elements waiting to be painted on go with them, as new tiles are drawn from the full
        // list.
        pt->placed.clear();
        pt->pageRect = pt->page->pageRect();
        while (!pt->layers.empty()) {
            dropLayer(*pt, pt->layers.back().get());
        }
    } else {
        paintPlaced(pt); // what came before goes first
        touch(pt, change.rect, nullptr);
    }
    if (pt == m_shown) {
        // Sent at once even for an element not painted on yet; the repaint it leads to calls
        // paintPlaced() first.
        emit changed(change.kind == BoardPage::Change::Reset ? pt->pageRect : change.rect);
    }
}

void BoardTileCache::paintPlaced(PageTiles* pt) {
    const QList<BoardPage::Change> placed = std::exchange(pt->placed, {});
    // Past this number one redraw of the joined area costs less than painting each element onto
    // each tile.
    if (placed.size() > kPaintPlacedAtOnce) {
        QRectF all;
        for (const BoardPage::Change& change : placed) {
            all = all.united(change.rect);
        }
        touch(pt, all, nullptr);
        return;
    }
    for (const BoardPage::Change& change : placed) {
        const std::optional<BoardPage::RenderItem> item = pt->page->renderItem(change.id);
        if (item) {
            touch(pt, change.rect, &*item);
        }
        // An element gone again meanwhile: its removal touched the tiles itself.
    }
}

void BoardTileCache::touch(PageTiles* pt, const QRectF& rect, const BoardPage::RenderItem* item) {
    for (const auto& layer : pt->layers) {
        const qreal slack = 2 / layer->scale;
        const QRectF area = rect.adjusted(-slack, -slack, slack, slack);
        const bool shown = pt == m_shown && layer->key == m_lastKey;
        const bool inSight = shown && pt->serial == m_lastSerial;
        // Painting on top pays only for tiles on screen, and for an item light enough to be
        // painted on this thread.
        const bool paint = item && inSight && !isHeavy(*item, layer->scale);
        for (auto it = layer->tiles.begin(); it != layer->tiles.end();) {
            if (!tileArea(pt->pageRect, layer->scale, it.key()).intersects(area)) {
                ++it;
            } else if (paint && m_lastTiles.contains(it.key())) {
                paintOnto(it->image, *item, pt->pageRect, layer->scale, it.key());
                ++m_paintedOnto;
                ++it;
            } else if (shown && (!item || (inSight && m_lastTiles.contains(it.key())))) {
                it->stale = true; // shown as it was until it has been drawn again
                request(*pt, *layer, it.key());
                ++it;
            } else {
                // Other tiles are dropped, not updated, and drawn anew if they come into view.
                // Tiles still being drawn are not handled here; deliver() brings them up to date.
                m_bytes -= it->image.sizeInBytes();
                it = layer->tiles.erase(it);
            }
        }
    }
}

// --- Workers ---

void BoardTileCache::request(PageTiles& pt, Layer& layer, QPoint tile) {
    // A tile being drawn is not asked for twice; deliver() requests it again if the result turns
    // out to be outdated.
    if (layer.pending.contains(tile)) {
        return;
    }
    for (const Request& r : std::as_const(m_requests)) {
        if (r.serial == pt.serial && r.key == layer.key && r.tile == tile) {
            return;
        }
    }
    m_requests.append(Request{pt.serial, layer.key, tile});
    // A timer already running keeps its time, so the longer wait that paint() sets after a change
    // of scale stays in force.
    if (!m_dispatch->isActive()) {
        m_dispatch->start(0);
    }
}

void BoardTileCache::dispatch() {
    const QList<Request> requests = std::exchange(m_requests, {});
    for (const Request& r : requests) {
        PageTiles* pt = tilesOf(r.serial);
        Layer* layer = pt ? layerOf(*pt, r.key) : nullptr;
        // Since the request the layer may have been dropped, the tile handed to a worker or, as
        // checked next, drawn by paint() itself.
        if (!layer || layer->pending.contains(r.tile)) {
            continue;
        }
        const auto tile = layer->tiles.constFind(r.tile);
        if (tile != layer->tiles.cend() && !tile->stale) {
            continue;
        }
        // Only what the view shows now is worth drawing.
        if (pt->serial != m_lastSerial || layer->key != m_lastKey || !m_lastTiles.contains(r.tile)) {
            // Dropped instead of left stale; paint() will find it missing when it comes into view.
            if (tile != layer->tiles.cend()) {
                m_bytes -= tile->image.sizeInBytes();
                layer->tiles.remove(r.tile);
            }
            continue;
        }
        layer->pending.insert(r.tile);
        ++m_running;
        // List and version are taken together on this thread, so deliver() knows exactly which
        // changes the drawing contains. The shared list stays alive and unchanged for the worker
        // while the page moves on.
        const BoardPage::RenderList items = pt->page->renderList();
        Drawn job{pt->serial, layer->key, r.tile, QImage(), pt->page->version()};
        const QRectF pageRect = pt->pageRect;
        const qreal scale = layer->scale;
        const std::shared_ptr<std::atomic_bool> dropped = layer->dropped;
        const std::shared_ptr<std::atomic_bool> closing = m_closing;
        m_pool->start(QRunnable::create([this, items, job, pageRect, scale, dropped, closing]() mutable {
            job.image = drawTile(*items, pageRect, scale, job.tile, dropped.get(), closing.get());
            if (!closing->load()) {
                QMetaObject::invokeMethod(
                    this, [this, job] { deliver(job); }, Qt::QueuedConnection);
            }
        }));
    }
}

void BoardTileCache::deliver(const Drawn& drawn) {
    // Counted down before any return, or isSettled() would never be true again after a dropped
    // layer.
    --m_running;
    PageTiles* pt = tilesOf(drawn.serial);
    Layer* layer = pt ? layerOf(*pt, drawn.key) : nullptr;
    if (!layer) {
        return;
    }
    // Cleared for an abandoned drawing too, otherwise the tile could not be requested again.
    layer->pending.remove(drawn.tile);
    if (drawn.image.isNull()) {
        return;
    }
    // Bring the tile up to the page's present state: paint what was placed on top since, or draw
    // it again when anything else changed under it.
    QImage image = drawn.image;
    const QRectF area = tileArea(pt->pageRect, layer->scale, drawn.tile);
    const qreal slack = 2 / layer->scale;
    // The journal must reach back to the first change after the drawing. Drawn at version 10 with
    // the page now at 14, it has to start at 11 or earlier; if it starts at 12, change 11 is
    // unknown and the tile is drawn again.
    bool current = pt->page->version() == drawn.version ||
                   (!pt->journal.isEmpty() && pt->journal.first().version <= drawn.version + 1);
    QList<BoardPage::RenderItem> onTop;
    for (const BoardPage::Change& change : std::as_const(pt->journal)) {
        if (!current || change.version <= drawn.version ||
            !change.rect.adjusted(-slack, -slack, slack, slack).intersects(area)) {
            continue;
        }
        if (onTop.size() >= kPaintPlacedAtOnce) {
            current = false; // cheaper to draw it again
            break;
        }
        std::optional<BoardPage::RenderItem> item;
        if (change.kind == BoardPage::Change::TopAdd) {
            item = pt->page->renderItem(change.id);
        }
        // Without an item this was a change under the tile, or a placed element that has since
        // gone or become live; neither can be mended by painting on top.
        if (!item || isHeavy(*item, layer->scale)) {
            current = false;
        } else {
            onTop.append(*item);
        }
    }
    if (!current) {
        // An older picture is kept to be shown meanwhile. The lookup may have made an empty entry,
        // which is removed again and never counted in m_bytes.
        layer->tiles[drawn.tile].stale = true;
        if (layer->tiles.value(drawn.tile).image.isNull()) {
            layer->tiles.remove(drawn.tile);
        }
        request(*pt, *layer, drawn.tile);
        return;
    }
    // In journal order, so that of two new elements the later one ends on top.
    for (const BoardPage::RenderItem& item : std::as_const(onTop)) {
        paintOnto(image, item, pt->pageRect, layer->scale, drawn.tile);
    }
    store(*layer, drawn.tile, image);
    if (pt == m_shown) {
        emit changed(area);
    }
}

bool BoardTileCache::isSettled() const {
    if (m_running > 0 || !m_requests.isEmpty() || m_dispatch->isActive() || m_placing->isActive()) {
        return false;
    }
    PageTiles* pt = tilesOf(m_lastSerial);
    Layer* layer = pt ? layerOf(*pt, m_lastKey) : nullptr;
    if (!layer) {
        // With no layer to check, the view counts as settled only if nothing has been painted yet.
        return m_lastSerial == 0;
    }
    // An empty view has its bottom above its top, so the loops do not run and it counts as
    // settled.
    for (int y = m_lastTiles.top(); y <= m_lastTiles.bottom(); ++y) {
        for (int x = m_lastTiles.left(); x <= m_lastTiles.right(); ++x) {
            const auto it = layer->tiles.constFind(QPoint(x, y));
            if (it == layer->tiles.cend() || it->stale) {
                return false;
            }
        }
    }
    return true;
}

// --- Painting ---

void BoardTileCache::paint(QPainter* painter, const QRect& exposed, const QRect& visible, QPointF origin,
                           qreal scale, qreal dpr) {
    PageTiles* pt = m_shown;
    if (!pt || scale <= 0 || dpr <= 0) {
        return;
    }
    pt->used = ++m_clock;
    // Elements placed since the last turn of the event loop must be on the tiles before these are
    // copied.
    paintPlaced(pt);
    const qreal deviceScale = scale * dpr;
    Layer& layer = useLayer(*pt, deviceScale);
    // Compared before the two members are overwritten below.
    const bool rescaled = pt->serial != m_lastSerial || layer.key != m_lastKey;
    // Device pixels: the page's corner on a whole pixel, the tiles counted from there.
    const QPoint o = (origin * dpr).toPoint();
    const QRect pageDevice(o, (pt->pageRect.size() * deviceScale).toSize());
    const auto toDevice = [dpr](const QRect& r) {
        return QRect((QPointF(r.topLeft()) * dpr).toPoint(), (QSizeF(r.size()) * dpr).toSize());
    };
    const auto tilesOver = [o](const QRect& r) {
        // right() and bottom() are the last pixels inside: were tiles 256 wide, a width of 512
        // from 0 would end at pixel 511, in tile 1.
        return QRect(QPoint(floorDiv(r.left() - o.x(), kTileSize), floorDiv(r.top() - o.y(), kTileSize)),
                     QPoint(floorDiv(r.right() - o.x(), kTileSize), floorDiv(r.bottom() - o.y(), kTileSize)));
    };
    const QRect shownDevice = toDevice(visible).intersected(pageDevice);
    // Set even when nothing is exposed, and before any tile is stored: touch(), dispatch() and
    // evict() all go by these to tell what is in view.
    m_lastSerial = pt->serial;
    m_lastKey = layer.key;
    m_lastTiles = shownDevice.isEmpty() ? QRect() : tilesOver(shownDevice);
    const QRect device = toDevice(exposed).intersected(shownDevice);
    if (device.isEmpty()) {
        return;
    }
    const QRect tiles = tilesOver(device);

    QElapsedTimer spent;
    spent.start();
    BoardPage::RenderList items;
    QRegion missing;
    painter->save();
    // Tiles are copied pixel for pixel, so smoothing would add cost and no quality.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int y = tiles.top(); y <= tiles.bottom(); ++y) {
        for (int x = tiles.left(); x <= tiles.right(); ++x) {
            const QPoint key(x, y);
            auto it = layer.tiles.find(key);
            if ((it == layer.tiles.end() || it->stale) && !layer.pending.contains(key)) {
                // Draw it now when that fits into the paint's time, else leave it to a worker.
                if (!items) {
                    items = pt->page->renderList();
                }
                const QRectF area = tileArea(pt->pageRect, deviceScale, key);
                int count = 0;
                bool heavy = false;
                for (const BoardPage::RenderItem& item : *items) {
                    if (item.bounds.intersects(area)) {
                        ++count;
                        heavy = heavy || isHeavy(item, deviceScale);
                    }
                }
                const qint64 before = spent.nsecsElapsed();
                // The estimate adds the time already spent to that of this tile: 3 ms gone and 50
                // items at 0.02 ms make 4 ms, which is held against the budget.
                if (!heavy && before / 1e6 + count * m_msPerItem <= kPaintBudgetMs) {
                    store(layer, key, drawTile(*items, pt->pageRect, deviceScale, key, nullptr, nullptr));
                    // Looked up again, as storing may have moved or removed entries of the map.
                    it = layer.tiles.find(key);
                    // With few items the fixed cost of a tile would distort the figure. The new
                    // value is averaged with the old: 0.04 and a measured 0.02 give 0.03.
                    if (count > 20) {
                        m_msPerItem = (m_msPerItem + (spent.nsecsElapsed() - before) / 1e6 / count) / 2;
                    }
                } else {
                    request(*pt, layer, key);
                    if (rescaled) {
                        // Restarts the timer that request() set to 0. Each paint at a new scale
                        // pushes it back again, so workers start only once the scale stays put.
                        m_dispatch->start(kSettleMs); // a resize may go on: wait until it stops
                    }
                }
            }
            const QRect target(o + key * kTileSize, QSize(kTileSize, kTileSize));
            const QRect part = target.intersected(device);
            // A stale image is drawn as well, since a slightly old picture is better than a gap.
            if (it != layer.tiles.end() && !it->image.isNull()) {
                it->used = m_clock;
                // The target is in logical units and the source in tile pixels, hence the division
                // by dpr on one side only.
                painter->drawImage(QRectF(QPointF(part.topLeft()) / dpr, QSizeF(part.size()) / dpr),
                                   it->image, QRectF(part.topLeft() - target.topLeft(), part.size()));
            } else {
                missing += part;
            }
        }
    }
    if (!missing.isEmpty()) {
        drawFallback(painter, *pt, layer, missing, o, dpr);
    }
    painter->restore();
}

void BoardTileCache::drawFallback(QPainter* painter, const PageTiles& pt, const Layer& current,
                                  const QRegion& missing, QPoint origin, qreal dpr) const {
    // The other scales, farthest first, so that the closest ends on top.
    std::vector<const Layer*> others;
    for (const auto& layer : pt.layers) {
        if (layer.get() != &current && !layer->tiles.isEmpty()) {
            others.push_back(layer.get());
        }
    }
    // The logarithm makes distance a matter of ratio: half and double the current scale are
    // equally far, at about 0.69.
    const auto distance = [&](const Layer* l) { return std::abs(std::log(l->scale / current.scale)); };
    std::sort(others.begin(), others.end(),
              [&](const Layer* a, const Layer* b) { return distance(a) > distance(b); });
    if (others.empty()) {
        return;
    }
    QTransform toLogical = QTransform::fromScale(1 / dpr, 1 / dpr);
    painter->setClipRegion(toLogical.map(missing));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF bounds = missing.boundingRect();
    for (const Layer* layer : others) {
        for (auto it = layer->tiles.cbegin(); it != layer->tiles.cend(); ++it) {
            // Stale tiles could show elements that have been removed or moved, so a gap is left
            // instead.
            if (it->stale || it->image.isNull()) {
                continue;
            }
            const QRectF area = tileArea(pt.pageRect, layer->scale, it.key());
            // From page units to device pixels at the current scale: a tile drawn at half that
            // scale is stretched to twice its size.
            const QRectF target(QPointF(origin) + (area.topLeft() - pt.pageRect.topLeft()) * current.scale,
                                area.size() * current.scale);
            if (target.intersects(bounds)) {
                painter->drawImage(toLogical.mapRect(target), it->image);
            }
        }
    }
}
