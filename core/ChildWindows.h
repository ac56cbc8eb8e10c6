#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

// Child windows: a window attached to another stays above it and moves with it. Detaching keeps
// the child open as a window of its own. Dialogs are attached to their opener's window; the opener
// lays a MaskView over its content while the dialog runs and removes it when the dialog closes.
class ChildWindows : public QObject {
    Q_OBJECT
public:
    // Attaches `child` (a top-level widget) above `parent`, centred on it unless `keepPosition`.
    static void attach(QWidget* parent, QWidget* child, bool keepPosition = false);
    // The child leaves the parent's child windows but stays shown as it was.
    static void detach(QWidget* parent, QWidget* child);
    static void detachAll(QWidget* parent);
    static QList<QWidget*> childWindows(QWidget* parent);
    static bool isAttached(QWidget* parent, QWidget* child);
    // Centres `child` over `parent`'s frame.
    static void centre(QWidget* parent, QWidget* child);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ChildWindows(QWidget* parent);
    static ChildWindows* follower(QWidget* parent, bool create);
    QList<QPointer<QWidget>> m_children;
    QPoint m_lastPosition;
};
