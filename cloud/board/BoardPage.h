#pragma once

#include "cloud/board/BoardElement.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsItem;
class QGraphicsScene;

// One page of a file: its elements, each held by one item of the page's own scene, in the order
// they were first placed, and its background picture.
//
// A picture costs what the page shows of it, whatever its element says: its rectangle is fitted
// into the page when placed, and the page holds its pixels at that size at most, and at no more
// than kMaxPictureUpscale times the picture's own pixels (the tiles stretch it further).
//
// The items of settled elements paint nothing themselves: the render view draws the page's render
// list (BoardTileCache) and uses the items for hit tests only. An element the student is working on
// (selected, being moved or erased) is "live": its item paints it and the render list leaves it out.
// Every change of what the render list draws is reported to the change hook.
class BoardPage {
public:
    // What changed in the drawing of the page: an element placed above everything else (its
    // picture can be painted over what is there), a region to draw again, or everything.
    struct Change {
        enum Kind { TopAdd, Dirty, Reset };
        Kind kind = Dirty;
        QRectF rect; // page coordinates
        QString id;  // TopAdd: the element
        quint64 version = 0;
    };
    using ChangeHook = std::function<void(const Change&)>;

    // One settled element as the render list draws it; plain data that worker threads may read.
    struct RenderItem {
        BoardElement element;
        QImage picture; // picture elements: the loaded picture at the element's size
        QRectF bounds;  // what it covers, pen included
        double ink = 0; // strokes: BoardElement::ink()
    };
    using RenderList = std::shared_ptr<const QList<RenderItem>>;

    static constexpr int kMaxPictureUpscale = 4;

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
    // Shows the loaded picture of a picture element, scaled down to heldPictureSize() when it is
    // larger; false when the element is gone.
    bool setPicture(const QString& id, const QImage& image);
    // Shows a picture element whose picture could not be loaded as failed (until a picture comes);
    // false when the element is gone.
    bool setPictureFailed(const QString& id);
    bool isPictureFailed(const QString& id) const { return m_failedPictures.contains(id); }
    // The pixels the page holds of a picture of `pixels` shown over `shown` page units.
    static QSize heldPictureSize(const QSizeF& shown, const QSize& pixels);
    // The rectangle moved and shrunk (its sides in the same ratio) as little as needed to lie in
    // `page`.
    static QRectF fittedInto(const QRectF& rect, const QRectF& page);

    const QString& background() const { return m_background; }
    void setBackground(const QString& url) { m_background = url; }

    // Elements and background as plain data, for comparing boards.
    QJsonArray snapshot() const;

    // Drawing. The version grows with every change the hook hears of.
    quint64 version() const { return m_version; }
    void setChangeHook(ChangeHook hook) { m_hook = std::move(hook); }
    // The settled elements, bottom first; made again only after a change.
    RenderList renderList() const;
    // The settled element as the render list holds it, or none.
    std::optional<RenderItem> renderItem(const QString& id) const;
    void setLive(const QString& id, bool live);
    bool isLive(const QString& id) const { return m_live.contains(id); }
    QRectF pageRect() const;

private:
    void changed(Change::Kind kind, const QRectF& rect, const QString& id = QString());
    QRectF itemBounds(const QString& id) const;

    QString m_boardId;
    QGraphicsScene* m_scene;
    QHash<QString, BoardElement> m_elements;
    QHash<QString, QGraphicsItem*> m_items;
    QHash<QString, QImage> m_pictures;
    QSet<QString> m_failedPictures;
    QSet<QString> m_live;
    qreal m_topZ = 0;
    QString m_background;
    quint64 m_version = 0;
    ChangeHook m_hook;
    mutable RenderList m_renderList;
    mutable quint64 m_renderListVersion = 0;
};
