#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class BoardFactory;
class JK_LiveWindowController;
class QPushButton;
class QWidget;

// The student's own screen share. The teacher's request covers the window with a dialog ("接受",
// "拒绝"); accepting answers the teacher, turns the window into a 1260 x 145 strip at the top of the
// screen with the stage and a share bar, opens the drawing overlay over the shared region and has
// the stage capture the screen. The share ends through the bar's confirmation, the teacher's end
// commands or the teacher leaving; the window then returns to its size and layout.
class LiveOwnShare : public QObject {
    Q_OBJECT
public:
    // The stop confirmation opens this far below the strip.
    static constexpr int kConfirmGap = 12;

    LiveOwnShare(JK_LiveWindowController& window, QObject* parent);

    // The request dialog, made on first use.
    QWidget* shareSelfAlertView();
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* refuseButton() const { return m_refuse; }
    void showShareRequest();
    void removeShareRequest();
    bool isShareRequestShown() const;
    // The dialog follows the window's size (below the top bar).
    void layoutShareRequest();

    void acceptShareSelf();
    void shareUpdateUI();
    void refuseShareSelf();
    // The share bar's stop button: the confirmation.
    void closeShareSelfView();
    // The stop.
    void closeShareSureClick();
    // A confirmation over the strip opens just below it.
    void placeBelowStrip(QWidget* dialog) const;
    // The drawing overlay closes for good (the end of the share, leaving the class).
    void closeOverlay();

    // What makes the overlay's board (tests give their own).
    void setOverlayBoardFactory(std::shared_ptr<BoardFactory> factory) {
        m_boardFactory = std::move(factory);
    }

private:
    void restoreWindowLevel();

    JK_LiveWindowController& w;
    QPointer<QWidget> m_alertView;
    QPointer<QPushButton> m_accept;
    QPointer<QPushButton> m_refuse;
    std::shared_ptr<BoardFactory> m_boardFactory;
};
