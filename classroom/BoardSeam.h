#pragma once

#include "core/JKHomeCourseStudentListModel.h"
#include "core/JK_LiveModel.h"

#include <functional>
#include <memory>

class JK_AlertWindowController;
class JK_LiveWindowController;
class QWidget;

// The live window's one way to the class board: the operations the window uses of the board view,
// and the three things it does with the board's whiteboard controller (read its zoom, switch
// drawing, shut it down).
class BoardSeam {
public:
    virtual ~BoardSeam() = default;

    static std::unique_ptr<BoardSeam> make();

    virtual QWidget* view() const = 0;

    virtual void setWindowController(JK_LiveWindowController* window) = 0;
    // Called when the student picks the pen, text or picture tool.
    virtual void setRemoveChatBlock(std::function<void()> block) = 0;
    virtual void setModel(const JK_LiveModelPtr& model) = 0;
    // The class roster: with the model's teacher, the people whose board operations count.
    virtual void setStudentListArray(const JKHomeCourseStudentList& roster) = 0;
    // Starts the board of the class (logging in to messaging first when needed).
    virtual void setIsInitBoard(bool init) = 0;
    virtual void setUIType(qint64 layoutValue) = 0;
    // The teacher's drawing permission: tools shown and drawing on, or neither.
    virtual void setIsDrawEnable(bool enable) = 0;
    virtual void setBrushPointIfOpen(bool open) = 0;
    // The zoom label, in percent.
    virtual void setCurrentBoardScale(double percent) = 0;
    virtual void setIsMaxSize(bool isMaxSize) = 0;
    virtual void setAlertWC(JK_AlertWindowController* alert) = 0;

    // The whiteboard's current zoom in percent; 0 before the board exists.
    virtual int currentBoardScale() const = 0;
    // Drawing on or off in the whiteboard itself (nothing before it exists).
    virtual void setBoardDrawingAllowed(bool allowed) = 0;
    virtual bool hasBoardController() const = 0;
    // The board's whiteboard stops for good: its listener is withdrawn, it shuts down and the
    // board view forgets it.
    virtual void releaseBoardController() = 0;
};
