#pragma once

#include <QObject>
#include <QPoint>

class JK_LiveWindowController;
class QPushButton;

// The top bar's tooltips, the keep-on-top switch and the in-class settings window, which the
// settings button opens and closes and which stays at the top right of the class area. However the
// settings window closes, its device tests stop (the settings window sees to that).
class LiveTopBar : public QObject {
    Q_OBJECT
public:
    LiveTopBar(JK_LiveWindowController& window, QObject* parent);

    // Watches the pointer entering and leaving the seven top-bar buttons.
    void installHover();
    // The pointer entered a top-bar button at a point of the window.
    void mouseEntered(QPushButton* button, const QPoint& inWindow);
    void mouseExited();

    void setTopClick();
    void setClick();
    void resetSetWCFrame();
    // Takes the settings window off the screen (the leave confirmation, the end of the own share).
    void closeSettingsWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    JK_LiveWindowController& w;
};
