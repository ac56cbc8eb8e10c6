/*
 * Shows one board page and turns mouse and keyboard input into requests to change it. A press
 * picks a gesture from the current tool, moves update temporary items or shift existing ones, and
 * the release undoes those local changes and emits a signal with the result; the page's own
 * elements are not edited here. Resting elements are painted from tiles in drawBackground(), while
 * selected or half-erased ones are made live on the page and drawn by their scene items above the
 * tiles. Changing the page, the tool or the drawing permission first ends what is in progress,
 * because gestures hold pointers into the current scene.
 */
#include "cloud/board/BoardCanvasView.h"

#include "cloud/board/BoardItemFactory.h"
#include "cloud/board/BoardPage.h"
#include "cloud/board/BoardTileCache.h"

#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>

BoardCanvasView::BoardCanvasView(QWidget* parent) : QGraphicsView(parent), m_tiles(new BoardTileCache(this)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    // The view does not restore the painter between items with this flag, so drawing code has to
    // undo its own changes, as drawBackground() and drawForeground() do with save() and restore().
    setOptimizationFlag(QGraphicsView::DontSavePainterState);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent"));
    setBackgroundBrush(Qt::NoBrush);
    // Moves must arrive with no button held too, or the caption would not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("白板"));
    connect(m_tiles, &BoardTileCache::changed, this, [this](const QRectF& pageRect) {
        // Mapping to the viewport rounds to whole pixels; the two extra pixels on each side cover
        // the rounding and soft edges.
        viewport()->update(mapFromScene(pageRect).boundingRect().adjusted(-2, -2, 2, 2));
    });
}

// Empty for null and for items that are no page element, such as previews, stroke steps, the
// selection band and the text editor.
QString BoardCanvasView::idOf(const QGraphicsItem* item) {
    return item ? item->data(BoardItemFactory::kIdRole).toString() : QString();
}

void BoardCanvasView::showPage(BoardPage* page, const QRectF& pageRect) {
    // Has to come before the two lines below: it finishes work on the old page through m_page,
    // then clears both m_page and the tiles' page.
    showScene(page ? page->scene() : nullptr, pageRect);
    m_page = page;
    m_tiles->showPage(page);
}

void BoardCanvasView::showScene(QGraphicsScene* scene, const QRectF& pageRect) {
    // Both calls need the old scene and page still in place: hidden or moved items belong to them,
    // and open text is emitted as an element with its preview in the old scene.
    cancelGesture();
    commitText();
    if (this->scene()) {
        // Cleared while the signal is still connected, so onSelectionChanged() hands the old
        // page's selected elements back to its tiles.
        this->scene()->clearSelection();
        disconnect(this->scene(), &QGraphicsScene::selectionChanged, this,
                   &BoardCanvasView::onSelectionChanged);
    }
    m_page = nullptr;
    m_tiles->showPage(nullptr);
    m_selected.clear();
    m_pageRect = pageRect;
    setScene(scene);
    setSceneRect(pageRect);
    if (scene) {
        connect(scene, &QGraphicsScene::selectionChanged, this, &BoardCanvasView::onSelectionChanged);
    }
    applyZoom();
    viewport()->update();
}

// Compares the selection with the one remembered in m_selected: elements that left it go back to
// the tiles, those in it become live. With A and B selected before and B and C now, A is released
// and B and C are set live.
void BoardCanvasView::onSelectionChanged() {
    QStringList selected;
    if (scene()) {
        for (QGraphicsItem* item : scene()->selectedItems()) {
            if (const QString id = idOf(item); !id.isEmpty()) {
                selected.append(id);
            }
        }
    }
    if (m_page) {
        for (const QString& id : std::as_const(m_selected)) {
            if (!selected.contains(id)) {
                m_page->setLive(id, false);
            }
        }
        for (const QString& id : std::as_const(selected)) {
            m_page->setLive(id, true); // drawn by its item, with its selection frame
        }
    }
    m_selected = selected;
}

void BoardCanvasView::setBackgroundImage(const QImage& image) {
    m_background = image;
    resetCachedContent();
    viewport()->update();
}

