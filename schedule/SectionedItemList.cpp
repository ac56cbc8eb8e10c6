/*
 * Lays out sections of items in content coordinates and moves child widgets of the viewport to
 * match the scroll position. reloadData() takes the counts from the data source, makes headers,
 * computes the layout and places the views; scrolling only places them again, and a resize repeats
 * the last two steps. m_active maps a (section, row) pair to its view, m_spare holds hidden views
 * for recycling, and m_kept holds the fixed views of the other modes. Set the data source, sizes
 * and margins before reloadData(), since the setters only store values.
 */
#include "schedule/SectionedItemList.h"

#include <QResizeEvent>
#include <QScrollBar>

SectionedItemList::SectionedItemList(Reuse reuse, QWidget* parent)
    : QAbstractScrollArea(parent), m_reuse(reuse) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(24);
    viewport()->setAutoFillBackground(false);
}

void SectionedItemList::setItemSize(const QSize& size) {
    m_itemSize = size;
}

void SectionedItemList::setSpacing(int horizontal, int vertical) {
    m_hSpacing = horizontal;
    m_vSpacing = vertical;
}

void SectionedItemList::setContentMargins(const QMargins& margins) {
    m_margins = margins;
}

int SectionedItemList::itemCount(int section) const {
    return section >= 0 && section < m_counts.size() ? m_counts.at(section) : 0;
}

int SectionedItemList::itemWidth() const {
    const int available = qMax(1, viewport()->width() - m_margins.left() - m_margins.right());
    return m_itemSize.width() > 0 ? qMin(m_itemSize.width(), available) : available;
}

int SectionedItemList::columns() const {
    if (m_itemSize.width() <= 0) {
        return 1;
    }
    const int available = viewport()->width() - m_margins.left() - m_margins.right();
    // n columns need n widths and n - 1 gaps, hence the extra gap in the dividend: 320 available,
    // items of 100 and gaps of 10 give 330 / 110 = 3, while 319 gives 2.
    return qMax(1, (available + m_hSpacing) / (itemWidth() + m_hSpacing));
}

void SectionedItemList::reloadData() {
    // Headers and the views of the last load go; kept views stay for the items of the new load.
    for (const QPointer<QWidget>& header : std::as_const(m_headers)) {
        if (header) {
            // deleteLater() acts only when control is back in the event loop, so the old header is
            // hidden now; the delay also lets a header's own handler call reloadData().
            header->hide();
            header->deleteLater();
        }
    }
    m_headers.clear();
    for (auto it = m_active.cbegin(); it != m_active.cend(); ++it) {
        if (it.value()) {
            it.value()->hide();
            m_spare.append(it.value());
        }
    }
    m_active.clear();
    if (m_reuse == Reuse::FreshAll) {
        for (const QPointer<QWidget>& view : std::as_const(m_kept)) {
            if (view) {
                view->hide();
                view->deleteLater();
            }
        }
        m_kept.clear();
    }

    m_counts.clear();
    const int sections = m_source.sectionCount ? qMax(0, m_source.sectionCount()) : 0;
    for (int s = 0; s < sections; ++s) {
        // Counts are copied here, and layout and lookups use the copy, so a change in the data
        // shows only after the next reload.
        m_counts.append(m_source.itemCount ? qMax(0, m_source.itemCount(s)) : 0);
    }
    for (int s = 0; s < sections; ++s) {
        const int height = m_source.headerHeight ? qMax(0, m_source.headerHeight(s)) : 0;
        // Headers are made before computeLayout(), which gives height only to sections that have
        // an entry in m_headers.
        if (height > 0 && m_source.makeHeader) {
            if (QWidget* header = m_source.makeHeader(viewport(), s)) {
                m_headers.insert(s, header);
            }
        }
    }
    computeLayout();

    if (m_reuse != Reuse::Recycle) {
        // n runs on across sections: with counts 2 and 3, row 0 of section 1 uses kept view 2. A
        // kept view that has been destroyed is made again in its place.
        int n = 0;
        for (int s = 0; s < sections; ++s) {
            for (int r = 0; r < m_counts.at(s); ++r, ++n) {
                if (n >= m_kept.size() || !m_kept.at(n)) {
                    QWidget* view = m_source.makeItem(viewport());
                    if (n >= m_kept.size()) {
                        m_kept.append(view);
                    } else {
                        m_kept[n] = view;
                    }
                }
                m_active.insert(Key(s, r), m_kept.at(n));
                m_source.bindItem(m_kept.at(n), s, r);
            }
        }
        // After a shorter load the surplus views are hidden, not deleted, ready for a longer one.
        for (int i = n; i < m_kept.size(); ++i) {
            if (m_kept.at(i)) {
                m_kept.at(i)->hide();
            }
        }
    }
    placeViews();
}

