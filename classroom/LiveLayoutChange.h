#pragma once

#include "classroom/JK_ImControlModel.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>

class JK_LiveWindowController;
class QWidget;

// The layouts of the live window: where the stage, the board and the chat panel go for each of
// the teacher's layouts (1 and 5 the stage alone, 2 the board left of a stage column, 3 the board
// under a stage strip, 4 a stage strip over the board and the chat column), what the stage and the
// board are told, and the delayed steps that complete a change. A later change cancels the delayed
// steps of an earlier one.
class LiveLayoutChange : public QObject {
    Q_OBJECT
public:
    LiveLayoutChange(JK_LiveWindowController& window, QObject* parent);

    // A layout command: the teacher's (isImChange, which also sets the layout to return to after the
    // own share) or one the window makes for a screen share.
    void updateUIWIth(const JK_ImControlModel& command, bool isImChange);

    // The opening: stage (and board for layouts 2 and 3) as the class's layout wants them.
    void placeOpeningLayout(qint64 layoutMode);
    // The board into the background (no start).
    void attachBoard();
    bool isBoardAttached() const;
    // After a re-fit: the current layout's areas again at the new size.
    void placeForRefit();
    // The shown chat panel as layout 4's column, on top; its width goes to the panel.
    void placeChatColumn();
    // The board's frame in the window's class area (also while the board is hidden).
    QRectF boardFrameInBackView() const;
    QRectF backgroundFrame() const;
    // Drops every delayed step still to come.
    void cancelPending() { ++m_generation; }

private:
    QSizeF backgroundSize() const;
    void placeBoard(qint64 value, const QRectF& frame);
    void startBoard();
    void raiseStage();
    void chatStep();
    void shareStep(quint64 generation);
    template <typename Step> void later(int ms, quint64 generation, Step step);

    JK_LiveWindowController& w;
    quint64 m_generation = 0;
};