void BoardCanvasView::setTool(int tool) {
    if (tool != m_tool) {
        // Done before m_tool changes. A shape takes its kind from m_tool on release, so a drag
        // carried over into another tool would end as the wrong kind. Choosing the same tool again
        // leaves open text and gestures alone.
        commitText();
        cancelGesture();
        // Switching between the two selection tools keeps the selection; other tools drop it.
        if (scene() && tool != BoardTool::PointSelect && tool != BoardTool::BoxSelect) {
            scene()->clearSelection();
        }
    }
    m_tool = tool;
    updateCursor();
}

void BoardCanvasView::setDrawingAllowed(bool allowed) {
    // Set before commitText(), which then discards the open text instead of emitting it.
    m_drawingAllowed = allowed;
    if (!allowed) {
        commitText();
        cancelGesture();
    }
    updateCursor();
}

void BoardCanvasView::setStrokeInk(const QColor& colour) {
    // An invalid colour is ignored and the previous ink stays.
    if (colour.isValid()) {
        m_ink = colour;
    }
}

void BoardCanvasView::setTextInk(const QColor& colour) {
    if (colour.isValid()) {
        m_textInk = colour;
    }
}

void BoardCanvasView::setGlobalBackdrop(const QColor& colour) {
    m_globalBackdrop = colour;
    viewport()->update();
}

void BoardCanvasView::setContainerBackdrop(const QColor& colour) {
    m_containerBackdrop = colour;
    viewport()->update();
}

void BoardCanvasView::setPageBackdrop(const QColor& colour) {
    m_pageBackdrop = colour;
    viewport()->update();
}

void BoardCanvasView::setZoomPercent(int percent) {
    m_zoom = qBound(kMinZoom, percent, kMaxZoom);
    applyZoom();
}

void BoardCanvasView::applyZoom() {
    // Without a page area or viewport width there is no scale to compute, and an empty page would
    // mean dividing by zero.
    if (m_pageRect.isEmpty() || viewport()->width() <= 0) {
        return;
    }
    // The smaller ratio makes the whole page fit at 100 percent. An 800 by 600 viewport and a 1600
    // by 900 page give min(0.5, 0.67) = 0.5, so a zoom of 200 results in a scale of 1.
    const qreal fit =
        qMin(viewport()->width() / m_pageRect.width(), viewport()->height() / m_pageRect.height());
    const qreal scale = fit * m_zoom / 100.0;
    // Read before setTransform(), since mapToScene() uses the transform in force. Zoomed in, the
    // point in the middle of the viewport stays there; at the smallest zoom the page is centred
    // again.
    const QPointF centre = m_zoom == kMinZoom ? m_pageRect.center() : mapToScene(viewport()->rect().center());
    setTransform(QTransform::fromScale(scale, scale));
    centerOn(centre);
}

void BoardCanvasView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    applyZoom();
}

void BoardCanvasView::setToolCursor(int tool, const QCursor& cursor) {
    m_cursors.insert(tool, cursor);
    updateCursor();
}

void BoardCanvasView::setSystemCursorShown(bool shown) {
    m_systemCursor = shown;
    updateCursor();
}

void BoardCanvasView::setCaption(const QString& text, const BoardCaptionStyle& style, int tool) {
    m_caption = text;
    m_captionStyle = style;
    m_captionTool = tool;
    viewport()->update();
}

void BoardCanvasView::updateCursor() {
    // Order of precedence: the forbidden sign, the tool's own cursor, the hidden system cursor,
    // then the default for the tool. ZoomMove is exempt from the first because panning works
    // without drawing permission.
    if (!m_drawingAllowed && m_tool != BoardTool::ZoomMove) {
        viewport()->setCursor(Qt::ForbiddenCursor);
    } else if (m_cursors.contains(m_tool)) {
        viewport()->setCursor(m_cursors.value(m_tool));
    } else if (!m_systemCursor) {
        viewport()->setCursor(Qt::BlankCursor);
    } else {
        switch (m_tool) {
        case BoardTool::Text:
            viewport()->setCursor(Qt::IBeamCursor);
            break;
        case BoardTool::ZoomMove:
            viewport()->setCursor(Qt::OpenHandCursor);
            break;
        case BoardTool::Mouse:
        case BoardTool::PointSelect:
        case BoardTool::BoxSelect:
            viewport()->setCursor(Qt::ArrowCursor);
            break;
        default:
            viewport()->setCursor(Qt::CrossCursor);
            break;
        }
    }
}

