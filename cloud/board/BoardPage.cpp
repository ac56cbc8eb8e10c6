/*
 * Holds one page as two matching sets keyed by element id: the elements as data and their items in
 * a graphics scene. The items supply bounds and selection but normally draw nothing, because the
 * page is painted from the render list. An element made live swaps sides: its item draws itself
 * and it leaves the render list. Changes to what the list shows pass through changed, which raises
 * the version and calls the hook, and that version also tells whether the cached list is still
 * good.
 */
#include "cloud/board/BoardPage.h"

#include "cloud/board/BoardItemFactory.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QJsonObject>
#include <algorithm>

BoardPage::BoardPage(QString boardId, const QRectF& pageRect)
    : m_boardId(std::move(boardId)), m_scene(new QGraphicsScene) {
    setPageRect(pageRect);
}

BoardPage::~BoardPage() {
    // The scene deletes the items it holds, so the pointers in m_items need no deletion of their
    // own.
    delete m_scene;
}

// Elements already on the page are neither moved nor refitted.
void BoardPage::setPageRect(const QRectF& rect) {
    m_scene->setSceneRect(rect);
    changed(Change::Reset, rect);
}

QRectF BoardPage::pageRect() const {
    return m_scene->sceneRect();
}

void BoardPage::changed(Change::Kind kind, const QRectF& rect, const QString& id) {
    // Raised before the hook runs, so a hook that asks for the render list gets a new one.
    ++m_version;
    if (m_hook) {
        m_hook(Change{kind, rect, id, m_version});
    }
}

// Empty for an unknown id.
QRectF BoardPage::itemBounds(const QString& id) const {
    const QGraphicsItem* item = m_items.value(id);
    return item ? item->sceneBoundingRect() : QRectF();
}

// The pointer leads into m_elements, so it must not be kept once the element may be removed.
const BoardElement* BoardPage::element(const QString& id) const {
    const auto it = m_elements.constFind(id);
    return it == m_elements.cend() ? nullptr : &*it;
}

// Shrinks only what is too large, keeping its proportions, then pushes it inside. On a page of
// 1000 by 500, a picture of 2000 by 500 becomes 1000 by 250, and one 200 wide at x 900 moves to
// 800. Shrinking comes first so that the bounds for the corner cannot cross.
QRectF BoardPage::fittedInto(const QRectF& rect, const QRectF& page) {
    QSizeF size = rect.size();
    if (size.width() > page.width() || size.height() > page.height()) {
        size.scale(page.size(), Qt::KeepAspectRatio);
    }
    const QPointF topLeft(qBound(page.left(), rect.left(), page.right() - size.width()),
                          qBound(page.top(), rect.top(), page.bottom() - size.height()));
    return QRectF(topLeft, size);
}

QSize BoardPage::heldPictureSize(const QSizeF& shown, const QSize& pixels) {
    if (shown.isEmpty() || pixels.isEmpty()) {
        return QSize(1, 1);
    }
    // The largest share of the shown size that stays within the upscale limit in both directions.
    // If the limit were 2, a picture of 100 by 100 shown at 400 by 400 would give 0.5, so 200 by
    // 200.
    const qreal most = qMin(kMaxPictureUpscale * pixels.width() / shown.width(),
                            kMaxPictureUpscale * pixels.height() / shown.height());
    const QSizeF held = most < 1 ? shown * most : shown;
    return QSize(qMax(1, qRound(held.width())), qMax(1, qRound(held.height())));
}

// The id must not be on the page yet: a second insert would replace the map entries while the
// earlier item stayed in the scene.
void BoardPage::add(BoardElement element) {
    if (element.kind == BoardElement::Picture) {
        element.rect = fittedInto(element.rect, pageRect());
    }
    // Must be worked out before m_topZ rises. With the top at 5, an element with z 0 gets 6 and is
    // on top, while one coming back with z 3 slips in below others and needs its area redrawn.
    const bool onTop = element.z == 0 || element.z > m_topZ;
    if (element.z == 0) {
        element.z = ++m_topZ;
    }
    m_topZ = qMax(m_topZ, element.z);
    // Copied because the element is moved into the map before the id is last used.
    const QString id = element.id;
    QGraphicsItem* item = BoardItemFactory::create(element);
    item->setFlag(QGraphicsItem::ItemHasNoContents); // drawn by the render view's tiles
    m_scene->addItem(item);
    m_items.insert(id, item);
    m_elements.insert(id, std::move(element));
    changed(onTop ? Change::TopAdd : Change::Dirty, itemBounds(id), id);
}

// The returned element keeps its z, so adding it again restores its place in the stack. Its
// picture is dropped and has to be set again.
std::optional<BoardElement> BoardPage::remove(const QString& id) {
    const auto it = m_elements.find(id);
    if (it == m_elements.end()) {
        return std::nullopt;
    }
    // Taken while the item still exists, since it is the area to redraw.
    const QRectF bounds = itemBounds(id);
    const bool wasLive = m_live.remove(id);
    BoardElement removed = *it;
    m_elements.erase(it);
    m_pictures.remove(id);
    m_failedPictures.remove(id);
    delete m_items.take(id); // a live item takes its drawing away with it
    if (!wasLive) {
        changed(Change::Dirty, bounds);
    }
    return removed;
}

