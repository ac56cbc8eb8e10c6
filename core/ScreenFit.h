#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// Keeps a window inside the available area of its screen, whatever its content: after it is shown
// or grows it is moved back inside, and it is never made larger than that area (a window whose
// content is larger lets its content scroll).
class ScreenFit : public QObject {
    Q_OBJECT
public:
    // The frame moved (and, when larger than `available`, shrunk) so that it lies inside `available`.
    static QRect placed(const QRect& frame, const QRect& available);
    // The available area of the screen the window is on (the primary screen before it has one).
    static QRect availableArea(const QWidget* window);
    // Moves the window inside its screen's available area now.
    static void keepInside(QWidget* window);
    // From now on the window is moved inside after every show and resize (the helper is a child
    // of the window).
    static void follow(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ScreenFit(QWidget* window);
    bool m_placing = false;
};