QStringList BoardCanvasView::selectedIds() const {
    QStringList ids;
    if (scene()) {
        for (QGraphicsItem* item : scene()->selectedItems()) {
            const QString id = item->data(BoardItemFactory::kIdRole).toString();
            if (!id.isEmpty()) {
                ids.append(id);
            }
        }
    }
    // The scene returns selected items in no particular order; sorting makes the list depend on
    // the selection alone.
    ids.sort();
    return ids;
}

QGraphicsItem* BoardCanvasView::elementItemAt(QPointF scenePos) const {
    // Six viewport pixels in page units, so thin lines are equally easy to hit at any zoom: 12
    // units at scale 0.5. The lower bound keeps a tiny scale from producing a huge or infinite
    // search area.
    const qreal slack = 6 / qMax<qreal>(0.01, transform().m11());
    for (QGraphicsItem* item :
         scene()->items(QRectF(scenePos - QPointF(slack, slack), QSizeF(2 * slack, 2 * slack)),
                        Qt::IntersectsItemShape, Qt::DescendingOrder)) {
        // The scene lists the topmost item first, so the first visible page element is the one the
        // user sees on top.
        if (item->isVisible() && !item->data(BoardItemFactory::kIdRole).toString().isEmpty()) {
            return item;
        }
    }
    return nullptr;
}

QGraphicsItem* BoardCanvasView::addPreview(const BoardElement& element) {
    QGraphicsItem* preview = BoardItemFactory::create(element);
    // Without an id the preview cannot be picked, erased or listed as selected.
    preview->setData(BoardItemFactory::kIdRole, QVariant()); // no element of the page yet
    // Far above the page's elements, so what is being drawn is not covered.
    preview->setZValue(1e12);
    if (scene()) {
        scene()->addItem(preview);
    }
    return preview;
}

BoardElement BoardCanvasView::baseElement(BoardElement::Kind kind) const {
    BoardElement e;
    e.kind = kind;
    // Text has an ink of its own; the other kinds share the stroke ink.
    e.colour = kind == BoardElement::Text ? m_textInk : m_ink;
    e.thickness = m_thickness;
    e.style = m_style;
    e.handwriting = m_handwriting;
    e.textSize = m_textSize;
    return e;
}