// The item is shifted as a whole instead of being rebuilt, so its path keeps the old coordinates
// and its position carries the offset. Unlike add, this does not hold a picture inside the page.
bool BoardPage::move(const QString& id, QPointF delta) {
    const auto it = m_elements.find(id);
    if (it == m_elements.end()) {
        return false;
    }
    const QRectF before = itemBounds(id);
    for (QPointF& p : it->points) {
        p += delta;
    }
    it->rect.translate(delta);
    m_items.value(id)->moveBy(delta.x(), delta.y());
    // A live element is not in the render list, so moving it leaves the list and its version
    // valid.
    if (!m_live.contains(id)) {
        changed(Change::Dirty, before.united(itemBounds(id)));
    }
    return true;
}

bool BoardPage::setText(const QString& id, const QString& text) {
    const auto it = m_elements.find(id);
    if (it == m_elements.end() || it->kind != BoardElement::Text) {
        return false;
    }
    const QRectF before = itemBounds(id);
    it->text = text;
    // The cast relies on create making a simple text item for each Text element.
    static_cast<QGraphicsSimpleTextItem*>(m_items.value(id))->setText(text);
    if (!m_live.contains(id)) {
        // Covers the old area as well, or the remains of a longer text would stay visible.
        changed(Change::Dirty, before.united(itemBounds(id)));
    }
    return true;
}

QList<BoardElement> BoardPage::elements() const {
    QList<BoardElement> all = m_elements.values();
    // The map's own order says nothing about stacking, so the list is sorted from bottom to top.
    std::sort(all.begin(), all.end(), [](const BoardElement& a, const BoardElement& b) { return a.z < b.z; });
    return all;
}

bool BoardPage::setPicture(const QString& id, const QImage& image) {
    const BoardElement* e = element(id);
    if (!e || e->kind != BoardElement::Picture) {
        return false;
    }
    // Never larger than it is shown, nor scaled up here: the tiles stretch a small picture.
    const QSize most = heldPictureSize(e->rect.size(), image.size());
    const bool fits = image.width() <= most.width() && image.height() <= most.height();
    const QImage scaled = (fits ? image : image.scaled(most, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize held = scaled.size();
    // The image is kept beside the item's pixmap because painting may run on other threads, where
    // a pixmap should not be used.
    m_pictures.insert(id, scaled);
    m_failedPictures.remove(id);
    auto* item = static_cast<QGraphicsPixmapItem*>(m_items.value(id));
    item->setPixmap(QPixmap::fromImage(scaled));
    // Stretches the held pixels over the element's rectangle: 200 by 100 pixels shown at 400 by
    // 200 are scaled by 2.
    item->setTransform(
        QTransform::fromScale(e->rect.width() / held.width(), e->rect.height() / held.height()));
    if (!m_live.contains(id)) {
        changed(Change::Dirty, itemBounds(id));
    }
    return true;
}

bool BoardPage::setPictureFailed(const QString& id) {
    const BoardElement* e = element(id);
    if (!e || e->kind != BoardElement::Picture ||
        !setPicture(id, BoardItemFactory::failedPicture(e->rect.size()))) {
        return false;
    }
    // Must follow setPicture, which clears the failure mark.
    m_failedPictures.insert(id);
    return true;
}

void BoardPage::setLive(const QString& id, bool live) {
    QGraphicsItem* item = m_items.value(id);
    // Nothing to do for an unknown id or when the state is already as asked.
    if (!item || m_live.contains(id) == live) {
        return;
    }
    if (live) {
        m_live.insert(id);
    } else {
        m_live.remove(id);
    }
    item->setFlag(QGraphicsItem::ItemHasNoContents, !live);
    item->update();
    // Needed both ways: the painted page has to drop the element when it goes live and take it in
    // again afterwards.
    changed(Change::Dirty, itemBounds(id));
}

BoardPage::RenderList BoardPage::renderList() const {
    if (m_renderList && m_renderListVersion == m_version) {
        return m_renderList;
    }
    // A new list is built instead of changing the old one, so a renderer still holding the earlier
    // list can finish with it.
    auto list = std::make_shared<QList<RenderItem>>();
    list->reserve(m_elements.size());
    for (const BoardElement& e : elements()) {
        if (!m_live.contains(e.id)) {
            list->append(RenderItem{e, m_pictures.value(e.id), itemBounds(e.id), e.ink()});
        }
    }
    m_renderList = std::move(list);
    m_renderListVersion = m_version;
    return m_renderList;
}

// None for an unknown or live element, in line with what renderList leaves out.
std::optional<BoardPage::RenderItem> BoardPage::renderItem(const QString& id) const {
    const BoardElement* e = element(id);
    if (!e || m_live.contains(id)) {
        return std::nullopt;
    }
    return RenderItem{*e, m_pictures.value(id), itemBounds(id), e->ink()};
}

QJsonArray BoardPage::snapshot() const {
    QJsonArray out;
    // Live elements are included, since being live affects only how they are drawn.
    for (const BoardElement& e : elements()) {
        QJsonObject json = e.toJson();
        json.insert(QStringLiteral("id"), e.id);
        json.insert(QStringLiteral("z"), e.z);
        out.append(json);
    }
    // The background comes last as an entry of its own, and is left out when the page has none.
    if (!m_background.isEmpty()) {
        out.append(QJsonObject{{QStringLiteral("background"), m_background}});
    }
    return out;
}
