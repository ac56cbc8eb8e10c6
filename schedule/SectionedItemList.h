#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QVector>
#include <functional>

// A scrolling list of item views in sections, each section with an optional header above its
// items; the items of a section flow in rows of as many columns as fit. The list asks its data
// source for the counts and for views, and places them itself.
//
// Reuse decides how item views live:
// - Recycle: only the items in sight have views; views that scroll away serve the items coming
//   into sight (long lists).
// - KeepAll: every item has a view; a reload hands view n the item n again (its state goes on).
// - FreshAll: every item has a view; a reload makes new views.
// Headers are made anew at each reload.
class SectionedItemList : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Reuse { Recycle, KeepAll, FreshAll };

    struct DataSource {
        std::function<int()> sectionCount;
        std::function<int(int section)> itemCount;
        std::function<QWidget*(QWidget* parent)> makeItem;
        std::function<void(QWidget* item, int section, int row)> bindItem;
        // Optional: a header's height (0: none) and the header view of a section.
        std::function<int(int section)> headerHeight;
        std::function<QWidget*(QWidget* parent, int section)> makeHeader;
    };

    explicit SectionedItemList(Reuse reuse, QWidget* parent = nullptr);

    void setDataSource(DataSource dataSource) { m_source = std::move(dataSource); }
    // A width of 0 makes every item as wide as the list (one column).
    void setItemSize(const QSize& size);
    void setSpacing(int horizontal, int vertical);
    void setContentMargins(const QMargins& margins);

    // Asks the data source again and rebuilds the views.
    void reloadData();
    void scrollToTop();

    // As of the last reload.
    int sectionCount() const { return int(m_counts.size()); }
    int itemCount(int section) const;
    // The view of an item, or null when it has none (out of sight in a recycling list).
    QWidget* itemWidget(int section, int row) const;
    // The views that show items, in item order.
    QList<QWidget*> itemWidgets() const;
    QWidget* headerWidget(int section) const;
    // An item's frame in the scrolled content.
    QRect itemRect(int section, int row) const;
    int contentHeight() const { return m_contentHeight; }
    // Scrolls so that the item is in sight.
    void scrollToItem(int section, int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    using Key = QPair<int, int>;
    void computeLayout();
    void placeViews();
    QWidget* takeView();
    int columns() const;
    int itemWidth() const;
    QList<Key> visibleKeys() const;

    Reuse m_reuse;
    DataSource m_source;
    QSize m_itemSize{0, 44};
    int m_hSpacing = 0;
    int m_vSpacing = 0;
    QMargins m_margins;

    QVector<int> m_counts;
    QVector<int> m_headerTops;
    QVector<int> m_headerHeights;
    QVector<int> m_itemsTops;
    int m_contentHeight = 0;

    QHash<Key, QPointer<QWidget>> m_active;
    QList<QPointer<QWidget>> m_spare;
    QList<QPointer<QWidget>> m_kept; // KeepAll and FreshAll: view n of item n
    QHash<int, QPointer<QWidget>> m_headers;
};
