/*
 * Keeps the vertical scroll bar's container below a table header, against a base class that lays
 * it out at full height. The header offset is read from the viewport's children and feeds
 * scrollerFrame(), which tile() applies. Both event() and eventFilter() call tile() after anything
 * that may have moved the container or changed the offset.
 */
#include "widgets/JustScrollView.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

JustScrollView::JustScrollView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    viewport()->installEventFilter(this);
    if (QWidget* container = verticalScrollBar()->parentWidget()) {
        container->installEventFilter(this);
    }
    m_headerOffset = tableHeaderOffsetFromSuperview();
}

// The value given here lasts only until the offset is next read from the table, on a viewport
// child change or a polish.
void JustScrollView::setHeaderOffset(qint64 headerOffset) {
    m_headerOffset = headerOffset;
    tile();
}

qint64 JustScrollView::tableHeaderOffsetFromSuperview() const {
    const auto children = viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        auto* table = qobject_cast<QTableView*>(child);
        if (!table) {
            continue;
        }
        // The height the table gives its header when it lays itself out.
        const QHeaderView* header = table->horizontalHeader();
        // The first table decides: if its header is hidden the result is 0, even when another
        // table follows.
        if (!header || header->isHidden()) {
            return 0;
        }
        const int height = qMax(header->minimumHeight(), header->sizeHint().height());
        return qMin(height, header->maximumHeight());
    }
    return 0;
}

QRect JustScrollView::scrollerFrame() const {
    const QRect bounds = contentsRect();
    const int width = verticalScrollBar()->sizeHint().width();
    // Clamped so the height cannot turn negative. With contents 400 by 300, a bar 15 wide and an
    // offset of 24, the result is (385, 24, 15, 276); the + 1 is there because QRect::right() is
    // left + width - 1.
    const int top = int(qBound(qint64(0), m_headerOffset, qint64(bounds.height())));
    return QRect(bounds.right() + 1 - width, bounds.top() + top, width, bounds.height() - top);
}

void JustScrollView::tile() {
    QWidget* container = verticalScrollBar()->parentWidget();
    if (!container || container == this || m_tiling) {
        return;
    }
    const QRect frame = scrollerFrame();
    if (container->geometry() != frame) {
        // setGeometry() can send move and resize events straight back through eventFilter() into
        // tile(); the flag stops that recursion.
        m_tiling = true;
        container->setGeometry(frame);
        m_tiling = false;
    }
}

bool JustScrollView::event(QEvent* event) {
    if (event->type() == QEvent::Polish) {
        m_headerOffset = tableHeaderOffsetFromSuperview();
    }
    // The base class goes first because its own layout would otherwise overwrite the geometry that
    // tile() sets.
    const bool result = QScrollArea::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::StyleChange:
    case QEvent::Show:
    case QEvent::Polish:
        tile();
        break;
    default:
        break;
    }
    return result;
}

bool JustScrollView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport() &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)) {
        m_headerOffset = tableHeaderOffsetFromSuperview();
        tile();
    } else if (watched == verticalScrollBar()->parentWidget() &&
               (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // The standard layout has placed the scroller: put it back below the header.
        tile();
    }
    // The events are only observed here; the base class still needs them for its own filtering.
    return QScrollArea::eventFilter(watched, event);
}
