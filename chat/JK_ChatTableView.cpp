/*
 * Shows a long list of rows while only those in sight have a widget. A reload adds the row heights
 * up into offsets, from which the scroll range, the row rectangles and the choice of rows in sight
 * are derived. Scrolling, resizing and reloading end in the same layout pass, which returns cells
 * to their pools before it asks for others. When the data changes, reloadData must run, since
 * nothing else renews the offsets.
 */
#include "chat/JK_ChatTableView.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {
const char* const kIdentifier = "reuseIdentifier";
// The list's height stays within what a widget's coordinates hold; rows past it have no height.
constexpr double kMaxDocumentHeight = QWIDGETSIZE_MAX;
} // namespace

JK_ChatTableView::JK_ChatTableView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(20);
}

void JK_ChatTableView::registerCell(const QString& identifier, std::function<QWidget*()> maker) {
    m_makers.insert(identifier, std::move(maker));
}

QWidget* JK_ChatTableView::makeViewWithIdentifier(const QString& identifier) {
    QList<QWidget*>& pool = m_free[identifier];
    if (!pool.isEmpty()) {
        return pool.takeLast();
    }
    const auto maker = m_makers.value(identifier);
    if (!maker) {
        return nullptr;
    }
    QWidget* cell = maker();
    cell->setParent(viewport());
    // recycle reads this property to find the cell's pool, so it must stay on the cell for its
    // whole life.
    cell->setProperty(kIdentifier, identifier);
    cell->hide();
    return cell;
}

void JK_ChatTableView::recycle(QWidget* cell) {
    if (!cell) {
        return;
    }
    cell->hide();
    m_free[cell->property(kIdentifier).toString()].append(cell);
}

void JK_ChatTableView::reloadData() {
    for (QWidget* cell : std::as_const(m_visible)) {
        recycle(cell);
    }
    m_visible.clear();
    m_offsets.clear();
    const int rows = numberOfRows ? std::max(0, numberOfRows()) : 0;
    m_offsets.reserve(rows + 1);
    double top = 0;
    m_offsets.append(top);
    for (int row = 0; row < rows; ++row) {
        const double h = heightOfRow ? heightOfRow(row) : 0;
        // A negative, NaN or infinite height counts as 0, so the offsets never decrease, which the
        // binary search in layoutVisibleRows needs. Heights 40, 60 and -5 give the offsets 0, 40,
        // 100, 100.
        top = std::min(kMaxDocumentHeight, top + (std::isfinite(h) && h > 0 ? h : 0));
        m_offsets.append(top);
    }
    updateScrollRange();
    layoutVisibleRows();
}

void JK_ChatTableView::updateScrollRange() {
    const int total = int(std::ceil(documentHeight()));
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, total - viewport()->height()));
}

QRect JK_ChatTableView::rectOfRow(int row) const {
    if (row < 0 || row >= rowCount()) {
        return QRect();
    }
    // Both edges are rounded down from shared offsets, so neighbours meet without a gap: two rows
    // of 10.5 cover 0 to 10 and 10 to 21.
    const int top = int(std::floor(m_offsets[row]));
    const int bottom = int(std::floor(m_offsets[row + 1]));
    return QRect(0, top, viewport()->width(), bottom - top);
}

void JK_ChatTableView::layoutVisibleRows() {
    const int scroll = verticalScrollBar()->value();
    const int viewHeight = viewport()->height();
    QList<int> wanted;
    if (rowCount() > 0 && viewHeight > 0) {
        // First row whose bottom lies below the top of the view.
        auto first = std::upper_bound(m_offsets.begin() + 1, m_offsets.end(), double(scroll));
        // The search skips the leading 0 and finds a row's end, so the row is the index minus one.
        // With offsets 0, 40, 100 and scroll 40 it stops at 100, index 2, and the loop starts at
        // row 1.
        for (int row = int(first - m_offsets.begin()) - 1; row < rowCount(); ++row) {
            if (m_offsets[row] >= scroll + viewHeight) {
                break;
            }
            wanted.append(row);
        }
    }
    // Cells of rows that left the view go back to their pools first, so they can be reused below.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (!wanted.contains(it.key())) {
            recycle(it.value());
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    for (int row : std::as_const(wanted)) {
        QWidget* cell = m_visible.value(row);
        if (!cell && viewForRow) {
            cell = viewForRow(row);
            if (!cell) {
                continue;
            }
            m_visible.insert(row, cell);
        }
        if (!cell) {
            continue;
        }
        QRect r = rectOfRow(row);
        r.translate(0, -scroll);
        cell->setGeometry(r);
        cell->show();
    }
}

void JK_ChatTableView::scrollToEndOfDocument() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    layoutVisibleRows();
}

void JK_ChatTableView::scrollRowToVisible(int row) {
    const QRect r = rectOfRow(row);
    if (r.isNull()) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    if (r.top() < bar->value()) {
        bar->setValue(r.top());
    } else if (r.bottom() > bar->value() + viewport()->height()) {
        bar->setValue(r.bottom() - viewport()->height() + 1);
    }
    layoutVisibleRows();
}

void JK_ChatTableView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutVisibleRows();
}

void JK_ChatTableView::scrollContentsBy(int, int) {
    layoutVisibleRows();
}
