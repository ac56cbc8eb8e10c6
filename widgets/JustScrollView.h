#pragma once

#include <QScrollArea>

// A scroll view whose vertical scroller sits at the right edge and starts below the header of a
// table that it holds, so that the scroller never covers the header.
class JustScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit JustScrollView(QWidget* parent = nullptr);

    // The header height of the first table in the viewport, in whole pixels; 0 without a table.
    // Taken again whenever the viewport gains or loses a child and when the view is first polished.
    qint64 headerOffset() const { return m_headerOffset; }
    void setHeaderOffset(qint64 headerOffset);
    qint64 tableHeaderOffsetFromSuperview() const;

    // Puts the vertical scroller at (width − w, headerOffset, w, height − headerOffset), w being
    // the scroller's standard width. Runs after every standard layout of the scroll view.
    void tile();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect scrollerFrame() const;

    qint64 m_headerOffset = 0;
    bool m_tiling = false;
};
