#pragma once

#include <QObject>

class JK_LiveWindowController;

// Maximising and restoring the live window, and the re-fit after every resize: the background keeps
// the proportion 1280 : 695 inside the content, the top bar sits right above it, the current layout
// is laid out again at the new size and the floating windows move along. The window is never
// smaller than the class needs (LiveLayoutGeometry::minimumWindow), except while the own screen is
// shared (a strip), and whatever resized it, every window over it stays within reach.
class LiveWindowFit : public QObject {
    Q_OBJECT
public:
    LiveWindowFit(JK_LiveWindowController& window, QObject* parent);

    // The zoom button.
    void maxsizeClilck();
    // Fills the visible area of the window's screen / back to 1280 x 720, centred.
    void maximise();
    void restore();
    // The re-fit ("changeWindow1").
    void changed1();
    // The window's minimum size for the present state (none while the own screen is shared; never
    // more than its screen's available area).
    void applySizeLimits();
    // Moves every window over the class window that the last change left off the screen (and off the
    // class window) back on it.
    void keepChildWindowsReachable();

private:
    JK_LiveWindowController& w;
};
