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
    delete m_scene;
}

void BoardPage::setPageRect(const QRectF& rect) {
    m_scene->setSceneRect(rect);
}

const BoardElement* BoardPage::element(const QString& id) const {
    const auto it = m_elements.constFind(id);
    return it == m_elements.cend() ? nullptr : &*it;
}

void BoardPage::add(BoardElement element) {
    if (element.z == 0) {
        element.z = ++m_topZ;
    }
    QGraphicsItem* item = BoardItemFactory::create(element);
    m_scene->addItem(item);
    m_items.insert(element.id, item);
    m_elements.insert(element.id, std::move(element));
}

std::optional<BoardElement> BoardPage::remove(const QString& id) {
    const auto it = m_elements.find(id);
    if (it == m_elements.end()) {
        return std::nullopt;
    }
    BoardElement removed = *it;
    m_elements.erase(it);
    delete m_items.take(id);
    return removed;
}

bool BoardPage::move(const QString& id, QPointF delta) {
    const auto it = m_elements.find(id);
    if (it == m_elements.end()) {
        return false;
    }
    for (QPointF& p : it->points) {
        p += delta;
    }
    it->rect.translate(delta);
    m_items.value(id)->moveBy(delta.x(), delta.y());
    return true;
}

bool BoardPage::setText(const QString& id, const QString& text) {
    const auto it = m_elements.find(id);
    if (it == m_elements.end() || it->kind != BoardElement::Text) {
        return false;
    }
    it->text = text;
    static_cast<QGraphicsSimpleTextItem*>(m_items.value(id))->setText(text);
    return true;
}

QList<BoardElement> BoardPage::elements() const {
    QList<BoardElement> all = m_elements.values();
    std::sort(all.begin(), all.end(), [](const BoardElement& a, const BoardElement& b) { return a.z < b.z; });
    return all;
}

bool BoardPage::setPicture(const QString& id, const QImage& image) {
    const BoardElement* e = element(id);
    if (!e || e->kind != BoardElement::Picture) {
        return false;
    }
    auto* item = static_cast<QGraphicsPixmapItem*>(m_items.value(id));
    item->setPixmap(QPixmap::fromImage(
        image.scaled(e->rect.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return true;
}

QJsonArray BoardPage::snapshot() const {
    QJsonArray out;
    for (const BoardElement& e : elements()) {
        QJsonObject json = e.toJson();
        json.insert(QStringLiteral("id"), e.id);
        json.insert(QStringLiteral("z"), e.z);
        out.append(json);
    }
    if (!m_background.isEmpty()) {
        out.append(QJsonObject{{QStringLiteral("background"), m_background}});
    }
    return out;
}