void SectionedItemList::computeLayout() {
    const int sections = int(m_counts.size());
    m_headerTops.resize(sections);
    m_headerHeights.resize(sections);
    m_itemsTops.resize(sections);
    const int cols = columns();
    int y = m_margins.top();
    for (int s = 0; s < sections; ++s) {
        m_headerTops[s] = y;
        m_headerHeights[s] = m_headers.contains(s) && m_source.headerHeight ? m_source.headerHeight(s) : 0;
        y += m_headerHeights[s];
        m_itemsTops[s] = y;
        const int count = m_counts.at(s);
        if (count > 0) {
            // Rounds up: 5 items in 2 columns take 3 rows. Each row brings its spacing, the last
            // included, so with height 44 and spacing 6 the section adds 150.
            const int rows = (count + cols - 1) / cols;
            y += rows * m_itemSize.height() + rows * m_vSpacing;
        }
    }
    m_contentHeight = y + m_margins.bottom();
    // The tops must be complete by now: a smaller range can lower the bar's value, and that runs
    // scrollContentsBy() and placeViews() at once.
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, qMax(0, m_contentHeight - viewport()->height()));
}

QRect SectionedItemList::itemRect(int section, int row) const {
    if (section < 0 || section >= m_counts.size() || row < 0 || row >= m_counts.at(section)) {
        return QRect();
    }
    const int cols = columns();
    const int w = itemWidth();
    // row counts items, not lines: with 3 columns, row 4 lies in the second column of the second
    // line. The scroll offset is not taken off here; placeViews() does that.
    const int x = m_margins.left() + (row % cols) * (w + m_hSpacing);
    const int y = m_itemsTops.at(section) + (row / cols) * (m_itemSize.height() + m_vSpacing);
    return QRect(x, y, w, m_itemSize.height());
}

QList<SectionedItemList::Key> SectionedItemList::visibleKeys() const {
    QList<Key> keys;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const int cols = columns();
    const int rowHeight = m_itemSize.height() + m_vSpacing;
    for (int s = 0; s < m_counts.size(); ++s) {
        const int count = m_counts.at(s);
        // Skipping a row height of 0 also avoids a division by zero below.
        if (count == 0 || rowHeight <= 0) {
            continue;
        }
        const int rows = (count + cols - 1) / cols;
        const int first = qMax(0, (top - m_itemsTops.at(s)) / rowHeight);
        const int last = qMin(rows - 1, (bottom - m_itemsTops.at(s)) / rowHeight);
        for (int r = first; r <= last; ++r) {
            for (int c = 0; c < cols && r * cols + c < count; ++c) {
                keys.append(Key(s, r * cols + c));
            }
        }
    }
    return keys;
}

QWidget* SectionedItemList::takeView() {
    while (!m_spare.isEmpty()) {
        QPointer<QWidget> view = m_spare.takeLast();
        if (view) {
            return view;
        }
    }
    return m_source.makeItem(viewport());
}

void SectionedItemList::placeViews() {
    const int offset = verticalScrollBar()->value();
    for (auto it = m_headers.cbegin(); it != m_headers.cend(); ++it) {
        if (QWidget* header = it.value()) {
            header->setGeometry(0, m_headerTops.at(it.key()) - offset, viewport()->width(),
                                m_headerHeights.at(it.key()));
            header->show();
        }
    }
    if (m_reuse == Reuse::Recycle) {
        const QList<Key> wanted = visibleKeys();
        // Views out of sight are released before new ones are taken, so the same pass can reuse
        // them. An item that keeps its view is not bound again.
        for (auto it = m_active.begin(); it != m_active.end();) {
            if (!wanted.contains(it.key())) {
                if (it.value()) {
                    it.value()->hide();
                    m_spare.append(it.value());
                }
                it = m_active.erase(it);
            } else {
                ++it;
            }
        }
        for (const Key& key : wanted) {
            if (!m_active.value(key)) {
                QWidget* view = takeView();
                m_active.insert(key, view);
                m_source.bindItem(view, key.first, key.second);
            }
        }
    }
    for (auto it = m_active.cbegin(); it != m_active.cend(); ++it) {
        if (QWidget* view = it.value()) {
            view->setGeometry(itemRect(it.key().first, it.key().second).translated(0, -offset));
            view->show();
        }
    }
}

QWidget* SectionedItemList::itemWidget(int section, int row) const {
    return m_active.value(Key(section, row));
}

QList<QWidget*> SectionedItemList::itemWidgets() const {
    QList<Key> keys = m_active.keys();
    // QHash has no order; sorting the pairs gives section first, then row.
    std::sort(keys.begin(), keys.end());
    QList<QWidget*> views;
    for (const Key& key : keys) {
        if (QWidget* view = m_active.value(key)) {
            views.append(view);
        }
    }
    return views;
}

QWidget* SectionedItemList::headerWidget(int section) const {
    return m_headers.value(section);
}

void SectionedItemList::scrollToTop() {
    verticalScrollBar()->setValue(0);
    // setValue() runs scrollContentsBy() only when the value changes, so the views are also placed
    // here.
    placeViews();
}

void SectionedItemList::scrollToItem(int section, int row) {
    const QRect rect = itemRect(section, row);
    if (rect.isNull()) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    if (rect.top() < bar->value()) {
        bar->setValue(rect.top());
    } else if (rect.bottom() > bar->value() + viewport()->height()) {
        bar->setValue(rect.bottom() - viewport()->height());
    }
    placeViews();
}

void SectionedItemList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new width can change the column count and with it the rows and the scroll range, so the
    // layout comes before the placing.
    computeLayout();
    placeViews();
}

void SectionedItemList::scrollContentsBy(int, int) {
    // The distances are not needed, as placeViews() reads the bar's absolute value.
    placeViews();
}
