#pragma once

#include "cloud/board/BoardElement.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <optional>

class QGraphicsItem;
class QGraphicsScene;

// One page of a file: its elements, each drawn by one item of the page's own scene, in the order
// they were first placed, and its background picture.
class BoardPage {
public:
    BoardPage(QString boardId, const QRectF& pageRect);
    ~BoardPage();
    BoardPage(const BoardPage&) = delete;
    BoardPage& operator=(const BoardPage&) = delete;

    const QString& boardId() const { return m_boardId; }
    QGraphicsScene* scene() const { return m_scene; }
    void setPageRect(const QRectF& rect);

    bool contains(const QString& id) const { return m_elements.contains(id); }
    const BoardElement* element(const QString& id) const;
    QGraphicsItem* item(const QString& id) const { return m_items.value(id); }
    // Places the element; a new one (z 0) goes on top of the others.
    void add(BoardElement element);
    std::optional<BoardElement> remove(const QString& id);
    bool move(const QString& id, QPointF delta);
    bool setText(const QString& id, const QString& text);
    // Every element, bottom first.
    QList<BoardElement> elements() const;
    int size() const { return int(m_elements.size()); }
    // Shows the loaded picture of a picture element; false when the element is gone.
    bool setPicture(const QString& id, const QImage& image);

    const QString& background() const { return m_background; }
    void setBackground(const QString& url) { m_background = url; }

    // Elements and background as plain data, for comparing boards.
    QJsonArray snapshot() const;

private:
    QString m_boardId;
    QGraphicsScene* m_scene;
    QHash<QString, BoardElement> m_elements;
    QHash<QString, QGraphicsItem*> m_items;
    qreal m_topZ = 0;
    QString m_background;
};
