#pragma once

#include "cloud/board/BoardElement.h"
#include "cloud/board/BoardTypes.h"

#include <QColor>
#include <QCursor>
#include <QGraphicsView>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>

class BoardPage;
class BoardTileCache;
class QGraphicsItem;
class QGraphicsRectItem;
class QGraphicsTextItem;

// The render view of the board: shows the page's scene fitted into the view (times the zoom) over
// the backdrops, and turns pointer and key input into what the student drew for the current tool.
// It never changes the page itself: it shows a preview and reports the element or change, which
// the board sends to the room and applies when the room delivers it.
//
// A page's settled elements are drawn from tiles (BoardTileCache) under the scene's own items,
// which then draw only what is in the student's hands: previews, the stroke being drawn, and the
// elements selected, moved or erased.
class BoardCanvasView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr int kMinZoom = 100;
    static constexpr int kMaxZoom = 600;

    explicit BoardCanvasView(QWidget* parent = nullptr);

    // Shows a page (the preview of unfinished input is dropped).
    void showPage(BoardPage* page, const QRectF& pageRect);
    // Shows a scene of items that draw themselves, without tiles.
    void showScene(QGraphicsScene* scene, const QRectF& pageRect);
    BoardTileCache* tileCache() const { return m_tiles; }
    void setBackgroundImage(const QImage& image);

    void setTool(int tool);
    int tool() const { return m_tool; }
    void setDrawingAllowed(bool allowed);
    bool isDrawingAllowed() const { return m_drawingAllowed; }
    void setWheelZoomEnabled(bool enabled) { m_wheelZoom = enabled; }
    void setStrokeStyle(const BoardStrokeStyle& style) { m_style = style; }
    void setStrokeWidth(int thickness) { m_thickness = qBound(1, thickness, 100); }
    void setStrokeInk(const QColor& colour);
    void setTextSize(int size) { m_textSize = qBound(100, size, 2000); }
    void setTextInk(const QColor& colour);
    void setHandwriting(bool on) { m_handwriting = on; }
    // The view around the page, the page's frame and the page itself; transparent colours let the
    // window below show through.
    void setGlobalBackdrop(const QColor& colour);
    void setContainerBackdrop(const QColor& colour);
    void setPageBackdrop(const QColor& colour);

    int zoomPercent() const { return m_zoom; }
    void setZoomPercent(int percent);

    void setToolCursor(int tool, const QCursor& cursor);
    void setSystemCursorShown(bool shown);
    void setCaption(const QString& text, const BoardCaptionStyle& style, int tool);

    QStringList selectedIds() const;
    // Ends a text being typed, reporting it.
    void commitText();

signals:
    // `preview` stays in the scene until the board drops it (its parent scene owns it).
    void elementDrawn(const BoardElement& element, QGraphicsItem* preview);
    void eraseRequested(const QStringList& ids);
    void moveRequested(const QStringList& ids, QPointF delta);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    enum class Gesture { None, Stroke, Shape, Erase, Move, Band, Pan };

    void applyZoom();
    void onSelectionChanged();
    // The element of a page's item, or an empty text.
    static QString idOf(const QGraphicsItem* item);
    void updateCursor();
    void cancelGesture();
    void eraseAt(QPointF scenePos);
    QGraphicsItem* elementItemAt(QPointF scenePos) const;
    BoardElement baseElement(BoardElement::Kind kind) const;
    // A drawing not sent yet, above everything of the page.
    QGraphicsItem* addPreview(const BoardElement& element);
    void startText(QPointF scenePos);

    BoardPage* m_page = nullptr;
    BoardTileCache* m_tiles;
    QStringList m_selected; // live while selected
    QRectF m_pageRect{0, 0, 1280, 720};
    QImage m_background;
    int m_tool = BoardTool::Pen;
    bool m_drawingAllowed = true;
    bool m_wheelZoom = true;
    BoardStrokeStyle m_style;
    int m_thickness = 20;
    QColor m_ink{QStringLiteral("#FD2C0A")};
    int m_textSize = 320;
    QColor m_textInk{QStringLiteral("#FD2C0A")};
    bool m_handwriting = false;
    QColor m_globalBackdrop{Qt::transparent};
    QColor m_containerBackdrop{Qt::transparent};
    QColor m_pageBackdrop{Qt::white};
    int m_zoom = kMinZoom;

    QHash<int, QCursor> m_cursors;
    bool m_systemCursor = true;
    QString m_caption;
    BoardCaptionStyle m_captionStyle;
    int m_captionTool = -1;
    QPoint m_pointer{-1, -1};

    Gesture m_gesture = Gesture::None;
    QPointF m_start;
    QPointF m_last;
    QPoint m_panLast;
    QList<QPointF> m_points;
    QGraphicsItem* m_preview = nullptr;
    QList<QGraphicsItem*> m_steps; // the stroke being drawn
    QGraphicsRectItem* m_band = nullptr;
    QList<QGraphicsItem*> m_hidden;
    QStringList m_erased;
    QPointer<QGraphicsTextItem> m_typing;
};