void BoardCanvasView::mousePressEvent(QMouseEvent* event) {
    // The press is not passed to the base class, so Qt's own item selection and dragging do not
    // run beside these gestures.
    if (!scene() || event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF pos = mapToScene(event->position().toPoint());
    m_start = m_last = pos;
    // Handled before the permission check: panning changes the view, not the board.
    if (m_tool == BoardTool::ZoomMove) {
        m_gesture = Gesture::Pan;
        m_panLast = event->position().toPoint();
        return;
    }
    if (!m_drawingAllowed) {
        return;
    }
    // A click while text is open just finishes it; the next click starts a new one.
    if (m_typing && m_tool == BoardTool::Text) {
        commitText();
        return;
    }
    switch (m_tool) {
    case BoardTool::Pen:
        m_gesture = Gesture::Stroke;
        m_points = {pos};
        break;
    case BoardTool::Eraser:
        m_gesture = Gesture::Erase;
        eraseAt(pos);
        break;
    case BoardTool::PointSelect:
    case BoardTool::BoxSelect: {
        QGraphicsItem* hit = elementItemAt(pos);
        // A hit on a selected element drags the whole selection with both tools. An unselected
        // element is selected and dragged at once by PointSelect, while BoxSelect starts a band
        // there.
        if (hit && (hit->isSelected() || m_tool == BoardTool::PointSelect)) {
            if (!hit->isSelected()) {
                scene()->clearSelection();
                hit->setSelected(true);
            }
            m_gesture = Gesture::Move;
        } else if (m_tool == BoardTool::BoxSelect) {
            scene()->clearSelection();
            m_gesture = Gesture::Band;
            // Pen width 0 is cosmetic: the line stays one pixel wide at any zoom.
            m_band = scene()->addRect(QRectF(pos, pos), QPen(QColor(0x29, 0x91, 0xB5), 0, Qt::DashLine));
            m_band->setZValue(1e12);
        } else {
            scene()->clearSelection();
        }
        break;
    }
    case BoardTool::Text:
        startText(pos);
        break;
    default:
        // Tools that are no shape, such as Mouse, start no gesture.
        if (BoardTool::isShape(m_tool)) {
            m_gesture = Gesture::Shape;
        }
        break;
    }
}

void BoardCanvasView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint viewPos = event->position().toPoint();
    // Comes before the gesture check because the caption follows the pointer without a button
    // held. The areas around the old and new positions are both repainted, or the old caption
    // would remain; the text must fit in 200 pixels to either side and 80 above and below.
    if (m_captionTool == m_tool && !m_caption.isEmpty()) {
        const QRect old(m_pointer - QPoint(200, 80), QSize(400, 160));
        m_pointer = viewPos;
        viewport()->update(old.united(QRect(m_pointer - QPoint(200, 80), QSize(400, 160))));
    }
    if (m_gesture == Gesture::None || !scene()) {
        return;
    }
    const QPointF pos = mapToScene(viewPos);
    switch (m_gesture) {
    case Gesture::Pan: {
        const QPoint step = viewPos - m_panLast;
        m_panLast = viewPos;
        // The hidden scroll bars still hold the view's position. Subtracting makes the page follow
        // the hand: a drag 10 pixels to the right lowers the value by 10.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - step.y());
        break;
    }
    case Gesture::Stroke: {
        // Movements under one viewport pixel add no point, but the distance is measured from the
        // last point kept, so slow drawing still adds up. At the point limit the stroke stops
        // growing.
        if (QLineF(m_points.last(), pos).length() * transform().m11() < 1.0 ||
            m_points.size() >= BoardElement::kMaxPoints) {
            break;
        }
        // Each step is a small item of its own, so a move repaints only around the new step
        // however much the page holds.
        auto* step = new QGraphicsLineItem(QLineF(m_points.last(), pos));
        step->setPen(QPen(m_ink, BoardElement::penWidth(m_thickness), Qt::SolidLine, Qt::RoundCap));
        step->setZValue(1e12);
        scene()->addItem(step);
        m_steps.append(step);
        m_points.append(pos);
        break;
    }
    case Gesture::Shape: {
        // The preview is rebuilt from the press point on each move; deleting the old item also
        // takes it out of the scene.
        delete m_preview;
        BoardElement e = baseElement(BoardElement::Kind(m_tool));
        e.points = {m_start, pos};
        m_preview = addPreview(e);
        break;
    }
    case Gesture::Erase:
        eraseAt(pos);
        break;
    case Gesture::Move:
        // Shifts the items by the step since m_last, which is updated at the end of this method.
        // The total shift is therefore m_last minus m_start, which release and cancel rely on to
        // undo it.
        for (QGraphicsItem* item : scene()->selectedItems()) {
            item->moveBy(pos.x() - m_last.x(), pos.y() - m_last.y());
        }
        break;
    case Gesture::Band:
        // Normalized because a drag up or to the left would give a negative width or height.
        m_band->setRect(QRectF(m_start, pos).normalized());
        break;
    case Gesture::None:
        break;
    }
    m_last = pos;
}

void BoardCanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !scene()) {
        return;
    }
    const QPointF pos = mapToScene(event->position().toPoint());
    // Reset before signals go out, so a slot that calls back into the view finds no gesture
    // running.
    const Gesture gesture = std::exchange(m_gesture, Gesture::None);
    switch (gesture) {
    case Gesture::Stroke: {
        // The small step items give way to one preview of the whole stroke. A press without
        // movement yields a stroke of one point.
        qDeleteAll(std::exchange(m_steps, {}));
        BoardElement e = baseElement(BoardElement::Stroke);
        e.points = m_points;
        // The preview goes out with the signal and the view keeps no pointer to it;
        // cancelGesture() does not remove it.
        emit elementDrawn(e, addPreview(e));
        break;
    }
    case Gesture::Shape: {
        BoardElement e = baseElement(BoardElement::Kind(m_tool));
        e.points = {m_start, pos};
        delete std::exchange(m_preview, nullptr);
        // Measured in viewport pixels: at scale 2, a drag of less than one page unit counts as a
        // click.
        if (QLineF(m_start, pos).length() * transform().m11() < 2) {
            break; // a click, no shape
        }
        QGraphicsItem* preview = addPreview(e);
        emit elementDrawn(e, preview);
        break;
    }
    case Gesture::Erase: {
        for (QGraphicsItem* item : std::exchange(m_hidden, {})) {
            item->setVisible(true); // gone once the room delivers the erasure
        }
        // Emptied before the signal, so the next erasure starts with a fresh list.
        const QStringList ids = std::exchange(m_erased, {});
        if (!ids.isEmpty()) {
            emit eraseRequested(ids);
        }
        break;
    }
    case Gesture::Move: {
        const QPointF delta = pos - m_start;
        for (QGraphicsItem* item : scene()->selectedItems()) {
            // Puts the items back where they were, and the request carries the full distance
            // instead. Pressed at (10, 10), last moved to (30, 15) and released at (32, 15), they
            // go back by (-20, -5) and the requested move is (22, 5).
            item->moveBy(m_start.x() - m_last.x(), m_start.y() - m_last.y());
        }
        // A click without movement only selects.
        if (!delta.isNull()) {
            emit moveRequested(selectedIds(), delta);
        }
        break;
    }
    case Gesture::Band: {
        // Copied before the band item is deleted. Touching the band is enough to be selected; the
        // earlier selection was cleared on the press.
        const QRectF band = m_band->rect();
        delete std::exchange(m_band, nullptr);
        for (QGraphicsItem* item : scene()->items(band, Qt::IntersectsItemShape)) {
            if (!item->data(BoardItemFactory::kIdRole).toString().isEmpty()) {
                item->setSelected(true);
            }
        }
        break;
    }
    default:
        break;
    }
}

void BoardCanvasView::eraseAt(QPointF scenePos) {
    // Twelve viewport pixels in page units, so the eraser looks the same size at any zoom: at
    // scale 0.5 it reaches 24 units.
    const qreal radius = 12 / qMax<qreal>(0.01, transform().m11());
    QPainterPath circle;
    circle.addEllipse(scenePos, radius, radius);
    for (QGraphicsItem* item : scene()->items(circle, Qt::IntersectsItemShape)) {
        const QString id = item->data(BoardItemFactory::kIdRole).toString();
        // An element already hit is hidden, so passing over it again does not list its id twice.
        if (!id.isEmpty() && item->isVisible()) {
            if (m_page) {
                m_page->setLive(id, true); // out of the tiles: hidden at once
            }
            item->setVisible(false);
            m_hidden.append(item);
            m_erased.append(id);
        }
    }
}

// Drops the running gesture without emitting a request. Calling it with none running does no harm:
// the lists are empty and deleting null has no effect.
void BoardCanvasView::cancelGesture() {
    for (QGraphicsItem* item : std::exchange(m_hidden, {})) {
        item->setVisible(true);
        // A selected element stays live, because its item has to draw the selection frame.
        if (m_page && !item->isSelected()) {
            m_page->setLive(idOf(item), false);
        }
    }
    m_erased.clear();
    // Same undo as on release: the items go back by the distance they were dragged so far.
    if (m_gesture == Gesture::Move && scene()) {
        for (QGraphicsItem* item : scene()->selectedItems()) {
            item->moveBy(m_start.x() - m_last.x(), m_start.y() - m_last.y());
        }
    }
    qDeleteAll(std::exchange(m_steps, {}));
    delete std::exchange(m_preview, nullptr);
    delete std::exchange(m_band, nullptr);
    m_gesture = Gesture::None;
}

void BoardCanvasView::startText(QPointF scenePos) {
    auto* typing = new QGraphicsTextItem;
    QFont font;
    // Text size divided by 20, times 4/3, gives pixels: 320 becomes 16, then 21.3, rounded to 21.
    // Qt needs a pixel size above zero, hence the minimum of 1.
    font.setPixelSize(qMax(1, qRound(m_textSize / 20.0 * 4 / 3)));
    typing->setFont(font);
    typing->setDefaultTextColor(m_textInk);
    // With no margin the text begins exactly at the item's position, which commitText() takes as
    // the element's point.
    typing->document()->setDocumentMargin(0);
    typing->setTextInteractionFlags(Qt::TextEditorInteraction);
    typing->setPos(scenePos);
    typing->setZValue(1e12);
    scene()->addItem(typing);
    // An item gets keyboard focus at once only when it is already in a scene, so this follows
    // addItem().
    typing->setFocus();
    m_typing = typing;
}

