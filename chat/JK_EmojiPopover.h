#pragma once

#include <QRect>
#include <QWidget>

class JK_SelectEmojiViewController;

// The chat's emoji popover: a transient panel (it closes when the student clicks outside it) that
// shows the emoji picker beside a rectangle of a view, without animation, in the light look. It takes
// neither the pointer nor the keyboard from the rest of the program: the click that closes it
// still does what it was made for (the send button sends at once), and the input keeps the focus.
class JK_EmojiPopover : public QWidget {
    Q_OBJECT
public:
    // The edge of the rectangle the popover prefers to stand at: the top edge (the rectangle's
    // largest y in a y-upward view) puts it above the rectangle.
    enum Edge { MinX = 0, MinY = 1, MaxX = 2, MaxY = 3 };

    explicit JK_EmojiPopover(QWidget* parent = nullptr);
    ~JK_EmojiPopover() override;

    JK_SelectEmojiViewController* contentViewController() const { return m_content; }

    // Shows the popover beside `rect` (in `view`'s coordinates): above it for MaxY when there is
    // room on the screen, else below it.
    void showRelativeToRect(const QRect& rect, QWidget* view, Edge preferredEdge);
    // The place showRelativeToRect would give it, in global coordinates.
    QPoint placeFor(const QRect& rect, QWidget* view, Edge preferredEdge) const;

    static constexpr int kArrowGap = 6;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    JK_SelectEmojiViewController* m_content = nullptr;
};
