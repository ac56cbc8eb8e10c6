#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <functional>

// The message list's table: rows of given heights stacked from the top, scrolled vertically. Only
// the rows in sight have a cell; cells are made by identifier and reused for other rows as the list
// scrolls or reloads, so every fill of a cell must set everything it shows.
class JK_ChatTableView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit JK_ChatTableView(QWidget* parent = nullptr);

    // The data source.
    std::function<int()> numberOfRows;
    std::function<double(int row)> heightOfRow;
    // A filled cell for the row, taken from makeViewWithIdentifier.
    std::function<QWidget*(int row)> viewForRow;

    void registerCell(const QString& identifier, std::function<QWidget*()> maker);
    // A cell of that kind: a free one when there is one, else a new one.
    QWidget* makeViewWithIdentifier(const QString& identifier);

    // Reads the row count and heights again and fills the rows in sight anew. The whole list is at
    // most QWIDGETSIZE_MAX high, whatever the rows state.
    void reloadData();
    void scrollToEndOfDocument();

    int rowCount() const { return m_offsets.isEmpty() ? 0 : int(m_offsets.size()) - 1; }
    // The row's place in the list's own coordinates (the top of row 0 is 0).
    QRect rectOfRow(int row) const;
    double documentHeight() const { return m_offsets.isEmpty() ? 0 : m_offsets.last(); }
    // The cell showing the row, or nullptr when the row is out of sight.
    QWidget* viewAtRow(int row) const { return m_visible.value(row); }
    QList<int> visibleRows() const { return m_visible.keys(); }
    // Scrolls so that the row is in sight.
    void scrollRowToVisible(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollRange();
    void layoutVisibleRows();
    void recycle(QWidget* cell);

    QList<double> m_offsets; // top of each row, then the end of the last one
    QMap<int, QWidget*> m_visible;
    QHash<QString, std::function<QWidget*()>> m_makers;
    QHash<QString, QList<QWidget*>> m_free;
};