void BoardCanvasView::commitText() {
    QGraphicsTextItem* typing = m_typing.data();
    // Cleared before the item is deleted and the signal sent, so a nested call finds nothing to
    // commit.
    m_typing.clear();
    if (!typing) {
        return;
    }
    // Outer white space is removed before the text is cut to its limit; blank text creates no
    // element.
    const QString text = typing->toPlainText().trimmed().left(BoardElement::kMaxTextLength);
    const QPointF at = typing->pos();
    delete typing;
    if (text.isEmpty() || !m_drawingAllowed) {
        return;
    }
    BoardElement e = baseElement(BoardElement::Text);
    e.text = text;
    e.points = {at};
    QGraphicsItem* preview = addPreview(e);
    emit elementDrawn(e, preview);
}

void BoardCanvasView::keyPressEvent(QKeyEvent* event) {
    // Escape keeps the text just as Enter does. Shift+Enter falls through to the editor and starts
    // a new line.
    if (m_typing && (event->key() == Qt::Key_Escape ||
                     ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                      !(event->modifiers() & Qt::ShiftModifier)))) {
        commitText();
        return;
    }
    if (m_typing && !m_drawingAllowed) {
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void BoardCanvasView::wheelEvent(QWheelEvent* event) {
    // Not passed to the base class, so the wheel does not scroll the page with other tools.
    if (!m_wheelZoom || m_tool != BoardTool::ZoomMove) {
        return;
    }
    // Steps of ten percentage points; setZoomPercent() holds the result within the zoom limits.
    setZoomPercent(m_zoom + (event->angleDelta().y() > 0 ? 10 : -10));
}

void BoardCanvasView::leaveEvent(QEvent* event) {
    // A negative x tells drawForeground() that the pointer is outside, which hides the caption.
    m_pointer = QPoint(-1, -1);
    viewport()->update();
    QGraphicsView::leaveEvent(event);
}

void BoardCanvasView::drawBackground(QPainter* painter, const QRectF& rect) {
    painter->fillRect(rect, m_globalBackdrop);
    // Both colours cover the same area, so the container colour shows where the page colour is
    // transparent.
    painter->fillRect(m_pageRect.intersected(rect), m_containerBackdrop);
    painter->fillRect(m_pageRect.intersected(rect), m_pageBackdrop);
    if (!m_background.isNull()) {
        // Fitted without distortion and centred: an 800 by 600 image on a 1600 by 900 page becomes
        // 1200 by 900, with 200 units free at the left and right.
        const QSizeF size = QSizeF(m_background.size()).scaled(m_pageRect.size(), Qt::KeepAspectRatio);
        const QRectF target(m_pageRect.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter->drawImage(target, m_background);
    }
    if (m_page) {
        // Taken before the reset below: the tiles are painted in viewport pixels and need the
        // page's corner, scale and exposed area converted with it.
        const QTransform t = painter->worldTransform();
        painter->save();
        painter->resetTransform();
        m_tiles->paint(painter, t.mapRect(rect).toAlignedRect(), viewport()->rect(),
                       t.map(m_pageRect.topLeft()), t.m11(), viewport()->devicePixelRatioF());
        painter->restore();
    }
}

void BoardCanvasView::drawForeground(QPainter* painter, const QRectF& rect) {
    Q_UNUSED(rect)
    if (m_caption.isEmpty() || m_captionTool != m_tool || m_pointer.x() < 0 || !m_drawingAllowed) {
        return;
    }
    painter->save();
    // The caption is placed in viewport pixels, so its size and distance from the pointer do not
    // change with the zoom.
    painter->resetTransform();
    QFont font = painter->font();
    // The style's size is in hundredths of a point: 1200 gives 12 points, and results are held
    // between 4 and 72.
    font.setPointSizeF(qBound(4.0, m_captionStyle.size / 100.0, 72.0));
    painter->setFont(font);
    painter->setPen(QColor::fromString(m_captionStyle.colour).isValid()
                        ? QColor::fromString(m_captionStyle.colour)
                        : QColor(0x29, 0x91, 0xB5));
    // Position 1 puts the text below and to the right of the pointer, other values just above it.
    // The offsets have to stay within the area mouseMoveEvent() repaints.
    const QPoint at = m_captionStyle.position == 1 ? m_pointer + QPoint(16, 28) : m_pointer + QPoint(0, -8);
    painter->drawText(at, m_caption);
    painter->restore();
}
