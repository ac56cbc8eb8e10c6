#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

// Child windows: a window attached to another belongs to it on the desktop. It is transient for its
// parent (the window manager keeps it above the parent and raises, minimises and restores it with
// it), comes up on top and active, moves with the parent (one centred on it stays centred when the
// parent changes size), and when it closes the parent gets the focus back. A child attached while
// its parent is still hidden comes up right after the parent does, never before it: a window
// manager that met the child first would not know whose it is.
// Detaching keeps the child open as a window of its own. Dialogs are attached to their opener's
// window; the opener lays a MaskView over its content while the dialog runs and removes it when the
// dialog closes.
class ChildWindows : public QObject {
    Q_OBJECT
public:
    // Attaches `child` (a top-level widget) above `parent`, centred on it unless `keepPosition`.
    static void attach(QWidget* parent, QWidget* child, bool keepPosition = false);
    // The child leaves the parent's child windows but stays shown as it was.
    static void detach(QWidget* parent, QWidget* child);
    static void detachAll(QWidget* parent);
    // Closes `child` and then detaches it: a child that goes is never shown as a window of its own
    // on its way out. `parent` may be null (then the child is only closed).
    static void closeChild(QWidget* parent, QWidget* child);
    static QList<QWidget*> childWindows(QWidget* parent);
    static bool isAttached(QWidget* parent, QWidget* child);
    // `child` is attached to a parent that is still hidden and comes up with it.
    static bool isWaiting(const QWidget* child);
    // Centres `child` over `parent`'s frame.
    static void centre(QWidget* parent, QWidget* child);
    // Brings a window up the way a step opens one over another: shown, raised, made the active window.
    static void present(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ChildWindows(QWidget* parent);
    static ChildWindows* follower(QWidget* parent, bool create);
    QWidget* parentWindow() const;
    void presentChild(QWidget* child);
    // The parent's frame changed size from `before`: the children centred on it move along.
    void followResize(const QRect& before);
    // After `child` went from the screen: the parent takes the focus back, unless another window
    // was brought up in the meantime.
    void returnFocus(QWidget* child);

    QList<QPointer<QWidget>> m_children;
    // Attached while the parent was hidden: shown once the parent is.
    QList<QPointer<QWidget>> m_waiting;
    QPoint m_lastPosition;
};
