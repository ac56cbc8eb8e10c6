#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

class BaseViewController;

// A dark, transient popover beside a control: it shows a view controller's view and closes when
// the student clicks elsewhere. Made once and kept; closing only hides it.
class JK_BoardPopover : public QWidget {
    Q_OBJECT
public:
    // The side of the anchor rectangle the popover prefers.
    enum class Edge { MinX, MaxX };

    explicit JK_BoardPopover(BaseViewController* content, QWidget* parent = nullptr);

    BaseViewController* contentViewController() const { return m_content; }
    // Shows it beside `rect` (in `ofView`'s coordinates); an empty rectangle stands at the view's
    // top-left corner.
    void showRelativeToRect(const QRect& rect, QWidget* ofView, Edge preferredEdge);
    bool isShown() const { return isVisible(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    BaseViewController* m_content;
};
